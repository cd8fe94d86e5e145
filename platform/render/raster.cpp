// Scanline rasteriser: for each covered row the span of the quad is solved from its
// inverse mapping, then texel coordinates are stepped incrementally in 16.16 fixed point.
// Channel arithmetic uses GCC vector extensions (eight 16-bit lanes: two RGBA pixels),
// which compile to SSE2 on x86-64 and NEON on ARM. Where the processor has AVX2, the
// upright spans and translucent fills take eight pixels per step with the same lane
// arithmetic, so both give the same bytes.
#include "platform/render/raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define VELMORA_RASTER_X86 1
#include <immintrin.h>
#else
#define VELMORA_RASTER_X86 0
#endif

namespace eng::raster {
namespace {

std::atomic<bool> gVectorSpans{true};

bool HasAvx2() {
#if VELMORA_RASTER_X86
    static const bool has = [] {
        __builtin_cpu_init();
        return bool(__builtin_cpu_supports("avx2"));
    }();
    return has;
#else
    return false;
#endif
}

inline bool UseAvx2() { return HasAvx2() && gVectorSpans.load(std::memory_order_relaxed); }

#if VELMORA_RASTER_X86
// The AVX2 spans: eight pixels per step, with the lane arithmetic of the portable ones
// (16-bit products, the same roundings), so the bytes are the same.

__attribute__((target("avx2"), always_inline)) inline __m256i Div255x16(__m256i x) {
    const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Source-over of premultiplied px (16-bit lanes, two pixels per 128-bit half) onto d.
__attribute__((target("avx2"), always_inline)) inline __m256i Over16(__m256i px, __m256i d) {
    const __m256i alpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                           6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i k255 = _mm256_set1_epi16(255);
    const __m256i inv = _mm256_sub_epi16(k255, _mm256_shuffle_epi8(px, alpha));
    return _mm256_min_epu16(_mm256_add_epi16(px, Div255x16(_mm256_mullo_epi16(d, inv))), k255);
}

// o[i] = (t[i]·(256 − fy) + b[i]·fy + 128) >> 8 per channel for the first multiple of
// eight texels of the run; returns how many were done.
__attribute__((target("avx2"))) int VerticalRunAvx2(uint8_t* o, const uint8_t* t, const uint8_t* b, int run,
                                                    uint16_t fy) {
    const __m256i wt = _mm256_set1_epi16(short(256 - fy)), wb = _mm256_set1_epi16(short(fy));
    const __m256i k128 = _mm256_set1_epi16(128), zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= run; i += 8) {
        const __m256i T = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i * 4));
        const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 4));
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

// The horizontal half of UprightSpan for the first multiple of eight pixels: pixel n
// filters v at column (t + n·dtx) >> 16 and the next one. Returns how many were done.
template <bool PlainTint, bool NoBlend>
__attribute__((target("avx2"))) int UprightPixelsAvx2(uint8_t* d, int len, int32_t t, int32_t dtx, const uint8_t* v,
                                                      const uint8_t tint[4]) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k128 = _mm256_set1_epi16(128), k256 = _mm256_set1_epi16(256);
    const __m256i step = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(dtx));
    // The fraction of pixels 0, 1 (and 4, 5) or 2, 3 (and 6, 7) spread over their channels.
    const __m256i wLo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1, 0, -1, 0, -1,
                                         0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i wHi = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8, -1, 8, -1, 8,
                                         -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const __m256i tintv = _mm256_setr_epi16(tint[0], tint[1], tint[2], tint[3], tint[0], tint[1], tint[2], tint[3],
                                            tint[0], tint[1], tint[2], tint[3], tint[0], tint[1], tint[2], tint[3]);
    const int* left = reinterpret_cast<const int*>(v);
    const int* right = reinterpret_cast<const int*>(v + 4);
    // Up to two texels per pixel, the taps of eight pixels lie within 16 texels from the
    // smallest: picked from two loads by lane permutes (gathers are slow on some cores).
    const bool window = dtx >= -131072 && dtx <= 131072;
    const __m256i one = _mm256_set1_epi32(1), seven = _mm256_set1_epi32(7);
    int n = 0;
    for (; n + 8 <= len; n += 8, d += 32) {
        const int32_t tn = t + n * dtx;
        const __m256i tt = _mm256_add_epi32(_mm256_set1_epi32(tn), step);
        const __m256i idx = _mm256_srai_epi32(tt, 16);
        __m256i a, b;
        if (window) {
            const int32_t base = std::min(tn, tn + 7 * dtx) >> 16;
            const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + size_t(base) * 4));
            const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + size_t(base) * 4 + 32));
            const __m256i ra = _mm256_sub_epi32(idx, _mm256_set1_epi32(base));
            const __m256i rb = _mm256_add_epi32(ra, one);
            a = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(w0, ra), _mm256_permutevar8x32_epi32(w1, ra),
                                   _mm256_cmpgt_epi32(ra, seven));
            b = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(w0, rb), _mm256_permutevar8x32_epi32(w1, rb),
                                   _mm256_cmpgt_epi32(rb, seven));
        } else {
            a = _mm256_i32gather_epi32(left, idx, 4);
            b = _mm256_i32gather_epi32(right, idx, 4);
        }
        if constexpr (!NoBlend) {
            const __m256i any = _mm256_or_si256(a, b);
            if (_mm256_testz_si256(any, any)) continue;  // transparent taps leave the pixels
        }
        const __m256i f = _mm256_and_si256(_mm256_srli_epi32(tt, 8), _mm256_set1_epi32(255));
        const __m256i fl = _mm256_shuffle_epi8(f, wLo), fh = _mm256_shuffle_epi8(f, wHi);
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
        if constexpr (!PlainTint) {
            lo = Div255x16(_mm256_mullo_epi16(lo, tintv));
            hi = Div255x16(_mm256_mullo_epi16(hi, tintv));
        }
        if constexpr (!NoBlend) {
            const __m256i dd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            lo = Over16(lo, _mm256_unpacklo_epi8(dd, zero));
            hi = Over16(hi, _mm256_unpackhi_epi8(dd, zero));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
    }
    return n;
}

// Premultiplied pixels s over d for the first multiple of eight pixels.
__attribute__((target("avx2"))) int BlendPremulAvx2(uint8_t* d, const uint8_t* s, int count) {
    const __m256i zero = _mm256_setzero_si256();
    int n = 0;
    for (; n + 8 <= count; n += 8, d += 32, s += 32) {
        const __m256i ss = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i dd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
        const __m256i lo = Over16(_mm256_unpacklo_epi8(ss, zero), _mm256_unpacklo_epi8(dd, zero));
        const __m256i hi = Over16(_mm256_unpackhi_epi8(ss, zero), _mm256_unpackhi_epi8(dd, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
    }
    return n;
}

// A premultiplied solid colour over the first multiple of eight pixels.
__attribute__((target("avx2"))) int BlendSolidAvx2(uint8_t* d, int count, const uint8_t pm[4]) {
    const __m256i zero = _mm256_setzero_si256();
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
#endif

typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef uint8_t u8x8 __attribute__((vector_size(8)));

inline u16x8 Splat(uint16_t v) { return u16x8{v, v, v, v, v, v, v, v}; }

inline u16x8 VDiv255(u16x8 x) {
    const u16x8 t = x + Splat(128);
    return (t + (t >> 8)) >> 8;
}

inline u16x8 Load2(const uint8_t* p) {
    u8x8 b;
    std::memcpy(&b, p, 8);
    return __builtin_convertvector(b, u16x8);
}

inline u16x8 Load2(const uint8_t* a, const uint8_t* b) {
    u8x8 v;
    std::memcpy(&v, a, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&v) + 4, b, 4);
    return __builtin_convertvector(v, u16x8);
}

inline u16x8 Load1(const uint8_t* p) {
    u8x8 v{};
    std::memcpy(&v, p, 4);
    return __builtin_convertvector(v, u16x8);
}

inline void Store1(uint8_t* p, u16x8 x) {
    const u8x8 b = __builtin_convertvector(x, u8x8);
    std::memcpy(p, &b, 4);
}

// Multiplies the colour lanes of both pixels by their alpha (alpha lanes stay).
inline u16x8 PremultiplyLanes(u16x8 t) {
    const u16x8 alpha = __builtin_shuffle(t, Splat(255), u16x8{3, 3, 3, 8, 7, 7, 7, 8});
    return VDiv255(t * alpha);
}

// Source-over of a premultiplied pixel (lanes 0..3) onto dst.
inline void BlendPremul(uint8_t* dst, u16x8 src) {
    const uint16_t a = src[3];
    if (a == 255) {
        Store1(dst, src);
        return;
    }
    if (a == 0 && src[0] == 0 && src[1] == 0 && src[2] == 0) return;
    const u16x8 d = Load1(dst);
    u16x8 out = src + VDiv255(d * Splat(uint16_t(255 - a)));
    out = out > Splat(255) ? Splat(255) : out;
    Store1(dst, out);
}

inline int WrapClamp(int64_t i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : int(i)); }
inline int WrapRepeat(int64_t i, int n) {
    int64_t m = i % n;
    return int(m < 0 ? m + n : m);
}
inline int WrapMirror(int64_t i, int n) {
    const int64_t p = int64_t(n) * 2;
    int64_t m = i % p;
    if (m < 0) m += p;
    return int(m >= n ? p - 1 - m : m);
}

template <WrapMode M>
inline int Wrap(int64_t i, int n) {
    if constexpr (M == WrapMode::Clamp) return WrapClamp(i, n);
    else if constexpr (M == WrapMode::Repeat) return WrapRepeat(i, n);
    else return WrapMirror(i, n);
}

// Columns [i0, i1) of row y (top-first) covered by the quad, before clipping.
bool RowSpan(const Quad& q, double y, int& i0, int& i1) {
    constexpr double kEps = 1e-9;
    double lo = -1e30, hi = 1e30;
    for (const Affine* f : {&q.u, &q.v}) {
        const double base = f->fy * y + f->f0;
        if (std::fabs(f->fx) < 1e-12) {
            if (base < -kEps || base > 1 + kEps) return false;
            continue;
        }
        double a = (-kEps - base) / f->fx, b = (1 + kEps - base) / f->fx;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    if (lo > hi) return false;
    const double s = std::ceil(lo - 0.5), e = std::ceil(hi - 0.5);
    i0 = s < -1e9 ? -1000000000 : int(s);
    i1 = e > 1e9 ? 1000000000 : int(e);
    return i0 < i1;
}

// Vertical filtering of one pixel's bilinear footprint: lanes 0..3 hold the left column
// of taps, lanes 4..7 the right one; fx is the horizontal weight (0..255).
template <WrapMode M>
inline u16x8 BilinearColumns(const uint8_t* base, size_t stride, int w, int h, int64_t tx, int64_t ty,
                             uint16_t& fx) {
    const int64_t ix = tx >> 16, iy = ty >> 16;
    fx = uint16_t((tx >> 8) & 255);
    const uint16_t fy = uint16_t((ty >> 8) & 255);
    const int x0 = Wrap<M>(ix, w), x1 = Wrap<M>(ix + 1, w);
    const int y0 = Wrap<M>(iy, h), y1 = Wrap<M>(iy + 1, h);
    const uint8_t* r0 = base + size_t(y0) * stride;
    const uint8_t* r1 = base + size_t(y1) * stride;
    u16x8 top, bot;
    if (x1 == x0 + 1) {
        top = Load2(r0 + size_t(x0) * 4);
        bot = Load2(r1 + size_t(x0) * 4);
    } else {
        top = Load2(r0 + size_t(x0) * 4, r0 + size_t(x1) * 4);
        bot = Load2(r1 + size_t(x0) * 4, r1 + size_t(x1) * 4);
    }
    return (top * Splat(uint16_t(256 - fy)) + bot * Splat(fy) + Splat(128)) >> 8;
}

template <WrapMode M>
inline const uint8_t* Nearest(const uint8_t* base, size_t stride, int w, int h, int64_t tx, int64_t ty) {
    // The coordinates hold texel centres at whole numbers.
    const int x0 = Wrap<M>((tx + 0x8000) >> 16, w), y0 = Wrap<M>((ty + 0x8000) >> 16, h);
    return base + size_t(y0) * stride + size_t(x0) * 4;
}

// The tint and source-over tail shared by every textured span: px holds two filtered pixels
// (or one in lanes 0..3 when Pair is false).
template <bool PlainTint, bool NoBlend, bool Pair>
inline void Finish(uint8_t* dst, u16x8 px, u16x8 tint) {
    if constexpr (!PlainTint) px = VDiv255(px * tint);
    if constexpr (!NoBlend) {
        const u16x8 inv = Splat(255) - __builtin_shuffle(px, u16x8{3, 3, 3, 3, 7, 7, 7, 7});
        const u16x8 d = Pair ? Load2(dst) : Load1(dst);
        px = px + VDiv255(d * inv);
        px = px > Splat(255) ? Splat(255) : px;
    }
    const u8x8 out = __builtin_convertvector(px, u8x8);
    if constexpr (Pair) std::memcpy(dst, &out, 8);
    else std::memcpy(dst, &out, 4);
}

// One output pixel, or two neighbours at once (lanes 0..3 and 4..7). Texels are opaque
// or premultiplied. NoBlend: an opaque texture with a plain tint is stored as it is.
template <WrapMode M, bool Bilinear, bool PlainTint, bool NoBlend, bool Pair>
inline void TexturedStep(uint8_t* dst, int64_t tx, int64_t ty, int64_t dtx, int64_t dty, const uint8_t* base,
                         size_t stride, int w, int h, u16x8 tint) {
    u16x8 px;
    if constexpr (Bilinear) {
        uint16_t fa, fb;
        const u16x8 a = BilinearColumns<M>(base, stride, w, h, tx, ty, fa);
        u16x8 b = a;
        fb = fa;
        if constexpr (Pair) b = BilinearColumns<M>(base, stride, w, h, tx + dtx, ty + dty, fb);
        const u16x8 lo = __builtin_shuffle(a, b, u16x8{0, 1, 2, 3, 8, 9, 10, 11});
        const u16x8 hi = __builtin_shuffle(a, b, u16x8{4, 5, 6, 7, 12, 13, 14, 15});
        const u16x8 wx{fa, fa, fa, fa, fb, fb, fb, fb};
        px = (lo * (Splat(256) - wx) + hi * wx + Splat(128)) >> 8;
    } else {
        const uint8_t* a = Nearest<M>(base, stride, w, h, tx, ty);
        if constexpr (Pair) px = Load2(a, Nearest<M>(base, stride, w, h, tx + dtx, ty + dty));
        else px = Load1(a);
    }
    Finish<PlainTint, NoBlend, Pair>(dst, px, tint);
}

template <WrapMode M, bool Bilinear, bool PlainTint, bool NoBlend>
void TexturedSpan(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t dtx, int64_t dty,
                  const Image& tex, u16x8 tint, const ClearRun*) {
    const int w = tex.width, h = tex.height;
    const uint8_t* base = tex.pixels.data();
    const size_t stride = tex.stride();
    int n = 0;
    for (; n + 2 <= count; n += 2, dst += 8, tx += 2 * dtx, ty += 2 * dty)
        TexturedStep<M, Bilinear, PlainTint, NoBlend, true>(dst, tx, ty, dtx, dty, base, stride, w, h, tint);
    if (n < count) TexturedStep<M, Bilinear, PlainTint, NoBlend, false>(dst, tx, ty, dtx, dty, base, stride, w, h, tint);
}

// Horizontal taps of two pixels (lanes 0..3 left, 4..7 right tap each) weighted by
// their fractions: the second half of the bilinear filter.
inline u16x8 Horizontal(u16x8 a, u16x8 b, uint16_t fa, uint16_t fb) {
    const u16x8 lo = __builtin_shuffle(a, b, u16x8{0, 1, 2, 3, 8, 9, 10, 11});
    const u16x8 hi = __builtin_shuffle(a, b, u16x8{4, 5, 6, 7, 12, 13, 14, 15});
    const u16x8 wx{fa, fa, fa, fa, fb, fb, fb, fb};
    return (lo * (Splat(256) - wx) + hi * wx + Splat(128)) >> 8;
}

// Texel columns one upright row needs at most per pass of UprightSpan.
constexpr int kRowTexels = 2048;

// v[k] = texel column j0 + k of the row pair filtered vertically with weight fy, for
// k in [0, count): exactly what BilinearColumns computes per tap.
template <WrapMode M>
void VerticalPass(uint8_t* v, const uint8_t* r0, const uint8_t* r1, int64_t j0, int count, int w, uint16_t fy,
                  bool avx2) {
    (void)avx2;
    const u16x8 wt = Splat(uint16_t(256 - fy)), wb = Splat(fy);
    int k = 0;
    while (k < count) {
        const int64_t j = j0 + k;
        if (j >= 0 && j < w) {
            // A run of texels inside the texture: no wrapping, two at a time.
            const int run = int(std::min<int64_t>(count - k, w - j));
            const uint8_t* t = r0 + size_t(j) * 4;
            const uint8_t* b = r1 + size_t(j) * 4;
            uint8_t* o = v + size_t(k) * 4;
            if (fy == 0) {
                std::memcpy(o, t, size_t(run) * 4);
            } else {
                int i = 0;
#if VELMORA_RASTER_X86
                if (avx2) i = VerticalRunAvx2(o, t, b, run, fy);
#endif
                for (; i + 2 <= run; i += 2) {
                    const u16x8 x = (Load2(t + i * 4) * wt + Load2(b + i * 4) * wb + Splat(128)) >> 8;
                    const u8x8 out = __builtin_convertvector(x, u8x8);
                    std::memcpy(o + i * 4, &out, 8);
                }
                if (i < run) Store1(o + i * 4, (Load1(t + i * 4) * wt + Load1(b + i * 4) * wb + Splat(128)) >> 8);
            }
            k += run;
            continue;
        }
        const int x = Wrap<M>(j, w);
        Store1(v + size_t(k) * 4, (Load1(r0 + size_t(x) * 4) * wt + Load1(r1 + size_t(x) * 4) * wb + Splat(128)) >> 8);
        ++k;
    }
}

// Bilinear span whose texel row does not change along it (dty = 0: upright, any scale).
// The two texel rows are filtered vertically once per texel column, then each pixel
// only filters horizontally. Texels of zero (transparent, premultiplied) leave the
// destination as it is, so pixels whose taps are both zero are skipped.
template <WrapMode M, bool PlainTint, bool NoBlend>
void UprightSpan(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t dtx, int64_t, const Image& tex,
                 u16x8 tint, const ClearRun* clear) {
    const int w = tex.width, h = tex.height;
    const size_t stride = tex.stride();
    const int64_t iy = ty >> 16;
    const uint16_t fy = uint16_t((ty >> 8) & 255);
    const int y0 = Wrap<M>(iy, h), y1 = Wrap<M>(iy + 1, h);
    const uint8_t* r0 = tex.pixels.data() + size_t(y0) * stride;
    const uint8_t* r1 = tex.pixels.data() + size_t(y1) * stride;
    // 16 texels of slack: the vector spans load whole windows past the last column used.
    alignas(32) uint8_t v[(kRowTexels + 16) * 4];
    const int64_t adx = dtx < 0 ? -dtx : dtx;
    const int chunk = int(std::clamp<int64_t>((int64_t(kRowTexels - 4) << 16) / (adx + 1), 1, count));
    const bool avx2 = UseAvx2();
    // Texel columns [z0, z1) are zero in both texel rows: pixels whose taps both fall
    // there keep the destination, and need no filtering at all.
    int64_t z0 = 0, z1 = 0;
    if (!NoBlend && clear && dtx > 0) {
        z0 = std::max(clear[y0].x0, clear[y1].x0);
        z1 = std::min(clear[y0].x1, clear[y1].x1);
    }
    const uint8_t tint8[4] = {uint8_t(tint[0]), uint8_t(tint[1]), uint8_t(tint[2]), uint8_t(tint[3])};
    (void)tint8;
    for (int n0 = 0; n0 < count; n0 += chunk) {
        const int len = std::min(chunk, count - n0);
        const int64_t ta = tx + int64_t(n0) * dtx, tb = ta + int64_t(len - 1) * dtx;
        const int64_t j0 = std::min(ta, tb) >> 16, j1 = (std::max(ta, tb) >> 16) + 1;
        const int columns = int(j1 - j0 + 1);
        // Coordinates relative to column j0 keep their fraction bits.
        const int64_t t0 = ta - (j0 << 16);
        // Pixels [skip0, skip1) of the chunk have both taps in the zero run.
        int skip0 = len, skip1 = len;
        if (z1 - z0 >= 2 && j0 >= 0 && j0 + columns <= w) {
            auto firstAtLeast = [&](int64_t target) -> int64_t {
                return t0 >= target ? 0 : (target - t0 + dtx - 1) / dtx;
            };
            skip0 = int(std::min<int64_t>(len, firstAtLeast((z0 - j0) << 16)));
            skip1 = int(std::clamp<int64_t>(firstAtLeast((z1 - 1 - j0) << 16), skip0, len));
            if (skip1 == skip0) skip0 = skip1 = len;
        }
        if (skip0 == skip1) {
            VerticalPass<M>(v, r0, r1, j0, columns, w, fy, avx2);
        } else {
            const int endA = skip0 > 0 ? int(((t0 + int64_t(skip0 - 1) * dtx) >> 16) + 2) : 0;
            const int beginB = skip1 < len ? int((t0 + int64_t(skip1) * dtx) >> 16) : columns;
            if (endA > 0) VerticalPass<M>(v, r0, r1, j0, endA, w, fy, avx2);
            if (beginB < columns) VerticalPass<M>(v + size_t(beginB) * 4, r0, r1, j0 + beginB, columns - beginB, w, fy, avx2);
        }
        auto pixels = [&](int from, int to) {
            int64_t t = t0 + int64_t(from) * dtx;
            uint8_t* d = dst + size_t(n0 + from) * 4;
            int n = from;
#if VELMORA_RASTER_X86
            if (avx2 && adx < (int64_t(1) << 24)) {
                const int done = UprightPixelsAvx2<PlainTint, NoBlend>(d, to - from, int32_t(t), int32_t(dtx), v, tint8);
                n += done;
                d += size_t(done) * 4;
                t += int64_t(done) * dtx;
            }
#endif
            for (; n + 2 <= to; n += 2, d += 8, t += 2 * dtx) {
                const uint8_t* pa = v + size_t(t >> 16) * 4;
                const uint8_t* pb = v + size_t((t + dtx) >> 16) * 4;
                if constexpr (!NoBlend) {
                    uint64_t a8, b8;
                    std::memcpy(&a8, pa, 8);
                    std::memcpy(&b8, pb, 8);
                    if ((a8 | b8) == 0) continue;
                }
                const u16x8 px =
                    Horizontal(Load2(pa), Load2(pb), uint16_t((t >> 8) & 255), uint16_t(((t + dtx) >> 8) & 255));
                Finish<PlainTint, NoBlend, true>(d, px, tint);
            }
            if (n < to) {
                const uint8_t* pa = v + size_t(t >> 16) * 4;
                const uint16_t fa = uint16_t((t >> 8) & 255);
                const u16x8 a = Load2(pa);
                Finish<PlainTint, NoBlend, false>(d, Horizontal(a, a, fa, fa), tint);
            }
        };
        pixels(0, skip0);
        pixels(skip1, len);
    }
}

// Bilinear span whose texel column does not change along it (dtx = 0: turned by ±90°,
// any scale along the turned axis). Walks down or up one pair of texel columns.
template <WrapMode M, bool PlainTint, bool NoBlend, bool ZeroFy>
void ColumnSpan(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t, int64_t dty, const Image& tex,
                u16x8 tint, const ClearRun*) {
    const int w = tex.width, h = tex.height;
    const size_t stride = tex.stride();
    const uint8_t* base = tex.pixels.data();
    const int64_t ix = tx >> 16;
    const uint16_t fx = uint16_t((tx >> 8) & 255);
    const int x0 = Wrap<M>(ix, w), x1 = Wrap<M>(ix + 1, w);
    const bool adjacent = x1 == x0 + 1;
    auto taps = [&](const uint8_t* row) {
        return adjacent ? Load2(row + size_t(x0) * 4) : Load2(row + size_t(x0) * 4, row + size_t(x1) * 4);
    };
    auto column = [&](int64_t t) {
        const int64_t iy = t >> 16;
        const uint8_t* r0 = base + size_t(Wrap<M>(iy, h)) * stride;
        if constexpr (ZeroFy) {
            return taps(r0);
        } else {
            const uint16_t fy = uint16_t((t >> 8) & 255);
            const uint8_t* r1 = base + size_t(Wrap<M>(iy + 1, h)) * stride;
            return u16x8((taps(r0) * Splat(uint16_t(256 - fy)) + taps(r1) * Splat(fy) + Splat(128)) >> 8);
        }
    };
    int n = 0;
    for (; n + 2 <= count; n += 2, dst += 8, ty += 2 * dty) {
        const u16x8 a = column(ty), b = column(ty + dty);
        if constexpr (!NoBlend) {
            const u16x8 any = a | b;
            uint64_t z[2];
            std::memcpy(z, &any, 16);
            if ((z[0] | z[1]) == 0) continue;
        }
        Finish<PlainTint, NoBlend, true>(dst, Horizontal(a, b, fx, fx), tint);
    }
    if (n < count) {
        const u16x8 a = column(ty);
        Finish<PlainTint, NoBlend, false>(dst, Horizontal(a, a, fx, fx), tint);
    }
}

// An opaque, untinted texture turned by ±90° whose texel centres fall on pixel centres:
// each pixel is one texel (bilinear filtering at a texel centre returns the texel).
template <WrapMode M>
void ColumnCopySpan(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t, int64_t dty, const Image& tex, u16x8,
                    const ClearRun*) {
    const int w = tex.width, h = tex.height;
    const size_t stride = tex.stride();
    const uint8_t* col = tex.pixels.data() + size_t(Wrap<M>(tx >> 16, w)) * 4;
    for (int n = 0; n < count; ++n, dst += 4, ty += dty) std::memcpy(dst, col + size_t(Wrap<M>(ty >> 16, h)) * stride, 4);
}

using SpanFn = void (*)(uint8_t*, int, int64_t, int64_t, int64_t, int64_t, const Image&, u16x8, const ClearRun*);

template <WrapMode M>
SpanFn PickUpright(bool noBlend, bool plainTint) {
    if (noBlend) return UprightSpan<M, true, true>;
    return plainTint ? UprightSpan<M, true, false> : UprightSpan<M, false, false>;
}

template <WrapMode M>
SpanFn PickColumn(bool noBlend, bool plainTint, bool zeroFy) {
    if (zeroFy) {
        if (noBlend) return ColumnSpan<M, true, true, true>;
        return plainTint ? ColumnSpan<M, true, false, true> : ColumnSpan<M, false, false, true>;
    }
    if (noBlend) return ColumnSpan<M, true, true, false>;
    return plainTint ? ColumnSpan<M, true, false, false> : ColumnSpan<M, false, false, false>;
}

template <WrapMode M>
SpanFn PickSpan(bool opaque, bool bilinear, bool plainTint) {
    const bool noBlend = opaque && plainTint;
    if (bilinear) {
        if (noBlend) return TexturedSpan<M, true, true, true>;
        return plainTint ? TexturedSpan<M, true, true, false> : TexturedSpan<M, true, false, false>;
    }
    if (noBlend) return TexturedSpan<M, false, true, true>;
    return plainTint ? TexturedSpan<M, false, true, false> : TexturedSpan<M, false, false, false>;
}

void FillSpan(uint8_t* dst, int count, const uint8_t rgba[4]) {
    uint32_t v;
    std::memcpy(&v, rgba, 4);
    for (int n = 0; n < count; ++n) std::memcpy(dst + size_t(n) * 4, &v, 4);
}

void BlendSolidSpan(uint8_t* dst, int count, const uint8_t pm[4]) {
    const u16x8 src{pm[0], pm[1], pm[2], pm[3], pm[0], pm[1], pm[2], pm[3]};
    const u16x8 inv = Splat(uint16_t(255 - pm[3]));
    int n = 0;
#if VELMORA_RASTER_X86
    if (UseAvx2()) {
        n = BlendSolidAvx2(dst, count, pm);
        dst += size_t(n) * 4;
    }
#endif
    for (; n + 2 <= count; n += 2, dst += 8) {
        u16x8 out = src + VDiv255(Load2(dst) * inv);
        out = out > Splat(255) ? Splat(255) : out;
        const u8x8 b = __builtin_convertvector(out, u8x8);
        std::memcpy(dst, &b, 8);
    }
    if (n < count) BlendPremul(dst, src);
}

inline bool NearInt(double v, double tol = 1.0 / 4096) { return std::fabs(v - std::round(v)) < tol; }

// Where a quad is drawn: a frame, or a buffer holding the frame's rectangle
// [ox, ox + width) × [oy, oy + height) (a cached quad), addressed in frame pixels.
struct Target {
    uint8_t* base;
    size_t stride;
    int ox, oy, width, height;
    explicit Target(Image& img) : base(img.pixels.data()), stride(img.stride()), ox(0), oy(0), width(img.width), height(img.height) {}
    Target(Image& img, int x0, int r0)
        : base(img.pixels.data()), stride(img.stride()), ox(x0), oy(r0), width(img.width), height(img.height) {}
    uint8_t* at(int x, int r) const { return base + size_t(r - oy) * stride + size_t(x - ox) * 4; }
    Clip Area() const { return {ox, ox + width, oy, oy + height}; }
};

// A texture shown 1:1, upright and unscaled, fully inside the texture: rows are copies.
bool TryCopy(const Target& frame, const Clip& c, const Quad& q) {
    const Image& t = *q.texture;
    if (!q.opaqueTexture) return false;
    for (uint8_t k : q.tint)
        if (k != 255) return false;
    if (std::fabs(q.tx.fx - 1) > 1e-9 || std::fabs(q.tx.fy) > 1e-9 || std::fabs(q.ty.fx) > 1e-9 ||
        std::fabs(q.ty.fy - 1) > 1e-9)
        return false;
    const double sx = q.tx.At(c.x0 + 0.5, c.r0 + 0.5), sy = q.ty.At(c.x0 + 0.5, c.r0 + 0.5);
    if (!NearInt(sx) || !NearInt(sy)) return false;
    const long x = std::lround(sx), y = std::lround(sy);
    const int w = c.x1 - c.x0, h = c.r1 - c.r0;
    if (x < 0 || y < 0 || x + w > t.width || y + h > t.height) return false;
    // The quad must cover the whole clip rectangle (it does when axis-aligned).
    int i0, i1;
    if (!RowSpan(q, c.r0 + 0.5, i0, i1) || i0 > c.x0 || i1 < c.x1) return false;
    if (!RowSpan(q, c.r1 - 0.5, i0, i1) || i0 > c.x0 || i1 < c.x1) return false;
    for (int r = 0; r < h; ++r)
        std::memcpy(frame.at(c.x0, c.r0 + r), t.at(int(x), int(y) + r), size_t(w) * 4);
    return true;
}

typedef uint32_t u32x4 __attribute__((vector_size(16)));

// Four pixels, each the left texel and the right one weighted by f (0..255): the
// horizontal filter of the general path with its rounding.
inline void Filter4(uint8_t* dst, u32x4 l, u32x4 r, uint16_t f) {
    if (f == 0) {
        std::memcpy(dst, &l, 16);
        return;
    }
    uint8_t lb[16], rb[16];
    std::memcpy(lb, &l, 16);
    std::memcpy(rb, &r, 16);
    const u16x8 wl = Splat(uint16_t(256 - f)), wr = Splat(f);
    const u16x8 a = (Load2(lb) * wl + Load2(rb) * wr + Splat(128)) >> 8;
    const u16x8 b = (Load2(lb + 8) * wl + Load2(rb + 8) * wr + Splat(128)) >> 8;
    const u8x8 oa = __builtin_convertvector(a, u8x8), ob = __builtin_convertvector(b, u8x8);
    std::memcpy(dst, &oa, 8);
    std::memcpy(dst + 8, &ob, 8);
}

// An opaque, untinted, bilinear picture turned by ±90° at unit scale whose texel rows
// fall on pixel centres: along a pixel row the texel column X_r stays and the texel
// row steps by one, so pixel (x, r) filters texels (X_r, Y) and (X_r + 1, Y) of texel
// row Y = Y0 ± (x − x0) with the row's fraction (zero on texel centres: a copy). Drawn
// in tiles of 64 × 64 pixels and, where four rows step through neighbouring texel
// columns, in 4 × 4 blocks transposed in registers. Only when every row starts on the
// same texel row and all taps are inside the texture (no wrapping).
bool TryTurnedCopy(const Target& frame, const Clip& c, const Quad& q, int64_t dty) {
    const Image& t = *q.texture;
    if (dty != 65536 && dty != -65536) return false;
    const int sy = dty > 0 ? 1 : -1;
    const int rows = c.r1 - c.r0, cols = c.x1 - c.x0;
    constexpr int kTile = 64;
    int X[kTile];
    uint16_t F[kTile];
    int Y0 = 0;
    // Rows of one tile: their texel columns and fractions, exactly as the general path
    // starts them. False when a row does not qualify.
    auto tileRows = [&](int k0, int k1) {
        for (int k = k0; k < k1; ++k) {
            const double y = c.r0 + k + 0.5;
            int i0, i1;
            if (!RowSpan(q, y, i0, i1) || i0 > c.x0 || i1 < c.x1) return false;
            const double x = c.x0 + 0.5;
            const int64_t tx = std::llround(q.tx.At(x, y) * 65536.0), ty = std::llround(q.ty.At(x, y) * 65536.0);
            if (((ty >> 8) & 255) != 0) return false;
            const int64_t Xr = tx >> 16, Yr = ty >> 16;
            const uint16_t f = uint16_t((tx >> 8) & 255);
            if (Xr < 0 || Xr >= t.width || (f != 0 && Xr + 1 >= t.width)) return false;
            if (k == 0) {
                const int64_t yLast = Yr + int64_t(sy) * (cols - 1);
                if (Yr < 0 || Yr >= t.height || yLast < 0 || yLast >= t.height) return false;
                Y0 = int(Yr);
            } else if (Yr != Y0) {
                return false;
            }
            X[k - k0] = int(Xr);
            F[k - k0] = f;
        }
        return true;
    };
    // Checked in full before any pixel is drawn, so a refusal leaves the frame as it was.
    for (int k0 = 0; k0 < rows; k0 += kTile)
        if (!tileRows(k0, std::min(rows, k0 + kTile))) return false;

    for (int k0 = 0; k0 < rows; k0 += kTile) {
        const int k1 = std::min(rows, k0 + kTile);
        tileRows(k0, k1);
        for (int i0 = 0; i0 < cols; i0 += kTile) {
            const int i1 = std::min(cols, i0 + kTile);
            for (int k = k0; k < k1;) {
                const int j = k - k0;
                // Four rows through neighbouring columns, up (s = 1) or down (s = −1).
                int s = 0;
                if (k + 4 <= k1) {
                    s = X[j + 1] - X[j];
                    if ((s != 1 && s != -1) || X[j + 2] != X[j] + 2 * s || X[j + 3] != X[j] + 3 * s) s = 0;
                }
                const int cmin = s > 0 ? X[j] : X[j] - 3;
                if (s != 0 && cmin + 4 < t.width) {
                    int i = i0;
                    for (; i + 4 <= i1; i += 4) {
                        u32x4 R[4], E;
                        uint32_t fifth[4];
                        for (int m = 0; m < 4; ++m) {
                            const uint8_t* p = t.at(cmin, Y0 + sy * (i + m));
                            std::memcpy(&R[m], p, 16);
                            std::memcpy(&fifth[m], p + 16, 4);
                        }
                        std::memcpy(&E, fifth, 16);
                        const u32x4 a = __builtin_shuffle(R[0], R[1], u32x4{0, 4, 1, 5});
                        const u32x4 b = __builtin_shuffle(R[2], R[3], u32x4{0, 4, 1, 5});
                        const u32x4 e = __builtin_shuffle(R[0], R[1], u32x4{2, 6, 3, 7});
                        const u32x4 g = __builtin_shuffle(R[2], R[3], u32x4{2, 6, 3, 7});
                        // T[n]: texel column cmin + n down the four texel rows.
                        const u32x4 T[5] = {__builtin_shuffle(a, b, u32x4{0, 1, 4, 5}),
                                            __builtin_shuffle(a, b, u32x4{2, 3, 6, 7}),
                                            __builtin_shuffle(e, g, u32x4{0, 1, 4, 5}),
                                            __builtin_shuffle(e, g, u32x4{2, 3, 6, 7}), E};
                        for (int n = 0; n < 4; ++n) {
                            const int col = s > 0 ? n : 3 - n;
                            Filter4(frame.at(c.x0 + i, c.r0 + k + n), T[col], T[col + 1], F[j + n]);
                        }
                    }
                    for (int n = 0; n < 4; ++n)
                        for (int ii = i; ii < i1; ++ii) {
                            const uint8_t* p = t.at(X[j + n], Y0 + sy * ii);
                            u32x4 l{}, r{};
                            std::memcpy(&l, p, 4);
                            if (F[j + n] != 0) std::memcpy(&r, p + 4, 4);
                            uint8_t out[16];
                            Filter4(out, l, r, F[j + n]);
                            std::memcpy(frame.at(c.x0 + ii, c.r0 + k + n), out, 4);
                        }
                    k += 4;
                    continue;
                }
                // A single row: one texel column pair down the texel rows.
                for (int ii = i0; ii < i1; ++ii) {
                    const uint8_t* p = t.at(X[j], Y0 + sy * ii);
                    u32x4 l{}, r{};
                    std::memcpy(&l, p, 4);
                    if (F[j] != 0) std::memcpy(&r, p + 4, 4);
                    uint8_t out[16];
                    Filter4(out, l, r, F[j]);
                    std::memcpy(frame.at(c.x0 + ii, c.r0 + k), out, 4);
                }
                ++k;
            }
        }
    }
    return true;
}

// Rows whose texel column is fixed read the texture down a column, so rows are drawn in
// blocks and the block's columns in chunks: the texel rows a chunk touches stay in cache
// while every row of the block reads its neighbouring column of them.
void DrawColumnWalk(const Target& frame, const Clip& c, const Quad& q, int64_t dty, bool noBlend, bool plainTint,
                    u16x8 tint) {
    constexpr int kBlockRows = 16, kChunk = 64;
    struct RowStart { int i0, i1; int64_t tx, ty; SpanFn span; };
    RowStart rows[kBlockRows];
    const bool unitRows = dty % 65536 == 0;
    for (int r0 = c.r0; r0 < c.r1; r0 += kBlockRows) {
        const int nr = std::min(kBlockRows, c.r1 - r0);
        int lo = c.x1, hi = c.x0;
        for (int k = 0; k < nr; ++k) {
            RowStart& rs = rows[k];
            const double y = r0 + k + 0.5;
            int i0, i1;
            if (!RowSpan(q, y, i0, i1)) i0 = i1 = 0;
            rs.i0 = std::max(i0, c.x0);
            rs.i1 = std::min(i1, c.x1);
            if (rs.i0 >= rs.i1) continue;
            const double x = rs.i0 + 0.5;
            rs.tx = std::llround(q.tx.At(x, y) * 65536.0);
            rs.ty = std::llround(q.ty.At(x, y) * 65536.0);
            // With whole-texel steps every pixel of the row has the fraction of its first.
            const bool zeroFy = unitRows && ((rs.ty >> 8) & 255) == 0;
            const bool copy = zeroFy && noBlend && ((rs.tx >> 8) & 255) == 0;
            switch (q.wrap) {
                case WrapMode::Clamp:
                    rs.span = copy ? ColumnCopySpan<WrapMode::Clamp> : PickColumn<WrapMode::Clamp>(noBlend, plainTint, zeroFy);
                    break;
                case WrapMode::Repeat:
                    rs.span = copy ? ColumnCopySpan<WrapMode::Repeat> : PickColumn<WrapMode::Repeat>(noBlend, plainTint, zeroFy);
                    break;
                case WrapMode::Mirror:
                    rs.span = copy ? ColumnCopySpan<WrapMode::Mirror> : PickColumn<WrapMode::Mirror>(noBlend, plainTint, zeroFy);
                    break;
            }
            lo = std::min(lo, rs.i0);
            hi = std::max(hi, rs.i1);
        }
        for (int x0 = lo; x0 < hi; x0 += kChunk) {
            const int x1 = std::min(hi, x0 + kChunk);
            for (int k = 0; k < nr; ++k) {
                const RowStart& rs = rows[k];
                const int a = std::max(rs.i0, x0), b = std::min(rs.i1, x1);
                if (a >= b) continue;
                // The same start the general loop would reach after stepping a − i0 pixels.
                rs.span(frame.at(a, r0 + k), b - a, rs.tx, rs.ty + int64_t(a - rs.i0) * dty, 0, dty, *q.texture, tint, nullptr);
            }
        }
    }
}

}  // namespace

void Fill(Image& frame, const Clip& clip, const uint8_t rgba[4]) {
    const Clip c = clip.Intersect({0, frame.width, 0, frame.height});
    if (c.empty()) return;
    for (int r = c.r0; r < c.r1; ++r) FillSpan(frame.at(c.x0, r), c.x1 - c.x0, rgba);
}

namespace {

// fast = false: the general scanline path alone.
void DrawQuadWith(const Target& frame, const Clip& clip, const Quad& q, bool fast) {
    const Clip c = clip.Intersect(q.bounds).Intersect(frame.Area());
    if (c.empty()) return;
    const bool solid = q.texture == nullptr || q.texture->empty();
    if (!solid && q.texture->pixels.size() < size_t(q.texture->width) * size_t(q.texture->height) * 4)
        return;  // a texture whose buffer does not match its size is not sampled
    if (solid && q.tint[3] == 0) return;

    bool axisAligned = std::fabs(q.u.fy) < 1e-12 && std::fabs(q.v.fx) < 1e-12;
    axisAligned = axisAligned || (std::fabs(q.u.fx) < 1e-12 && std::fabs(q.v.fy) < 1e-12);
    if (fast && !solid && axisAligned && TryCopy(frame, c, q)) return;

    SpanFn span = nullptr;
    u16x8 tint{};
    bool plainTint = true;
    if (!solid) {
        for (uint8_t k : q.tint) plainTint = plainTint && k == 255;
        tint = u16x8{q.tint[0], q.tint[1], q.tint[2], q.tint[3], q.tint[0], q.tint[1], q.tint[2], q.tint[3]};
        switch (q.wrap) {
            case WrapMode::Clamp: span = PickSpan<WrapMode::Clamp>(q.opaqueTexture, q.bilinear, plainTint); break;
            case WrapMode::Repeat: span = PickSpan<WrapMode::Repeat>(q.opaqueTexture, q.bilinear, plainTint); break;
            case WrapMode::Mirror: span = PickSpan<WrapMode::Mirror>(q.opaqueTexture, q.bilinear, plainTint); break;
        }
    }
    const int64_t dtx = std::llround(q.tx.fx * 65536.0), dty = std::llround(q.ty.fx * 65536.0);
    // Along a row the texel coordinates step by (dtx, dty). When one of them is zero the
    // row stays on one texel row (upright) or one texel column (turned by 90°), and the
    // specialised spans filter it with the same arithmetic as the general one.
    const bool noBlend = !solid && q.opaqueTexture && plainTint;
    bool columnWalk = false;
    if (fast && !solid && q.bilinear && dty == 0 && dtx != 0) {
        switch (q.wrap) {
            case WrapMode::Clamp: span = PickUpright<WrapMode::Clamp>(noBlend, plainTint); break;
            case WrapMode::Repeat: span = PickUpright<WrapMode::Repeat>(noBlend, plainTint); break;
            case WrapMode::Mirror: span = PickUpright<WrapMode::Mirror>(noBlend, plainTint); break;
        }
    } else if (fast && !solid && q.bilinear && dtx == 0 && dty != 0) {
        columnWalk = true;
    }
    if (columnWalk && noBlend && TryTurnedCopy(frame, c, q, dty)) return;
    if (columnWalk) {
        DrawColumnWalk(frame, c, q, dty, noBlend, plainTint, tint);
        return;
    }
    for (int r = c.r0; r < c.r1; ++r) {
        const double y = r + 0.5;
        int i0, i1;
        if (!RowSpan(q, y, i0, i1)) continue;
        i0 = std::max(i0, c.x0);
        i1 = std::min(i1, c.x1);
        if (i0 >= i1) continue;
        uint8_t* dst = frame.at(i0, r);
        if (solid) {
            if (q.tint[3] == 255) FillSpan(dst, i1 - i0, q.tint);
            else BlendSolidSpan(dst, i1 - i0, q.tint);
            continue;
        }
        const double x = i0 + 0.5;
        const int64_t tx = std::llround(q.tx.At(x, y) * 65536.0);
        const int64_t ty = std::llround(q.ty.At(x, y) * 65536.0);
        span(dst, i1 - i0, tx, ty, dtx, dty, *q.texture, tint, q.clearRuns);
    }
}

}  // namespace

void SetVectorSpans(bool allowed) { gVectorSpans.store(allowed, std::memory_order_relaxed); }
bool VectorSpansActive() { return UseAvx2(); }

void FindClearRuns(const Image& img, std::vector<ClearRun>& runs) {
    runs.assign(size_t(std::max(0, img.height)), ClearRun{});
    if (img.pixels.size() < size_t(img.width) * size_t(img.height) * 4) return;
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* p = img.row(y);
        ClearRun best;
        for (int x = 0; x < img.width;) {
            uint32_t px;
            std::memcpy(&px, p + size_t(x) * 4, 4);
            if (px != 0) {
                ++x;
                continue;
            }
            int e = x + 1;
            for (; e < img.width; ++e) {
                std::memcpy(&px, p + size_t(e) * 4, 4);
                if (px != 0) break;
            }
            if (e - x > best.x1 - best.x0) best = {x, e};
            x = e;
        }
        runs[size_t(y)] = best;
    }
}

void DrawQuad(Image& frame, const Clip& clip, const Quad& q) { DrawQuadWith(Target(frame), clip, q, true); }

void DrawQuadReference(Image& frame, const Clip& clip, const Quad& q) { DrawQuadWith(Target(frame), clip, q, false); }

// Drawn onto zeros, source-over leaves each pixel's filtered, tinted premultiplied
// value (p + 0·(1 − a) = p), and blending that later gives what drawing it would.
void FilterQuad(const Quad& q, Image& out) {
    const Clip& b = q.bounds;
    if (b.empty()) {
        out.Resize(0, 0);
        return;
    }
    out.Resize(b.x1 - b.x0, b.r1 - b.r0);
    std::fill(out.pixels.begin(), out.pixels.end(), uint8_t(0));
    DrawQuadWith(Target(out, b.x0, b.r0), b, q, true);
}

void BlendFiltered(Image& frame, const Clip& clip, const Image& filtered, const ClearRun* runs, int x0, int r0) {
    const Clip c = clip.Intersect({x0, x0 + filtered.width, r0, r0 + filtered.height})
                       .Intersect({0, frame.width, 0, frame.height});
    if (c.empty()) return;
    const bool avx2 = UseAvx2();
    (void)avx2;
    auto blend = [&](uint8_t* d, const uint8_t* s, int count) {
        int n = 0;
#if VELMORA_RASTER_X86
        if (avx2) {
            n = BlendPremulAvx2(d, s, count);
            d += size_t(n) * 4;
            s += size_t(n) * 4;
        }
#endif
        for (; n + 2 <= count; n += 2, d += 8, s += 8) {
            const u16x8 px = Load2(s);
            const u16x8 inv = Splat(255) - __builtin_shuffle(px, u16x8{3, 3, 3, 3, 7, 7, 7, 7});
            u16x8 out = px + VDiv255(Load2(d) * inv);
            out = out > Splat(255) ? Splat(255) : out;
            const u8x8 b = __builtin_convertvector(out, u8x8);
            std::memcpy(d, &b, 8);
        }
        if (n < count) {
            const u16x8 px = Load1(s);
            u16x8 out = px + VDiv255(Load1(d) * Splat(uint16_t(255 - px[3])));
            out = out > Splat(255) ? Splat(255) : out;
            Store1(d, out);
        }
    };
    for (int r = c.r0; r < c.r1; ++r) {
        const uint8_t* src = filtered.at(0, r - r0);
        // Zero pixels leave the destination as it is: the row's zero run is skipped.
        int z0 = c.x1, z1 = c.x1;
        if (runs) {
            z0 = std::clamp(runs[r - r0].x0 + x0, c.x0, c.x1);
            z1 = std::clamp(runs[r - r0].x1 + x0, z0, c.x1);
            if (z0 == z1) z0 = z1 = c.x1;
        }
        if (z0 > c.x0) blend(frame.at(c.x0, r), src + size_t(c.x0 - x0) * 4, z0 - c.x0);
        if (z1 < c.x1) blend(frame.at(z1, r), src + size_t(z1 - x0) * 4, c.x1 - z1);
    }
}

bool CoversBounds(const Quad& q) {
    const Clip& b = q.bounds;
    if (b.empty() || q.tint[3] != 255) return false;
    if (q.texture) {
        if (q.texture->empty() || !q.opaqueTexture) return false;
        if (q.texture->pixels.size() < size_t(q.texture->width) * size_t(q.texture->height) * 4) return false;
    }
    const bool upright = (q.u.fy == 0 && q.v.fx == 0) || (q.u.fx == 0 && q.v.fy == 0);
    if (!upright) return false;
    // Axis-aligned: every row between two covered rows has the same span.
    int i0, i1;
    if (!RowSpan(q, b.r0 + 0.5, i0, i1) || i0 > b.x0 || i1 < b.x1) return false;
    if (!RowSpan(q, b.r1 - 0.5, i0, i1) || i0 > b.x0 || i1 < b.x1) return false;
    return true;
}

void DrawGlyph(Image& frame, const Clip& clip, const GlyphBlit& g) {
    const Clip box{g.x, g.x + g.width, g.row, g.row + g.height};
    const Clip c = clip.Intersect(box).Intersect({0, frame.width, 0, frame.height});
    if (c.empty() || !g.coverage) return;
    const u16x8 col{g.color[0], g.color[1], g.color[2], g.color[3], 0, 0, 0, 0};
    const bool opaque = g.color[3] == 255;
    for (int r = c.r0; r < c.r1; ++r) {
        const uint8_t* cov = g.coverage + size_t(r - g.row) * size_t(g.pitch) + (c.x0 - g.x);
        uint8_t* dst = frame.at(c.x0, r);
        for (int i = c.x0; i < c.x1; ++i, ++cov, dst += 4) {
            const uint8_t k = *cov;
            if (k == 0) continue;
            if (k == 255 && opaque) {
                Store1(dst, col);
                continue;
            }
            BlendPremul(dst, VDiv255(col * Splat(k)));
        }
    }
}

void Premultiply(const Image& src, Image& dst) {
    dst.Resize(src.width, src.height);
    const size_t n = std::min(src.pixels.size(), dst.pixels.size());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const u8x8 out = __builtin_convertvector(PremultiplyLanes(Load2(src.pixels.data() + i)), u8x8);
        std::memcpy(dst.pixels.data() + i, &out, 8);
    }
    for (; i + 4 <= n; i += 4) Store1(dst.pixels.data() + i, PremultiplyLanes(Load1(src.pixels.data() + i)));
}

bool IsOpaque(const Image& img) { return IsOpaque(img, 0, img.height); }

bool IsOpaque(const Image& img, int row0, int row1) {
    row0 = std::clamp(row0, 0, std::max(0, img.height));
    row1 = std::clamp(row1, row0, std::max(0, img.height));
    const size_t first = size_t(row0) * img.stride();
    const size_t n = std::min(img.pixels.size(), size_t(row1) * img.stride()) - std::min(img.pixels.size(), first);
    const uint8_t* p = img.pixels.data() + std::min(img.pixels.size(), first);
    size_t i = 0;
    constexpr uint64_t kAlpha = 0xff000000ff000000ull;
    for (; i + 32 <= n; i += 32) {
        uint64_t a, b, c, d;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 8, 8);
        std::memcpy(&c, p + i + 16, 8);
        std::memcpy(&d, p + i + 24, 8);
        if ((a & b & c & d & kAlpha) != kAlpha) return false;
    }
    for (; i + 4 <= n; i += 4)
        if (p[i + 3] != 255) return false;
    return true;
}

}  // namespace eng::raster
