// The rasteriser's drawing paths: which pixels of a quad each row covers, the choice
// of span for it, and the paths that skip spans altogether (exact copies, the turned
// copy, the column walk). Every path gives the bytes of the general scanline path:
// for each covered row the span is solved from the quad's inverse mapping, then texel
// coordinates step incrementally in 16.16 fixed point. The spans live in
// raster_spans.cpp, their AVX2 kernels in raster_avx2.cpp, the lane arithmetic they
// share in raster_lanes.h.
#include "platform/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/raster_avx2.h"
#include "platform/render/raster_lanes.h"
#include "platform/render/raster_spans.h"

namespace eng::raster {
namespace {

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
    Store2(dst, (Load2(lb) * wl + Load2(rb) * wr + Splat(128)) >> 8);
    Store2(dst + 8, (Load2(lb + 8) * wl + Load2(rb + 8) * wr + Splat(128)) >> 8);
}

// An opaque, untinted, bilinear picture turned by ±90° at unit scale whose texel rows
// fall on pixel centres: along a pixel row the texel column X_r stays and the texel
// row steps by one, so pixel (x, r) filters texels (X_r, Y) and (X_r + 1, Y) of texel
// row Y = Y0 ± (x − x0) with the row's fraction (zero on texel centres: a copy). Drawn
// in tiles of 64 × 64 pixels and, where four rows step through neighbouring texel
// columns, in 4 × 4 blocks transposed in registers; sixteen or eight such rows on texel
// centres (a plain copy, as a camera picture is shown) go in 8 × 8 blocks through the
// AVX2 kernels. Only when every row starts on the same texel row and all taps are inside the
// texture (no wrapping).
bool TryTurnedCopy(const Target& frame, const Clip& c, const Quad& q, int64_t dty) {
    const Image& t = *q.texture;
    if (dty != kFixedOne && dty != -kFixedOne) return false;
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
            const int64_t tx = ToFixed(q.tx.At(x, y)), ty = ToFixed(q.ty.At(x, y));
            if (Weight(ty) != 0) return false;
            const int64_t Xr = WholeTexel(tx), Yr = WholeTexel(ty);
            const uint16_t f = Weight(tx);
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
    // The step (±1) of `run` (8 or 16) rows from row k that read neighbouring texel
    // columns, all on texel centres, where the vector kernels copy them; 0 otherwise.
    auto TurnedCopyRun = [&](int run, int k, int k1, int j, int width) {
        if (k + run > k1 || !UseAvx2()) return 0;
        const int s = X[j + 1] - X[j];
        if (s != 1 && s != -1) return 0;
        for (int n = 0; n < run; ++n)
            if (X[j + n] != X[j] + n * s || F[j + n] != 0) return 0;
        const int cmin = s > 0 ? X[j] : X[j] - (run - 1);
        return cmin >= 0 && cmin + run <= width ? s : 0;
    };
    // Checked in full before any pixel is drawn, so a refusal leaves the frame as it was.
    for (int k0 = 0; k0 < rows; k0 += kTile)
        if (!tileRows(k0, std::min(rows, k0 + kTile))) return false;

    for (int k0 = 0; k0 < rows; k0 += kTile) {
        const int k1 = std::min(rows, k0 + kTile);
        if (rows > kTile) tileRows(k0, k1);  // a single tile's rows are still those checked
        for (int i0 = 0; i0 < cols; i0 += kTile) {
            const int i1 = std::min(cols, i0 + kTile);
            for (int k = k0; k < k1;) {
                const int j = k - k0;
                // Sixteen or eight rows through neighbouring columns on texel centres:
                // copies, in blocks of 8 texel rows where the processor has the vector
                // kernels (sixteen take each texel row's whole cache line at once).
                int run = 16, s8 = TurnedCopyRun(16, k, k1, j, t.width);
                if (s8 == 0) run = 8, s8 = TurnedCopyRun(8, k, k1, j, t.width);
                if (s8 != 0) {
                    const int cmin = s8 > 0 ? X[j] : X[j] - (run - 1);
                    auto* kernel = run == 16 ? &TurnedRows16Avx2 : &TurnedRowsAvx2;
                    const int done = kernel(frame.at(c.x0 + i0, c.r0 + k), frame.stride, t.at(cmin, Y0 + sy * i0),
                                            ptrdiff_t(sy) * ptrdiff_t(t.stride()), s8 > 0, i1 - i0);
                    for (int n = 0; n < run; ++n)
                        for (int ii = i0 + done; ii < i1; ++ii)
                            std::memcpy(frame.at(c.x0 + ii, c.r0 + k + n), t.at(X[j + n], Y0 + sy * ii), 4);
                    k += run;
                    continue;
                }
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
void DrawColumnWalk(const Target& frame, const Clip& c, const Quad& q, int64_t dty, Tint tint, Blend blend,
                    u16x8 tintLanes) {
    constexpr int kBlockRows = 16, kChunk = 64;
    struct RowStart { int i0, i1; int64_t tx, ty; SpanFn span; };
    RowStart rows[kBlockRows];
    const bool unitRows = dty % kFixedOne == 0;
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
            rs.tx = ToFixed(q.tx.At(x, y));
            rs.ty = ToFixed(q.ty.At(x, y));
            // With whole-texel steps every pixel of the row has the fraction of its first.
            const bool zeroFy = unitRows && Weight(rs.ty) == 0;
            const bool copy = zeroFy && blend == Blend::Store && Weight(rs.tx) == 0;
            rs.span = copy ? ColumnCopySpan(q.wrap)
                           : ColumnSpan(q.wrap, tint, blend, zeroFy ? RowFraction::Zero : RowFraction::Any);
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
                rs.span(frame.at(a, r0 + k), b - a, rs.tx, rs.ty + int64_t(a - rs.i0) * dty, 0, dty, *q.texture, tintLanes,
                        nullptr);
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

// Paths::General: the general scanline path alone, what the fast ones must reproduce.
enum class Paths { General, Fast };

void DrawQuadWith(const Target& frame, const Clip& clip, const Quad& q, Paths paths) {
    const bool fast = paths == Paths::Fast;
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
    u16x8 tintLanes{};
    bool plainTint = true;
    for (uint8_t k : q.tint) plainTint = plainTint && k == 255;
    const Tint tint = TintOf(plainTint);
    // An opaque texture with a plain tint replaces what is under it.
    const Blend blend = !solid && q.opaqueTexture && plainTint ? Blend::Store : Blend::Over;
    if (!solid) {
        tintLanes = u16x8{q.tint[0], q.tint[1], q.tint[2], q.tint[3], q.tint[0], q.tint[1], q.tint[2], q.tint[3]};
        span = GeneralSpan(q.wrap, q.bilinear ? Filter::Bilinear : Filter::Nearest, tint, blend);
    }
    const int64_t dtx = ToFixed(q.tx.fx), dty = ToFixed(q.ty.fx);
    // Along a row the texel coordinates step by (dtx, dty). When one of them is zero the
    // row stays on one texel row (upright) or one texel column (turned by 90°), and the
    // specialised spans filter it with the same arithmetic as the general one.
    bool columnWalk = false;
    if (fast && !solid && q.bilinear && dty == 0 && dtx != 0) {
        span = UprightSpan(q.wrap, tint, blend);
    } else if (fast && !solid && q.bilinear && dtx == 0 && dty != 0) {
        columnWalk = true;
    }
    if (columnWalk && blend == Blend::Store && TryTurnedCopy(frame, c, q, dty)) return;
    if (columnWalk) {
        DrawColumnWalk(frame, c, q, dty, tint, blend, tintLanes);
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
        const int64_t tx = ToFixed(q.tx.At(x, y));
        const int64_t ty = ToFixed(q.ty.At(x, y));
        span(dst, i1 - i0, tx, ty, dtx, dty, *q.texture, tintLanes, q.clearRuns);
    }
}

}  // namespace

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

void DrawQuad(Image& frame, const Clip& clip, const Quad& q) { DrawQuadWith(Target(frame), clip, q, Paths::Fast); }

void DrawQuadReference(Image& frame, const Clip& clip, const Quad& q) { DrawQuadWith(Target(frame), clip, q, Paths::General); }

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
    DrawQuadWith(Target(out, b.x0, b.r0), b, q, Paths::Fast);
}

namespace {

// span(dst, column, row, count) over the rows and columns of a kept picture of w × h
// whose top-left pixel is (x0, r0), clipped; each row's zero run (runs, or none) is left
// as it is.
template <typename Span>
void BlendKeptRows(Image& frame, const Clip& clip, int w, int h, const ClearRun* runs, int x0, int r0, Span span) {
    const Clip c = clip.Intersect({x0, x0 + w, r0, r0 + h}).Intersect({0, frame.width, 0, frame.height});
    if (c.empty()) return;
    for (int r = c.r0; r < c.r1; ++r) {
        int z0 = c.x1, z1 = c.x1;
        if (runs) {
            z0 = std::clamp(runs[r - r0].x0 + x0, c.x0, c.x1);
            z1 = std::clamp(runs[r - r0].x1 + x0, z0, c.x1);
            if (z0 == z1) z0 = z1 = c.x1;
        }
        if (z0 > c.x0) span(frame.at(c.x0, r), c.x0 - x0, r - r0, z0 - c.x0);
        if (z1 < c.x1) span(frame.at(z1, r), z1 - x0, r - r0, c.x1 - z1);
    }
}

}  // namespace

void BlendFiltered(Image& frame, const Clip& clip, const Image& filtered, const ClearRun* runs, int x0, int r0) {
    BlendKeptRows(frame, clip, filtered.width, filtered.height, runs, x0, r0,
                  [&](uint8_t* dst, int col, int row, int count) {
                      BlendPremulSpan(dst, filtered.at(col, row), count);
                  });
}

bool ToAlphaPlane(const Image& premultiplied, AlphaPlane& out) {
    const int w = premultiplied.width, h = premultiplied.height;
    const size_t n = size_t(std::max(0, w)) * size_t(std::max(0, h));
    if (n == 0 || premultiplied.pixels.size() < n * 4) return false;
    const uint8_t* px = premultiplied.pixels.data();
    // For each channel, how often each value comes with each alpha; the colour is the one
    // whose premultiplication the most pixels show, counted over every third pixel of a
    // large picture (every pixel is checked against it below). Transparent pixels (zero
    // in any colour when they follow it) say nothing about it.
    std::vector<uint32_t> seen(size_t(3) << 16, 0);
    const size_t step = n >= 65536 ? 3 : 1;
    for (size_t i = 0; i < n; i += step) {
        const uint8_t* p = px + i * 4;
        if (p[3] == 0) continue;
        for (int k = 0; k < 3; ++k) ++seen[(size_t(k) << 16) | size_t(p[3]) << 8 | p[k]];
    }
    uint8_t colour[3];
    for (int k = 0; k < 3; ++k) {
        const uint32_t* byAlpha = seen.data() + (size_t(k) << 16);
        uint64_t best = 0;
        for (uint32_t c = 0; c < 256; ++c) {
            uint64_t showing = 0;
            for (uint32_t a = 0; a < 256; ++a) showing += byAlpha[a << 8 | Div255(c * a)];
            if (c == 0 || showing > best) best = showing, colour[k] = uint8_t(c);
        }
    }
    // The pixels that differ from it, at most one in 128.
    uint32_t expect[256];
    for (uint32_t a = 0; a < 256; ++a)
        expect[a] = Div255(colour[0] * a) | Div255(colour[1] * a) << 8 | Div255(colour[2] * a) << 16;
    const size_t most = n / 128;
    std::vector<uint8_t> alpha(n);
    std::vector<AlphaPlane::Exception> exceptions;
    std::vector<uint32_t> rowExceptions(size_t(h) + 1, 0);
    for (int y = 0; y < h; ++y) {
        rowExceptions[size_t(y)] = uint32_t(exceptions.size());
        const size_t row = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = px + (row + size_t(x)) * 4;
            alpha[row + size_t(x)] = p[3];
            if ((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) == expect[p[3]]) continue;
            if (exceptions.size() == most) return false;
            exceptions.push_back({x, {p[0], p[1], p[2]}});
        }
    }
    rowExceptions[size_t(h)] = uint32_t(exceptions.size());
    out.width = w;
    out.height = h;
    std::memcpy(out.colour, colour, 3);
    out.alpha = std::move(alpha);
    out.exceptions = std::move(exceptions);
    out.rowExceptions = std::move(rowExceptions);
    return true;
}

void BlendAlphaPlane(Image& frame, const Clip& clip, const AlphaPlane& plane, const ClearRun* runs, int x0, int r0) {
    if (plane.alpha.size() < size_t(std::max(0, plane.width)) * size_t(std::max(0, plane.height)) ||
        plane.rowExceptions.size() != size_t(std::max(0, plane.height)) + 1)
        return;
    BlendKeptRows(frame, clip, plane.width, plane.height, runs, x0, r0, [&](uint8_t* dst, int col, int row, int count) {
        const uint8_t* alpha = plane.alpha.data() + size_t(row) * size_t(plane.width) + size_t(col);
        BlendColourAlphaSpan(dst, alpha, count, plane.colour);
        // A pixel blended from the colour got p + d', d' what is left of the destination
        // (p + d' never passes 255: p is at most alpha, d' at most 255 − alpha); with its
        // own colour q it is q + d', held at 255.
        const auto* e = plane.exceptions.data() + plane.rowExceptions[size_t(row)];
        const auto* end = plane.exceptions.data() + plane.rowExceptions[size_t(row) + 1];
        e = std::lower_bound(e, end, col, [](const AlphaPlane::Exception& x, int c) { return x.column < c; });
        for (; e != end && e->column < col + count; ++e) {
            uint8_t* d = dst + size_t(e->column - col) * 4;
            const uint32_t a = alpha[e->column - col];
            for (int k = 0; k < 3; ++k) {
                const uint32_t left = d[k] - Div255(uint32_t(plane.colour[k]) * a);
                d[k] = uint8_t(std::min<uint32_t>(255, e->rgb[k] + left));
            }
        }
    });
}

void AverageSamples(const Image& src, const float* ux, const float* uy, const float* vx, const float* vy, int n,
                    int m, Image& out) {
    m = m == 2 ? 2 : 1;
    out.Resize(n, n);
    if (n <= 0) return;
    const int shift = m == 2 ? 2 : 0;
    const uint32_t half = (1u << shift) >> 1;
    const bool whole = src.pixels.size() >= size_t(src.width) * size_t(src.height) * 4;
    // The vector kernel addresses texels with 32-bit offsets and takes the positions of
    // each column of samples a in a row of their own.
    constexpr int kMaxColumns = 512;
    const bool vector = UseAvx2() && whole && n <= kMaxColumns && int64_t(src.width) * src.height < (int64_t(1) << 31);
    float sx[2 * kMaxColumns], sy[2 * kMaxColumns];
    if (vector)
        for (int a = 0; a < m; ++a)
            for (int i = 0; i < n; ++i) {
                sx[a * n + i] = ux[i * m + a];
                sy[a * n + i] = uy[i * m + a];
            }
    for (int j = 0; j < n; ++j) {
        uint8_t* row = out.row(j);
        const int done = vector ? AverageSamplesAvx2(row, src.pixels.data(), src.width, src.height, sx, sy, vx + j * m,
                                                     vy + j * m, n, m, 0, n)
                                : 0;
        for (int i = done; i < n; ++i) {
            uint32_t sum[3] = {0, 0, 0};
            for (int b = 0; b < m; ++b) {
                for (int a = 0; a < m; ++a) {
                    const int x = int(std::floor(ux[i * m + a] + vx[j * m + b]));
                    const int y = int(std::floor(uy[i * m + a] + vy[j * m + b]));
                    if (!whole || x < 0 || y < 0 || x >= src.width || y >= src.height) continue;
                    const uint8_t* p = src.at(x, y);
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                }
            }
            uint8_t* o = row + size_t(i) * 4;
            for (int c = 0; c < 3; ++c) o[c] = uint8_t((sum[c] + half) >> shift);
            o[3] = 255;
        }
    }
}

void BlendPremultipliedRow(uint8_t* dst, const uint8_t* src, int count) {
    if (count > 0) BlendPremulSpan(dst, src, count);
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

void FindOpaqueRows(const Image& img, int& from, int& to) {
    from = to = 0;
    if (img.pixels.size() < size_t(img.width) * size_t(img.height) * 4) return;
    int start = 0;
    for (int y = 0; y <= img.height; ++y) {
        bool opaque = y < img.height;
        if (opaque) {
            const uint8_t* p = img.row(y);
            for (int x = 0; x < img.width && opaque; ++x) opaque = p[size_t(x) * 4 + 3] == 255;
        }
        if (opaque) continue;
        if (y - start > to - from) {
            from = start;
            to = y;
        }
        start = y + 1;
    }
}

Clip OpaqueCore(const Quad& q, int row0, int row1) {
    const Clip& b = q.bounds;
    if (b.empty() || !q.texture || q.tint[3] != 255 || !q.bilinear || row1 - row0 < 4) return {};
    if (q.u.fy != 0 || q.v.fx != 0 || q.ty.fx != 0) return {};
    int i0, i1;
    if (!RowSpan(q, b.r0 + 0.5, i0, i1) || i0 > b.x0 || i1 < b.x1) return {};
    if (!RowSpan(q, b.r1 - 0.5, i0, i1) || i0 > b.x0 || i1 < b.x1) return {};
    // The taps of row r are texel rows floor(ty) and the one after; ty changes
    // monotonically down the quad, so the rows that qualify are consecutive. They are
    // found from the mapping and then settled row by row at their two ends.
    auto qualifies = [&](int r) {
        const double t = std::floor(q.ty.At(0, r + 0.5));
        return t - 1 >= row0 && t + 2 < row1;
    };
    const double fy = q.ty.fy;
    int r0 = b.r0, r1 = b.r1;
    if (fy != 0) {
        double ya = (row0 + 1 - q.ty.f0) / fy - 0.5, yb = (row1 - 2 - q.ty.f0) / fy - 0.5;
        if (ya > yb) std::swap(ya, yb);
        r0 = int(std::clamp(std::ceil(ya), double(b.r0), double(b.r1)));
        r1 = int(std::clamp(std::floor(yb) + 1, double(b.r0), double(b.r1)));
    }
    while (r0 < r1 && !qualifies(r0)) ++r0;
    while (r1 > r0 && !qualifies(r1 - 1)) --r1;
    if (r0 >= r1) return {};
    while (r0 > b.r0 && qualifies(r0 - 1)) --r0;
    while (r1 < b.r1 && qualifies(r1)) ++r1;
    return {b.x0, b.x1, r0, r1};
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
    if (UseAvx2() && n / 4 <= size_t(INT32_MAX))
        i = size_t(PremultiplyAvx2(dst.pixels.data(), src.pixels.data(), int(n / 4))) * 4;
    for (; i + 8 <= n; i += 8) Store2(dst.pixels.data() + i, PremultiplyLanes(Load2(src.pixels.data() + i)));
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
