// The frame scaler (see frame_scaler.h).
//
// Separable, vertical pass first: a destination row is the weighted sum of the source
// rows it covers, kept as 16-bit values (the value · 128: weights in 1/256, the sum
// halved), then each destination pixel the weighted sum of the columns it covers
// (weights in 1/16384), rounded to 8 bits. Both passes are integer arithmetic the vector
// kernels reproduce exactly.
#include "platform/render/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/render/raster_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_SCALER_X86 1
#include <immintrin.h>
#else
#define VELMORA_SCALER_X86 0
#endif

namespace eng::raster {
namespace {

constexpr int kRowUnit = 256;     // vertical weights sum to this
constexpr int kColUnit = 16384;   // horizontal weights sum to this
constexpr int kColShift = 21;     // (value · 128) · kColUnit back to the value

// Weights of destination i over the source positions of an axis of n → m: the share of
// each source pixel in the area i covers when shrinking (or keeping the size), the two
// nearest pixels' bilinear weights (pixel centres aligned, edges clamped) when growing.
std::map<int, double> Coverage(int n, int m, int i) {
    std::map<int, double> w;
    if (m <= n) {
        const double s = double(n) / double(m);
        const double a = i * s, b = std::min(double(n), (i + 1) * s);
        for (int j = int(std::floor(a)); j < n && j < b; ++j) {
            const double c = std::min(double(j + 1), b) - std::max(double(j), a);
            if (c > 1e-9) w[j] += c / s;
        }
    } else {
        const double c = (i + 0.5) * double(n) / double(m) - 0.5;
        const int j = int(std::floor(c));
        const double f = c - j;
        w[std::clamp(j, 0, n - 1)] += 1 - f;
        w[std::clamp(j + 1, 0, n - 1)] += f;
    }
    return w;
}

// The axis' weights in units of `unit` (each destination's summing to it exactly), taps
// rounded up to a multiple of `tapMultiple`.
FrameScaler::Axis MakeAxis(int n, int m, int unit, int tapMultiple) {
    FrameScaler::Axis axis;
    std::vector<std::map<int, double>> all(static_cast<size_t>(m));
    int taps = 1;
    for (int i = 0; i < m; ++i) {
        all[size_t(i)] = Coverage(n, m, i);
        taps = std::max(taps, all[size_t(i)].rbegin()->first - all[size_t(i)].begin()->first + 1);
    }
    axis.taps = (taps + tapMultiple - 1) / tapMultiple * tapMultiple;
    axis.start.resize(size_t(m));
    axis.count.resize(size_t(m));
    axis.weight.assign(size_t(m) * size_t(axis.taps), 0);
    for (int i = 0; i < m; ++i) {
        const auto& w = all[size_t(i)];
        const int first = w.begin()->first;
        axis.start[size_t(i)] = first;
        axis.count[size_t(i)] = w.rbegin()->first - first + 1;
        int16_t* q = &axis.weight[size_t(i) * size_t(axis.taps)];
        int sum = 0, largest = 0;
        for (const auto& [j, v] : w) {
            const int k = j - first;
            q[k] = int16_t(std::lround(v * unit));
            sum += q[k];
            if (q[k] > q[largest]) largest = k;
        }
        q[largest] = int16_t(q[largest] + (unit - sum));
    }
    return axis;
}

// One destination row filtered vertically: line[x] = (Σ w_k · row_k[x]) >> 1 for the
// bytes [from, to) of the rows.
void VerticalPortable(uint16_t* line, const uint8_t* const* rows, const int16_t* w, int count, int from, int to) {
    for (int x = from; x < to; ++x) {
        unsigned acc = 0;
        for (int k = 0; k < count; ++k) acc += unsigned(w[k]) * rows[k][x];
        line[x] = uint16_t(acc >> 1);
    }
}

// Destination pixels [from, to) of a row from the vertically filtered line.
void HorizontalPortable(uint8_t* out, const uint16_t* line, const FrameScaler::Axis& cols, const PixelOrder& order,
                        int from, int to) {
    for (int i = from; i < to; ++i) {
        const uint16_t* l = line + size_t(cols.start[size_t(i)]) * 4;
        const int16_t* w = &cols.weight[size_t(i) * size_t(cols.taps)];
        const int count = cols.count[size_t(i)];
        for (int c = 0; c < 4; ++c) {
            int32_t sum = 0;
            for (int k = 0; k < count; ++k) sum += int32_t(w[k]) * int32_t(l[k * 4 + order.from[size_t(c)]]);
            out[i * 4 + c] = uint8_t(std::clamp((sum + (1 << (kColShift - 1))) >> kColShift, 0, 255));
        }
    }
}

#if VELMORA_SCALER_X86
// Bytes [0, n) with n the largest multiple of 32 that fits; returns n. The even and the
// odd bytes of each 16-bit lane are weighted apart (a mask and a shift, no shuffles)
// and interleaved again once at the end.
__attribute__((target("avx2"))) int VerticalAvx2(uint16_t* line, const uint8_t* const* rows, const int16_t* w,
                                                 int count, int bytes) {
    const int n = bytes / 32 * 32;
    const __m256i low = _mm256_set1_epi16(0x00FF);
    for (int x = 0; x < n; x += 32) {
        __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
        for (int k = 0; k < count; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
            const __m256i wk = _mm256_set1_epi16(w[k]);
            even = _mm256_add_epi16(even, _mm256_mullo_epi16(_mm256_and_si256(v, low), wk));
            odd = _mm256_add_epi16(odd, _mm256_mullo_epi16(_mm256_srli_epi16(v, 8), wk));
        }
        even = _mm256_srli_epi16(even, 1);
        odd = _mm256_srli_epi16(odd, 1);
        // Bytes 0-7 and 16-23 of the 32, then 8-15 and 24-31.
        const __m256i a = _mm256_unpacklo_epi16(even, odd), b = _mm256_unpackhi_epi16(even, odd);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm256_castsi256_si128(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 8), _mm256_castsi256_si128(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 16), _mm256_extracti128_si256(a, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x + 24), _mm256_extracti128_si256(b, 1));
    }
    return n;
}

// The four sums of one destination pixel, split: the low half of the result holds
// taps 0 and 1 of each group of four, the high half taps 2 and 3. Per group, one load of
// the four taps' 16-bit channels, a shuffle that pairs the same channel of neighbouring
// taps (in the destination's byte order) and one multiply-add with the weights laid out
// to match.
__attribute__((target("avx2"), always_inline)) inline __m256i PixelHalves(const uint16_t* l, const int16_t* w, int groups,
                                                                          __m256i shuffle) {
    __m256i acc = _mm256_madd_epi16(_mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(l)), shuffle),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)));
    for (int g = 1; g < groups; ++g) {
        const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + g * 16)), shuffle);
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + g * 16))));
    }
    return acc;
}

// Destination pixels [0, n), n the largest multiple of 8 that fits; returns n.
__attribute__((target("avx2"))) int HorizontalAvx2(uint8_t* out, const uint16_t* line, const FrameScaler::Axis& cols,
                                                   const int16_t* vectors, const PixelOrder& order, int width) {
    const int groups = cols.taps / 4;
    alignas(16) uint8_t ctrl[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
            const int src = 4 * j + order.from[size_t(i)];
            ctrl[2 * (2 * i + j)] = uint8_t(2 * src);
            ctrl[2 * (2 * i + j) + 1] = uint8_t(2 * src + 1);
        }
    const __m256i shuffle = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(ctrl)));
    const __m256i round = _mm256_set1_epi32(1 << (kColShift - 1));
    const __m256i order8 = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const int n = width / 8 * 8;
    const size_t step = size_t(groups) * 16;
    for (int i = 0; i < n; i += 8) {
        __m256i s[4];
        for (int q = 0; q < 4; ++q) {
            const int a = i + 2 * q;
            const __m256i va = PixelHalves(line + size_t(cols.start[size_t(a)]) * 4, vectors + size_t(a) * step, groups, shuffle);
            const __m256i vb = PixelHalves(line + size_t(cols.start[size_t(a + 1)]) * 4, vectors + size_t(a + 1) * step,
                                           groups, shuffle);
            // Pixel a's sums in the low half, b's in the high one.
            const __m256i sum = _mm256_add_epi32(_mm256_permute2x128_si256(va, vb, 0x20), _mm256_permute2x128_si256(va, vb, 0x31));
            s[q] = _mm256_srai_epi32(_mm256_add_epi32(sum, round), kColShift);
        }
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(s[0], s[1]), _mm256_packs_epi32(s[2], s[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(i) * 4), _mm256_permutevar8x32_epi32(bytes, order8));
    }
    return n;
}
#endif

}  // namespace

std::optional<PixelOrder> PixelOrderFromMasks(uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool littleEndian) {
    auto byteOf = [littleEndian](uint32_t mask) {
        for (int k = 0; k < 4; ++k)
            if (mask == 0xFFu << (8 * k)) return littleEndian ? k : 3 - k;
        return -1;
    };
    const int rb = byteOf(r), gb = byteOf(g), bb = byteOf(b);
    if (rb < 0 || gb < 0 || bb < 0 || rb == gb || rb == bb || gb == bb) return std::nullopt;
    const int ab = 6 - rb - gb - bb;  // the byte left over
    if (a != 0 && byteOf(a) != ab) return std::nullopt;
    PixelOrder order;
    order.from[size_t(rb)] = 0;
    order.from[size_t(gb)] = 1;
    order.from[size_t(bb)] = 2;
    order.from[size_t(ab)] = 3;
    return order;
}

void FrameScaler::Configure(int srcW, int srcH, int dstW, int dstH, PixelOrder order) {
    srcW = std::max(1, srcW);
    srcH = std::max(1, srcH);
    dstW = std::max(1, dstW);
    dstH = std::max(1, dstH);
    if (srcW == srcW_ && srcH == srcH_ && dstW == dstW_ && dstH == dstH_ && order == order_) return;
    srcW_ = srcW;
    srcH_ = srcH;
    dstW_ = dstW;
    dstH_ = dstH;
    order_ = order;
    cols_ = MakeAxis(srcW, dstW, kColUnit, 4);
    rows_ = MakeAxis(srcH, dstH, kRowUnit, 1);
    const int groups = cols_.taps / 4;
    colVectors_.assign(size_t(dstW) * size_t(groups) * 16, 0);
    for (int i = 0; i < dstW; ++i)
        for (int g = 0; g < groups; ++g) {
            const int16_t* w = &cols_.weight[size_t(i) * size_t(cols_.taps) + size_t(g) * 4];
            int16_t* v = &colVectors_[(size_t(i) * size_t(groups) + size_t(g)) * 16];
            for (int k = 0; k < 4; ++k) {
                v[2 * k] = w[0];
                v[2 * k + 1] = w[1];
                v[8 + 2 * k] = w[2];
                v[8 + 2 * k + 1] = w[3];
            }
        }
    // Room for the last pixel's taps beyond the row: zeros, with zero weights.
    line_.assign((size_t(srcW) + size_t(cols_.taps) + 4) * 4, 0);
}

void FrameScaler::RowsReading(int srcFirst, int srcEnd, int& first, int& end) const {
    first = dstH_;
    end = 0;
    if (srcEnd <= srcFirst) first = 0;
    else for (int y = 0; y < dstH_; ++y)
        if (rows_.start[size_t(y)] < srcEnd && rows_.start[size_t(y)] + rows_.count[size_t(y)] > srcFirst) {
            first = std::min(first, y);
            end = y + 1;
        }
    if (end <= first) first = end = 0;
}

void FrameScaler::Scale(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, dstH_);
    [[maybe_unused]] const bool vector = VELMORA_SCALER_X86 && UseAvx2();
    std::vector<const uint8_t*>& rows = rowPointers_;
    rows.resize(size_t(rows_.taps));
    const int bytes = srcW_ * 4;
    for (int y = first; y < end; ++y) {
        const int count = rows_.count[size_t(y)];
        for (int k = 0; k < count; ++k) rows[size_t(k)] = src + size_t(rows_.start[size_t(y)] + k) * srcStride;
        const int16_t* w = &rows_.weight[size_t(y) * size_t(rows_.taps)];
        uint8_t* out = dst + size_t(y) * dstStride;
        int doneV = 0, doneH = 0;
#if VELMORA_SCALER_X86
        if (vector) doneV = VerticalAvx2(line_.data(), rows.data(), w, count, bytes);
#endif
        VerticalPortable(line_.data(), rows.data(), w, count, doneV, bytes);
#if VELMORA_SCALER_X86
        if (vector) doneH = HorizontalAvx2(out, line_.data(), cols_, colVectors_.data(), order_, dstW_);
#endif
        HorizontalPortable(out, line_.data(), cols_, order_, doneH, dstW_);
    }
}

}  // namespace eng::raster
