// The window's frame scaler against a plain floating-point reference (area average when
// shrinking, bilinear when growing), its vector and portable kernels against each other,
// rows redone alone against a full scale, and framebuffer byte orders from channel masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/render/frame_scaler.h"
#include "platform/render/raster.h"

namespace eng::raster {
namespace {

// Rows are packed with no padding, so the stride is w * 4 bytes and px holds w * h * 4.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    uint8_t* at(int x, int y) { return px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
    const uint8_t* at(int x, int y) const { return px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
};

// std::mt19937 yields a sequence fixed by the standard, so one seed gives the same picture on
// every platform and a failure can be repeated.
Picture Noise(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
    for (uint8_t& b : p.px) b = uint8_t(rng() & 0xFF);
    return p;
}

// Weight of source j in destination i of an axis n → m, computed directly.
double RefWeight(int n, int m, int i, int j) {
    // Shrinking: destination i covers the source span from i * s to (i + 1) * s, and a source
    // pixel weighs its overlap with that span over s. For 64 → 30, s is 2.133: destination 0 takes
    // sources 0 and 1 at 0.469 each and source 2 at 0.0625. With n equal to m only j == i weighs
    // anything.
    if (m <= n) {
        const double s = double(n) / m;
        const double lo = std::max(double(j), i * s), hi = std::min(double(j + 1), (i + 1) * s);
        return hi > lo ? (hi - lo) / s : 0.0;
    }
    // Growing: the destination pixel's centre is mapped into source coordinates and its two
    // neighbours share the weight. For 9 → 23, i = 12 lands at 4.39, so source 4 weighs 0.61 and
    // source 5 weighs 0.39. The clamp keeps the weights summing to 1 at the borders: i = 0 would
    // land at -0.30 and now takes source 0 alone.
    const double c = std::clamp((i + 0.5) * n / m - 0.5, 0.0, double(n - 1));
    const double d = std::abs(c - j);
    return d < 1 ? 1 - d : 0.0;
}

// Multiplies the weights of the two axes, each of which picks shrinking or growing by itself. The
// result stays unrounded.
double Reference(const Picture& src, int dw, int dh, int x, int y, int c) {
    double v = 0;
    for (int j = 0; j < src.h; ++j) {
        const double wy = RefWeight(src.h, dh, y, j);
        if (wy == 0) continue;
        for (int i = 0; i < src.w; ++i) {
            const double wx = RefWeight(src.w, dw, x, i);
            if (wx != 0) v += wx * wy * src.at(i, j)[c];
        }
    }
    return v;
}

// Configure must come first, since Scale takes only buffers, strides and the destination rows to
// write. The default order has to leave the channels in place, as the reference comparison relies
// on it.
Picture Scale(FrameScaler& s, const Picture& src, int dw, int dh, PixelOrder order = {}) {
    s.Configure(src.w, src.h, dw, dh, order);
    Picture out{dw, dh, std::vector<uint8_t>(size_t(dw) * size_t(dh) * 4)};
    s.Scale(src.px.data(), size_t(src.w) * 4, out.px.data(), size_t(dw) * 4, 0, dh);
    return out;
}

struct Size { int sw, sh, dw, dh; const char* what; };
const Size kSizes[] = {
    {64, 100, 30, 47, "shrunk about 2.1 times, odd sizes"},
    {40, 24, 20, 12, "halved"},
    {37, 23, 37, 23, "the same size"},
    {9, 6, 23, 17, "grown"},
    {45, 7, 19, 13, "narrower and taller"},
    {101, 90, 11, 10, "shrunk nine times (more than four taps)"},
    {13, 11, 1, 1, "to one pixel"},
};

TEST(FrameScaler, MatchesTheFloatingPointReference) {
    // One scaler serves all sizes and both kernels, so anything left over from an earlier
    // Configure would show up as a wrong picture.
    FrameScaler s;
    for (bool vector : {true, false}) {
        // The switch outlives the scaler and the test, hence the reset to true at the end.
        SetVectorSpans(vector);
        for (const Size& z : kSizes) {
            const Picture src = Noise(z.sw, z.sh, uint32_t(z.sw * 131 + z.dh));
            const Picture out = Scale(s, src, z.dw, z.dh);
            double worst = 0;
            for (int y = 0; y < z.dh; ++y)
                for (int x = 0; x < z.dw; ++x)
                    for (int c = 0; c < 4; ++c)
                        worst = std::max(worst, std::abs(out.at(x, y)[c] - Reference(src, z.dw, z.dh, x, y, c)));
            // Rounding to a byte accounts for up to 0.5 of this; the rest is room for the scaler's
            // own arithmetic.
            EXPECT_LE(worst, 1.5) << z.what << (vector ? " (vector)" : " (portable)");
        }
    }
    SetVectorSpans(true);
}

// The same size is an exact copy; each order puts each channel in its byte.
TEST(FrameScaler, WritesTheChannelsInTheGivenOrder) {
    const Picture src = Noise(21, 5, 7);
    FrameScaler s;
    // Entry b names the source channel that goes into output byte b. The last order is not its own
    // inverse, so it would expose a scaler that reads the table the other way round.
    const PixelOrder orders[] = {{{0, 1, 2, 3}}, {{2, 1, 0, 3}}, {{3, 2, 1, 0}}, {{1, 2, 3, 0}}};
    for (bool vector : {true, false}) {
        SetVectorSpans(vector);
        for (const PixelOrder& o : orders) {
            const Picture out = Scale(s, src, src.w, src.h, o);
            for (int y = 0; y < src.h; ++y)
                for (int x = 0; x < src.w; ++x)
                    for (int b = 0; b < 4; ++b)
                        ASSERT_EQ(out.at(x, y)[b], src.at(x, y)[o.from[size_t(b)]])
                            << "pixel " << x << "," << y << " byte " << b << (vector ? " (vector)" : " (portable)");
        }
    }
    SetVectorSpans(true);
}

// Columns of black and white one pixel wide, shrunk 2.13 times: an area average is an
// even grey where a bilinear or nearest sample would stripe.
TEST(FrameScaler, FineStripesShrinkToAnEvenGrey) {
    Picture src{64, 4, std::vector<uint8_t>(64 * 4 * 4)};
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            for (int c = 0; c < 4; ++c) src.at(x, y)[c] = x % 2 ? 255 : 0;
    FrameScaler s;
    const Picture out = Scale(s, src, 30, 2);
    for (int x = 0; x < out.w; ++x) {
        // Each output column spans 2.133 source columns, of which between 1 and 1.133 are white.
        // That gives greys from 119.5 to 135.5, at most 8 from the middle.
        EXPECT_NEAR(out.at(x, 0)[0], 127.5, 9) << "column " << x;
        EXPECT_EQ(out.at(x, 1)[0], out.at(x, 0)[0]);
    }
}

TEST(FrameScaler, VectorAndPortableKernelsGiveTheSameBytes) {
    SetVectorSpans(true);
    // Without the vector kernels both runs would use the portable one, and their equality would
    // prove nothing.
    if (!VectorSpansActive()) GTEST_SKIP() << "no AVX2 on this processor";
    FrameScaler s;
    for (const Size& z : kSizes) {
        const Picture src = Noise(z.sw, z.sh, uint32_t(z.sh * 17 + z.dw));
        for (const PixelOrder& o : {PixelOrder{{0, 1, 2, 3}}, PixelOrder{{2, 1, 0, 3}}}) {
            SetVectorSpans(true);
            const Picture vec = Scale(s, src, z.dw, z.dh, o);
            SetVectorSpans(false);
            const Picture port = Scale(s, src, z.dw, z.dh, o);
            EXPECT_EQ(vec.px, port.px) << z.what;
        }
    }
    SetVectorSpans(true);
}

// Source rows changed, only the destination rows that read them scaled again: the same
// bytes as scaling everything, nothing written outside the picture's rows and columns.
TEST(FrameScaler, RowsRedoneAloneMatchAFullScale) {
    // The source rows that change, from first up to but not including end.
    struct Case { Size z; int first, end; };
    const Case cases[] = {
        {{61, 97, 28, 45, "shrunk"}, 30, 41},
        {{61, 97, 28, 45, "shrunk, first row"}, 0, 1},
        {{61, 97, 28, 45, "shrunk, last row"}, 96, 97},
        {{17, 12, 40, 31, "grown"}, 5, 7},
    };
    constexpr int kMargin = 3;  // pixels right of each destination row that must stay as they were
    for (bool vector : {true, false}) {
        SetVectorSpans(vector);
        for (const Case& c : cases) {
            Picture src = Noise(c.z.sw, c.z.sh, 99);
            FrameScaler s;
            s.Configure(src.w, src.h, c.z.dw, c.z.dh, {});
            const size_t stride = size_t(c.z.dw + kMargin) * 4;
            // The filler makes a stray write into the margin visible.
            std::vector<uint8_t> kept(stride * size_t(c.z.dh), 0xA5);
            s.Scale(src.px.data(), size_t(src.w) * 4, kept.data(), stride, 0, c.z.dh);
            std::mt19937 rng(5);
            for (int y = c.first; y < c.end; ++y)
                for (int x = 0; x < src.w; ++x)
                    for (int k = 0; k < 4; ++k) src.at(x, y)[k] = uint8_t(rng());
            int f = 0, e = 0;
            // Turns the changed source rows into the half-open range of destination rows to redo.
            s.RowsReading(c.first, c.end, f, e);
            ASSERT_LT(f, e) << c.z.what;
            // Keeps the range tight, as redoing the whole picture would also give the right bytes.
            // Rows 30 to 41 of 97 going to 45 allow 11 * 45 / 97 + 3 = 8 rows.
            EXPECT_LE(e - f, (c.end - c.first) * c.z.dh / c.z.sh + 3) << c.z.what;
            // Both pointers still address row 0 of the whole pictures; f and e alone select the
            // rows.
            s.Scale(src.px.data(), size_t(src.w) * 4, kept.data(), stride, f, e);
            std::vector<uint8_t> full(stride * size_t(c.z.dh), 0xA5);
            s.Scale(src.px.data(), size_t(src.w) * 4, full.data(), stride, 0, c.z.dh);
            // Differs if the range missed a destination row that reads a changed source row.
            EXPECT_EQ(kept, full) << c.z.what << (vector ? " (vector)" : " (portable)");
            for (int y = 0; y < c.z.dh; ++y)
                for (size_t b = size_t(c.z.dw) * 4; b < stride; ++b)
                    ASSERT_EQ(full[size_t(y) * stride + b], 0xA5) << c.z.what << " row " << y;
        }
    }
    SetVectorSpans(true);
    FrameScaler s;
    s.Configure(20, 20, 10, 10, {});
    int f = -1, e = -1;
    s.RowsReading(7, 7, f, e);
    // Only emptiness is required, not where the empty range lies.
    EXPECT_EQ(f, e) << "no rows changed, none to redo";
}

TEST(FrameScaler, ByteOrderFromChannelMasks) {
    struct Case { uint32_t r, g, b, a; bool little; std::optional<PixelOrder> want; const char* what; };
    // In the first case red's mask covers bits 16 to 23, which is byte 2 in little-endian memory,
    // and blue is byte 0, giving {2, 1, 0, 3}. Big-endian reverses the bytes. With a zero alpha
    // mask the spare byte still takes channel 3. Masks that don't each fill a byte of their own
    // give no order.
    const Case cases[] = {
        {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, true, PixelOrder{{2, 1, 0, 3}}, "ARGB8888"},
        {0x00FF0000, 0x0000FF00, 0x000000FF, 0, true, PixelOrder{{2, 1, 0, 3}}, "RGB888 (XRGB)"},
        {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, true, PixelOrder{{0, 1, 2, 3}}, "ABGR8888"},
        {0xFF000000, 0x00FF0000, 0x0000FF00, 0, true, PixelOrder{{3, 2, 1, 0}}, "RGBX8888"},
        {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, false, PixelOrder{{3, 0, 1, 2}}, "ARGB8888, big-endian"},
        {0xF800, 0x07E0, 0x001F, 0, true, std::nullopt, "RGB565"},
        {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, true, std::nullopt, "ARGB2101010"},
        {0x00FF0000, 0x00FF0000, 0x000000FF, 0, true, std::nullopt, "two channels in one byte"},
        {0x00FF0000, 0x0000FF00, 0x000000FF, 0x0000FF00, true, std::nullopt, "alpha on green"},
    };
    for (const Case& c : cases) EXPECT_EQ(PixelOrderFromMasks(c.r, c.g, c.b, c.a, c.little), c.want) << c.what;
}

}  // namespace
}  // namespace eng::raster
