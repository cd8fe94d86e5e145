// The real executable: the gallery's share button opens the desktop share sheet over the
// picture; the chosen row is recorded (headless) for the picture on display, and the back
// key closes the sheet without leaving the gallery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_app.h"

namespace {

const char* kCapture =
    "tap @dugme_camera\n"
    "wait 1.5\n"
    "tap @screenshot_dugme\n"
    "wait 3\n";

TEST(ShareSheetEndToEnd, TheChosenRowSharesThePictureOnDisplay) {
    testsupport::TempDir dir;
    const auto run = testsupport::RunScript(dir, std::string(kCapture) +
                                                     "tap @dugme_share_0\nwait 1.2\n"
                                                     "tap @dugme_email\nwait 0.2\n"
                                                     // Open again; the back key closes only the sheet.
                                                     "tap @dugme_share_0\nwait 1.2\nkey escape\nwait 0.2\n"
                                                     "tap @dugme_sledeca_slika\nwait 1\nquit\n",
                                            {"--camera", "synthetic", "--screen", "540x960"});
    ASSERT_EQ(run.status, 0) << run.output;
    const auto pictures = testsupport::FileNames(dir / "data/Velmora");
    ASSERT_EQ(pictures.size(), 1u);
    const std::string picture = dir / ("data/Velmora/" + pictures[0]);
    EXPECT_EQ(testsupport::ReadFile(dir / "data/share-requests.log"),
              picture + "\tdefault_share\n" + picture + "\temail\n" + picture + "\tdefault_share\n");
    // After the back key the gallery was still there to take the next tap.
    EXPECT_EQ(run.output.find("no active object"), std::string::npos) << run.output;
}

}  // namespace
