// The desktop's share actions: which are offered for the programs on PATH and the
// session's display, and the argument vectors they start (fake programs write down their
// arguments and their standard input), the D-Bus call's fall-back, and the headless record.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/desktop_share.h"
#include "tests/support/run_app.h"
#include "tests/support/temp_dir.h"

namespace {

using eng::ShareAction;

// Sets or unsets an environment variable for the length of a scope and puts the old state back
// afterwards. The old value is optional so that a variable that was unset is unset again, not left
// as an empty string.
class Env {
public:
    Env(const char* name, std::optional<std::string> value) : name_(name) {
        const char* v = std::getenv(name);
        if (v) old_ = v;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~Env() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class DesktopShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        bin_ = dir_ / "bin";
        ::mkdir(bin_.c_str(), 0755);
        calls_ = dir_ / "calls.txt";
        // Spaces and quotes in the name make any splitting or missing encoding of the path
        // visible.
        picture_ = dir_ / "my 'best' photo.png";
        testsupport::WriteFile(picture_, "PNGDATA");
    }
    // A fake program: writes "--- NAME", its arguments one per line, and, when asked, what
    // came on its standard input; then runs `body`.
    void Fake(const std::string& name, const std::string& body = "", bool readsInput = false) {
        // The loop over "$@" writes each argument on its own line, so argument boundaries can be
        // checked. cat is called by its full path because the tests leave only the fake folder on
        // PATH. A body that exits, such as "exit 1", ends the script before the final "exit 0",
        // but after the call has been recorded.
        const std::string path = bin_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n{ echo \"--- " << name << "\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                            << (readsInput ? "printf 'stdin:%s\\n' \"$(/bin/cat)\"; " : "") << "} >> '" << calls_ << "'\n"
                            << body << "\nexit 0\n";
        ::chmod(path.c_str(), 0755);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::istringstream in(testsupport::ReadFile(calls_));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // Detached programs finish on their own: wait (bounded) for `n` lines.
    std::vector<std::string> WaitForLines(size_t n) const {
        // Waits at most 200 * 20 ms, about four seconds, and then returns what is there, so a
        // missing line shows up as a failed comparison.
        for (int i = 0; i < 200 && Lines().size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Lines();
    }

    testsupport::TempDir dir_{"desktop-share"};
    std::string bin_, calls_, picture_;
};

TEST_F(DesktopShareTest, OfferedActionsFollowTheInstalledProgramsAndTheSession) {
    Env path("PATH", bin_);
    struct Case {
        const char* name;
        std::vector<const char*> programs;
        bool wayland, x11;
        std::vector<ShareAction> offered;
    } cases[] = {
        {"nothing installed", {}, true, true, {}},
        {"Wayland with wl-copy", {"wl-copy"}, true, false, {ShareAction::CopyImage}},
        {"wl-copy without Wayland", {"wl-copy"}, false, true, {}},
        {"X11 with xclip", {"xclip"}, false, true, {ShareAction::CopyImage}},
        {"mail and opener", {"xdg-email", "xdg-open"}, false, true,
         {ShareAction::Email, ShareAction::ShowInFolder, ShareAction::OpenWith}},
        {"D-Bus only", {"gdbus"}, false, false, {ShareAction::ShowInFolder, ShareAction::OpenWith}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the programs of the case before, since all cases share one folder.
        for (const char* p : {"wl-copy", "xclip", "xdg-email", "xdg-open", "gdbus"}) ::unlink((bin_ + "/" + p).c_str());
        for (const char* p : c.programs) Fake(p);
        // These two last for one round of the loop. An absent session means the variable is unset,
        // not empty.
        Env wl("WAYLAND_DISPLAY", c.wayland ? std::optional<std::string>("wayland-0") : std::nullopt);
        Env x("DISPLAY", c.x11 ? std::optional<std::string>(":0") : std::nullopt);
        EXPECT_EQ(eng::DesktopShare({false, dir_.path()}).Available(), c.offered);
    }
    // Headless offers every action: it only records.
    EXPECT_EQ(eng::DesktopShare({true, dir_.path()}).Available().size(), 4u);
}

// The record is deleted between actions because the fakes append to one file, and the expected
// line numbers count from the start of a single call.
TEST_F(DesktopShareTest, EachActionStartsItsProgramWithAnArgumentVector) {
    Env path("PATH", bin_);
    Env wl("WAYLAND_DISPLAY", std::string("wayland-0"));
    Fake("wl-copy", "", true);
    Fake("xdg-email");
    Fake("gdbus");
    Fake("xdg-open");
    const eng::DesktopShare s({false, dir_.path()});
    ASSERT_TRUE(s.Perform(ShareAction::CopyImage, picture_));
    // The name, two arguments and one line for the input. The picture's bytes reach the program on
    // standard input, not as a path.
    auto l = WaitForLines(4);
    EXPECT_EQ(l, (std::vector<std::string>{"--- wl-copy", "--type", "image/png", "stdin:PNGDATA"}));

    ::unlink(calls_.c_str());
    ASSERT_TRUE(s.Perform(ShareAction::Email, picture_));
    EXPECT_EQ(WaitForLines(3), (std::vector<std::string>{"--- xdg-email", "--attach", picture_}));

    ::unlink(calls_.c_str());
    ASSERT_TRUE(s.Perform(ShareAction::ShowInFolder, picture_));
    l = WaitForLines(13);
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[0], "--- gdbus");
    EXPECT_EQ(l[10], "org.freedesktop.FileManager1.ShowItems");
    // The quote in the name is percent-encoded: nothing can end the D-Bus string early.
    EXPECT_EQ(l[11], "['" + eng::FileUri(picture_) + "']");
    EXPECT_NE(l[11].find("my%20%27best%27%20photo.png"), std::string::npos);

    ::unlink(calls_.c_str());
    ASSERT_TRUE(s.Perform(ShareAction::OpenWith, picture_));
    l = WaitForLines(14);
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[10], "org.freedesktop.portal.OpenURI.OpenURI");
    EXPECT_EQ(l[12], "'" + eng::FileUri(picture_) + "'");
    EXPECT_EQ(l[13], "{'ask': <true>}");
}

// The fake gdbus records its call before it fails, so the opener's two lines come last in the
// file.
TEST_F(DesktopShareTest, AFailedDBusCallFallsBackToTheOpener) {
    Env path("PATH", bin_);
    Fake("gdbus", "exit 1");
    Fake("xdg-open");
    ASSERT_TRUE(eng::DesktopShare({false, dir_.path()}).Perform(ShareAction::ShowInFolder, picture_));
    std::vector<std::string> l;
    // Looks for the opener's header in the second line from the end instead of waiting for a fixed
    // number of lines, which would depend on how many arguments the D-Bus call takes.
    for (int i = 0; i < 200; ++i) {
        l = Lines();
        if (!l.empty() && l[l.size() - 2] == "--- xdg-open") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], "--- xdg-open");
    EXPECT_EQ(l.back(), dir_.path()) << "the picture's folder";
}

TEST_F(DesktopShareTest, HeadlessRecordsTheChosenAction) {
    Env path("PATH", bin_);
    Fake("xdg-email");
    const eng::DesktopShare s({true, dir_.path()});
    ASSERT_TRUE(s.Perform(ShareAction::Email, picture_));
    // No clipboard program is on PATH, yet this succeeds, because headless mode needs none and
    // only adds a line with the path, a tab and the action's name.
    ASSERT_TRUE(s.Perform(ShareAction::CopyImage, picture_));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "share-requests.log"),
              picture_ + "\temail\n" + picture_ + "\tcopy-image\n");
    EXPECT_TRUE(Lines().empty()) << "nothing is started";
    // In window mode with xdg-email present, the missing picture alone is the reason for the
    // refusal.
    EXPECT_FALSE(eng::DesktopShare({false, dir_.path()}).Perform(ShareAction::Email, dir_ / "missing.png"));
}

TEST(FileUri, PercentEncodesEverythingButPlainCharacters) {
    // Slashes and the dot stay, the space becomes %20 and the quote %27. The č is encoded byte by
    // byte from its UTF-8 form, C4 8D.
    EXPECT_EQ(eng::FileUri("/home/ana/Slike/a b/č'x.png"), "file:///home/ana/Slike/a%20b/%C4%8D%27x.png");
}

}  // namespace
