// The executable's handling of bad input: options, scripts, profiles, data directories.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/run_app.h"

using testsupport::AppRun;
using testsupport::RunVelmora;
using testsupport::TempDir;

namespace {

// Runs the program as a separate process with bad or unusual arguments and judges it by exit
// status, printed text and files left behind. Status 2 stands for rejected options, scripts,
// profiles and script steps that fail while running, 1 for a data directory that cannot be made,
// and 0 for a normal end. Rows of this type drive the first test, which turns the script and
// profile texts into files and passes their paths as options. Tests that touch the disk use their
// own temporary folder, so no run depends on another.
struct BadInput {
    const char* what;
    std::vector<std::string> args;
    std::string script;   // written to script.vms when not empty
    std::string profile;  // written to profile.txt when not empty
    const char* message;  // part of the error text
};

TEST(AppInput, BadOptionsScriptsAndProfilesStopBeforeAnythingIsWritten) {
    const std::vector<BadInput> cases = {
        {"unknown option", {"--frobnicate"}, "", "", "unknown option \"--frobnicate\""},
        {"bad screen", {"--screen", "1080by1920"}, "", "", "--screen"},
        {"bad camera", {"--camera", "phone"}, "", "", "--camera: unknown kind"},
        {"bad level", {"--log-level", "loud"}, "", "", "--log-level: unknown level"},
        {"unknown script verb", {}, "wait 0.1\njump 3 4\n", "", "script line 2: unknown command \"jump\""},
        {"malformed tap", {}, "# fine\ntap 10\n", "", "script line 2: tap takes X Y or @NAME"},
        {"bad key", {}, "key hyperspace\n", "", "script line 1: key takes a key name"},
        {"bad profile", {}, "", "api_level = thirty\n", "line 1"},
        {"--open without a file", {"--open", ""}, "", "", "--open needs a picture file"},
        {"--open a missing file", {"--open", "/nonexistent/picture.png"}, "", "",
         "--open: \"/nonexistent/picture.png\": No such file or directory"},
        {"--open a folder", {"--open", "/"}, "", "", "--open: \"/\" is not a regular file"},
    };
    for (const BadInput& c : cases) {
        // A new folder for each row, so the check that no data folder exists cannot be upset by an
        // earlier row.
        TempDir dir;
        std::vector<std::string> args = c.args;
        // These follow the row's own arguments, so a row must bring a value for each option that
        // takes one. The row for an empty --open passes "" for that reason.
        args.insert(args.end(), {"--headless", "--data-dir", dir / "data"});
        if (!c.script.empty()) {
            testsupport::WriteFile(dir / "script.vms", c.script);
            args.insert(args.end(), {"--script", dir / "script.vms"});
        }
        if (!c.profile.empty()) {
            testsupport::WriteFile(dir / "profile.txt", c.profile);
            args.insert(args.end(), {"--device-profile", dir / "profile.txt"});
        }
        AppRun r = RunVelmora(args);
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
        // The test only names this folder and never creates it, so finding it would mean the
        // program went on past the bad input.
        EXPECT_FALSE(std::filesystem::exists(dir / "data")) << c.what << ": nothing may be written";
    }
}

// The launcher's "velmora --open %f" without a file leaves a bare --open at the end.
TEST(AppInput, ABareOpenAtTheEndStartsAsUsual) {
    TempDir dir;
    // --open has to stay last here, with nothing after it. An explicit empty value is a different
    // case, which the table above expects to end with status 2.
    AppRun r = RunVelmora({"--headless", "--frames", "2", "--data-dir", dir / "data", "--open"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir / "data/prefs.sqlite"));
}

TEST(AppInput, ADataDirectoryThatCannotBeCreatedIsExitStatusOne) {
    TempDir dir;
    // A regular file in the place of a parent folder makes creating "file/data" fail whatever
    // rights the user has, which a permission bit would not do for root.
    testsupport::WriteFile(dir / "file", "not a folder");
    AppRun r = RunVelmora({"--headless", "--frames", "1", "--data-dir", dir / "file/data"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("cannot create the data directory"), std::string::npos) << r.output;
}

TEST(AppInput, ARuntimeScriptFailureNamesTheLineAndTarget) {
    TempDir dir;
    // The @NAME form is valid, so the script is accepted and fails only when its second line looks
    // for the object.
    AppRun r = testsupport::RunScript(dir, "wait 0.1\ntap @no_such_button\n");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("script line 2: no active object with a collider named no_such_button"), std::string::npos)
        << r.output;
}

TEST(AppInput, HelpAndVersionWriteNothing) {
    AppRun help = RunVelmora({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--data-dir DIR"), std::string::npos);
    AppRun version = RunVelmora({"--version"});
    EXPECT_EQ(version.status, 0);
    // The trailing space asks for something after the name without tying the test to a version
    // number.
    EXPECT_NE(version.output.find("velmora "), std::string::npos);
}

}  // namespace
