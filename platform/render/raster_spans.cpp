// The spans (see raster_spans.h), written once per specialisation flag set and picked
// by the dispatcher through the functions at the end.
#include "platform/render/raster_spans.h"

#include <algorithm>
#include <cstring>

#include "platform/render/raster_avx2.h"

namespace eng::raster {
namespace {

// Vertical filtering of one pixel's bilinear footprint: lanes 0..3 hold the left column
// of taps, lanes 4..7 the right one; fx is the horizontal weight (0..255).
template <WrapMode M>
inline u16x8 BilinearColumns(const uint8_t* base, size_t stride, int w, int h, int64_t tx, int64_t ty,
                             uint16_t& fx) {
    const int64_t ix = WholeTexel(tx), iy = WholeTexel(ty);
    fx = Weight(tx);
    const uint16_t fy = Weight(ty);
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
    const int x0 = Wrap<M>(WholeTexel(tx + kFixedHalf), w), y0 = Wrap<M>(WholeTexel(ty + kFixedHalf), h);
    return base + size_t(y0) * stride + size_t(x0) * 4;
}

// The tint and source-over tail shared by every textured span: px holds two filtered
// pixels (or one in lanes 0..3 for Taps::One).
template <Tint T, Blend B, Taps P>
inline void Finish(uint8_t* dst, u16x8 px, u16x8 tint) {
    if constexpr (T == Tint::Applied) px = VDiv255(px * tint);
    if constexpr (B == Blend::Over) px = Over(px, P == Taps::Pair ? Load2(dst) : Load1(dst));
    if constexpr (P == Taps::Pair) Store2(dst, px);
    else Store1(dst, px);
}

// Horizontal taps of two pixels (lanes 0..3 left, 4..7 right tap each) weighted by
// their fractions: the second half of the bilinear filter.
inline u16x8 Horizontal(u16x8 a, u16x8 b, uint16_t fa, uint16_t fb) {
    const u16x8 lo = __builtin_shuffle(a, b, u16x8{0, 1, 2, 3, 8, 9, 10, 11});
    const u16x8 hi = __builtin_shuffle(a, b, u16x8{4, 5, 6, 7, 12, 13, 14, 15});
    const u16x8 wx{fa, fa, fa, fa, fb, fb, fb, fb};
    return (lo * (Splat(256) - wx) + hi * wx + Splat(128)) >> 8;
}

// One output pixel, or two neighbours at once (lanes 0..3 and 4..7). Texels are opaque
// or premultiplied.
template <WrapMode M, Filter F, Tint T, Blend B, Taps P>
inline void TexturedStep(uint8_t* dst, int64_t tx, int64_t ty, int64_t dtx, int64_t dty, const uint8_t* base,
                         size_t stride, int w, int h, u16x8 tint) {
    u16x8 px;
    if constexpr (F == Filter::Bilinear) {
        uint16_t fa, fb;
        const u16x8 a = BilinearColumns<M>(base, stride, w, h, tx, ty, fa);
        u16x8 b = a;
        fb = fa;
        if constexpr (P == Taps::Pair) b = BilinearColumns<M>(base, stride, w, h, tx + dtx, ty + dty, fb);
        px = Horizontal(a, b, fa, fb);
    } else {
        const uint8_t* a = Nearest<M>(base, stride, w, h, tx, ty);
        if constexpr (P == Taps::Pair) px = Load2(a, Nearest<M>(base, stride, w, h, tx + dtx, ty + dty));
        else px = Load1(a);
    }
    Finish<T, B, P>(dst, px, tint);
}

template <WrapMode M, Filter F, Tint T, Blend B>
void TexturedSpan(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t dtx, int64_t dty, const Image& tex,
                  u16x8 tint, const ClearRun*) {
    const int w = tex.width, h = tex.height;
    const uint8_t* base = tex.pixels.data();
    const size_t stride = tex.stride();
    int n = 0;
    for (; n + 2 <= count; n += 2, dst += 8, tx += 2 * dtx, ty += 2 * dty)
        TexturedStep<M, F, T, B, Taps::Pair>(dst, tx, ty, dtx, dty, base, stride, w, h, tint);
    if (n < count) TexturedStep<M, F, T, B, Taps::One>(dst, tx, ty, dtx, dty, base, stride, w, h, tint);
}

// Texel columns one upright row needs at most per pass of UprightRow.
constexpr int kRowTexels = 2048;

// v[k] = texel column j0 + k of the row pair filtered vertically with weight fy, for
// k in [0, count): exactly what BilinearColumns computes per tap.
template <WrapMode M>
void VerticalPass(uint8_t* v, const uint8_t* r0, const uint8_t* r1, int64_t j0, int count, int w, uint16_t fy,
                  bool avx2) {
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
                int i = avx2 ? VerticalRunAvx2(o, t, b, run, fy) : 0;
                for (; i + 2 <= run; i += 2) Store2(o + i * 4, (Load2(t + i * 4) * wt + Load2(b + i * 4) * wb + Splat(128)) >> 8);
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
template <WrapMode M, Tint T, Blend B>
void UprightRow(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t dtx, int64_t, const Image& tex, u16x8 tint,
                const ClearRun* clear) {
    const int w = tex.width, h = tex.height;
    const size_t stride = tex.stride();
    const int64_t iy = WholeTexel(ty);
    const uint16_t fy = Weight(ty);
    const int y0 = Wrap<M>(iy, h), y1 = Wrap<M>(iy + 1, h);
    const uint8_t* r0 = tex.pixels.data() + size_t(y0) * stride;
    const uint8_t* r1 = tex.pixels.data() + size_t(y1) * stride;
    // 16 texels of slack: the vector spans load whole windows past the last column used.
    alignas(32) uint8_t v[(kRowTexels + 16) * 4];
    const int64_t adx = dtx < 0 ? -dtx : dtx;
    const int chunk = int(std::clamp<int64_t>((int64_t(kRowTexels - 4) << kFixedBits) / (adx + 1), 1, count));
    const bool avx2 = UseAvx2();
    // Texel columns [z0, z1) are zero in both texel rows: pixels whose taps both fall
    // there keep the destination, and need no filtering at all.
    int64_t z0 = 0, z1 = 0;
    if (B == Blend::Over && clear && dtx > 0) {
        z0 = std::max(clear[y0].x0, clear[y1].x0);
        z1 = std::min(clear[y0].x1, clear[y1].x1);
    }
    const uint8_t tint8[4] = {uint8_t(tint[0]), uint8_t(tint[1]), uint8_t(tint[2]), uint8_t(tint[3])};
    for (int n0 = 0; n0 < count; n0 += chunk) {
        const int len = std::min(chunk, count - n0);
        const int64_t ta = tx + int64_t(n0) * dtx, tb = ta + int64_t(len - 1) * dtx;
        const int64_t j0 = WholeTexel(std::min(ta, tb)), j1 = WholeTexel(std::max(ta, tb)) + 1;
        const int columns = int(j1 - j0 + 1);
        // Coordinates relative to column j0 keep their fraction bits.
        const int64_t t0 = ta - j0 * kFixedOne;
        // Pixels [skip0, skip1) of the chunk have both taps in the zero run.
        int skip0 = len, skip1 = len;
        if (z1 - z0 >= 2 && j0 >= 0 && j0 + columns <= w) {
            auto firstAtLeast = [&](int64_t target) -> int64_t {
                return t0 >= target ? 0 : (target - t0 + dtx - 1) / dtx;
            };
            skip0 = int(std::min<int64_t>(len, firstAtLeast((z0 - j0) * kFixedOne)));
            skip1 = int(std::clamp<int64_t>(firstAtLeast((z1 - 1 - j0) * kFixedOne), skip0, len));
            if (skip1 == skip0) skip0 = skip1 = len;
        }
        if (skip0 == skip1) {
            VerticalPass<M>(v, r0, r1, j0, columns, w, fy, avx2);
        } else {
            const int endA = skip0 > 0 ? int(WholeTexel(t0 + int64_t(skip0 - 1) * dtx) + 2) : 0;
            const int beginB = skip1 < len ? int(WholeTexel(t0 + int64_t(skip1) * dtx)) : columns;
            if (endA > 0) VerticalPass<M>(v, r0, r1, j0, endA, w, fy, avx2);
            if (beginB < columns) VerticalPass<M>(v + size_t(beginB) * 4, r0, r1, j0 + beginB, columns - beginB, w, fy, avx2);
        }
        auto pixels = [&](int from, int to) {
            int64_t t = t0 + int64_t(from) * dtx;
            uint8_t* d = dst + size_t(n0 + from) * 4;
            int n = from;
            if (avx2 && adx < kAvx2MaxStep) {
                const int done = UprightPixelsAvx2<T, B>(d, to - from, int32_t(t), int32_t(dtx), v, tint8);
                n += done;
                d += size_t(done) * 4;
                t += int64_t(done) * dtx;
            }
            for (; n + 2 <= to; n += 2, d += 8, t += 2 * dtx) {
                const uint8_t* pa = v + size_t(WholeTexel(t)) * 4;
                const uint8_t* pb = v + size_t(WholeTexel(t + dtx)) * 4;
                if constexpr (B == Blend::Over) {
                    uint64_t a8, b8;
                    std::memcpy(&a8, pa, 8);
                    std::memcpy(&b8, pb, 8);
                    if ((a8 | b8) == 0) continue;
                }
                const u16x8 px = Horizontal(Load2(pa), Load2(pb), Weight(t), Weight(t + dtx));
                Finish<T, B, Taps::Pair>(d, px, tint);
            }
            if (n < to) {
                const uint8_t* pa = v + size_t(WholeTexel(t)) * 4;
                const uint16_t fa = Weight(t);
                const u16x8 a = Load2(pa);
                Finish<T, B, Taps::One>(d, Horizontal(a, a, fa, fa), tint);
            }
        };
        pixels(0, skip0);
        pixels(skip1, len);
    }
}

// Bilinear span whose texel column does not change along it (dtx = 0: turned by ±90°,
// any scale along the turned axis). Walks down or up one pair of texel columns.
template <WrapMode M, Tint T, Blend B, RowFraction R>
void ColumnRow(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t, int64_t dty, const Image& tex, u16x8 tint,
               const ClearRun*) {
    const int w = tex.width, h = tex.height;
    const size_t stride = tex.stride();
    const uint8_t* base = tex.pixels.data();
    const int64_t ix = WholeTexel(tx);
    const uint16_t fx = Weight(tx);
    const int x0 = Wrap<M>(ix, w), x1 = Wrap<M>(ix + 1, w);
    const bool adjacent = x1 == x0 + 1;
    auto taps = [&](const uint8_t* row) {
        return adjacent ? Load2(row + size_t(x0) * 4) : Load2(row + size_t(x0) * 4, row + size_t(x1) * 4);
    };
    auto column = [&](int64_t t) {
        const int64_t iy = WholeTexel(t);
        const uint8_t* r0 = base + size_t(Wrap<M>(iy, h)) * stride;
        if constexpr (R == RowFraction::Zero) {
            return taps(r0);
        } else {
            const uint16_t fy = Weight(t);
            const uint8_t* r1 = base + size_t(Wrap<M>(iy + 1, h)) * stride;
            return u16x8((taps(r0) * Splat(uint16_t(256 - fy)) + taps(r1) * Splat(fy) + Splat(128)) >> 8);
        }
    };
    int n = 0;
    for (; n + 2 <= count; n += 2, dst += 8, ty += 2 * dty) {
        const u16x8 a = column(ty), b = column(ty + dty);
        if constexpr (B == Blend::Over) {
            const u16x8 any = a | b;
            uint64_t z[2];
            std::memcpy(z, &any, 16);
            if ((z[0] | z[1]) == 0) continue;
        }
        Finish<T, B, Taps::Pair>(dst, Horizontal(a, b, fx, fx), tint);
    }
    if (n < count) {
        const u16x8 a = column(ty);
        Finish<T, B, Taps::One>(dst, Horizontal(a, a, fx, fx), tint);
    }
}

// Each pixel is one texel (bilinear filtering at a texel centre returns the texel).
template <WrapMode M>
void ColumnCopyRow(uint8_t* dst, int count, int64_t tx, int64_t ty, int64_t, int64_t dty, const Image& tex, u16x8,
                   const ClearRun*) {
    const int w = tex.width, h = tex.height;
    const size_t stride = tex.stride();
    const uint8_t* col = tex.pixels.data() + size_t(Wrap<M>(WholeTexel(tx), w)) * 4;
    for (int n = 0; n < count; ++n, dst += 4, ty += dty) std::memcpy(dst, col + size_t(Wrap<M>(WholeTexel(ty), h)) * stride, 4);
}

template <Tint T>
using TintTag = std::integral_constant<Tint, T>;
template <Blend B>
using BlendTag = std::integral_constant<Blend, B>;

// Calls f(TintTag, BlendTag) for the three combinations the spans come in: storing
// (opaque texture, plain tint), blending untinted, blending tinted.
template <class F>
SpanFn WithTintBlend(Tint tint, Blend blend, F&& f) {
    if (blend == Blend::Store) return f(TintTag<Tint::Plain>{}, BlendTag<Blend::Store>{});
    if (tint == Tint::Plain) return f(TintTag<Tint::Plain>{}, BlendTag<Blend::Over>{});
    return f(TintTag<Tint::Applied>{}, BlendTag<Blend::Over>{});
}

}  // namespace

SpanFn GeneralSpan(WrapMode wrap, Filter filter, Tint tint, Blend blend) {
    return WithWrap(wrap, [&]<WrapMode M>(WrapTag<M>) {
        return WithTintBlend(tint, blend, [&]<Tint T, Blend B>(TintTag<T>, BlendTag<B>) -> SpanFn {
            if (filter == Filter::Bilinear) return TexturedSpan<M, Filter::Bilinear, T, B>;
            return TexturedSpan<M, Filter::Nearest, T, B>;
        });
    });
}

SpanFn UprightSpan(WrapMode wrap, Tint tint, Blend blend) {
    return WithWrap(wrap, [&]<WrapMode M>(WrapTag<M>) {
        return WithTintBlend(tint, blend, []<Tint T, Blend B>(TintTag<T>, BlendTag<B>) -> SpanFn {
            return UprightRow<M, T, B>;
        });
    });
}

SpanFn ColumnSpan(WrapMode wrap, Tint tint, Blend blend, RowFraction rows) {
    return WithWrap(wrap, [&]<WrapMode M>(WrapTag<M>) {
        return WithTintBlend(tint, blend, [&]<Tint T, Blend B>(TintTag<T>, BlendTag<B>) -> SpanFn {
            if (rows == RowFraction::Zero) return ColumnRow<M, T, B, RowFraction::Zero>;
            return ColumnRow<M, T, B, RowFraction::Any>;
        });
    });
}

SpanFn ColumnCopySpan(WrapMode wrap) {
    return WithWrap(wrap, []<WrapMode M>(WrapTag<M>) -> SpanFn { return ColumnCopyRow<M>; });
}

void FillSpan(uint8_t* dst, int count, const uint8_t rgba[4]) {
    uint32_t v;
    std::memcpy(&v, rgba, 4);
    for (int n = 0; n < count; ++n) std::memcpy(dst + size_t(n) * 4, &v, 4);
}

void BlendSolidSpan(uint8_t* dst, int count, const uint8_t pm[4]) {
    const u16x8 src{pm[0], pm[1], pm[2], pm[3], pm[0], pm[1], pm[2], pm[3]};
    int n = UseAvx2() ? BlendSolidAvx2(dst, count, pm) : 0;
    dst += size_t(n) * 4;
    for (; n + 2 <= count; n += 2, dst += 8) Store2(dst, Over(src, Load2(dst)));
    if (n < count) BlendPremul(dst, src);
}

void BlendPremulSpan(uint8_t* dst, const uint8_t* src, int count) {
    int n = UseAvx512bw() ? BlendPremulAvx512(dst, src, count) : 0;
    if (UseAvx2()) n += BlendPremulAvx2(dst + size_t(n) * 4, src + size_t(n) * 4, count - n);
    dst += size_t(n) * 4;
    src += size_t(n) * 4;
    for (; n + 2 <= count; n += 2, dst += 8, src += 8) Store2(dst, Over(Load2(src), Load2(dst)));
    if (n < count) Store1(dst, Over(Load1(src), Load1(dst)));
}

void BlendColourAlphaSpan(uint8_t* dst, const uint8_t* alpha, int count, const uint8_t colour[3]) {
    int n = UseAvx512bw() ? BlendColourAlphaAvx512(dst, alpha, count, colour)
                          : UseAvx2() ? BlendColourAlphaAvx2(dst, alpha, count, colour) : 0;
    const u16x8 lanes{colour[0], colour[1], colour[2], 255, colour[0], colour[1], colour[2], 255};
    dst += size_t(n) * 4;
    for (; n + 2 <= count; n += 2, dst += 8) {
        const uint16_t a = alpha[n], b = alpha[n + 1];
        Store2(dst, Over(VDiv255(lanes * u16x8{a, a, a, a, b, b, b, b}), Load2(dst)));
    }
    if (n < count) Store1(dst, Over(VDiv255(lanes * Splat(alpha[n])), Load1(dst)));
}

}  // namespace eng::raster
