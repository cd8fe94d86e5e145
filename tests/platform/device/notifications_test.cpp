// Desktop reminders: the record kept when no service manager is there, and the argument
// vectors handed to the user's service manager (fake systemd-run, systemctl and
// notify-send on PATH write down what they were given).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/device/notifications.h"
#include "tests/support/run_app.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Builds notification objects with eng::MakeDesktopNotifications and judges them by what they
// leave behind: the notifications.log in their folder and, when not headless, the calls noted by
// fake programs. The ServiceManager fixture points PATH at a folder of shell scripts which append
// their arguments to one shared file, and Calls cuts that file back into one argument list per
// call. Fakes must be in place before the object is used, because their exit codes and output
// decide which path it takes. Lines splits both kinds of file for the checks.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

eng::LocalNotification Reminder(int id, int64_t when, std::string text) {
    eng::LocalNotification n;
    n.id = id;
    n.channel = "tivane";
    n.title = "Velmora";
    n.text = std::move(text);
    n.fireTimeUtc = when;
    n.number = id;
    return n;
}

TEST(DesktopNotifications, HeadlessRunsOnlyKeepARecord) {
    TempDir dir;
    auto s = eng::MakeDesktopNotifications({dir.path(), true});
    // An hour ahead, so the Scheduled status expected below does not depend on how fast the test
    // runs.
    const int64_t later = int64_t(std::time(nullptr)) + 3600;
    s->RegisterChannel({"tivane", "Velmora", "Generic notifications"});
    ASSERT_TRUE(s->Schedule(Reminder(1, later, "Come back \"soon\"\nplease")));
    ASSERT_TRUE(s->Schedule(Reminder(2, later + 60, "Two")));
    ASSERT_TRUE(s->Schedule(Reminder(1, later + 120, "One again")));  // replaces id 1
    auto st = s->StatusAll();
    // Three calls but two entries: the second reminder with id 1 took the place of the first.
    EXPECT_EQ(st.size(), 2u);
    EXPECT_EQ(st[1], eng::NotificationStatus::Scheduled);
    s->CancelAll();
    EXPECT_TRUE(s->StatusAll().empty());
    EXPECT_FALSE(s->LastOpenedApp());

    const auto lines = Lines(ReadFile(dir / "notifications.log"));
    // One channel line, three schedule lines and one cancel line: 1 + 3 + 1 = 5. The log is a
    // history, so replacing id 1 and cancelling add lines and remove none. The assertion also
    // guards the indexes below.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("channel tivane \"Velmora\": Generic notifications"), std::string::npos);
    EXPECT_NE(lines[1].find("schedule id=1 at " + eng::SystemdCalendarUtc(later)), std::string::npos);
    // One record per line, whatever the text holds.
    EXPECT_NE(lines[1].find("text=\"Come back \\\"soon\\\"\\nplease\""), std::string::npos);
    EXPECT_NE(lines[1].find("(recorded only: headless run)"), std::string::npos);
    EXPECT_NE(lines[4].find("cancel all"), std::string::npos);
}

TEST(DesktopNotifications, CalendarTimeIsUtc) {
    EXPECT_EQ(eng::SystemdCalendarUtc(0), "1970-01-01 00:00:00 UTC");
    // 1774465200 is 20537 whole days of 86400 seconds plus 68400 seconds, which is 19 hours. A
    // conversion in local time would fail here on a machine outside UTC.
    EXPECT_EQ(eng::SystemdCalendarUtc(1774465200), "2026-03-25 19:00:00 UTC");
}

// Fake programs that write their arguments, one per line, between "--- NAME" markers.
class ServiceManager : public ::testing::Test {
protected:
    // The old PATH is copied before setenv, since the pointer from getenv may not survive the
    // change. PATH then holds the fake folder alone, so a test that installs no fake for a program
    // cannot reach the real one. The scripts still run because they name /bin/sh in full and use
    // shell builtins.
    void SetUp() override {
        const char* p = std::getenv("PATH");
        // An unset PATH is kept apart from an empty one, so that TearDown can restore either.
        oldPath_ = p ? std::optional<std::string>(p) : std::nullopt;
        bin_ = dir_ / "bin";
        ::mkdir(bin_.c_str(), 0755);
        calls_ = dir_ / "calls.txt";
        Fake("notify-send", "");
        setenv("PATH", bin_.c_str(), 1);
    }
    // The environment belongs to the whole process, so a PATH left changed would leak into later
    // tests.
    void TearDown() override {
        if (oldPath_) setenv("PATH", oldPath_->c_str(), 1);
        else unsetenv("PATH");
    }
    // `body` runs after the arguments were written down.
    void Fake(const std::string& name, const std::string& body) {
        const std::string path = bin_ + "/" + name;
        // The braces send the marker and the arguments through one append, so calls of different
        // programs stay in order in one file. The quoted "$@" keeps an argument with spaces on one
        // line, but one holding a newline would be split. A body of "exit 1" ends the script
        // before the final "exit 0" and so sets the exit code. The temporary stream closes at the
        // end of the statement, before chmod.
        std::ofstream(path) << "#!/bin/sh\n{ echo \"--- " << name << "\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '"
                            << calls_ << "'\n"
                            << body << "\nexit 0\n";
        ::chmod(path.c_str(), 0755);
    }
    // Every call of `name`: its arguments.
    std::vector<std::vector<std::string>> Calls(const std::string& name) {
        std::vector<std::vector<std::string>> out;
        bool in = false;
        for (const std::string& l : Lines(ReadFile(calls_))) {
            // rfind with position 0 is a "starts with" test. Arguments such as "--user" or "--" do
            // not match, as the marker needs three dashes and a space.
            if (l.rfind("--- ", 0) == 0) {
                in = l == "--- " + name;
                // The list is opened at the marker, so a call without arguments still counts, as
                // an empty list, and back() below has an element to work on.
                if (in) out.emplace_back();
            } else if (in) {
                out.back().push_back(l);
            }
        }
        return out;
    }

    TempDir dir_;
    std::string bin_, calls_;
    std::optional<std::string> oldPath_;
};

TEST_F(ServiceManager, EachReminderIsATransientTimerStartedWithoutAShell) {
    Fake("systemd-run", "");
    Fake("systemctl", "");
    auto s = eng::MakeDesktopNotifications({dir_.path(), false});
    // If a shell ever evaluated this text, the $(touch ...) part would create the file "owned",
    // which is looked for below.
    const std::string tricky = "It's $(touch " + dir_.path() + "/owned) `x` ; \"time\"";
    ASSERT_TRUE(s->Schedule(Reminder(2, 1774465200, tricky)));

    const auto runs = Calls("systemd-run");
    ASSERT_EQ(runs.size(), 1u);
    // The first "--" ends the options of systemd-run and the second those of notify-send, so a
    // title or text starting with a dash is not taken for an option. RemainAfterExit keeps the
    // service listed as active and exited after it has run, the state that the status test expects
    // to count as delivered.
    const std::vector<std::string> expected = {"--user", "--quiet", "--unit=velmora-reminder-2",
                                               "--description=Velmora reminder 2",
                                               "--on-calendar=2026-03-25 19:00:00 UTC",
                                               "--timer-property=AccuracySec=1s", "--property=RemainAfterExit=yes",
                                               "--", bin_ + "/notify-send", "--app-name=Velmora", "--icon=velmora",
                                               "--", "Velmora", tricky};
    EXPECT_EQ(runs[0], expected);
    EXPECT_FALSE(std::ifstream(dir_ / "owned").good());
    // The earlier reminder of the same identifier is stopped first.
    const auto ctl = Calls("systemctl");
    // At least two, not exactly two: further systemctl calls are allowed, but the first two are
    // fixed in order.
    ASSERT_GE(ctl.size(), 2u);
    // The probe for a running user manager; when it fails, reminders are only recorded.
    EXPECT_EQ(ctl[0], (std::vector<std::string>{"--user", "show-environment"}));
    // Both units are named because the service stays loaded after it has run, and a leftover unit
    // would clash with a new one of the same name.
    EXPECT_EQ(ctl[1], (std::vector<std::string>{"--user", "--quiet", "stop", "velmora-reminder-2.timer",
                                                "velmora-reminder-2.service"}));
    EXPECT_NE(ReadFile(dir_ / "notifications.log").find("(timer velmora-reminder-2.timer)"), std::string::npos);

    s->CancelAll();
    const auto after = Calls("systemctl");
    bool stoppedAll = false;
    // The calls file still holds the earlier calls, so the wildcard stop is searched for instead
    // of expected at a fixed place.
    for (const auto& c : after)
        if (c == std::vector<std::string>{"--user", "--quiet", "stop", "velmora-reminder-*.timer",
                                          "velmora-reminder-*.service"})
            stoppedAll = true;
    EXPECT_TRUE(stoppedAll);
}

TEST_F(ServiceManager, StatusComesFromTheUnitsState) {
    Fake("systemd-run", "");
    // The listing is printed only for a call whose arguments contain list-units; other calls print
    // nothing and succeed.
    Fake("systemctl",
         "case \"$*\" in *list-units*) printf '%s\\n'"
         " 'velmora-reminder-1.timer loaded active waiting Velmora reminder 1'"
         " 'velmora-reminder-2.timer loaded active elapsed Velmora reminder 2'"
         " 'velmora-reminder-2.service loaded active exited Velmora reminder 2'"
         " 'velmora-reminder-3.timer loaded inactive dead Velmora reminder 3'"
         " 'velmora-reminder-x.timer loaded active waiting odd'"
         " 'other-1.timer loaded active waiting not ours' ;; esac");
    auto s = eng::MakeDesktopNotifications({dir_.path(), false});
    const auto st = s->StatusAll();
    // Six lines give two entries. Both units of id 2 fold into one, the dead timer 3 is left out,
    // "x" is not a number and "other-1" lacks the prefix.
    EXPECT_EQ(st.size(), 2u);
    EXPECT_EQ(st.at(1), eng::NotificationStatus::Scheduled);
    EXPECT_EQ(st.at(2), eng::NotificationStatus::Delivered);
}

TEST_F(ServiceManager, AFailedTimerIsReportedAndRecorded) {
    Fake("systemd-run", "exit 1");
    Fake("systemctl", "");
    auto s = eng::MakeDesktopNotifications({dir_.path(), false});
    // A refused timer makes Schedule return false, unlike a headless run or a missing manager,
    // where the record alone counts as success.
    EXPECT_FALSE(s->Schedule(Reminder(1, 1774465200, "x")));
    EXPECT_NE(ReadFile(dir_ / "notifications.log").find("recorded only: systemd-run exited with 1"), std::string::npos);
}

TEST_F(ServiceManager, WithoutAServiceManagerOnlyTheRecord) {
    Fake("systemctl", "exit 1");  // installed, but no user manager answers
    Fake("systemd-run", "");
    auto s = eng::MakeDesktopNotifications({dir_.path(), false});
    ASSERT_TRUE(s->Schedule(Reminder(1, int64_t(std::time(nullptr)) + 60, "x")));
    // The fake systemd-run would have succeeded, so no call to it shows that Schedule stopped
    // after the failed probe.
    EXPECT_TRUE(Calls("systemd-run").empty());
    EXPECT_NE(ReadFile(dir_ / "notifications.log").find("recorded only: no user service manager is running"),
              std::string::npos);
    // No units can be listed here, so this entry comes from what the object itself remembers.
    EXPECT_EQ(s->StatusAll().size(), 1u);
}

}  // namespace
