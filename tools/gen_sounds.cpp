// gen_sounds <assetsdir>: synthesises the UI sounds into <assetsdir>/sounds/ as 44.1 kHz
// 16-bit mono WAV files: click (button press), shutter (picture taken), strip_tick
// (effect strip button) and shuffle (random effect). Each is built from enveloped
// sines and filtered noise with a fixed noise seed, so every build writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Signal = std::vector<double>;

Signal Silence(double seconds) { return Signal(size_t(seconds * kRate + 0.5), 0.0); }

// Deterministic white noise in -1..1.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double Next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1 << 23) - 1.0;
    }
};

// Attack (linear) then exponential decay with time constant `tau`.
double Envelope(double t, double attack, double tau) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

void AddSine(Signal& s, double start, double freq, double amp, double attack, double tau) {
    for (size_t i = size_t(start * kRate); i < s.size(); ++i) {
        const double t = double(i) / kRate - start;
        s[i] += amp * Envelope(t, attack, tau) * std::sin(2 * kPi * freq * t);
    }
}

// Noise band-passed between `lowHz` and `highHz` (difference of two one-pole low-passes).
void AddNoiseBurst(Signal& s, double start, double length, double lowHz, double highHz, double amp, double attack,
                   double tau, uint32_t seed) {
    Noise noise(seed);
    const double aHigh = 1 - std::exp(-2 * kPi * highHz / kRate);
    const double aLow = 1 - std::exp(-2 * kPi * lowHz / kRate);
    double lpHigh = 0, lpLow = 0;
    const size_t begin = size_t(start * kRate), end = std::min(s.size(), size_t((start + length) * kRate));
    for (size_t i = begin; i < end; ++i) {
        const double t = double(i) / kRate - start;
        const double n = noise.Next();
        lpHigh += aHigh * (n - lpHigh);
        lpLow += aLow * (n - lpLow);
        const double fadeOut = std::min(1.0, (length - t) / 0.004);  // no step at the burst's end
        s[i] += amp * Envelope(t, attack, tau) * fadeOut * (lpHigh - lpLow) * 2.5;
    }
}

// Scales to the given peak and fades the last milliseconds out.
void Finish(Signal& s, double peak) {
    double maxAbs = 0;
    for (double v : s) maxAbs = std::max(maxAbs, std::fabs(v));
    const double k = maxAbs > 0 ? peak / maxAbs : 0;
    const size_t fade = std::min(s.size(), size_t(0.004 * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        double g = k;
        if (i >= s.size() - fade) g *= double(s.size() - i) / double(fade);
        s[i] *= g;
    }
}

Signal Click() {
    Signal s = Silence(0.07);
    AddSine(s, 0, 2000, 0.35, 0.001, 0.009);
    AddSine(s, 0, 1100, 0.25, 0.001, 0.012);
    AddNoiseBurst(s, 0, 0.006, 800, 6000, 0.2, 0.0005, 0.002, 11);
    Finish(s, 0.55);
    return s;
}

Signal Shutter() {
    Signal s = Silence(0.30);
    // First curtain: a bright snap over a low mechanical thump.
    AddNoiseBurst(s, 0.0, 0.08, 1500, 7000, 0.9, 0.001, 0.016, 21);
    AddSine(s, 0.0, 160, 0.35, 0.002, 0.020);
    // Second curtain, a little later, quieter and longer.
    AddNoiseBurst(s, 0.13, 0.12, 2000, 9000, 0.7, 0.001, 0.026, 22);
    AddSine(s, 0.13, 220, 0.2, 0.002, 0.018);
    Finish(s, 0.85);
    return s;
}

Signal StripTick() {
    Signal s = Silence(0.05);
    AddSine(s, 0, 3500, 0.3, 0.0005, 0.004);
    AddSine(s, 0, 7000, 0.08, 0.0005, 0.002);
    AddNoiseBurst(s, 0, 0.003, 3000, 10000, 0.1, 0.0003, 0.001, 31);
    Finish(s, 0.45);
    return s;
}

Signal Shuffle() {
    const double length = 0.38;
    Signal s = Silence(length);
    // A whoosh: noise through a low-pass that opens up, under a smooth swell.
    Noise noise(41);
    double lp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double cutoff = 500 + 5500 * (t / length);
        lp += (1 - std::exp(-2 * kPi * cutoff / kRate)) * (noise.Next() - lp);
        const double swell = std::pow(std::sin(kPi * t / length), 2);
        s[i] += 0.5 * swell * lp;
    }
    // A rising arpeggio on top (E major: E5, G#5, B5, E6).
    const double notes[] = {659.26, 830.61, 987.77, 1318.51};
    for (int k = 0; k < 4; ++k) {
        AddSine(s, 0.07 * k, notes[k], 0.22, 0.003, 0.06);
        AddSine(s, 0.07 * k, notes[k] * 2, 0.05, 0.003, 0.03);
    }
    Finish(s, 0.7);
    return s;
}

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v & 0xff));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t((v >> (8 * i)) & 0xff));
}

// RIFF/WAVE, PCM 16-bit mono, written to a temporary name and renamed into place.
bool WriteWav(const std::filesystem::path& path, const Signal& s) {
    const uint32_t dataBytes = uint32_t(s.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, kRate);
    Put32(b, kRate * 2);
    Put16(b, 2);
    Put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, dataBytes);
    for (double v : s) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        Put16(b, uint16_t(int16_t(q)));
    }
    const std::filesystem::path tmp = path.string() + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (std::fclose(f) != 0 || !ok) {
        std::filesystem::remove(tmp);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sounds <assetsdir>\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "sounds";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "gen_sounds: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    const struct {
        const char* name;
        Signal (*make)();
    } sounds[] = {{"click.wav", Click}, {"shutter.wav", Shutter}, {"strip_tick.wav", StripTick}, {"shuffle.wav", Shuffle}};
    for (const auto& snd : sounds) {
        if (!WriteWav(dir / snd.name, snd.make())) {
            std::fprintf(stderr, "gen_sounds: cannot write %s\n", (dir / snd.name).c_str());
            return 1;
        }
    }
    return 0;
}
