// Log: the default stderr level, colour tags as terminal colours or taken out on stderr,
// and the local time stamp that starts every line of the log file.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "platform/base/log.h"
#include "tests/support/log_expectations.h"
#include "tests/support/run_app.h"
#include "tests/support/temp_dir.h"

namespace {

// Each line is rendered twice, without and with colour, so one row pins both forms. Nested colours
// behave as a stack: in the second row the inner close brings back 38;2;255;128;0, the decimal
// form of ff8000, and only the outermost close emits the reset. The short form doubles each digit,
// so #0f0 gives 0;255;0. A tag that cannot be resolved, such as an unknown colour name, five hex
// digits or a close without an opener, stays in the text as written, in both forms.
TEST(LogTest, ColourTagsBecomeAnsiSequencesOrAreTakenOut) {
    struct Case { const char* line; const char* plain; const char* coloured; };
    const Case cases[] = {
        {"<color=yellow>Settings:</color> dugme_back", "Settings: dugme_back", "\033[33mSettings:\033[0m dugme_back"},
        {"<color=#ff8000>a<color=red>b</color>c</color>", "abc", "\033[38;2;255;128;0ma\033[31mb\033[38;2;255;128;0mc\033[0m"},
        {"<color=#0f0>x", "x", "\033[38;2;0;255;0mx\033[0m"},  // left open: reset at the end
        {"<b>bold</b>", "bold", "\033[1mbold\033[22m"},
        {"1 < 2 and <color=nope>kept</color> <tag>", "1 < 2 and <color=nope>kept</color> <tag>",
         "1 < 2 and <color=nope>kept</color> <tag>"},
        {"</color> stray close, <color=#12345>bad", "</color> stray close, <color=#12345>bad",
         "</color> stray close, <color=#12345>bad"},
        {"no tags", "no tags", "no tags"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::Log::RenderTags(c.line, false), c.plain) << c.line;
        EXPECT_EQ(eng::Log::RenderTags(c.line, true), c.coloured) << c.line;
    }
}

// Relies on the stderr level still being Warning, as it is process-wide state; a test that changes
// it has to put it back.
TEST(LogTest, StderrShowsWarningsByDefaultWithoutTags) {
    eng::Log::SetStderrColours(false);
    // Declared before the error is logged, since an undeclared error line fails the test.
    testsupport::ExpectError expected("Png: truncated");
    testing::internal::CaptureStderr();
    eng::Log::Info("Chatter: <color=white>hidden</color>");
    eng::Log::Warning("<color=yellow>Camera:</color> no webcam");
    eng::Log::Error("Png: truncated");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[W] Camera: no webcam\n[E] Png: truncated\n");
    // The recent lines keep the text as given.
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Info, "Chatter: <color=white>hidden</color>"));
}

// Developer chatter keeps its level everywhere but reaches stderr only when everything is
// asked for; the user's problems keep reaching it from the stderr level up.
TEST(LogTest, DeveloperChatterReachesStderrOnlyAtInfo) {
    eng::Log::SetStderrColours(false);
    // shown is the exact stderr text for one level, in logging order: the three developer lines
    // come first, then the three user lines.
    struct Case { eng::LogLevel stderrLevel; const char* shown; };
    const Case cases[] = {
        {eng::LogLevel::Info, "[E] NotificationTag, CancelAllNotif\n[W] dev warning\n[I] dev info\n"
                              "[E] Camera: cannot open\n[W] Files: read-only\n[I] Files: fine\n"},
        {eng::LogLevel::Warning, "[E] Camera: cannot open\n[W] Files: read-only\n"},
        {eng::LogLevel::Error, "[E] Camera: cannot open\n"},
        {eng::LogLevel::Off, ""},
    };
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/velmora.log";
    for (const Case& c : cases) {
        // Empties the recent lines so that the Contains checks below can only be met by this
        // round's messages.
        eng::Log::ClearRecent();
        ASSERT_TRUE(eng::Log::OpenFile(path));
        eng::Log::SetStderrLevel(c.stderrLevel);
        // Both declarations must be met in every round, even at Off, so the error listener has to
        // hear developer errors whatever the stderr level is.
        testsupport::ExpectError chatter("NotificationTag, CancelAllNotif");
        testsupport::ExpectError real("Camera: cannot open");
        testing::internal::CaptureStderr();
        eng::Log::Developer(eng::LogLevel::Error, "NotificationTag, CancelAllNotif");
        eng::Log::Developer(eng::LogLevel::Warning, "dev warning");
        eng::Log::Developer(eng::LogLevel::Info, "dev info");
        eng::Log::Error("Camera: cannot open");
        eng::Log::Warning("Files: read-only");
        eng::Log::Info("Files: fine");
        const std::string shown = testing::internal::GetCapturedStderr();
        // Restored before the checks, so a failing expectation cannot leave another level behind
        // for later tests.
        eng::Log::SetStderrLevel(eng::LogLevel::Warning);
        eng::Log::CloseFile();
        EXPECT_EQ(shown, c.shown) << int(c.stderrLevel);
        // The chatter keeps its level in the recent lines and in the file.
        EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "NotificationTag, CancelAllNotif"));
        EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Warning, "dev warning"));
    }
    std::ifstream in(path);
    std::string line;
    int chatter = 0;
    while (std::getline(in, line))
        if (line.find("[E] NotificationTag, CancelAllNotif") != std::string::npos) ++chatter;
    // One chatter error in each of the four rounds, all to the same path: reopening the file must
    // append, as truncating would leave 1.
    EXPECT_EQ(chatter, 4);
}

TEST(LogTest, EveryFileLineStartsWithTheLocalTime) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/velmora.log";
    ASSERT_TRUE(eng::Log::OpenFile(path));
    // The declared text spans the line break, so it matches only if the listener receives the
    // message whole, not split into lines.
    testsupport::ExpectError expected("second\nline");
    eng::Log::Info("<color=red>Gallery:</color> first");
    eng::Log::Error("second\nline");
    // Closed before reading, so that everything logged is in the file.
    eng::Log::CloseFile();
    std::ifstream in(path);
    std::string line;
    // Date, time with milliseconds, UTC offset, then the level letter, as in 2024-01-02
    // 03:04:05.678+0100 [I] text.
    const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}[+-]\d{4} \[[IWE]\] .*)");
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    }
    // Two messages give three lines, because the line break in the second starts a new line that
    // gets its own stamp and level.
    EXPECT_EQ(lines, 3);
    // A new stream, since the first has been read to its end.
    std::ifstream again(path);
    std::getline(again, line);
    EXPECT_NE(line.find("[I] <color=red>Gallery:</color> first"), std::string::npos) << line;
    EXPECT_EQ(testsupport::LogLineText(line), "<color=red>Gallery:</color> first");
}

}  // namespace
