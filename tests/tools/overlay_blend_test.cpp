// Overlays on pictures that are not square: a frame stays a frame on all four sides and a
// vignette darkens every edge, both in the blending helper and through velmora-fx.
#include <gtest/gtest.h>


#include <cstdlib>
#include <string>

#include "platform/base/image.h"
#include "platform/imaging/codec.h"
#include "tests/support/run_app.h"
#include "tools/effect_looks.h"
#include "tools/overlay_blend.h"

namespace {

// Blends built overlays onto flat pictures of several shapes and judges the result by its edges.
// The frame tests count light pixels inwards along the two centre lines and compare the four
// counts, while the vignette test compares single edge pixels with the centre. The last test sends
// a picture through the velmora-fx program, which grades the colours too, so there the middle's
// value is not compared.
constexpr int kFramedOverlay = 6;  // effect 7 "Framed": a white print border

eng::Image Overlay(int v) {
    eng::Image img(512, 512);
    // The built bytes replace the whole pixel buffer, so the size passed here has to equal the
    // image's own 512.
    img.pixels = effect_looks::BuildVignette(v, 512);
    return img;
}

eng::Image Grey(int w, int h) {
    eng::Image img(w, h);
    img.Fill(60, 60, 60, 255);
    return img;
}

// The limit lies between the background's 60 and the white border, so a count stops where the
// frame fades into the picture.
bool Light(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// How many pixels of the frame there are from an edge towards the middle, along the
// picture's centre line.
struct Border {
    int top = 0, bottom = 0, left = 0, right = 0;
};
// Each count stops at half the picture, so a wholly light 320 x 200 picture gives 100 and 160
// instead of running past the far edge.
Border Measure(const eng::Image& img) {
    Border b;
    while (b.top < img.height / 2 && Light(img.at(img.width / 2, b.top))) ++b.top;
    while (b.bottom < img.height / 2 && Light(img.at(img.width / 2, img.height - 1 - b.bottom))) ++b.bottom;
    while (b.left < img.width / 2 && Light(img.at(b.left, img.height / 2))) ++b.left;
    while (b.right < img.width / 2 && Light(img.at(img.width - 1 - b.right, img.height / 2))) ++b.right;
    return b;
}

void ExpectFrameAllRound(const eng::Image& img, const std::string& what) {
    const Border b = Measure(img);
    EXPECT_GT(b.top, 2) << what;
    EXPECT_NEAR(b.top, b.bottom, 1) << what;
    EXPECT_NEAR(b.top, b.left, 1) << what;
    EXPECT_NEAR(b.top, b.right, 1) << what;
    const uint8_t* centre = img.at(img.width / 2, img.height / 2);
    EXPECT_EQ(centre[0], 60) << what << ": the middle of the picture stays clear";
}

TEST(OverlayBlend, AFrameStaysAFrameOnEverySideOfEveryShape) {
    const eng::Image frame = Overlay(kFramedOverlay);
    // On 1000 x 120 a plainly stretched overlay would have side borders about eight times as wide
    // as the top one (1000 / 120), far beyond the one pixel allowed.
    for (auto [w, h] : {std::pair{320, 200}, {200, 320}, {240, 240}, {512, 512}, {1000, 120}}) {
        eng::Image img = Grey(w, h);
        overlay_blend::BlendOverlay(img, frame, 0, h);
        ExpectFrameAllRound(img, std::to_string(w) + "x" + std::to_string(h));
    }
}

TEST(OverlayBlend, AVignetteDarkensEveryEdgeOfAWidePicture) {
    const eng::Image dark = Overlay(0);  // effect 1 "Supermen": a dark round vignette
    eng::Image img = Grey(320, 200);
    // A lighter start than Grey's 60 leaves the edges room to fall by more than 40.
    img.Fill(200, 200, 200, 255);
    overlay_blend::BlendOverlay(img, dark, 0, img.height);
    const int centre = img.at(160, 100)[0];
    EXPECT_EQ(centre, 200);
    EXPECT_LT(img.at(160, 0)[0], centre - 40) << "top";
    EXPECT_LT(img.at(160, 199)[0], centre - 40) << "bottom";
    EXPECT_LT(img.at(0, 100)[0], centre - 40) << "left";
    EXPECT_LT(img.at(319, 100)[0], centre - 40) << "right";
    EXPECT_NEAR(img.at(160, 0)[0], img.at(0, 100)[0], 3) << "every edge alike";
    EXPECT_LE(img.at(0, 0)[0], img.at(160, 0)[0]) << "corners at least as dark as edges";
}

TEST(OverlayBlend, RowsSplitBetweenThreadsGiveTheWholeBlend) {
    const eng::Image frame = Overlay(kFramedOverlay);
    eng::Image whole = Grey(300, 190), parts = Grey(300, 190);
    overlay_blend::BlendOverlay(whole, frame, 0, 190);
    // Rows 0 to 190 in steps of 37 make five full bands and a last one of 5 rows (185 to 190). The
    // bytes can match only if a band is placed by the whole picture's height, not its own.
    for (int y = 0; y < 190; y += 37) overlay_blend::BlendOverlay(parts, frame, y, std::min(190, y + 37));
    EXPECT_EQ(whole.pixels, parts.pixels);
}

TEST(OverlayBlend, VelmoraFxFramesAWidePhotographOnAllFourSides) {
    testsupport::TempDir dir;
    const std::string in = dir / "wide.png", out = dir / "framed.png";
    ASSERT_TRUE(eng::WritePngFile(in, Grey(480, 300)).ok());
    // The command line counts effects from 1, so "7" is the overlay that kFramedOverlay calls 6.
    const testsupport::AppRun run =
        testsupport::RunProgram(std::string(VELMORA_BINARY_DIR) + "/tools/velmora-fx", {"--effect", "7", in, "-o", out});
    ASSERT_EQ(run.status, 0) << run.output;
    auto img = eng::LoadImageFile(out);
    ASSERT_TRUE(img.ok()) << img.error();
    ASSERT_EQ(img->width, 480);
    const Border b = Measure(*img);
    EXPECT_GT(b.top, 2);
    EXPECT_NEAR(b.top, b.bottom, 1);
    EXPECT_NEAR(b.top, b.left, 1);
    EXPECT_NEAR(b.top, b.right, 1);
}

}  // namespace
