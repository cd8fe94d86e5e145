// The real program makes what the first screen does not show after its first frame; what
// the screens then show is exactly what the start that made everything first shows
// (VELMORA_EAGER_ASSETS=1): the start screen, the camera screen as it opens and a
// moment later, an effect with its overlay, the next effect and the settings screen.
// The log names the first frame's moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/imaging/codec.h"
#include "tests/support/run_app.h"

namespace {

using testsupport::TempDir;

const char* const kShots[] = {"start", "camera_opens", "camera", "overlay", "next", "settings"};

std::string Script(const TempDir& dir) {
    auto shot = [&](const char* name) { return "screenshot " + (dir / (std::string(name) + ".png")) + "\n"; };
    return "frames 1\n" + shot("start") +
           "wait 0.5\n"
           "tap @dugme_camera\n"
           "wait 1\n" + shot("camera_opens") +
           "wait 2\n" + shot("camera") +
           // The third button from the left: effect 2, which has an overlay.
           "tap 620 1344\n"
           "wait 1.5\n" + shot("overlay") +
           "tap @dugme_sledeci_efekat\n"
           "wait 1\n" + shot("next") +
           "tap @dugme_settings\n"
           "wait 0.5\n" + shot("settings") + "quit\n";
}

TEST(StartTextures, ScreensShowWhatTheEagerStartShows) {
    TempDir later, eager;
    const auto a = testsupport::RunScript(later, Script(later), {"--camera", "synthetic"});
    ASSERT_EQ(a.status, 0) << a.output;
    const auto b = testsupport::RunScript(eager, Script(eager), {"--camera", "synthetic"}, {"VELMORA_EAGER_ASSETS=1"});
    ASSERT_EQ(b.status, 0) << b.output;
    std::vector<std::vector<uint8_t>> seen;
    for (const char* name : kShots) {
        SCOPED_TRACE(name);
        auto x = eng::LoadImageFile(later / (std::string(name) + ".png"));
        auto y = eng::LoadImageFile(eager / (std::string(name) + ".png"));
        ASSERT_TRUE(x.ok() && y.ok());
        ASSERT_EQ(x->width, 1080);
        EXPECT_TRUE(x->pixels == y->pixels) << "differs from the start that made everything first";
        seen.push_back(x->pixels);
    }
    // The steps really changed the screen (so equal pictures are not two empty ones).
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << kShots[i];
    for (const TempDir* d : {&later, &eager}) {
        const std::string log = testsupport::ReadFile(*d / "data/velmora.log");
        EXPECT_NE(log.find("Velmora: first frame at monotonic "), std::string::npos);
    }
}

}  // namespace
