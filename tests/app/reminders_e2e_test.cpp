// The real executable schedules the three reminders when it goes to the background and
// when it ends, and cancels them when it comes back; headless runs keep the record in
// DATA/notifications.log and never hand anything to the desktop. The device profile's
// clock sets the day the evenings are counted from.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_app.h"

namespace {

std::vector<std::string> Records(const std::string& log, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
        if (l.find(" " + what) != std::string::npos) out.push_back(l);
    return out;
}

TEST(RemindersEndToEnd, PauseResumeAndTheEndOfTheRun) {
    testsupport::TempDir dir;
    const auto run = testsupport::RunScript(dir, "frames 5\npause\nframes 5\nresume\nframes 5\nquit\n",
                                            {"--camera", "synthetic", "--screen", "540x960"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = testsupport::ReadFile(dir / "data/notifications.log");
    // Scheduled at the pause and at the end: ids 1, 2, 3 each time.
    const auto schedules = Records(log, "schedule id=");
    ASSERT_EQ(schedules.size(), 6u) << log;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NE(schedules[i].find("schedule id=" + std::to_string(i % 3 + 1) + " "), std::string::npos);
        EXPECT_NE(schedules[i].find("(recorded only: headless run)"), std::string::npos);
    }
    // Cancelled when the application started and when it came back, before the last three.
    const auto lines = Records(log, "");
    size_t lastCancel = 0, firstOfLastThree = 0;
    int cancels = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(" cancel all") != std::string::npos) lastCancel = i, ++cancels;
        if (lines[i] == schedules[3]) firstOfLastThree = i;
    }
    EXPECT_GE(cancels, 2);
    EXPECT_LT(lastCancel, firstOfLastThree);
}

// Going to the background on a Wednesday evening, and on a Thursday before the clocks go
// forward: the record names each reminder's moment in local time, the evenings at 21:00
// whether summer time has begun by then or not.
TEST(RemindersEndToEnd, TheProfileClockSetsTheDayAndTheEveningsStayAt2100Local) {
    struct Slucaj {
        const char* sat;
        const char* ocekivano[3];
    };
    const Slucaj slucajevi[] = {
        {"2026-01-14 20:00:00",
         {"(local 2026-01-15 20:00:00 CET)", "(local 2026-01-16 21:00:00 CET)", "(local 2026-01-17 21:00:00 CET)"}},
        {"2026-03-26 12:00:00",
         {"(local 2026-03-27 12:00:00 CET)", "(local 2026-03-28 21:00:00 CET)", "(local 2026-04-03 21:00:00 CEST)"}},
    };
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(s.sat);
        testsupport::TempDir dir;
        testsupport::WriteFile(dir / "profile.txt", std::string("clock = ") + s.sat + "\n");
        const auto run = testsupport::RunScript(dir, "frames 5\npause\nframes 5\nquit\n",
                                                {"--device-profile", dir / "profile.txt"}, {"TZ=Europe/Berlin"});
        ASSERT_EQ(run.status, 0) << run.output;
        const auto schedules = Records(testsupport::ReadFile(dir / "data/notifications.log"), "schedule id=");
        ASSERT_GE(schedules.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NE(schedules[i].find(s.ocekivano[i]), std::string::npos) << schedules[i];
    }
}

}  // namespace
