// Reading .cube colour tables (the 3D kind) for velmora-fx --lut.
//
// Accepted: TITLE, comments (# to the end of a line), LUT_3D_SIZE 2..128, DOMAIN_MIN and
// DOMAIN_MAX (or LUT_3D_INPUT_RANGE) and then size³ lines of three numbers, red fastest.
// The domain says which input values the table's first and last entries stand for; a
// domain other than 0..1 is resampled onto 0..1, inputs outside it take the edge entry.
// Output values are clamped to 0..1. Refused, naming the line: a second LUT_3D_SIZE, a
// 1D table, a line with other than three numbers, NaN or infinite values, an empty or
// reversed domain, too many entries, an unknown keyword; at the end: too few entries.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/grading/grading.h"

namespace cube_file {

// Reads up to three numbers from `s`; returns how many numbers the text holds (stops
// counting at 4), or -1 when a word is not a number. Non-finite values set `nonFinite`.
inline int ReadNumbers(std::string_view s, float out[3], bool& nonFinite) {
    int count = 0;
    size_t i = 0;
    nonFinite = false;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i >= s.size()) break;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        const std::string word(s.substr(i, j - i));
        char* end = nullptr;
        const float v = std::strtof(word.c_str(), &end);
        if (end != word.c_str() + word.size() || word.empty()) return -1;
        if (!std::isfinite(v)) nonFinite = true;
        if (count < 3) out[count] = v;
        if (++count > 3) return count;
        i = j;
    }
    return count;
}

inline float ClampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Trilinear sample of a float table (n³ entries of three values, red fastest) at table
// coordinates (0..n-1 on each axis).
inline void SampleTable(const std::vector<float>& t, int n, const float c[3], float out[3]) {
    int i0[3], i1[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        const float x = std::clamp(c[a], 0.0f, float(n - 1));
        i0[a] = std::min(int(x), n - 2);
        i1[a] = i0[a] + 1;
        f[a] = x - float(i0[a]);
    }
    auto at = [&](int r, int g, int b, int ch) { return t[(size_t(b) * n * n + size_t(g) * n + size_t(r)) * 3 + ch]; };
    for (int ch = 0; ch < 3; ++ch) {
        float v = 0;
        for (int k = 0; k < 8; ++k) {
            const int r = k & 1 ? i1[0] : i0[0], g = k & 2 ? i1[1] : i0[1], b = k & 4 ? i1[2] : i0[2];
            const float w = (k & 1 ? f[0] : 1 - f[0]) * (k & 2 ? f[1] : 1 - f[1]) * (k & 4 ? f[2] : 1 - f[2]);
            v += w * at(r, g, b, ch);
        }
        out[ch] = v;
    }
}

inline eng::Result<eng::Lut3D> Parse(std::string_view text, const std::string& name) {
    int n = 0;
    int sizeLine = 0;
    bool domainSeen = false;
    float dmin[3] = {0, 0, 0}, dmax[3] = {1, 1, 1};
    std::vector<float> values;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        line = line.substr(first);
        auto bad = [&](const std::string& what) { return eng::Fail(name + ":" + std::to_string(lineNo) + ": " + what); };

        // A keyword starts with a letter, but "nan" and "inf" also read as numbers: those
        // are data lines with a bad value.
        const size_t sp = line.find_first_of(" \t");
        float probe[3];
        bool probeNonFinite = false;
        const bool isNumber = ReadNumbers(line.substr(0, sp), probe, probeNonFinite) == 1;
        if (std::isalpha(static_cast<unsigned char>(line[0])) && !isNumber) {
            const std::string key(line.substr(0, sp));
            const std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp);
            float v[3];
            bool nonFinite = false;
            if (key == "TITLE") continue;
            if (!values.empty()) return bad(key + " after the table data");
            if (key == "LUT_3D_SIZE") {
                if (sizeLine) return bad("a second LUT_3D_SIZE (the first is on line " + std::to_string(sizeLine) + ")");
                const int count = ReadNumbers(rest, v, nonFinite);
                if (count != 1 || nonFinite || v[0] != std::floor(v[0]) || v[0] < 2 || v[0] > 128)
                    return bad("LUT_3D_SIZE must be one whole number from 2 to 128");
                n = int(v[0]);
                sizeLine = lineNo;
                continue;
            }
            if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
                const int count = ReadNumbers(rest, v, nonFinite);
                if (count != 3) return bad(key + " needs three numbers");
                if (nonFinite) return bad(key + " holds a value that is not a finite number");
                float* d = key == "DOMAIN_MIN" ? dmin : dmax;
                std::copy(v, v + 3, d);
                domainSeen = true;
                continue;
            }
            if (key == "LUT_3D_INPUT_RANGE") {
                const int count = ReadNumbers(rest, v, nonFinite);
                if (count != 2 || nonFinite) return bad(key + " needs two finite numbers");
                std::fill(dmin, dmin + 3, v[0]);
                std::fill(dmax, dmax + 3, v[1]);
                domainSeen = true;
                continue;
            }
            if (key == "LUT_1D_SIZE" || key == "LUT_1D_INPUT_RANGE")
                return bad("1D tables are not supported (only 3D tables)");
            return bad("unknown keyword " + key);
        }

        float v[3];
        bool nonFinite = false;
        const int count = ReadNumbers(line, v, nonFinite);
        if (count < 0) return bad("expected three numbers");
        if (count != 3) return bad("expected three numbers, found " + std::string(count > 3 ? "more" : std::to_string(count)));
        if (nonFinite) return bad("a value that is not a finite number");
        if (n == 0) return bad("table data before LUT_3D_SIZE");
        if (values.size() >= size_t(n) * n * n * 3)
            return bad("more entries than LUT_3D_SIZE " + std::to_string(n) + " allows (" + std::to_string(n * n * n) + ")");
        values.insert(values.end(), v, v + 3);
    }
    if (n == 0) return eng::Fail(name + ": no LUT_3D_SIZE line");
    if (values.size() != size_t(n) * n * n * 3)
        return eng::Fail(name + ": " + std::to_string(values.size() / 3) + " entries, expected " + std::to_string(n * n * n));
    for (int c = 0; c < 3; ++c)
        if (!(dmax[c] > dmin[c])) return eng::Fail(name + ": DOMAIN_MAX must be above DOMAIN_MIN on every channel");

    std::vector<uint8_t> rgb(values.size());
    const bool unitDomain = !domainSeen || (dmin[0] == 0 && dmin[1] == 0 && dmin[2] == 0 && dmax[0] == 1 && dmax[1] == 1 && dmax[2] == 1);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const size_t i = (size_t(b) * n * n + size_t(g) * n + size_t(r)) * 3;
                float out[3];
                if (unitDomain) {
                    std::copy(values.begin() + long(i), values.begin() + long(i) + 3, out);
                } else {
                    // Entry (r, g, b) of the resampled table stands for input (r, g, b)/(n-1).
                    const int idx[3] = {r, g, b};
                    float c[3];
                    for (int a = 0; a < 3; ++a)
                        c[a] = (float(idx[a]) / float(n - 1) - dmin[a]) / (dmax[a] - dmin[a]) * float(n - 1);
                    SampleTable(values, n, c, out);
                }
                for (int ch = 0; ch < 3; ++ch) rgb[i + ch] = uint8_t(std::lround(ClampUnit(out[ch]) * 255.0f));
            }
    return eng::Lut3D::FromData(n, std::move(rgb));
}

}  // namespace cube_file
