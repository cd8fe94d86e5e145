// Measures of the looks for their tests: CIELAB and CIEDE2000 colour differences, the
// trilinear lookup of a table, and a fixed set of real skin colours. Free of the engine,
// so a table can be judged on its own.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace look_metrics {

struct Lab {
    float L = 0, a = 0, b = 0;
};

inline float SrgbToLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// sRGB bytes to CIELAB (D65 white).
inline Lab ToLab(uint8_t r8, uint8_t g8, uint8_t b8) {
    static const std::array<float, 256> lin = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = SrgbToLinear(float(i) / 255.0f);
        return t;
    }();
    const float r = lin[r8], g = lin[g8], b = lin[b8];
    const float x = (0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f;
    const float y = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
    const float z = (0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    const float fx = f(x), fy = f(y), fz = f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Hue angle in degrees (0..360) of a CIELAB colour.
inline float HueDegrees(const Lab& c) {
    float h = std::atan2(c.b, c.a) * 180.0f / 3.14159265f;
    return h < 0 ? h + 360 : h;
}

inline float Chroma(const Lab& c) { return std::hypot(c.a, c.b); }

// Smallest angle between two hues, in degrees.
inline float HueDistance(float h1, float h2) {
    const float d = std::fabs(h1 - h2);
    return std::min(d, 360 - d);
}

// CIEDE2000 (kL = kC = kH = 1).
inline float DeltaE2000(const Lab& p, const Lab& q) {
    constexpr double kPi = 3.14159265358979323846, kDeg = kPi / 180;
    const double c1 = std::hypot(double(p.a), double(p.b)), c2 = std::hypot(double(q.a), double(q.b));
    const double cm = (c1 + c2) / 2, cm7 = std::pow(cm, 7);
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + 6103515625.0)));  // 25^7
    const double a1 = p.a * (1 + g), a2 = q.a * (1 + g);
    const double cp1 = std::hypot(a1, double(p.b)), cp2 = std::hypot(a2, double(q.b));
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        const double h = std::atan2(b, a);
        return h < 0 ? h + 2 * kPi : h;
    };
    const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
    const double dL = q.L - p.L, dC = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > kPi) dh -= 2 * kPi;
        else if (dh < -kPi) dh += 2 * kPi;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(dh / 2);
    const double Lm = (p.L + q.L) / 2.0, cpm = (cp1 + cp2) / 2;
    double hm = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(h1 - h2) > kPi) hm += (hm < 2 * kPi) ? 2 * kPi : -2 * kPi;
        hm /= 2;
    }
    const double t = 1 - 0.17 * std::cos(hm - 30 * kDeg) + 0.24 * std::cos(2 * hm) +
                     0.32 * std::cos(3 * hm + 6 * kDeg) - 0.20 * std::cos(4 * hm - 63 * kDeg);
    const double dTheta = 30 * kDeg * std::exp(-std::pow((hm / kDeg - 275) / 25, 2));
    const double cpm7 = std::pow(cpm, 7);
    const double rc = 2 * std::sqrt(cpm7 / (cpm7 + 6103515625.0));
    const double l50 = (Lm - 50) * (Lm - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50), sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
    const double rt = -std::sin(2 * dTheta) * rc;
    const double x = dL / sl, y = dC / sc, z = dH / sh;
    return float(std::sqrt(x * x + y * y + z * z + rt * y * z));
}

// The colour a table of n steps (b-major, then g, then r, RGB bytes) gives an sRGB byte
// colour, trilinearly interpolated and rounded the way the graders do.
inline std::array<uint8_t, 3> Lookup(const std::vector<uint8_t>& table, int n, const uint8_t in[3]) {
    float f[3];
    int i0[3], i1[3];
    for (int c = 0; c < 3; ++c) {
        const float x = float(in[c]) / 255.0f * float(n - 1);
        i0[c] = std::min(int(x), n - 2);
        i1[c] = i0[c] + 1;
        f[c] = x - float(i0[c]);
    }
    auto at = [&](int r, int g, int b) { return &table[((size_t(b) * n + g) * n + r) * 3]; };
    std::array<uint8_t, 3> out{};
    for (int c = 0; c < 3; ++c) {
        float v = 0;
        for (int k = 0; k < 8; ++k) {
            const int r = (k & 1) ? i1[0] : i0[0], g = (k & 2) ? i1[1] : i0[1], b = (k & 4) ? i1[2] : i0[2];
            const float w = ((k & 1) ? f[0] : 1 - f[0]) * ((k & 2) ? f[1] : 1 - f[1]) * ((k & 4) ? f[2] : 1 - f[2]);
            v += w * float(at(r, g, b)[c]);
        }
        out[size_t(c)] = uint8_t(std::clamp(int(std::lround(v)), 0, 255));
    }
    return out;
}

// The largest second difference (in levels) of any output channel along any axis of a
// table: how sharply its slope changes from one step to the next. Smooth grading stays
// small; a hard clip or a posterising step shows up as a spike.
inline int MaxSecondDifference(const std::vector<uint8_t>& table, int n) {
    auto at = [&](int r, int g, int b, int c) { return int(table[((size_t(b) * n + g) * n + r) * 3 + size_t(c)]); };
    int worst = 0;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < 3; ++c) {
                    const int v = at(r, g, b, c);
                    if (r > 0 && r < n - 1) worst = std::max(worst, std::abs(at(r - 1, g, b, c) - 2 * v + at(r + 1, g, b, c)));
                    if (g > 0 && g < n - 1) worst = std::max(worst, std::abs(at(r, g - 1, b, c) - 2 * v + at(r, g + 1, b, c)));
                    if (b > 0 && b < n - 1) worst = std::max(worst, std::abs(at(r, g, b - 1, c) - 2 * v + at(r, g, b + 1, c)));
                }
    return worst;
}

// Real skin colours (sRGB) from light to deep: the two skin patches of the standard
// colour checker chart and the tones 4 to 8 of the ten of the Monk skin tone scale (the
// palest three are nearly paper white and the deepest two nearly neutral: neither
// carries a hue that a grade could keep).
inline constexpr uint8_t kSkinTones[][3] = {
    {194, 150, 130},  // colour checker "light skin"
    {115, 82, 68},    // colour checker "dark skin"
    {234, 218, 186},  // Monk 4
    {215, 189, 150},  // Monk 5
    {160, 126, 86},   // Monk 6
    {130, 92, 67},    // Monk 7
    {96, 65, 52},     // Monk 8
};

}  // namespace look_metrics
