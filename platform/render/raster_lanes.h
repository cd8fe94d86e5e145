// The rasteriser's building blocks, shared by its spans and its drawing paths: the
// 16.16 fixed-point texel coordinates, the lane arithmetic on two RGBA pixels at a time
// (GCC vector extensions: SSE2 on x86-64, NEON on ARM), the one source-over, the wrap
// modes and the flags the spans are specialised by. Internal to platform/render.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/engine/resources.h"

namespace eng::raster {

// Texel coordinates along a span step in 16.16 fixed point: the whole texel in the high
// bits, the fraction in the low 16, of which the top 8 are the filter weight.
inline constexpr int kFixedBits = 16;
inline constexpr int64_t kFixedOne = int64_t(1) << kFixedBits;  // one texel
inline constexpr int64_t kFixedHalf = kFixedOne / 2;             // half a texel
inline constexpr int kWeightShift = kFixedBits - 8;

inline int64_t ToFixed(double texels) { return std::llround(texels * double(kFixedOne)); }
inline constexpr int64_t WholeTexel(int64_t t) { return t >> kFixedBits; }
// The bilinear weight of the next texel, 0..255 of 256.
inline constexpr uint16_t Weight(int64_t t) { return uint16_t((t >> kWeightShift) & 255); }

// How a span is specialised. Each is a template parameter of the spans, so a drawing
// path pays for none of the choices it does not make.
enum class Filter { Nearest, Bilinear };
// Plain: the tint is opaque white and leaves the texels as they are.
enum class Tint { Plain, Applied };
// Store: an opaque texture with a plain tint replaces the destination; Over blends.
enum class Blend { Over, Store };
// How many output pixels one step computes: one (lanes 0..3) or two neighbours.
enum class Taps { One, Pair };
// Zero: every pixel of the span sits on a texel row (no vertical filtering).
enum class RowFraction { Any, Zero };

inline constexpr Tint TintOf(bool plain) { return plain ? Tint::Plain : Tint::Applied; }

typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef uint8_t u8x8 __attribute__((vector_size(8)));

inline u16x8 Splat(uint16_t v) { return u16x8{v, v, v, v, v, v, v, v}; }

// Rounded x / 255 per lane for x in 0..65025.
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

inline void Store2(uint8_t* p, u16x8 x) {
    const u8x8 b = __builtin_convertvector(x, u8x8);
    std::memcpy(p, &b, 8);
}

// Multiplies the colour lanes of both pixels by their alpha (alpha lanes stay).
inline u16x8 PremultiplyLanes(u16x8 t) {
    const u16x8 alpha = __builtin_shuffle(t, Splat(255), u16x8{3, 3, 3, 8, 7, 7, 7, 8});
    return VDiv255(t * alpha);
}

// Source-over of premultiplied pixels px onto d, both pixels (lanes 0..3 and 4..7) at
// once: px + d·(255 − alpha of px) / 255, each product rounded, held at 255.
inline u16x8 Over(u16x8 px, u16x8 d) {
    const u16x8 inv = Splat(255) - __builtin_shuffle(px, u16x8{3, 3, 3, 3, 7, 7, 7, 7});
    const u16x8 out = px + VDiv255(d * inv);
    return out > Splat(255) ? Splat(255) : out;
}

// Source-over of one premultiplied pixel (lanes 0..3) onto dst, skipping the arithmetic
// where an opaque pixel replaces it or a transparent one leaves it.
inline void BlendPremul(uint8_t* dst, u16x8 src) {
    const uint16_t a = src[3];
    if (a == 255) {
        Store1(dst, src);
        return;
    }
    if (a == 0 && src[0] == 0 && src[1] == 0 && src[2] == 0) return;
    Store1(dst, Over(src, Load1(dst)));
}

// The texel index i of a texture n texels wide, by wrap mode.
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

template <WrapMode M>
using WrapTag = std::integral_constant<WrapMode, M>;

// Calls f(WrapTag<mode>{}), so code written once for a compile-time wrap mode runs for
// the mode a quad has at run time.
template <class F>
decltype(auto) WithWrap(WrapMode mode, F&& f) {
    switch (mode) {
        case WrapMode::Repeat: return f(WrapTag<WrapMode::Repeat>{});
        case WrapMode::Mirror: return f(WrapTag<WrapMode::Mirror>{});
        case WrapMode::Clamp: break;
    }
    return f(WrapTag<WrapMode::Clamp>{});
}

}  // namespace eng::raster
