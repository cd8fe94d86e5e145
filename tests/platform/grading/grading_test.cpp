// Colour grading: table layout and rejection, the fixed-point kernels against the
// floating-point reference, the ColorGrading post effect, and the generated tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "core/effect_tables.h"
#include "platform/base/log.h"
#include "platform/engine/resources.h"
#include "platform/files/files.h"
#include "platform/grading/grading.h"
#include "platform/grading/grading_kernels.h"
#include "platform/imaging/codec.h"
#include "tests/platform/grading/photo_like.h"
#include "tests/support/log_expectations.h"
#include "tools/effect_looks.h"

// The replaced operator new below hands out malloc memory and its delete frees it; GCC
// cannot see that they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Counts heap allocations of every thread while `g_countAllocations` is set.
std::atomic<bool> g_countAllocations{false};
// Atomic because the threads of a pool allocate too; relaxed order is enough for a plain count.
std::atomic<int> g_allocations{0};

}  // namespace

// This replaces the global operator for the whole test program, so it must serve every ordinary
// allocation, counted or not. The default array form calls it as well; direct malloc calls and
// over-aligned allocations are not counted. A size of 0 becomes 1 because malloc(0) may return
// null, which would be taken here for a lack of memory.
void* operator new(std::size_t size) {
    if (g_countAllocations.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Memory from the operator above comes from malloc, so both forms of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using eng::GradeKernel;
using eng::Image;
using eng::IntRect;
using eng::Lut3D;

// The identity tests run each of these, so a new kernel added here is held to the same exactness.
const GradeKernel kKernels[] = {GradeKernel::Auto, GradeKernel::Scalar, GradeKernel::Avx2};

// The fixed seed gives the same picture on every run. All four channels are random, alpha
// included, so a kernel that touches alpha shows up in a comparison of the pixels.
Image RandomImage(int w, int h, uint32_t seed) {
    Image img(w, h);
    std::mt19937 rng(seed);
    for (auto& b : img.pixels) b = uint8_t(rng());
    return img;
}

// k counts from 0, while the effect numbers in messages and names count from 1: effect 29 is
// EffectLut(28).
Lut3D EffectLut(int k) { return Lut3D::FromData(32, effect_looks::BuildEffectTable(k)); }

IntRect Whole(const Image& img) { return {0, 0, img.width, img.height}; }

// The largest difference in any channel, alpha included; 0 means identical pictures. Both must
// have the same size, since only the length of the first bounds the loop.
int MaxChannelDiff(const Image& a, const Image& b) {
    int d = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) d = std::max(d, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return d;
}

// A strip whose pixel at (column 32t + i, row from the bottom j) is (8i, 8j, 8t).
Image CodedStrip(int n) {
    // n tiles of n x n pixels side by side, 1024 x 32 for n = 32. The factor 8 keeps the codes
    // within a byte up to that size (31 * 8 = 248); a larger n would wrap around.
    Image strip(n * n, n);
    for (int t = 0; t < n; ++t)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                uint8_t* p = strip.at(t * n + i, strip.RowFromBottom(j));
                p[0] = uint8_t(i * 8);
                p[1] = uint8_t(j * 8);
                p[2] = uint8_t(t * 8);
                p[3] = 255;
            }
    return strip;
}

TEST(Lut3DTest, StripLayoutBlueTilesRedColumnsGreenRowsFromTheBottom) {
    auto lut = Lut3D::FromStrip(CodedStrip(32));
    ASSERT_TRUE(lut.ok()) << lut.error();
    ASSERT_EQ(lut->size(), 32);
    for (int b : {0, 5, 31})
        for (int g : {0, 7, 31})
            for (int r : {0, 1, 30}) {
                // For example entry(1, 7, 5) comes from tile 5, column 5 * 32 + 1 = 161, row 7
                // from the bottom, and must hold (8, 56, 40). Different values on the three axes
                // make swapped channels or a flipped green axis visible.
                const uint8_t* e = lut->entry(r, g, b);
                EXPECT_EQ(e[0], r * 8);
                EXPECT_EQ(e[1], g * 8);
                EXPECT_EQ(e[2], b * 8);
            }
    // The way back must reproduce the strip byte for byte, with the alpha of 255 that the
    // three-byte table entries do not carry.
    Image back = lut->ToStrip();
    EXPECT_EQ(back.pixels, CodedStrip(32).pixels);

    // The identity puts level i/31 at each axis; green counts from the bottom row.
    Image id = Lut3D::Identity(32).ToStrip();
    // at() counts rows from the top, so row 31 is the bottom one, where green is 0; column 96 is
    // the first of tile 3, where red is 0.
    const uint8_t* bottomLeftOfTile3 = id.at(3 * 32, 31);
    EXPECT_EQ(bottomLeftOfTile3[0], 0);
    EXPECT_EQ(bottomLeftOfTile3[1], 0);
    EXPECT_EQ(bottomLeftOfTile3[2], 25);  // round(3 * 255 / 31)
    const uint8_t* topRight = id.at(1023, 0);
    EXPECT_EQ(topRight[0], 255);
    EXPECT_EQ(topRight[1], 255);
    EXPECT_EQ(topRight[2], 255);
}

TEST(Lut3DTest, RejectsStripsWhoseWidthOverHeightIsNotTheHeight) {
    struct Case {
        int w, h;
        bool ok;
        int n;
    };
    // The rule is width / height in whole numbers equal to the height: 1000 / 32 gives 31 and 1024
    // / 31 gives 33, so both fail. The empty picture must also come back as an error, although its
    // height cannot be divided by.
    const Case cases[] = {
        {1024, 32, true, 32}, {1000, 32, false, 0}, {64, 8, true, 8}, {1024, 31, false, 0},
        {1050, 32, true, 32},  // 1050 / 32 is 32 in whole numbers
        {1, 1, false, 0},      // fewer than two steps
        {0, 0, false, 0},
    };
    for (const Case& c : cases) {
        Image strip(c.w, c.h);
        auto lut = Lut3D::FromStrip(strip);
        EXPECT_EQ(lut.ok(), c.ok) << c.w << "x" << c.h;
        if (lut.ok()) {
            EXPECT_EQ(lut->size(), c.n) << c.w << "x" << c.h;
        }
    }
}

// Most of the 256 levels lie between two steps of the table, so this tests the rounding of the
// interpolation. With 32 steps, level 24 sits at 24 * 31 / 255 = 2.918, between the entries 16 and
// 25; a linear blend gives 24.26, which must round back to 24. The width of 193 leaves a remainder
// for code that works on groups of pixels.
TEST(GradeImageTest, IdentityTableLeavesEveryPixelUnchanged) {
    const Image random = RandomImage(193, 71, 3);
    const Image photo = photo_like::Make(160, 120, 4);
    eng::ThreadPool pool(3);
    for (int n : {32, 8}) {
        const Lut3D id = Lut3D::Identity(n);
        for (const Image* src : {&random, &photo}) {
            for (GradeKernel k : kKernels) {
                // Grading works in place, so each kernel gets a fresh copy.
                Image img = *src;
                eng::GradeImageWith(k, img, Whole(img), id, &pool);
                EXPECT_EQ(img.pixels, src->pixels) << "n=" << n << " kernel=" << int(k);
            }
            // The reference has to be exact too, because the other tests measure the fast kernels
            // against it.
            Image ref = *src;
            eng::GradeImageReference(ref, Whole(ref), id);
            EXPECT_EQ(ref.pixels, src->pixels) << "reference, n=" << n;
        }
    }
}

TEST(GradeImageTest, EveryIdentityLevelOfAllChannelsIsExact) {
    // All 256 values on each channel, including the top level that has no upper neighbour.
    Image img(256, 3);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 3; ++y) {
            // Row y sweeps channel y through all levels while the other two stay at 17, 200 or
            // 255. Alpha takes the column number, so a change to it would be noticed as well.
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(y == 0 ? x : 17);
            p[1] = uint8_t(y == 1 ? x : 200);
            p[2] = uint8_t(y == 2 ? x : 255);
            p[3] = uint8_t(x);
        }
    for (GradeKernel k : kKernels) {
        Image out = img;
        eng::GradeImageWith(k, out, Whole(out), Lut3D::Identity(32));
        EXPECT_EQ(out.pixels, img.pixels) << "kernel " << int(k);
    }
}

// Two bounds: the integer kernels may differ from the floating-point reference by one level
// through rounding, but not from each other at all, so the choice of kernel cannot change a
// picture. The random image covers colours far from those of a photo, and its odd width of 61
// leaves a remainder at the end of each row.
TEST(GradeImageTest, FastKernelsAgreeWithTheReferenceOnEveryEffect) {
    const Image photo = photo_like::Make(96, 96, 7);
    const Image random = RandomImage(61, 37, 8);
    for (int k = 0; k < tabele_efekata::ukupan_broj_efekata; ++k) {
        const Lut3D lut = EffectLut(k);
        for (const Image* src : {&photo, &random}) {
            Image ref = *src;
            eng::GradeImageReference(ref, Whole(ref), lut);
            Image scalar = *src, avx = *src;
            eng::GradeImageWith(GradeKernel::Scalar, scalar, Whole(scalar), lut);
            eng::GradeImageWith(GradeKernel::Avx2, avx, Whole(avx), lut);
            ASSERT_LE(MaxChannelDiff(scalar, ref), 1) << "effect " << k + 1;
            // The two forms of the kernel do the same integer arithmetic.
            ASSERT_EQ(scalar.pixels, avx.pixels) << "effect " << k + 1;
        }
    }
}

TEST(GradeImageTest, LargePhotoOverThePoolMatchesTheReferenceAndKeepsAlpha) {
    Image src = photo_like::Make(640, 480, 11);
    std::mt19937 rng(5);
    // Starting at 3 in steps of 4 touches alpha only. Random values there make sure that keeping
    // alpha means copying it, not writing a constant.
    for (size_t i = 3; i < src.pixels.size(); i += 4) src.pixels[i] = uint8_t(rng());
    const Lut3D lut = EffectLut(29);  // "2078": strong split toning
    Image ref = src;
    eng::GradeImageReference(ref, Whole(ref), lut);
    eng::ThreadPool pool(4);
    Image fast = src;
    eng::GradeImage(fast, Whole(fast), lut, &pool);
    EXPECT_LE(MaxChannelDiff(fast, ref), 1);
    Image single = src;
    eng::GradeImage(single, Whole(single), lut);
    // How the work is divided among threads must not change a single byte.
    EXPECT_EQ(fast.pixels, single.pixels);
    for (size_t i = 3; i < src.pixels.size(); i += 4) ASSERT_EQ(fast.pixels[i], src.pixels[i]);
    // Guards against a look that does nothing, with which the comparisons above would prove
    // little.
    EXPECT_NE(fast.pixels, src.pixels);
}

TEST(GradeImageTest, OnlyTheRectChangesAndOutOfRangeRectsAreClipped) {
    const Image src = photo_like::Make(50, 40, 2);
    const Lut3D lut = EffectLut(28);  // "Noir"
    Image img = src;
    const IntRect rect{7, 5, 30, 20};
    eng::GradeImage(img, rect, lut);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // The rect is half open: columns 7 to 36 and rows 5 to 24 change, while column 37 and
            // row 25 must not.
            const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            const uint8_t* a = img.at(x, y);
            const uint8_t* b = src.at(x, y);
            if (!inside) {
                ASSERT_TRUE(std::equal(a, a + 4, b)) << x << "," << y;
            } else {
                ASSERT_EQ(a[3], b[3]);
                // A few levels of tolerance, since the channels are interpolated and rounded
                // separately.
                EXPECT_NEAR(a[0], a[1], 3);  // monochrome
            }
        }
    Image clipped = src;
    // Clipped to the 50 x 40 picture this is the whole of it, so the result must equal grading
    // with Whole.
    eng::GradeImage(clipped, {-10, -10, 1000, 1000}, lut);
    Image whole = src;
    eng::GradeImage(whole, Whole(whole), lut);
    EXPECT_EQ(clipped.pixels, whole.pixels);
    Image none = src;
    // The rect starts at column 60 of a picture 50 wide: nothing is left after clipping and no
    // pixel may change.
    eng::GradeImage(none, {60, 0, 10, 10}, lut);
    EXPECT_EQ(none.pixels, src.pixels);
}

TEST(GradeImageTest, SmallAndLargeTableSizesUseTheSameInterpolation) {
    const Image photo = photo_like::Make(64, 48, 9);
    // From the smallest possible table, two steps, to one finer than the 32 steps of the effects.
    // The sizes that are not powers of two catch arithmetic that relies on shifts.
    for (int n : {2, 5, 17, 65}) {
        // A warm, contrasty table of n steps.
        std::vector<uint8_t> rgb(size_t(n) * n * n * 3);
        // FromData takes red as the fastest index, then green, then blue, so the loops must nest
        // in this order.
        size_t o = 0;
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) {
                    // Each channel gets its own curve, so swapped axes would show. With n = 5, red
                    // runs 0, 70, 140, 210 and then 280 cut to 255; green ends at 229; blue is
                    // squared, so its middle step is 127 * 127 / 255 = 63.
                    rgb[o++] = uint8_t(std::min(255, r * 280 / (n - 1)));
                    rgb[o++] = uint8_t(g * 255 / (n - 1) * 9 / 10);
                    rgb[o++] = uint8_t((b * 255 / (n - 1)) * (b * 255 / (n - 1)) / 255);
                }
        const Lut3D lut = Lut3D::FromData(n, rgb);
        Image ref = photo, fast = photo;
        eng::GradeImageReference(ref, Whole(ref), lut);
        eng::GradeImage(fast, Whole(fast), lut);
        EXPECT_LE(MaxChannelDiff(fast, ref), 1) << "n=" << n;
    }
}

// Grading runs in every frame, so once the table is prepared it must not touch the heap. The count
// covers the pool's threads as well as this one.
TEST(GradeImageTest, SteadyStateGradingAllocatesNothing) {
    const Image src = photo_like::Make(256, 200, 3);
    const Lut3D lut = EffectLut(4);
    eng::ThreadPool pool(4);
    auto tex = std::make_shared<eng::Texture>(lut.ToStrip());
    eng::ColorGrading grading;
    grading.effectEnabled = true;
    grading.SetLookupTexture(tex);
    Image a = src, b = src;
    eng::GradeImage(a, Whole(a), lut, &pool);  // first use prepares the table
    // The effect is also run once before counting, so that whatever it sets up on first use is not
    // charged to the loop.
    grading.ApplyPostEffect(b, Whole(b), pool);
    g_allocations = 0;
    g_countAllocations = true;
    ::operator delete(::operator new(16));  // the counter itself works
    // Reads the count of the trial allocation and resets it in one step. Without this probe a
    // counter that never counted would also give the 0 expected at the end. The operators are
    // called as functions because a compiler may remove an unused new expression.
    const int probe = g_allocations.exchange(0);
    for (int i = 0; i < 5; ++i) {
        eng::GradeImage(a, Whole(a), lut, &pool);
        eng::GradeImage(a, {3, 3, 100, 100}, lut);
        grading.PreparePostEffect();
        grading.ApplyPostEffect(b, Whole(b), pool);
    }
    // Counting stops before the expectations, which may allocate themselves.
    g_countAllocations = false;
    EXPECT_EQ(probe, 1);
    EXPECT_EQ(g_allocations.load(), 0);
}

int CountRecentStartingWith(const std::string& prefix) {
    int n = 0;
    for (const auto& line : eng::Log::Recent())
        if (line.text.rfind(prefix, 0) == 0) ++n;
    return n;
}

TEST(ColorGradingTest, RejectedTablesLeaveThePictureUnchangedAndLogOnce) {
    // Both expectations live until the end of the test, so they cover the two passes of the loop.
    testsupport::ExpectError expected1("ColorGrading: lookup table 1000x32 rejected");
    testsupport::ExpectError expected2("ColorGrading: lookup table 1024x31 rejected");
    const Image src = photo_like::Make(40, 30, 1);
    for (auto [w, h] : {std::pair{1000, 32}, std::pair{1024, 31}}) {
        // Starts the count afresh for each size.
        eng::Log::ClearRecent();
        auto tex = std::make_shared<eng::Texture>(w, h);
        // A plain red table: if it were used in spite of its shape, the picture would visibly
        // change.
        tex->image.Fill(255, 0, 0, 255);
        eng::ColorGrading grading;
        grading.effectEnabled = true;
        grading.SetLookupTexture(tex);
        grading.SetLookupTexture(tex);  // set again, as on every re-selection
        EXPECT_FALSE(grading.hasValidTable());
        EXPECT_FALSE(grading.postEffectActive());
        Image frame = src;
        // Called although the effect is inactive: applying it without a valid table must leave the
        // pixels alone.
        grading.ApplyPostEffect(frame, Whole(frame), eng::ThreadPool::Shared());
        EXPECT_EQ(frame.pixels, src.pixels);
        const std::string prefix =
            "ColorGrading: lookup table " + std::to_string(w) + "x" + std::to_string(h) + " rejected";
        EXPECT_EQ(CountRecentStartingWith(prefix), 1) << prefix;
    }
}

TEST(ColorGradingTest, ActiveOnlyWithATableWhileEnabledAndFollowsTextureChanges) {
    const Image src = photo_like::Make(48, 36, 6);
    auto tex = std::make_shared<eng::Texture>(Lut3D::Identity(8).ToStrip());  // 64 x 8
    eng::ColorGrading grading;
    EXPECT_FALSE(grading.postEffectActive());
    grading.SetLookupTexture(tex);
    // A valid table alone does not make the effect active; effectEnabled and the component's own
    // enabled state must both be set too, and the following lines switch each of them separately.
    EXPECT_TRUE(grading.hasValidTable());
    EXPECT_FALSE(grading.postEffectActive());  // not enabled by the controller yet
    grading.effectEnabled = true;
    EXPECT_TRUE(grading.postEffectActive());
    grading.SetEnabled(false);
    EXPECT_FALSE(grading.postEffectActive());
    grading.SetEnabled(true);

    Image frame = src;
    grading.ApplyPostEffect(frame, Whole(frame), eng::ThreadPool::Shared());
    EXPECT_EQ(frame.pixels, src.pixels);  // identity

    // The texture's pixels are replaced by a real look: the next frame uses it.
    const Lut3D sepia = EffectLut(25);
    // The texture object stays the same while its picture grows from 64 x 8 to 1024 x 32.
    // MarkChanged announces the new pixels, and PreparePostEffect comes before ApplyPostEffect so
    // that the table is up to date when it is used.
    tex->image = sepia.ToStrip();
    tex->MarkChanged();
    frame = src;
    const IntRect rect{4, 2, 30, 30};
    grading.PreparePostEffect();  // as the renderer does before each frame
    grading.ApplyPostEffect(frame, rect, eng::ThreadPool::Shared());
    // The expected picture is graded in the same rect only, so this also checks that the effect
    // stays inside it.
    Image expected = src;
    eng::GradeImage(expected, rect, sepia);
    EXPECT_EQ(frame.pixels, expected.pixels);

    grading.SetLookupTexture(nullptr);
    EXPECT_FALSE(grading.hasValidTable());
    EXPECT_FALSE(grading.postEffectActive());
}

TEST(EffectTablesTest, VignetteAssignment) {
    using namespace tabele_efekata;
    int withOverlay = 0;
    for (int k = 0; k < ukupan_broj_efekata; ++k) {
        int v = VinjetaZaEfekat(k);
        if (v < 0) continue;
        ++withOverlay;
        if (k <= 32) {
            EXPECT_EQ(v, k);
        }
    }
    // 33 overlays for indices 0 to 32 and five more make 38. The loop skips effects without an
    // overlay, so only this total reveals one missing among the first 33.
    EXPECT_EQ(withOverlay, 38);
    // Effect numbers 36, 38, 40, 42, 43 use overlays 33..37; 34, 35, 37, 39, 41, 44..60 none.
    EXPECT_EQ(VinjetaZaEfekat(36 - 1), 33);
    EXPECT_EQ(VinjetaZaEfekat(38 - 1), 34);
    EXPECT_EQ(VinjetaZaEfekat(40 - 1), 35);
    EXPECT_EQ(VinjetaZaEfekat(42 - 1), 36);
    EXPECT_EQ(VinjetaZaEfekat(43 - 1), 37);
    for (int number : {34, 35, 37, 39, 41, 44, 50, 53, 60}) EXPECT_EQ(VinjetaZaEfekat(number - 1), -1) << number;
    // Valid indices are 0 to 59; one step outside at either end gives -1, the same answer as for
    // an effect without an overlay.
    EXPECT_EQ(VinjetaZaEfekat(-1), -1);
    EXPECT_EQ(VinjetaZaEfekat(60), -1);
    // The two "Lomo" effects stand at positions 31 and 60.
    EXPECT_EQ(PozicijaEfekta(42), 31);
    EXPECT_EQ(PozicijaEfekta(52), 60);
    EXPECT_EQ(PozicijaEfekta(38), 1);
}

// Mean absolute difference per channel between two tables, in levels.
double MeanDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Both tables must have the same length and not be empty, as the sum is divided by it. If
    // every value is off by 2 the result is 2.0, which the test below still counts as too close to
    // the identity.
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

TEST(GeneratedAssetsTest, SixtyDistinctTablesMatchingTheLookDefinitions) {
    const std::string dir = std::string(VELMORA_ASSETS_DIR) + "/luts";
    std::vector<std::vector<uint8_t>> tables;
    for (int k = 0; k < tabele_efekata::ukupan_broj_efekata; ++k) {
        char name[32];
        // The files count from 1: k = 0 reads lut_01.png.
        std::snprintf(name, sizeof name, "/lut_%02d.png", k + 1);
        auto img = eng::LoadImageFile(dir + name);
        ASSERT_TRUE(img.ok()) << img.error();
        ASSERT_EQ(img->width, 1024);
        ASSERT_EQ(img->height, 32);
        auto lut = Lut3D::FromStrip(img.value());
        ASSERT_TRUE(lut.ok()) << lut.error();
        // Compared byte for byte, so after a change to a look's definition the pictures must be
        // generated again.
        EXPECT_EQ(lut->data(), effect_looks::BuildEffectTable(k)) << name;
        tables.push_back(lut->data());
    }
    const auto identity = Lut3D::Identity(32).data();
    for (size_t i = 0; i < tables.size(); ++i) {
        EXPECT_GT(MeanDiff(tables[i], identity), 2.0) << "effect " << i + 1 << " is nearly the identity";
        // Starting at i + 1 compares each pair once, 1770 pairs for 60 tables.
        for (size_t j = i + 1; j < tables.size(); ++j)
            EXPECT_GT(MeanDiff(tables[i], tables[j]), 1.5) << "effects " << i + 1 << " and " << j + 1;
    }
}

TEST(GeneratedAssetsTest, LooksMatchTheirNames) {
    // Takes the effect number counted from 1 and grades a single pixel with the reference, which
    // keeps the fast kernels' rounding out of the result. The picture is changed in place, so p
    // then reads the graded colour.
    auto grade = [](int number, uint8_t r, uint8_t g, uint8_t b) {
        Image px(1, 1);
        uint8_t* p = px.at(0, 0);
        p[0] = r; p[1] = g; p[2] = b; p[3] = 255;
        eng::GradeImageReference(px, {0, 0, 1, 1}, EffectLut(number - 1));
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto noir = grade(29, 200, 60, 40);  // Noir: monochrome
    EXPECT_EQ(noir[0], noir[1]);
    EXPECT_EQ(noir[1], noir[2]);
    // The input is bluish, so the look has to reverse the order of the channels, not merely keep
    // it.
    auto sepia = grade(26, 60, 140, 200);  // Sepia: brown tone, red over blue
    EXPECT_GT(sepia[0], sepia[1]);
    EXPECT_GT(sepia[1], sepia[2]);
    // A neutral grey goes in here and in the next two looks, so any difference between the
    // channels comes from the look itself.
    auto kelvin = grade(60, 128, 128, 128);  // Kelvin: warm greys
    EXPECT_GT(kelvin[0], kelvin[2] + 20);
    auto matrix = grade(19, 128, 128, 128);  // Matrix: green greys
    EXPECT_GT(matrix[1], matrix[0] + 15);
    EXPECT_GT(matrix[1], matrix[2] + 15);
    auto hudson = grade(49, 128, 128, 128);  // Hudson: cool
    EXPECT_GT(hudson[2], hudson[0] + 10);
    auto milky = grade(23, 0, 0, 0);  // Milky: lifted blacks
    EXPECT_GT(milky[0], 40);
}

TEST(GeneratedAssetsTest, VignettesAreClearInTheMiddleAndShowAtTheEdges) {
    const std::string dir = std::string(VELMORA_ASSETS_DIR) + "/vignettes";
    for (int v = 0; v < tabele_efekata::broj_vinjeta; ++v) {
        char name[32];
        // Unlike the tables, these files count from 0.
        std::snprintf(name, sizeof name, "/vignette_%02d.png", v);
        auto img = eng::LoadImageFile(dir + name);
        ASSERT_TRUE(img.ok()) << img.error();
        ASSERT_EQ(img->width, 512);
        ASSERT_EQ(img->height, 512);
        EXPECT_EQ(img->at(256, 256)[3], 0) << name;
        // The strongest alpha found on the four borders, sampled every 8 pixels. One sample above
        // 60 is enough, so an overlay may darken only some of the edges.
        int edge = 0;
        for (int i = 0; i < 512; i += 8)
            edge = std::max({edge, int(img->at(i, 0)[3]), int(img->at(i, 511)[3]), int(img->at(0, i)[3]),
                             int(img->at(511, i)[3])});
        EXPECT_GT(edge, 60) << name;
    }
}

}  // namespace

namespace {

// Real photographs from Debian's mate-backgrounds (installed by scripts/install-deps).
const char* const kRealPhotos[] = {
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/Garden.jpg",
    "/usr/share/backgrounds/mate/nature/Storm.jpg",
};

TEST(GradeImageTest, RealPhotographsAgreeWithTheReferenceOnEveryPixelAndEffect) {
    // Whole photographs with three strong looks, and a centre crop of each with all 60.
    int tested = 0;
    for (const char* path : kRealPhotos) {
        auto photo = eng::LoadImageFile(path);
        // A photograph that cannot be loaded is passed over, and tested counts the others; if none
        // loads, the test reports itself as skipped instead of passing without having compared
        // anything.
        if (!photo) continue;
        ++tested;
        Image same = *photo;
        eng::GradeImage(same, Whole(same), Lut3D::Identity(32));
        ASSERT_EQ(same.pixels, photo->pixels) << path << ": the identity table is exact";
        for (int number : {26, 29, 30}) {  // "Sepia", "Noir", "2078"
            const Lut3D lut = EffectLut(number - 1);
            Image ref = *photo, fast = *photo;
            eng::GradeImageReference(ref, Whole(ref), lut);
            eng::GradeImage(fast, Whole(fast), lut, &eng::ThreadPool::Shared());
            ASSERT_LE(MaxChannelDiff(fast, ref), 1) << path << ", effect " << number;
        }
        // A 320 x 240 block around the centre keeps the run over all effects short. The photograph
        // must be at least that large, or the corner would be negative.
        const Image crop = photo->BlockFromBottomLeft(photo->width / 2 - 160, photo->height / 2 - 120, 320, 240);
        for (int k = 0; k < tabele_efekata::ukupan_broj_efekata; ++k) {
            const Lut3D lut = EffectLut(k);
            Image ref = crop, fast = crop;
            eng::GradeImageReference(ref, Whole(ref), lut);
            eng::GradeImage(fast, Whole(fast), lut);
            ASSERT_LE(MaxChannelDiff(fast, ref), 1) << path << " (centre), effect " << k + 1;
        }
    }
    if (tested == 0) GTEST_SKIP() << "no photographs installed (mate-backgrounds)";
}

}  // namespace
