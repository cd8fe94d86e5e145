// The rasteriser's specialised quad paths (exact copies, upright rows filtered once per
// texel column, columns walked for quads turned by 90°, transparent texels skipped)
// against the general scanline path on small framebuffers: the pixels must be identical
// for every orientation, mirroring, scale, texel offset, wrap mode, tint and clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/render/raster.h"

namespace eng::raster {
namespace {

constexpr int kW = 37, kH = 29;

// Texels: opaque, or premultiplied with a transparent (all-zero) hole and ragged edges.
Image MakeTexture(int w, int h, bool opaque, uint32_t seed) {
    std::mt19937 rng(seed);
    Image t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = t.at(x, y);
            int a = 255;
            if (!opaque) {
                const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
                a = dx * dx + dy * dy < 0.06 ? 0 : int(rng() % 256);
                if (rng() % 7 == 0) a = 255;
            }
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(a == 0 ? 0 : rng() % (a + 1));
            p[3] = uint8_t(a);
        }
    return t;
}

Image Background(uint32_t seed) {
    std::mt19937 rng(seed);
    Image f(kW, kH);
    for (auto& b : f.pixels) b = uint8_t(rng());
    return f;
}

// The code a span may run: portable, AVX2 alone, or with AVX-512 where the processor has
// it (the last two are the portable code where it has not).
struct Kernels {
    const char* name;
    bool vector, wide;
};
constexpr Kernels kKernels[] = {{"portable", false, false}, {"avx2", true, false}, {"widest", true, true}};
void Use(const Kernels& k) {
    SetVectorSpans(k.vector);
    SetWideSpans(k.wide);
}

// A quad centred at (cx, cy) (column, top-first row) with edge vectors a and b in pixels,
// showing texels su·u + ou, sv·v + ov of a tw × th texture.
Quad MakeQuad(double cx, double cy, double ax, double ay, double bx, double by, int tw, int th, double su = 1,
              double ou = 0, double sv = 1, double ov = 0) {
    Quad q;
    const double det = ax * by - bx * ay;
    q.u = {by / det, -bx / det, 0};
    q.u.f0 = 0.5 - (q.u.fx * cx + q.u.fy * cy);
    q.v = {-ay / det, ax / det, 0};
    q.v.f0 = 0.5 - (q.v.fx * cx + q.v.fy * cy);
    const double hx = (std::fabs(ax) + std::fabs(bx)) / 2, hy = (std::fabs(ay) + std::fabs(by)) / 2;
    q.bounds = Clip{int(std::ceil(cx - hx - 0.5)), int(std::ceil(cx + hx - 0.5)), int(std::ceil(cy - hy - 0.5)),
                    int(std::ceil(cy + hy - 0.5))}
                   .Intersect({0, kW, 0, kH});
    q.tx = {tw * su * q.u.fx, tw * su * q.u.fy, tw * (su * q.u.f0 + ou) - 0.5};
    q.ty = {-th * sv * q.v.fx, -th * sv * q.v.fy, th * (1 - sv * q.v.f0 - ov) - 0.5};
    return q;
}

struct Shape {
    const char* name;
    double cx, cy, ax, ay, bx, by;  // for a 24 × 16 texture
    double su = 1, ou = 0, sv = 1, ov = 0;
};

// Unit-scale quads put a texel on a pixel (centres coincide at whole or half offsets);
// the others scale, stretch past the texture's edges (wrap) or turn by other angles.
const Shape kShapes[] = {
    {"upright 1:1 on centres", 18, 14, 24, 0, 0, -16},
    {"upright 1:1 offset 0.6", 18.1, 14.6, 24, 0, 0, -16},
    {"upright mirrored 1:1", 18, 14, -24, 0, 0, -16},
    {"upside down 1:1 offset", 18.3, 14, -24, 0, 0, 16},
    {"turned 90 on centres", 18.5, 14.5, 0, -24, -16, 0},
    {"turned 90 offset 0.6", 18.5, 14.1, 0, -24, -16, 0},
    {"turned -90 offset", 18.25, 14.6, 0, 24, 16, 0},
    {"turned 90 mirrored", 18.5, 14.5, 0, 24, -16, 0},
    {"turned 90 mirrored offset", 17.9, 14.4, 0, 24, -16, 0},
    {"upright magnified", 18, 14, 41, 0, 0, -27.5},
    {"upright minified", 18.4, 14.2, 13, 0, 0, -7},
    {"upright minified 3x past edges", 18.2, 14.4, 34, 0, 0, -9, 4.3, -0.4, 1, 0},
    {"upright magnified mirrored", 18.3, 14.1, -35, 0, 0, -21},
    {"upright stretched past edges", 18, 14, 30, 0, 0, -22, 1.6, -0.3, 1.4, -0.2},
    {"turned 90 magnified", 18.2, 14.7, 0, -33, -23, 0},
    {"turned 90 minified mirrored", 18.5, 14.5, 0, 11, -9, 0},
    {"turned 90 past edges", 18.5, 14.5, 0, -24, -16, 0, 1.3, -0.15, 1.7, -0.35},
    {"turned 30", 18, 14, 20.8, -12, -8, -13.9},
    {"huge upright, clamped far", 18, 14, 300, 0, 0, -200, 1, 0, 1, 0},
};

// Shape s over a 24 × 16 texture: opaque when it has no zero runs (runs null).
Quad ShapeQuad(const Shape& s, const Image& tex, const ClearRun* runs, WrapMode wrap, bool bilinear,
               const uint8_t tint[4]) {
    Quad q = MakeQuad(s.cx, s.cy, s.ax, s.ay, s.bx, s.by, 24, 16, s.su, s.ou, s.sv, s.ov);
    q.texture = &tex;
    q.opaqueTexture = runs == nullptr;
    q.clearRuns = runs;
    q.wrap = wrap;
    q.bilinear = bilinear;
    for (int k = 0; k < 4; ++k) q.tint[k] = tint[k];
    return q;
}

// Every case runs with the vector spans and the portable ones, and with the transparent
// runs of the texture known to the rasteriser.
TEST(RasterFastPaths, MatchTheGeneralPathPixelForPixel) {
    const WrapMode wraps[] = {WrapMode::Clamp, WrapMode::Repeat, WrapMode::Mirror};
    const Image opaqueTex = MakeTexture(24, 16, true, 1), clearTex = MakeTexture(24, 16, false, 2);
    std::vector<ClearRun> runs;
    FindClearRuns(clearTex, runs);
    const Clip clips[] = {{0, kW, 0, kH}, {3, 30, 5, 9}, {0, kW, 13, 14}};
    const uint8_t tints[][4] = {{255, 255, 255, 255}, {120, 200, 40, 200}, {10, 20, 30, 40}};
    int drawn = 0, cases = 0;
    for (bool vector : {true, false})
    for (const Shape& s : kShapes)
        for (WrapMode wrap : wraps)
            // An opaque texture, a translucent one, and opaque texels blended as if they
            // might not be.
            for (int kind : {0, 1, 2})
                for (const auto& tint : tints)
                    for (const Clip& clip : clips) {
                        Quad q = MakeQuad(s.cx, s.cy, s.ax, s.ay, s.bx, s.by, 24, 16, s.su, s.ou, s.sv, s.ov);
                        const bool opaque = kind == 0;
                        q.texture = kind == 1 ? &clearTex : &opaqueTex;
                        q.opaqueTexture = opaque;
                        q.clearRuns = kind == 1 ? runs.data() : nullptr;
                        q.wrap = wrap;
                        SetVectorSpans(vector);
                        for (int k = 0; k < 4; ++k) q.tint[k] = tint[k];
                        const uint32_t seed = uint32_t(++cases);
                        Image fast = Background(seed), ref = Background(seed);
                        DrawQuad(fast, clip, q);
                        DrawQuadReference(ref, clip, q);
                        if (fast.pixels != ref.pixels) {
                            for (int y = 0; y < kH; ++y)
                                for (int x = 0; x < kW; ++x)
                                    for (int c = 0; c < 4; ++c)
                                        if (fast.at(x, y)[c] != ref.at(x, y)[c]) {
                                            ADD_FAILURE() << s.name << (vector ? " vector" : " portable") << " wrap " << int(wrap) << " texture kind " << kind
                                                          << " tint " << int(tint[3]) << " clip row " << clip.r0
                                                          << ": first difference at " << x << "," << y << " channel "
                                                          << c << ": " << int(fast.at(x, y)[c]) << " vs "
                                                          << int(ref.at(x, y)[c]);
                                            goto next;
                                        }
                        }
                    next:
                        if (fast.pixels != Background(seed).pixels) ++drawn;
                    }
    SetVectorSpans(true);
    // Nearly every case changes pixels; the comparison is not between two untouched frames.
    EXPECT_GT(drawn, cases * 9 / 10);
}

// The transparent runs are the longest all-zero stretch of each row, ties to the first.
TEST(RasterFastPaths, ClearRunsAreTheLongestZeroStretchOfEachRow) {
    Image t(10, 3);
    const int alpha[3][10] = {{0, 0, 9, 0, 0, 0, 7, 0, 0, 0}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {0, 0, 0, 4, 0, 0, 0, 4, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) t.at(x, y)[3] = uint8_t(alpha[y][x]);
    t.at(4, 0)[0] = 1;  // colour without alpha is not transparent
    std::vector<ClearRun> runs;
    FindClearRuns(t, runs);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].x0, 7);
    EXPECT_EQ(runs[0].x1, 10);
    EXPECT_EQ(runs[1].x1 - runs[1].x0, 0);
    EXPECT_EQ(runs[2].x0, 0);
    EXPECT_EQ(runs[2].x1, 3);
}

// Wide spans on a wide frame: the eight-pixel vector steps, the transparent runs skipped
// and the solid blend over rows of hundreds of pixels give the general path's bytes.
TEST(RasterFastPaths, WideSpansMatchTheGeneralPath) {
    constexpr int W = 301, H = 23;
    const Image clearTex = MakeTexture(96, 40, false, 5);
    std::vector<ClearRun> runs;
    FindClearRuns(clearTex, runs);
    std::mt19937 rng(11);
    Image base(W, H);
    for (auto& b : base.pixels) b = uint8_t(rng());
    struct Case { double width, ou; int tint; bool solid; };
    const Case cases[] = {{283.5, 0, 255, false}, {-290, 0, 255, false}, {150.2, 0.1, 180, false},
                          {60.3, -0.2, 255, false}, {299, 0, 128, true}, {297, 0, 3, true}};
    for (bool vector : {true, false})
        for (const Case& c : cases) {
            Quad q;
            const double cx = W / 2.0 + 0.3, cy = H / 2.0 + 0.2, ax = c.width, by = -H * 1.7;
            q.u = {1 / ax, 0, 0.5 - cx / ax};
            q.v = {0, 1 / -by, 0.5 - cy / -by};
            q.bounds = Clip{0, W, 0, H};
            q.tx = {96 * q.u.fx, 0, 96 * (q.u.f0 + c.ou) - 0.5};
            q.ty = {0, -40 * q.v.fy, 40 * (1 - q.v.f0) - 0.5};
            q.tint[0] = q.tint[1] = q.tint[2] = q.tint[3] = uint8_t(c.tint);
            if (!c.solid) {
                q.texture = &clearTex;
                q.clearRuns = runs.data();
            } else {
                q.tint[0] = uint8_t(c.tint / 2);
            }
            SetVectorSpans(vector);
            Image fast = base, ref = base;
            DrawQuad(fast, {0, W, 0, H}, q);
            DrawQuadReference(ref, {0, W, 0, H}, q);
            EXPECT_NE(ref.pixels, base.pixels);
            EXPECT_EQ(fast.pixels, ref.pixels) << "width " << c.width << " tint " << c.tint << " solid " << c.solid
                                               << (vector ? " vector" : " portable");
        }
    SetVectorSpans(true);
}

// A turned picture at unit scale whose rows start at texel columns that drift off the
// texel centres (the float noise of a real mapping) or sit between them: 4 × 4 blocks,
// rows that break the blocks, ragged edges, both turns and mirrorings.
TEST(RasterFastPaths, TurnedPictureWithDriftingColumnsMatchesTheGeneralPath) {
    constexpr int W = 61, H = 53, cols = 50, rows = 45, x0 = 5, r0 = 4;
    const Image tex = MakeTexture(64, 72, true, 7);
    std::mt19937 rng(3);
    Image base(W, H);
    for (auto& b : base.pixels) b = uint8_t(rng());
    const double drifts[] = {1.0, 0.99993, 1.00007, 1.02, 0.97};
    const double fracs[] = {0, 0.3, 0.9999, 0.002};
    for (int sx : {1, -1})
        for (int sy : {1, -1})
            for (double drift : drifts)
                for (double frac : fracs) {
                    Quad q;
                    q.u = {1.0 / cols, 0, -double(x0) / cols};
                    q.v = {0, 1.0 / rows, -double(r0) / rows};
                    q.bounds = Clip{x0, x0 + cols, r0, r0 + rows};
                    // Texel column X0 + sx·drift·(r − r0) + frac, texel row Y0 + sy·(x − x0).
                    const double X0 = sx > 0 ? 8 : 55, Y0 = sy > 0 ? 10 : 61;
                    q.tx = {0, sx * drift, X0 + frac - sx * drift * (r0 + 0.5)};
                    q.ty = {double(sy), 0, Y0 - sy * (x0 + 0.5)};
                    q.texture = &tex;
                    q.opaqueTexture = true;
                    Image fast = base, ref = base;
                    DrawQuad(fast, {0, W, 0, H}, q);
                    DrawQuadReference(ref, {0, W, 0, H}, q);
                    EXPECT_NE(ref.pixels, base.pixels);
                    EXPECT_EQ(fast.pixels, ref.pixels)
                        << "sx " << sx << " sy " << sy << " drift " << drift << " fraction " << frac;
                }
}

// At unit scale and texel centres on pixel centres, a turned opaque picture is its
// texels transposed: the copy path equals the filtered result and the texels themselves,
// turned either way and mirrored or not, in runs of sixteen and eight rows and a width
// that leaves columns over for the plain copy.
TEST(RasterFastPaths, TurnedPictureOnTexelCentresIsItsTexelsTransposed) {
    const Image tex = MakeTexture(24, 19, true, 3);
    for (bool down : {true, false})
        for (bool mirrored : {false, true}) {
            // 19 columns × 24 rows from (2, 3): screen column i shows texel row i (18 − i
            // when mirrored), screen row r texel column 23 − r (r when turned the other way).
            Quad q = MakeQuad(9.5 + 2, 12 + 3, 0, down ? -24 : 24, mirrored ? 19 : -19, 0, 24, 19);
            q.texture = &tex;
            q.opaqueTexture = true;
            Image f = Background(9);
            DrawQuad(f, {0, kW, 0, kH}, q);
            for (int r = 0; r < 24; ++r)
                for (int i = 0; i < 19; ++i) {
                    const int tyRow = mirrored ? 18 - i : i, txCol = down ? 23 - r : r;
                    const uint8_t* want = tex.at(txCol, tyRow);
                    const uint8_t* got = f.at(2 + i, 3 + r);
                    ASSERT_EQ(std::string(reinterpret_cast<const char*>(got), 4),
                              std::string(reinterpret_cast<const char*>(want), 4))
                        << "down " << down << " mirrored " << mirrored << " at " << i << "," << r;
                }
        }
}

// A quad filtered once onto zeros and blended later gives the bytes of drawing it, for
// upright shapes of every scale, wrap, tint and opacity, with clips that start at the
// quad's left column (rows cut anywhere).
// A kept form of quad q blended over clips of the frame (all of it, a block at the quad's
// left edge, one row from there and from three columns in) must give the bytes of drawing
// q there. Counts the clips in `cases` and, in `unchanged`, those q leaves as they were.
template <typename Blend>
void BlendsLikeDrawing(const Quad& q, int& cases, int* unchanged, Blend blend) {
    const Clip& b = q.bounds;
    const Clip clips[] = {{0, kW, 0, kH}, {b.x0, b.x0 + 9, 5, 9}, {b.x0, kW, 13, 14}, {b.x0 + 3, kW, 13, 14}};
    for (const Clip& clip : clips) {
        const uint32_t seed = uint32_t(++cases);
        Image kept = Background(seed), ref = Background(seed);
        DrawQuadReference(ref, clip, q);
        blend(kept, clip);
        ASSERT_EQ(kept.pixels, ref.pixels) << "clip row " << clip.r0 << " from column " << clip.x0;
        if (unchanged && ref.pixels == Background(seed).pixels) ++*unchanged;
    }
}

TEST(RasterFastPaths, FilteredQuadBlendsToTheBytesOfDrawingIt) {
    const WrapMode wraps[] = {WrapMode::Clamp, WrapMode::Repeat, WrapMode::Mirror};
    const Image opaqueTex = MakeTexture(24, 16, true, 4), clearTex = MakeTexture(24, 16, false, 5);
    std::vector<ClearRun> texRuns, runs;
    FindClearRuns(clearTex, texRuns);
    const uint8_t tints[][4] = {{255, 255, 255, 255}, {120, 200, 40, 200}, {10, 20, 30, 40}};
    Image filtered;
    int cases = 0, skipped = 0;
    for (bool vector : {true, false})
    for (const Shape& s : kShapes)
        for (WrapMode wrap : wraps)
            for (bool opaque : {true, false})
                for (bool bilinear : {true, false})
                    for (const auto& tint : tints) {
                        if (s.ay != 0 || s.bx != 0) continue;  // upright only
                        const Quad q = ShapeQuad(s, opaque ? opaqueTex : clearTex, opaque ? nullptr : texRuns.data(),
                                                 wrap, bilinear, tint);
                        SetVectorSpans(vector);
                        FilterQuad(q, filtered);
                        FindClearRuns(filtered, runs);
                        const Clip& b = q.bounds;
                        ASSERT_EQ(filtered.width, b.x1 - b.x0);
                        ASSERT_EQ(filtered.height, b.r1 - b.r0);
                        BlendsLikeDrawing(q, cases, &skipped, [&](Image& frame, const Clip& clip) {
                            BlendFiltered(frame, clip, filtered, runs.data(), b.x0, b.r0);
                        });
                        ASSERT_FALSE(HasFailure()) << s.name << (vector ? " vector" : " portable") << " wrap "
                                                   << int(wrap) << " opaque " << opaque << " bilinear " << bilinear
                                                   << " tint " << int(tint[3]);
                    }
    SetVectorSpans(true);
    EXPECT_GT(cases, 300);
    EXPECT_LT(skipped, cases / 10);
}

// Premultiplied texels of one straight colour over varying alpha (a hole, ragged edges,
// opaque spots), as an overlay's are.
Image OneColourTexture(int w, int h, const uint8_t colour[3], uint32_t seed) {
    Image t = MakeTexture(w, h, false, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = t.at(x, y);
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(Div255(uint32_t(colour[k]) * p[3]));
        }
    return t;
}

// An overlay of one colour, filtered once, is kept as its colour and alpha wherever its
// filtered pixels allow (always when point-sampled and untinted), and blending the plane
// gives the bytes of drawing the quad, at every scale, wrap and tint.
TEST(RasterAlphaPlane, OneColourOverlayKeptAsItsAlphaBlendsToTheBytesOfDrawingIt) {
    const WrapMode wraps[] = {WrapMode::Clamp, WrapMode::Repeat, WrapMode::Mirror};
    const uint8_t colours[][3] = {{64, 46, 26}, {255, 255, 255}, {0, 0, 0}, {250, 3, 128}};
    // Plain, at an opacity, and in a colour (which may not keep one colour's form).
    const uint8_t tints[][4] = {{255, 255, 255, 255}, {200, 200, 200, 200}, {120, 200, 40, 200}};
    Image filtered;
    std::vector<ClearRun> texRuns, runs;
    int cases = 0, point = 0, keptPoint = 0, kept = 0;
    for (bool vector : {true, false})
        for (const auto& colour : colours) {
            const Image tex = OneColourTexture(24, 16, colour, 11);
            FindClearRuns(tex, texRuns);
            for (const Shape& s : kShapes)
                for (WrapMode wrap : wraps)
                    for (bool bilinear : {true, false})
                        for (int t = 0; t < 3; ++t) {
                            if (s.ay != 0 || s.bx != 0) continue;  // upright only
                            const Quad q = ShapeQuad(s, tex, texRuns.data(), wrap, bilinear, tints[t]);
                            SetVectorSpans(vector);
                            FilterQuad(q, filtered);
                            FindClearRuns(filtered, runs);
                            AlphaPlane plane;
                            const bool asPlane = ToAlphaPlane(filtered, plane);
                            point += t == 0 && !bilinear;
                            keptPoint += t == 0 && !bilinear && asPlane;
                            kept += asPlane;
                            if (!asPlane) continue;
                            BlendsLikeDrawing(q, cases, nullptr, [&](Image& frame, const Clip& clip) {
                                BlendAlphaPlane(frame, clip, plane, runs.data(), q.bounds.x0, q.bounds.r0);
                            });
                            ASSERT_FALSE(HasFailure()) << s.name << (vector ? " vector" : " portable") << " colour "
                                                       << int(colour[0]) << " wrap " << int(wrap) << " bilinear "
                                                       << bilinear << " tint " << t;
                        }
        }
    SetVectorSpans(true);
    // Point samples are texels of the colour; filtered ones are kept where few pixels
    // round otherwise.
    EXPECT_EQ(keptPoint, point);
    EXPECT_GT(kept, keptPoint);
}

// A picture of one colour but for a few pixels rounded otherwise (a channel a step off, a
// transparent pixel with colour) is kept as a plane with those pixels, and blending the
// plane over any clip gives the bytes of blending the picture, by each kernel, for every
// run length up to past two of the widest vector steps. A
// picture with more such pixels, or of two colours, is not kept.
TEST(RasterAlphaPlane, BlendsAsThePictureItWasTakenFrom) {
    const uint8_t colour[3] = {250, 3, 128};
    std::mt19937 rng(3);
    Image pic(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = pic.at(x, y);
            const int a = x > 12 && x < 24 && y % 3 == 0 ? 0 : (x + y) % 9 == 0 ? 255 : int(rng() % 256);
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(Div255(uint32_t(colour[k]) * uint32_t(a)));
            p[3] = uint8_t(a);
        }
    pic.at(0, 0)[0] = 251;  // alpha 255: the colour's own red, one over
    // A step up in a channel; (18, 3) is in a transparent stretch: colour without alpha.
    const struct { int x, y, k, step; } off[] = {{17, 4, 1, 1}, {36, 5, 2, 1}, {18, 3, 0, 3}, {30, 28, 1, 1}};
    for (const auto& o : off) pic.at(o.x, o.y)[o.k] = uint8_t(pic.at(o.x, o.y)[o.k] + o.step);
    AlphaPlane plane;
    ASSERT_TRUE(ToAlphaPlane(pic, plane));
    EXPECT_EQ(std::vector<uint8_t>(plane.colour, plane.colour + 3), std::vector<uint8_t>(colour, colour + 3));
    EXPECT_EQ(plane.exceptions.size(), 5u);
    std::vector<ClearRun> runs;
    FindClearRuns(pic, runs);
    for (const Kernels& kernels : kKernels) {
        Use(kernels);
        for (int row = 0; row < kH; ++row)
            for (int len = 0; len <= kW; ++len) {
                const int x0 = (row * 7) % (kW - len + 1);
                const Clip clip{x0, x0 + len, row, std::min(kH, row + 2)};
                const uint32_t seed = uint32_t(row * 64 + len);
                Image fromPlane = Background(seed), want = Background(seed);
                BlendAlphaPlane(fromPlane, clip, plane, runs.data(), 0, 0);
                BlendFiltered(want, clip, pic, runs.data(), 0, 0);
                ASSERT_EQ(fromPlane.pixels, want.pixels) << kernels.name << " row " << row << " length " << len;
            }
    }
    Use(kKernels[2]);

    // Not kept, and the plane left as it was.
    Image many = pic;
    for (int i = 0; i < 8; ++i) many.at(1 + i, 10)[1] ^= 1;
    Image two = pic;
    for (int y = kH / 2; y < kH; ++y)
        for (int x = 0; x < kW; ++x) two.at(x, y)[0] = uint8_t(Div255(10u * two.at(x, y)[3]));
    const Image empty;
    for (const Image* refused : std::vector<const Image*>{&many, &two, &empty}) {
        AlphaPlane kept = plane;
        EXPECT_FALSE(ToAlphaPlane(*refused, kept));
        EXPECT_EQ(kept.alpha, plane.alpha);
        EXPECT_EQ(kept.exceptions.size(), plane.exceptions.size());
    }
}

// A row of premultiplied pixels over another, by each kernel, for every length up to past
// two of the widest vector steps: each channel is s + d·(255 − alpha) / 255 rounded, held
// at 255.
TEST(RasterBlendRow, MatchesSourceOverPerPixel) {
    const Image src = MakeTexture(kW, kH, false, 5);
    for (const Kernels& kernels : kKernels) {
        Use(kernels);
        for (int row = 0; row < kH; ++row)
            for (int len = 0; len <= std::min(kW, 35); ++len) {
                const int x0 = row % (kW - len + 1);
                Image dst = Background(uint32_t(row * 40 + len)), want = dst;
                BlendPremultipliedRow(dst.at(x0, row), src.at(x0, row), len);
                for (int x = x0; x < x0 + len; ++x) {
                    const uint8_t* s = src.at(x, row);
                    uint8_t* w = want.at(x, row);
                    for (int k = 0; k < 4; ++k)
                        w[k] = uint8_t(std::min(255u, s[k] + (w[k] * (255u - s[3]) + 127u) / 255u));
                }
                ASSERT_EQ(dst.pixels, want.pixels) << kernels.name << " row " << row << " length " << len;
            }
    }
    Use(kKernels[2]);
}

// Colours times alpha, by the vector and the portable code, for every colour and alpha
// (and a length that leaves a remainder): each rounded, the alpha kept.
TEST(RasterPremultiply, EveryColourTimesEveryAlpha) {
    Image src(257 * 256 + 3, 1);
    for (int i = 0; i < src.width; ++i) {
        uint8_t* p = src.at(i, 0);
        p[0] = uint8_t(i % 256);
        p[1] = uint8_t(255 - i % 256);
        p[2] = uint8_t(i * 7 % 256);
        p[3] = uint8_t(i / 256 % 256);
    }
    Image want(src.width, 1);
    for (int i = 0; i < src.width; ++i) {
        const uint8_t* p = src.at(i, 0);
        uint8_t* w = want.at(i, 0);
        for (int c = 0; c < 3; ++c) w[c] = uint8_t((p[c] * p[3] + 127) / 255);
        w[3] = p[3];
    }
    for (bool vector : {false, true}) {
        SetVectorSpans(vector);
        Image out;
        Premultiply(src, out);
        EXPECT_EQ(out.pixels, want.pixels) << (vector ? "vector" : "portable");
    }
    SetVectorSpans(true);
}

// A picture's region sampled into a small square, by the vector and the portable code,
// for grids upright, turned a quarter, mirrored, skewed and partly outside the picture,
// with one and with four samples a pixel: each pixel is the rounded mean of its samples
// (the texel at the rounded-down position, black outside), written out sample by sample.
TEST(RasterAverageSamples, MeanOfThePointSamplesOfEachPixel) {
    const Image src = MakeTexture(61, 43, true, 9);
    struct Grid { const char* what; float x0, y0, dxx, dxy, dyx, dyy; int m; };
    const Grid grids[] = {
        {"upright", 3.2f, 1.7f, 2.45f, 0, 0, 2.45f, 2},
        {"turned", 58.9f, 2.3f, 0, 1.62f, -1.62f, 0, 2},
        {"mirrored", 57.5f, 0.4f, -2.1f, 0, 0, 1.9f, 2},
        {"skewed", 1.1f, 4.2f, 1.3f, 0.4f, -0.35f, 1.2f, 1},
        {"partly outside", -9.3f, -5.6f, 3.7f, 0.2f, 0.1f, 3.1f, 2},
        {"enlarged", 20.25f, 10.5f, 0.3f, 0, 0, 0.3f, 1},
    };
    for (int n : {17, 24}) {
        for (const Grid& g : grids) {
            const int m = g.m, count = n * m;
            const size_t k = size_t(count);
            std::vector<float> ux(k), uy(k), vx(k), vy(k);
            for (int s = 0; s < count; ++s) {
                const float t = float(s / m) + (float(s % m) + 0.5f) / float(m);
                ux[size_t(s)] = g.x0 + g.dxx * t;
                uy[size_t(s)] = g.y0 + g.dxy * t;
                vx[size_t(s)] = g.dyx * t;
                vy[size_t(s)] = g.dyy * t;
            }
            Image want(n, n);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    int sum[3] = {0, 0, 0};
                    for (int b = 0; b < m; ++b)
                        for (int a = 0; a < m; ++a) {
                            const float u = float(i) + (float(a) + 0.5f) / float(m), v = float(j) + (float(b) + 0.5f) / float(m);
                            const int x = int(std::floor(g.x0 + g.dxx * u + g.dyx * v));
                            const int y = int(std::floor(g.y0 + g.dxy * u + g.dyy * v));
                            if (x < 0 || y < 0 || x >= src.width || y >= src.height) continue;
                            for (int c = 0; c < 3; ++c) sum[c] += src.at(x, y)[c];
                        }
                    uint8_t* o = want.at(i, j);
                    for (int c = 0; c < 3; ++c) o[c] = uint8_t((sum[c] + m * m / 2) / (m * m));
                    o[3] = 255;
                }
            for (bool vector : {false, true}) {
                SetVectorSpans(vector);
                Image out;
                AverageSamples(src, ux.data(), uy.data(), vx.data(), vy.data(), n, m, out);
                ASSERT_EQ(out.pixels, want.pixels) << g.what << " n " << n << (vector ? " vector" : " portable");
            }
        }
    }
    SetVectorSpans(true);
}

}  // namespace
}  // namespace eng::raster
