// The built-in demo on a machine with a home folder of its own: it works in a new
// temporary data folder and an album inside it, says where, and leaves the home
// folder's data and pictures untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_app.h"

namespace fs = std::filesystem;

namespace {

TEST(Demo, RunsInTemporaryFoldersAndSaysWhere) {
    testsupport::TempDir root;
    const std::string home = root / "home", tmp = root / "tmp";
    fs::create_directories(home);
    fs::create_directories(tmp);
    const auto run = testsupport::RunVelmora({"--demo", "--camera", "synthetic", "--screen", "540x960"},
                                             {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                                              "XDG_PICTURES_DIR=" + home + "/Pictures", "TMPDIR=" + tmp});
    ASSERT_EQ(run.status, 0) << run.output;
    // Nothing was written into the home folder.
    EXPECT_TRUE(fs::is_empty(home)) << run.output;
    // One new data folder under the temporary folder, named in the output with its album.
    std::vector<std::string> made = testsupport::FileNames(tmp);
    ASSERT_EQ(made.size(), 1u) << run.output;
    const std::string data = tmp + "/" + made[0];
    EXPECT_NE(run.output.find("data folder " + data + ", album " + data + "/demo-album"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("1 picture(s) in " + data + "/Velmora"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 picture(s) in the album " + data + "/demo-album/Velmora"), std::string::npos)
        << run.output;
}

}  // namespace
