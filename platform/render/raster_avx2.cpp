// The x86 vector kernels (see raster_avx2.h): AVX2, and AVX-512BW for the few that gain
// from wider registers.
#include "platform/render/raster_avx2.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
// Defined as 1 or 0 rather than left undefined, so the later #if tests read the same on both kinds
// of processor. The intrinsics header exists only for x86 and has to stay inside this branch.
#define VELMORA_RASTER_X86 1
#include <immintrin.h>
#else
#define VELMORA_RASTER_X86 0
#endif

namespace eng::raster {
namespace {

// Process-wide switches, both on at start. Relaxed order is enough because they publish no other
// data: a thread that reads an old value only takes the other path for a while.
std::atomic<bool> gVectorSpans{true};
std::atomic<bool> gWideSpans{true};

bool HasAvx2() {
#if VELMORA_RASTER_X86
    // The function-local static runs the probe once, on the first call, and C++ makes that
    // initialisation thread-safe.
    static const bool has = [] {
        // Needed if the first call comes from a static constructor, before the runtime has filled
        // in its processor data.
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx2"));
    }();
    return has;
#else
    return false;
#endif
}

bool HasAvx512bw() {
#if VELMORA_RASTER_X86
    // libgcc reports AVX-512 only where the system also saves the wide registers.
    static const bool has = [] {
        __builtin_cpu_init();
        // Both features are tested because the wide kernels are compiled for avx512f and avx512bw
        // together. The byte shuffles and 16-bit products on 512-bit registers belong to the
        // second.
        return bool(__builtin_cpu_supports("avx512f")) && bool(__builtin_cpu_supports("avx512bw"));
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace

bool UseAvx2() { return HasAvx2() && gVectorSpans.load(std::memory_order_relaxed); }
bool UseAvx512bw() {
    // The wide path hangs on the vector switch as well: SetVectorSpans(false) turns off both
    // widths, while SetWideSpans(false) leaves the 256-bit kernels on.
    return HasAvx2() && HasAvx512bw() && gVectorSpans.load(std::memory_order_relaxed) &&
           gWideSpans.load(std::memory_order_relaxed);
}

// Takes effect at the next UseAvx2 or UseAvx512bw query. A kernel already running finishes its
// row.
void SetVectorSpans(bool allowed) { gVectorSpans.store(allowed, std::memory_order_relaxed); }
void SetWideSpans(bool allowed) { gWideSpans.store(allowed, std::memory_order_relaxed); }
bool VectorSpansActive() { return UseAvx2(); }

#if VELMORA_RASTER_X86
namespace {

// x / 255 rounded, for x up to 255 · 255: with t = x + 128, (t + (t >> 8)) >> 8 is the
// high half of t · 257, one multiply instead of two shifts and an add.
__attribute__((target("avx2"), always_inline)) inline __m256i Div255x16(__m256i x) {
    // The largest input gives 65025 + 128 = 65153, which still fits an unsigned 16-bit lane, so
    // the add cannot wrap. The rounding turns at the half: x = 127 gives 255 · 257 = 65535, high
    // half 0, and x = 128 gives 256 · 257 = 65792, high half 1.
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Div255x16 on 32 lanes.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i Div255x32(__m512i x) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
}

// Source-over of premultiplied px (16-bit lanes, two pixels per 128-bit half) onto d. The
// sum is at most 510; every caller packs it with unsigned saturation, which caps it at 255.
__attribute__((target("avx2"), always_inline)) inline __m256i Over16(__m256i px, __m256i d) {
    // Byte pairs 6, 7 and 14, 15 are the alpha lanes of the two pixels in each 128-bit half. The
    // shuffle cannot cross halves, so the pattern is written twice.
    const __m256i alpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                           6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shuffle_epi8(px, alpha));
    // d · inv is at most 65025, so the low 16 bits kept by mullo are the whole product. Example:
    // px = 100 with alpha 128 over d = 200 gives inv = 127, 25400 / 255 rounded = 100, and a sum
    // of 200.
    return _mm256_add_epi16(px, Div255x16(_mm256_mullo_epi16(d, inv)));
}

}  // namespace

// Filters whole groups of eight pixels and returns how many it did, so a run below 8 returns 0 and
// touches nothing. fy has to lie in 0..256 for the two weights to be valid.
__attribute__((target("avx2"))) int VerticalRunAvx2(uint8_t* o, const uint8_t* t, const uint8_t* b, int run,
                                                    uint16_t fy) {
    // The weights add up to 256, so a lane reaches at most 255 · 256 + 128 = 65408 and the 16-bit
    // sums cannot wrap. Example: t = 100, b = 200, fy = 64 gives (19200 + 12800 + 128) >> 8 = 125.
    const __m256i wt = _mm256_set1_epi16(short(256 - fy)), wb = _mm256_set1_epi16(short(fy));
    const __m256i k128 = _mm256_set1_epi16(128), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= run; i += 8) {
        const __m256i T = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i * 4));
        const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 4));
        // The unpacks work inside each 128-bit half, so lo holds pixels 0, 1, 4, 5 and hi holds 2,
        // 3, 6, 7. packus also works per half and puts them back in order, so no permute is
        // needed. The other 256-bit kernels here rely on the same pairing.
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(T, zero), wt),
                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(B, zero), wb)),
                             k128),
            8);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(T, zero), wt),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(B, zero), wb)),
                             k128),
            8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i * 4), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

namespace {

template <Tint T, Blend B>
__attribute__((target("avx2"))) int UprightPixels(uint8_t* d, int len, int32_t t, int32_t dtx, const uint8_t* v,
                                                      const uint8_t tint[4]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k128 = _mm256_set1_epi16(128), k256 = _mm256_set1_epi16(256);
    // Offsets of the eight pixels from the first one of a step, in 16.16. At the largest allowed
    // step of 256 texels, the last is 7 · 256 · 65536 = 117440512, well within 32 bits.
    const __m256i step = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(dtx));
    // The fraction of pixels 0, 1 (and 4, 5) or 2, 3 (and 6, 7) spread over their channels.
    const __m256i wLo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1, 0, -1, 0, -1,
                                         0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i wHi = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8, -1, 8, -1, 8,
                                         -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const __m256i tintv = _mm256_setr_epi16(tint[0], tint[1], tint[2], tint[3], tint[0], tint[1], tint[2], tint[3],
                                            tint[0], tint[1], tint[2], tint[3], tint[0], tint[1], tint[2], tint[3]);
    const int* left = reinterpret_cast<const int*>(v);
    // One texel further on, so the same index fetches the right-hand tap.
    const int* right = reinterpret_cast<const int*>(v + 4);
    // Up to two texels per pixel, the taps of eight pixels lie within 16 texels from the
    // smallest: picked from two loads by lane permutes (gathers are slow on some cores).
    const bool window = dtx >= -2 * kFixedOne && dtx <= 2 * kFixedOne;
    const __m256i one = _mm256_set1_epi32(1), seven = _mm256_set1_epi32(7);
    // Where both taps of all eight pixels are opaque and so is the tint, the pixels are
    // opaque and replace the destination: no blending.
    const __m256i alphaBytes = _mm256_set1_epi32(int(0xff000000u));
    const bool tintOpaque = tint[3] == 255;
    int n = 0;
    for (; n + 8 <= len; n += 8, d += 32) {
        // Computed afresh from the span's start, so no error builds up. It is a 32-bit value, so
        // coordinates across the span have to stay below 32768 texels.
        const int32_t tn = t + n * dtx;
        const __m256i tt = _mm256_add_epi32(_mm256_set1_epi32(tn), step);
        const __m256i idx = _mm256_srai_epi32(tt, kFixedBits);
        __m256i a, b;
        if (window) {
            // With a negative step the last pixel has the smallest coordinate: tn at 10.5 texels
            // and a step of -1 reach 3.5, so base is 3. The shift rounds down, which keeps the
            // relative indices from going negative.
            const int32_t base = std::min(tn, tn + 7 * dtx) >> kFixedBits;
            const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + size_t(base) * 4));
            // The two loads cover 64 bytes from base whatever the step, so the row v has to be
            // readable for 16 texels from there, even where the taps end sooner.
            const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + size_t(base) * 4 + 32));
            const __m256i ra = _mm256_sub_epi32(idx, _mm256_set1_epi32(base));
            const __m256i rb = _mm256_add_epi32(ra, one);
            // The permute looks at the low three bits of an index only. Index 11 picks texel 3 of
            // both loads, and the comparison with 7 then takes the one from w1, which is texel 8 +
            // 3.
            a = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(w0, ra), _mm256_permutevar8x32_epi32(w1, ra),
                                   _mm256_cmpgt_epi32(ra, seven));
            b = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(w0, rb), _mm256_permutevar8x32_epi32(w1, rb),
                                   _mm256_cmpgt_epi32(rb, seven));
        } else {
            a = _mm256_i32gather_epi32(left, idx, 4);
            b = _mm256_i32gather_epi32(right, idx, 4);
        }
        if constexpr (B == Blend::Over) {
            const __m256i any = _mm256_or_si256(a, b);
            // Tests all bytes of both taps, colours as well as alpha, since a premultiplied pixel
            // with alpha 0 could still add light. The continue still runs the loop's increments,
            // so n and d stay in step. Store has no such shortcut because it must overwrite the
            // destination.
            if (_mm256_testz_si256(any, any)) continue;  // transparent taps leave the pixels
        }
        // The top 8 bits of the fraction, the value Weight() gives. Example: a fraction of 0x4000,
        // a quarter of a texel, becomes 64 of 256.
        const __m256i f = _mm256_and_si256(_mm256_srli_epi32(tt, kWeightShift), _mm256_set1_epi32(255));
        const __m256i fl = _mm256_shuffle_epi8(f, wLo), fh = _mm256_shuffle_epi8(f, wHi);
        // Rounded mix of the two taps. The weights again add up to 256, so the sum peaks at 65408
        // and fits its lane.
        __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_sub_epi16(k256, fl)),
                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), fl)),
                             k128),
            8);
        __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_sub_epi16(k256, fh)),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), fh)),
                             k128),
            8);
        if constexpr (T == Tint::Applied) {
            // All four channels are scaled, alpha included, after filtering. Over16 expects
            // premultiplied pixels, so the tint's colours must already carry its alpha.
            lo = Div255x16(_mm256_mullo_epi16(lo, tintv));
            hi = Div255x16(_mm256_mullo_epi16(hi, tintv));
        }
        if constexpr (B == Blend::Over) {
            // testc is true when every alpha bit is set in both taps of all eight pixels. A single
            // pixel short of that sends the whole group through the blend, which gives the opaque
            // ones the same result at more cost.
            if (!tintOpaque || !_mm256_testc_si256(_mm256_and_si256(a, b), alphaBytes)) {
                const __m256i dd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
                lo = Over16(lo, _mm256_unpacklo_epi8(dd, zero));
                hi = Over16(hi, _mm256_unpackhi_epi8(dd, zero));
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
    }
    return n;
}

}  // namespace

template <Tint T, Blend B>
int UprightPixelsAvx2(uint8_t* d, int len, int32_t t, int32_t dtx, const uint8_t* v, const uint8_t tint[4]) {
    return UprightPixels<T, B>(d, len, t, dtx, v, tint);
}

namespace {

// Eight texel rows of eight texels (s, s + sStep, …) transposed in registers: texel
// column n goes to pixel row `row` + n · `step`.
__attribute__((target("avx2"), always_inline)) inline void TurnedBlock(uint8_t* row, ptrdiff_t step,
                                                                     const uint8_t* s, ptrdiff_t sStep) {
    __m256i r[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k * sStep));
    // Pairs, then quads of texel rows interleaved: u[n] holds texel column n (lane 0)
    // and n + 4 (lane 1) of texel rows 0–3, u[4 + n] the same of rows 4–7.
    __m256i u[8];
    for (int h = 0; h < 8; h += 4) {
        // With texel rows a, b, c, d, t0 starts a0 b0 a1 b1 and t2 starts c0 d0 c1 d1. The 64-bit
        // unpacks then join them to a0 b0 c0 d0 in u[0] and a1 b1 c1 d1 in u[1].
        const __m256i t0 = _mm256_unpacklo_epi32(r[h], r[h + 1]), t1 = _mm256_unpackhi_epi32(r[h], r[h + 1]);
        const __m256i t2 = _mm256_unpacklo_epi32(r[h + 2], r[h + 3]), t3 = _mm256_unpackhi_epi32(r[h + 2], r[h + 3]);
        u[h + 0] = _mm256_unpacklo_epi64(t0, t2);
        u[h + 1] = _mm256_unpackhi_epi64(t0, t2);
        u[h + 2] = _mm256_unpacklo_epi64(t1, t3);
        u[h + 3] = _mm256_unpackhi_epi64(t1, t3);
    }
    for (int n = 0; n < 4; ++n) {
        // 0x20 joins the low halves, column n of texel rows 0–3 and 4–7. 0x31 below joins the high
        // halves, which hold column n + 4.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + n * step), _mm256_permute2x128_si256(u[n], u[4 + n], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + (n + 4) * step),
                            _mm256_permute2x128_si256(u[n], u[4 + n], 0x31));
    }
}

}  // namespace

__attribute__((target("avx2"))) int TurnedRowsAvx2(uint8_t* d, size_t dStride, const uint8_t* s, ptrdiff_t sStep,
                                                    bool up, int count) {
    // d is the top row in both directions. Turning down starts at row 7 and steps backwards, so
    // texel column 0 lands in row 7 and column 7 in row 0.
    const ptrdiff_t step = up ? ptrdiff_t(dStride) : -ptrdiff_t(dStride);
    int m = 0;
    // Eight texel rows become eight pixels across, so s moves by rows while d moves by 32 bytes.
    // count limits the width only: all eight destination rows are written.
    for (; m + 8 <= count; m += 8, d += 32, s += 8 * sStep) TurnedBlock(up ? d : d + 7 * dStride, step, s, sStep);
    return m;
}

__attribute__((target("avx2"))) int TurnedRows16Avx2(uint8_t* d, size_t dStride, const uint8_t* s,
                                                      ptrdiff_t sStep, bool up, int count) {
    const ptrdiff_t step = up ? ptrdiff_t(dStride) : -ptrdiff_t(dStride);
    int m = 0;
    // Both halves of each texel row's 64 bytes while they are in the cache: texel columns
    // 0–7 to rows 0–7 (up) or 15–8, columns 8–15 to rows 8–15 or 7–0.
    for (; m + 8 <= count; m += 8, d += 32, s += 8 * sStep) {
        TurnedBlock(up ? d : d + 15 * dStride, step, s, sStep);
        // 32 bytes are eight texels, so this call takes columns 8–15. When turning down it starts
        // at row 7, just above the rows filled by the first call.
        TurnedBlock(up ? d + 8 * dStride : d + 7 * dStride, step, s + 32, sStep);
    }
    return m;
}

// s + d·(255 − a)/255: the product's quotient is at most 255 − a, so it packs without
// loss, and a saturating byte add gives the capped sum the 16-bit lanes would.
__attribute__((target("avx2"))) int BlendPremulAvx2(uint8_t* d, const uint8_t* s, int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphas = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7,
                                            7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m256i ones = _mm256_set1_epi8(-1);
    int n = 0;
    for (; n + 8 <= count; n += 8, d += 32, s += 32) {
        const __m256i ss = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i dd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        // Flipping all bits of a byte gives 255 − a, for example 100 becomes 155, without widening
        // to 16 bits first.
        const __m256i inv = _mm256_xor_si256(_mm256_shuffle_epi8(ss, alphas), ones);
        const __m256i lo = Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dd, zero), _mm256_unpacklo_epi8(inv, zero)));
        const __m256i hi = Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dd, zero), _mm256_unpackhi_epi8(inv, zero)));
        // The saturation matters where a colour exceeds its alpha: s = 200 with alpha 100 over d =
        // 255 gives 200 + 155 = 355, held at 255 rather than wrapping to 99.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_adds_epu8(ss, _mm256_packus_epi16(lo, hi)));
    }
    return n;
}

// BlendPremulAvx2 sixteen pixels at a time.
__attribute__((target("avx512f,avx512bw"))) int BlendPremulAvx512(uint8_t* d, const uint8_t* s, int count) {
    const __m512i zero = _mm512_setzero_si512();
    // set4 takes its highest element first, so the first pixel of each 128-bit quarter gets byte
    // 3, its own alpha.
    const __m512i alphas = _mm512_set4_epi32(0x0f0f0f0f, 0x0b0b0b0b, 0x07070707, 0x03030303);
    const __m512i ones = _mm512_set1_epi8(-1);
    int n = 0;
    // Up to 15 pixels can remain. This kernel has no masked last step, so they are left to the
    // caller.
    for (; n + 16 <= count; n += 16, d += 64, s += 64) {
        const __m512i ss = _mm512_loadu_si512(s);
        const __m512i dd = _mm512_loadu_si512(d);
        const __m512i inv = _mm512_xor_si512(_mm512_shuffle_epi8(ss, alphas), ones);
        const __m512i lo = Div255x32(_mm512_mullo_epi16(_mm512_unpacklo_epi8(dd, zero), _mm512_unpacklo_epi8(inv, zero)));
        const __m512i hi = Div255x32(_mm512_mullo_epi16(_mm512_unpackhi_epi8(dd, zero), _mm512_unpackhi_epi8(inv, zero)));
        _mm512_storeu_si512(d, _mm512_adds_epu8(ss, _mm512_packus_epi16(lo, hi)));
    }
    return n;
}

namespace {

// One pixel's four 16-bit lanes of (c0, c1, c2, 255).
long long ColourLanes(const uint8_t colour[3]) {
    // The 255 in the alpha lane makes a · 255 / 255 come out as exactly a, so one multiply yields
    // both the premultiplied colour and its alpha. The casts to 64 bits come before the shifts,
    // which would overflow an int.
    return (long long)(uint64_t(colour[0]) | uint64_t(colour[1]) << 16 | uint64_t(colour[2]) << 32 | uint64_t(255) << 48);
}

// In 16-bit lanes, a (each pixel's alpha over its four lanes) times the colour's lanes,
// rounded, plus what is left of d, rounded: the sum (at most 510) is held at 255 by the
// caller's pack.
__attribute__((target("avx2"), always_inline)) inline __m256i ColourOver16(__m256i a, __m256i d, __m256i lanes) {
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    // The two products are rounded separately, as when a premultiplied pixel is made first and
    // blended afterwards. Example: a = 128, colour 200, d = 100 gives 100 + 50 = 150. One rounding
    // of the joint sum could differ by one.
    return _mm256_add_epi16(Div255x16(_mm256_mullo_epi16(a, lanes)), Div255x16(_mm256_mullo_epi16(d, inv)));
}

// ColourOver16 on 32 lanes.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i ColourOver32(__m512i a, __m512i d,
                                                                                       __m512i lanes) {
    const __m512i inv = _mm512_sub_epi16(_mm512_set1_epi16(255), a);
    return _mm512_add_epi16(Div255x32(_mm512_mullo_epi16(a, lanes)), Div255x32(_mm512_mullo_epi16(d, inv)));
}

}  // namespace

__attribute__((target("avx2"))) int BlendColourAlphaAvx2(uint8_t* d, const uint8_t* a, int count,
                                                        const uint8_t colour[3]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lanes = _mm256_set1_epi64x(ColourLanes(colour));
    // Alpha n of the eight spread over pixel n's four bytes (both halves hold all eight).
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6,
                                            6, 6, 6, 7, 7, 7, 7);
    int n = 0;
    for (; n + 8 <= count; n += 8, d += 32, a += 8) {
        // Reads exactly eight bytes, one alpha per pixel, so the load does not run past the alphas
        // of this step.
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
        // The byte shuffle cannot fetch across 128-bit halves, and pixels 4–7 sit in the upper
        // one. Copying the eight alphas to both halves puts them within reach.
        const __m256i A = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(eight), spread);
        const __m256i dd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i lo = ColourOver16(_mm256_unpacklo_epi8(A, zero), _mm256_unpacklo_epi8(dd, zero), lanes);
        const __m256i hi = ColourOver16(_mm256_unpackhi_epi8(A, zero), _mm256_unpackhi_epi8(dd, zero), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
    }
    return n;
}

namespace {

// Sixteen pixels of d under sixteen alphas (`sixteen`: the alphas in each 128-bit lane;
// each is spread over its pixel's four bytes).
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i ColourOverSixteen(__m512i sixteen, __m512i dd,
                                                                                           __m512i lanes) {
    const __m512i zero = _mm512_setzero_si512();
    // Listed from the last pixel to the first. Quarter q picks alphas 4q to 4q + 3, which works
    // because each quarter holds all sixteen.
    const __m512i spread = _mm512_set_epi32(0x0f0f0f0f, 0x0e0e0e0e, 0x0d0d0d0d, 0x0c0c0c0c, 0x0b0b0b0b, 0x0a0a0a0a,
                                            0x09090909, 0x08080808, 0x07070707, 0x06060606, 0x05050505, 0x04040404,
                                            0x03030303, 0x02020202, 0x01010101, 0x00000000);
    const __m512i A = _mm512_shuffle_epi8(sixteen, spread);
    const __m512i lo = ColourOver32(_mm512_unpacklo_epi8(A, zero), _mm512_unpacklo_epi8(dd, zero), lanes);
    const __m512i hi = ColourOver32(_mm512_unpackhi_epi8(A, zero), _mm512_unpackhi_epi8(dd, zero), lanes);
    return _mm512_packus_epi16(lo, hi);
}

}  // namespace

// BlendColourAlphaAvx2 sixteen pixels a step, the last few through masks: the whole row.
// Only the last step is masked: masked loads and stores cost more than plain ones.
__attribute__((target("avx512f,avx512bw"))) int BlendColourAlphaAvx512(uint8_t* d, const uint8_t* a, int count,
                                                                      const uint8_t colour[3]) {
    const __m512i lanes = _mm512_set1_epi64(ColourLanes(colour));
    int n = 0;
    for (; n + 16 <= count; n += 16, d += 64, a += 16) {
        const __m512i loaded = _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
        // Selector 0 copies the lowest 128 bits, the sixteen alphas, into all four quarters, as
        // ColourOverSixteen requires. The full mask keeps every lane.
        const __m512i sixteen = _mm512_maskz_shuffle_i32x4(0xffff, loaded, loaded, 0);
        _mm512_storeu_si512(d, ColourOverSixteen(sixteen, _mm512_loadu_si512(d), lanes));
    }
    // Between 1 and 15 pixels are left here, so both shifts below stay in range. Example: 3 left
    // gives the mask 0b111, which loads 3 alphas and 3 pixels and writes 12 bytes.
    if (n < count) {
        const int left = count - n;
        const __mmask16 px = __mmask16((1u << left) - 1);
        const __m512i loaded = _mm512_maskz_loadu_epi8(__mmask64((uint64_t(1) << left) - 1), a);
        const __m512i sixteen = _mm512_maskz_shuffle_i32x4(0xffff, loaded, loaded, 0);
        // Lanes outside the mask are neither read nor written, and masked accesses do not fault on
        // them, so the row may end right at the edge of mapped memory.
        _mm512_mask_storeu_epi32(d, px, ColourOverSixteen(sixteen, _mm512_maskz_loadu_epi32(px, d), lanes));
    }
    // Unlike the other kernels, it leaves no rest: the caller has nothing to finish.
    return count;
}

__attribute__((target("avx2"))) int PremultiplyAvx2(uint8_t* d, const uint8_t* s, int count) {
    const __m256i zero = _mm256_setzero_si256();
    // Each pixel's alpha over its three colours, and 255 over the alpha itself.
    const __m256i alpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1, 6, 7, 6, 7, 6, 7,
                                           -1, -1, 14, 15, 14, 15, 14, 15, -1, -1);
    const __m256i keep = _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255);
    int n = 0;
    for (; n + 8 <= count; n += 8, d += 32, s += 32) {
        // The whole step is loaded before anything is stored, so d may be the same row as s.
        const __m256i ss = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i lo = _mm256_unpacklo_epi8(ss, zero), hi = _mm256_unpackhi_epi8(ss, zero);
        const __m256i alo = _mm256_or_si256(_mm256_shuffle_epi8(lo, alpha), keep);
        const __m256i ahi = _mm256_or_si256(_mm256_shuffle_epi8(hi, alpha), keep);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            _mm256_packus_epi16(Div255x16(_mm256_mullo_epi16(lo, alo)), Div255x16(_mm256_mullo_epi16(hi, ahi))));
    }
    return n;
}

__attribute__((target("avx2"))) int BlendSolidAvx2(uint8_t* d, int count, const uint8_t pm[4]) {
    const __m256i zero = _mm256_setzero_si256();
    // One colour fills all lanes, so the same register serves the low and high pixels. pm has to
    // be premultiplied, as Over16 adds it without scaling.
    const __m256i src = _mm256_setr_epi16(pm[0], pm[1], pm[2], pm[3], pm[0], pm[1], pm[2], pm[3], pm[0], pm[1], pm[2],
                                          pm[3], pm[0], pm[1], pm[2], pm[3]);
    int n = 0;
    for (; n + 8 <= count; n += 8, d += 32) {
        const __m256i dd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i lo = Over16(src, _mm256_unpacklo_epi8(dd, zero));
        const __m256i hi = Over16(src, _mm256_unpackhi_epi8(dd, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
    }
    return n;
}

// Averages m · m nearest-texel samples for each of eight pixels at once. The source is rows of
// exactly `width` four-byte texels without padding, and y · width + x has to fit in 32 bits.
__attribute__((target("avx2"))) int AverageSamplesAvx2(uint8_t* out, const uint8_t* src, int width, int height,
                                                        const float* sx, const float* sy, const float* vx,
                                                        const float* vy, int n, int m, int i0, int count) {
    const __m256i w = _mm256_set1_epi32(width), h = _mm256_set1_epi32(height), zero = _mm256_setzero_si256();
    const __m256i byte = _mm256_set1_epi32(255), opaque = _mm256_set1_epi32(int(0xff000000u));
    // m has to be 1 or 2. Two per side make four samples, divided by a shift of 2 after adding 2:
    // a sum of 101 gives 103 >> 2 = 25. One sample passes through with shift 0 and nothing added.
    const int shift = m == 2 ? 2 : 0;
    const __m256i half = _mm256_set1_epi32((1 << shift) >> 1);
    const int* base = reinterpret_cast<const int*>(src);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const int i = i0 + k;
        __m256i r = zero, g = zero, b = zero;
        for (int sb = 0; sb < m; ++sb) {
            const __m256 ax = _mm256_set1_ps(vx[sb]), ay = _mm256_set1_ps(vy[sb]);
            for (int sa = 0; sa < m; ++sa) {
                // The same float sums as one sample at a time, rounded down.
                const __m256 fx = _mm256_floor_ps(_mm256_add_ps(_mm256_loadu_ps(sx + sa * n + i), ax));
                const __m256 fy = _mm256_floor_ps(_mm256_add_ps(_mm256_loadu_ps(sy + sa * n + i), ay));
                const __m256i x = _mm256_cvttps_epi32(fx), y = _mm256_cvttps_epi32(fy);
                // Out of range (or not a number) converts to the most negative integer.
                const __m256i inside = _mm256_andnot_si256(
                    _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(zero, x), _mm256_cmpgt_epi32(zero, y)),
                                    _mm256_or_si256(_mm256_cmpgt_epi32(x, _mm256_sub_epi32(w, _mm256_set1_epi32(1))),
                                                    _mm256_cmpgt_epi32(y, _mm256_sub_epi32(h, _mm256_set1_epi32(1))))),
                    _mm256_set1_epi32(-1));
                // Lanes outside the picture get index 0, and the mask keeps the gather from
                // loading them. They add zero but still count in the division, so edges fade to
                // black: one sample of four inside with red 200 gives (200 + 2) >> 2 = 50.
                const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(y, inside), w),
                                                    _mm256_and_si256(x, inside));
                const __m256i p = _mm256_mask_i32gather_epi32(zero, base, at, inside, 4);
                r = _mm256_add_epi32(r, _mm256_and_si256(p, byte));
                g = _mm256_add_epi32(g, _mm256_and_si256(_mm256_srli_epi32(p, 8), byte));
                b = _mm256_add_epi32(b, _mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
            }
        }
        r = _mm256_srli_epi32(_mm256_add_epi32(r, half), shift);
        g = _mm256_srli_epi32(_mm256_add_epi32(g, half), shift);
        b = _mm256_srli_epi32(_mm256_add_epi32(b, half), shift);
        // Each average is at most 255, so the shifted channels cannot overlap. Alpha is set to
        // opaque whatever the source texels held.
        const __m256i px = _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                                           _mm256_or_si256(_mm256_slli_epi32(b, 16), opaque));
        // out already points at pixel i0, so it is indexed by k alone, while sx and sy are indexed
        // by i0 + k.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(k) * 4), px);
    }
    return k;
}

// These three are the combinations other files can link to. A new one has to be added here and in
// the list for other processors below.
template int UprightPixelsAvx2<Tint::Plain, Blend::Store>(uint8_t*, int, int32_t, int32_t, const uint8_t*, const uint8_t*);
template int UprightPixelsAvx2<Tint::Plain, Blend::Over>(uint8_t*, int, int32_t, int32_t, const uint8_t*, const uint8_t*);
template int UprightPixelsAvx2<Tint::Applied, Blend::Over>(uint8_t*, int, int32_t, int32_t, const uint8_t*, const uint8_t*);

#else

// Without x86 the kernels keep their signatures and report zero pixels done, so a caller that
// finishes the rest itself needs no #if of its own.
int VerticalRunAvx2(uint8_t*, const uint8_t*, const uint8_t*, int, uint16_t) { return 0; }
template <Tint T, Blend B>
int UprightPixelsAvx2(uint8_t*, int, int32_t, int32_t, const uint8_t*, const uint8_t*) {
    return 0;
}
// The same three combinations as on x86, so that callers link on both.
template int UprightPixelsAvx2<Tint::Plain, Blend::Store>(uint8_t*, int, int32_t, int32_t, const uint8_t*, const uint8_t*);
template int UprightPixelsAvx2<Tint::Plain, Blend::Over>(uint8_t*, int, int32_t, int32_t, const uint8_t*, const uint8_t*);
template int UprightPixelsAvx2<Tint::Applied, Blend::Over>(uint8_t*, int, int32_t, int32_t, const uint8_t*, const uint8_t*);
int TurnedRowsAvx2(uint8_t*, size_t, const uint8_t*, ptrdiff_t, bool, int) { return 0; }
int TurnedRows16Avx2(uint8_t*, size_t, const uint8_t*, ptrdiff_t, bool, int) { return 0; }
int BlendPremulAvx2(uint8_t*, const uint8_t*, int) { return 0; }
int BlendPremulAvx512(uint8_t*, const uint8_t*, int) { return 0; }
int BlendColourAlphaAvx2(uint8_t*, const uint8_t*, int, const uint8_t*) { return 0; }
// Returns 0 here, where the x86 version always does the whole row. Callers reach that version
// through UseAvx512bw(), which is false on these processors.
int BlendColourAlphaAvx512(uint8_t*, const uint8_t*, int, const uint8_t*) { return 0; }
int BlendSolidAvx2(uint8_t*, int, const uint8_t*) { return 0; }
int PremultiplyAvx2(uint8_t*, const uint8_t*, int) { return 0; }
int AverageSamplesAvx2(uint8_t*, const uint8_t*, int, int, const float*, const float*, const float*, const float*, int,
                       int, int, int) {
    return 0;
}

#endif

}  // namespace eng::raster
