// The effect strip in the real application, headless: a tap selects and highlights an
// effect, a fling scrolls the row so a tap at the same place picks a later effect.
#include <gtest/gtest.h>

#include "platform/imaging/codec.h"
#include "platform/prefs/prefs.h"
#include "tests/support/run_app.h"

namespace {

using testsupport::TempDir;

// Mean absolute difference of two screenshots over rows [y0, y1).
double RowsDiffer(const eng::Image& a, const eng::Image& b, int y0, int y1) {
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c, ++n) sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
    return n ? sum / double(n) : 0;
}

int StoredSelection(const std::string& dataDir) {
    EXPECT_TRUE(eng::Prefs::Open(dataDir + "/prefs.sqlite").ok());
    const int v = eng::Prefs::GetInt("indeks_kliknutog_dugmeta", -1);
    eng::Prefs::Close();
    return v;
}

TEST(EffectStrip, TapSelectsAndAFlingScrollsTheRow) {
    TempDir dir;
    // The third button from the left on a 1080 × 1920 screen (effect 2, "Instant") sits
    // near x 620 at the strip's height (y 1344 from the top).
    const std::string tapAtThirdPlace =
        "wait 0.5\n"
        "tap @dugme_camera\n"
        "wait 2.5\n"
        "screenshot " + (dir / "before.png") + "\n"
        "tap 620 1344\n"
        "wait 1.5\n"
        "screenshot " + (dir / "tapped.png") + "\n"
        "quit\n";
    auto run = testsupport::RunScript(dir, tapAtThirdPlace, {"--camera", "synthetic"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(StoredSelection(dir / "data"), 2) << "the tap selects the effect under the finger";

    auto before = eng::LoadImageFile(dir / "before.png");
    auto tapped = eng::LoadImageFile(dir / "tapped.png");
    ASSERT_TRUE(before.ok() && tapped.ok());
    ASSERT_EQ(before->width, 1080);
    ASSERT_EQ(before->height, 1920);
    EXPECT_GT(RowsDiffer(*before, *tapped, 1240, 1460), 0.5) << "the highlight moved in the strip";

    TempDir dir2;
    const std::string flingThenTap =
        "wait 0.5\n"
        "tap @dugme_camera\n"
        "wait 2.5\n"
        "screenshot " + (dir2 / "before.png") + "\n"
        "drag 950 1344 150 1344 6\n"
        "wait 3\n"
        "screenshot " + (dir2 / "flung.png") + "\n"
        "tap 620 1344\n"
        "wait 1\n"
        "quit\n";
    run = testsupport::RunScript(dir2, flingThenTap, {"--camera", "synthetic"});
    ASSERT_EQ(run.status, 0) << run.output;
    auto start = eng::LoadImageFile(dir2 / "before.png");
    auto flung = eng::LoadImageFile(dir2 / "flung.png");
    ASSERT_TRUE(start.ok() && flung.ok());
    EXPECT_GT(RowsDiffer(*start, *flung, 1240, 1460), 3.0) << "the row scrolled";
    EXPECT_LT(RowsDiffer(*start, *flung, 0, 120), 0.5) << "the title bar stays as it was";
    const int picked = StoredSelection(dir2 / "data");
    EXPECT_NE(picked, 2) << "after the fling another effect stands at that place";
    EXPECT_GE(picked, 1);
    EXPECT_LE(picked, 60);
}

}  // namespace
