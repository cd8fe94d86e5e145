// End to end with the real executable, headless on a 1080 × 1920 screen: a picture picked
// from the start screen goes through the crop screen (zoom, drag, pinch) and the
// still-image screen (an effect, a capture) into the gallery and back; a picture handed
// over by another application lands on the same crop screen as a picked one; the picker
// and the background really pause the application.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "tests/support/run_app.h"

namespace {

using testsupport::AppRun;
using testsupport::RunScript;
using testsupport::TempDir;

class StillE2E : public ::testing::Test {
protected:
    TempDir dir;

    // A 400 × 300 picture with some structure, so that a move or an effect shows.
    std::string Picture(const std::string& name) {
        eng::Image img(400, 300);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                uint8_t* p = img.at(x, y);
                p[0] = uint8_t(x * 255 / 399);
                p[1] = uint8_t(y * 255 / 299);
                p[2] = uint8_t(((x / 25 + y / 25) % 2) * 200 + 30);
                p[3] = 255;
            }
        const std::string path = dir / name;
        EXPECT_TRUE(eng::WritePngFile(path, img).ok());
        return path;
    }
    eng::Image Load(const std::string& path) {
        auto img = eng::LoadImageFile(path);
        EXPECT_TRUE(img.ok()) << path << ": " << (img.ok() ? "" : img.error());
        return img.ok() ? std::move(img).value() : eng::Image{};
    }
    int Count(const std::string& text) const {
        const std::string log = testsupport::ReadFile(dir / "data/velmora.log");
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    std::vector<std::string> Saved() const {
        std::vector<std::string> out;
        for (const auto& n : testsupport::FileNames(dir / "data/Velmora"))
            if (n.rfind("Photo0", 0) == 0) out.push_back(dir / ("data/Velmora/" + n));
        return out;
    }
};

TEST_F(StillE2E, PickCropGradeCaptureAndBackAgain) {
    // A name with blanks, a quote and a '#', written as a quoted argument.
    const std::string pic = Picture("my holiday \"2026\" #1.png");
    std::string quoted;
    for (char ch : pic) quoted += ch == '"' ? std::string("\\\"") : std::string(1, ch);
    const AppRun run = RunScript(dir,
                                 "tap @dugme_gallery\n"
                                 "wait 0.5\n"
                                 "pick \"" + quoted + "\"  # the picture\n"
                                 "wait 1\n"
                                 "screenshot " + dir / "crop_first.png" + "\n"
                                 "tap @dugme_zoom_in\n"
                                 "drag 540 674 640 700 10\n"
                                 "press 400 674 0\n"
                                 "press 680 674 1\n"
                                 "move 380 674 0\n"
                                 "move 700 674 1\n"
                                 "move 360 674 0\n"
                                 "move 720 674 1\n"
                                 "release 0\n"
                                 "release 1\n"
                                 "wait 1\n"
                                 "screenshot " + dir / "crop_placed.png" + "\n"
                                 "tap @dugme_crop\n"
                                 "wait 1\n"
                                 "tap @dugme_sledeci_efekat\n"
                                 "wait 1\n"
                                 "tap @screenshot_dugme\n"
                                 "wait 2\n"
                                 "key escape\n"
                                 "wait 1\n"
                                 "key escape\n"
                                 "wait 1\n"
                                 "screenshot " + dir / "crop_again.png" + "\n"
                                 "quit\n",
                                 {"--camera", "synthetic"});
    ASSERT_EQ(run.status, 0) << run.output;
    // One picture, a filled square of the screen's width, graded (not the plain crop).
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u) << run.output;
    const eng::Image photo = Load(saved[0]);
    EXPECT_EQ(photo.width, 1080);
    EXPECT_EQ(photo.height, 1080);
    const eng::Image placed = Load(dir / "crop_placed.png");
    const eng::Image frame = placed.BlockFromBottomLeft(0, 705, 1080, 1080);
    EXPECT_FALSE(photo.pixels == frame.pixels) << "the effect changed the picture";
    // The gallery opened on it, went back to the still screen, and back again to the crop
    // screen, which starts at fit: the same screen as on the first entry.
    EXPECT_EQ(Count("Prikazuje : " + saved[0]), 1);
    EXPECT_EQ(Count("OnEnableKontrolaPhotos"), 2);
    EXPECT_EQ(Count("kontrolaCropEkran: " + pic), 2);
    const eng::Image first = Load(dir / "crop_first.png"), again = Load(dir / "crop_again.png");
    EXPECT_TRUE(first.pixels == again.pixels) << "re-entry shows the picture fitted again";
    EXPECT_FALSE(first.pixels == placed.pixels) << "zoom, drag and pinch moved the picture";
}

TEST_F(StillE2E, AHandedOverPictureLandsOnTheSameCropScreen) {
    // From another application (a file dropped on the window, a file manager's "open
    // with", the command line): the device library's callback with the path, from any
    // screen; the path may hold spaces.
    const std::string pic = Picture("from a file manager.png");
    const AppRun picked = RunScript(dir,
                                    "tap @dugme_gallery\nwait 0.5\npick " + Picture("same.png") +
                                        "\nwait 1\nscreenshot " + dir / "picked.png" + "\nquit\n");
    ASSERT_EQ(picked.status, 0) << picked.output;
    const AppRun handed = RunScript(dir,
                                    "tap @dugme_camera\nwait 1.5\n"
                                    "callback IzIntentaNekeDrugeAplikacije " + pic + "\n"
                                    "wait 1\nscreenshot " + dir / "handed.png" + "\nquit\n",
                                    {"--camera", "synthetic"});
    ASSERT_EQ(handed.status, 0) << handed.output;
    EXPECT_EQ(Count("kontrolaCropEkran: " + pic + " (400 x 300)"), 1);
    EXPECT_TRUE(Load(dir / "picked.png").pixels == Load(dir / "handed.png").pixels);

    // The command line's "open with": the same crop screen at start.
    const AppRun opened = RunScript(dir, "wait 1\nscreenshot " + dir / "opened.png" + "\nquit\n", {"--open", pic});
    ASSERT_EQ(opened.status, 0) << opened.output;
    EXPECT_TRUE(Load(dir / "picked.png").pixels == Load(dir / "opened.png").pixels);

    const AppRun unknown = RunScript(dir, "callback NoSuchCallback x\nquit\n");
    EXPECT_EQ(unknown.status, 2) << unknown.output;
    EXPECT_NE(unknown.output.find("NoSuchCallback"), std::string::npos) << unknown.output;
}

TEST_F(StillE2E, CancellingThePickerFromTheCameraBringsTheLiveViewBack) {
    const AppRun run = RunScript(dir,
                                 "tap @dugme_camera\n"
                                 "wait 1.5\n"
                                 "tap @dugme_galerija_kamera\n"
                                 "wait 0.5\n"
                                 "pick cancel\n"
                                 "wait 1.5\n"
                                 "screenshot " + dir / "a.png" + "\n"
                                 "wait 1\n"
                                 "screenshot " + dir / "b.png" + "\n"
                                 "quit\n",
                                 {"--camera", "synthetic"});
    ASSERT_EQ(run.status, 0) << run.output;
    const eng::Image a = Load(dir / "a.png"), b = Load(dir / "b.png");
    // The camera screen is still there, and its picture moves.
    EXPECT_TRUE(a.BlockFromBottomLeft(0, 705, 1080, 1080).pixels != b.BlockFromBottomLeft(0, 705, 1080, 1080).pixels);
    EXPECT_GE(Count("OnEnableKontrolaKamere"), 1);
    EXPECT_EQ(Count("kontrolaPocetniEkran -> PALJENJE POCETNOG EKRANA"), 1) << "the start screen stays off";
}

TEST_F(StillE2E, ARefusedGalleryPermissionDoesNotFreezeTheLiveView) {
    testsupport::WriteFile(dir / "profile.txt", "permission android.permission.READ_MEDIA_IMAGES = deny\n");
    const AppRun run = RunScript(dir,
                                 "tap @dugme_camera\n"
                                 "wait 1.5\n"
                                 "tap @dugme_galerija_kamera\n"
                                 "wait 1.5\n"
                                 "screenshot " + dir / "a.png" + "\n"
                                 "wait 1\n"
                                 "screenshot " + dir / "b.png" + "\n"
                                 "quit\n",
                                 {"--camera", "synthetic", "--device-profile", dir / "profile.txt"});
    ASSERT_EQ(run.status, 0) << run.output;
    const eng::Image a = Load(dir / "a.png"), b = Load(dir / "b.png");
    EXPECT_TRUE(a.BlockFromBottomLeft(0, 705, 1080, 1080).pixels != b.BlockFromBottomLeft(0, 705, 1080, 1080).pixels);
}

TEST_F(StillE2E, InTheBackgroundNothingRuns) {
    const AppRun run = RunScript(dir,
                                 "pause\n"
                                 "tap @dugme_camera\n"
                                 "wait 2\n"
                                 "resume\n"
                                 "wait 2\n"
                                 "quit\n",
                                 {"--camera", "synthetic"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("dropped: the application is in the background"), std::string::npos) << run.output;
    EXPECT_EQ(Count("OnEnableKontrolaKamere"), 0) << "the tap in the background did nothing";
}

}  // namespace
