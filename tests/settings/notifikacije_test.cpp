// Reminders: the day table and 21:00 evenings (also across both changes of the clocks),
// three different texts, replacement on a second pause, the notification permission,
// and what a return to the application logs and cancels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>

#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "settings/notifikacije.h"
#include "tests/support/fake_device.h"
#include "tests/support/log_expectations.h"
#include "tests/support/recording_notifications.h"

namespace {

using namespace std::chrono;

// Local wall time in the test's time zone.
system_clock::time_point Lokalno(int y, int mo, int d, int h, int mi) {
    // The fields of tm count years from 1900 and months from 0, so 14 January 2026 goes in as 126,
    // 0, 14. mktime reads them in the zone set by TZ, so the result is right only after SetUp has
    // switched to Berlin.
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    // -1 lets mktime work out whether summer time applies. With a fixed 0, 22 October 12:00 would
    // be taken as winter time and come out an hour late.
    t.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&t));
}

// The inverse of Lokalno, with the weekday in front so that a failed row shows the wrong day at
// once. It depends on the same TZ setting.
std::string KaoLokalno(int64_t t) {
    std::time_t tt = std::time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%a %Y-%m-%d %H:%M", &tm);
    return buf;
}

// Runs the component against a fake device and a recorder of notifications, with the zone, the
// clock and the texts fixed. All three are process-wide state, so TearDown has to undo each of
// them.
class Reminders : public ::testing::Test {
protected:
    // Every step of the reminders writes its "NotificationTag" line at the error level.
    testsupport::ExpectError linije_{"NotificationTag"};

    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied, because the setenv below may invalidate the pointer from getenv. An empty
        // optional means TZ was not set at all, which TearDown restores with unsetenv.
        staraZona_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        eng::Log::ClearRecent();
        device = FakeDevice::Install();
        device->held.insert(Notifikacije::kDozvola);
        // In place before the component exists, so that the channel it registers while SetUp runs
        // is recorded too.
        zapis = RecordingNotifications::Install();
        // The five must differ from each other: the test of the texts counts distinct strings.
        Spisak_Tekstova::niz_tekstova_za_notifikacije = {"Tekst A", "Tekst B", "Tekst C", "Tekst D", "Tekst E"};
        eng::EngineConfig cfg;
        cfg.render = false;
        engine = std::make_unique<eng::Engine>(cfg);
        n = engine->scene().CreateObject("Notifikacije")->AddComponent<Notifikacije>();
        engine->scene().Load();
    }
    void TearDown() override {
        // The component goes first, while the clock and texts it uses are still the test's own.
        // From here on n dangles.
        engine.reset();
        // Sada is static, so without this the frozen time would carry over into later tests.
        Notifikacije::Sada = [] { return system_clock::now(); };
        Spisak_Tekstova::niz_tekstova_za_notifikacije = {"15", "16", "17", "18", "19"};
        if (staraZona_) setenv("TZ", staraZona_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

    // Freezes the clock at t and calls the scheduling directly, without pausing the engine. The
    // clock stays at t until the next call or TearDown.
    void PauzaU(system_clock::time_point t) {
        Notifikacije::Sada = [t] { return t; };
        n->Zakazi_notifikacije();
    }

    FakeDevice* device = nullptr;
    RecordingNotifications* zapis = nullptr;
    std::unique_ptr<eng::Engine> engine;
    Notifikacije* n = nullptr;

private:
    std::optional<std::string> staraZona_;
};

struct Slucaj {
    const char* ime;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    system_clock::time_point (*kada)();
    const char* prvi;   // identifier 1: a day later
    const char* drugi;  // identifier 2
    const char* treci;  // identifier 3
};

TEST_F(Reminders, DayTableAndEveningsInLocalTime) {
    // In these rows the second and third reminders take the first two Friday or Saturday evenings
    // after the day of the first. From Thursday the first falls on Friday 16, so that evening is
    // skipped and Saturday 17 and Friday 23 follow.
    const Slucaj slucajevi[] = {
        {"Wednesday 20:00", [] { return Lokalno(2026, 1, 14, 20, 0); }, "Thu 2026-01-15 20:00",
         "Fri 2026-01-16 21:00", "Sat 2026-01-17 21:00"},
        {"Friday 22:00", [] { return Lokalno(2026, 1, 16, 22, 0); }, "Sat 2026-01-17 22:00",
         "Fri 2026-01-23 21:00", "Sat 2026-01-24 21:00"},
        {"Thursday", [] { return Lokalno(2026, 1, 15, 10, 0); }, "Fri 2026-01-16 10:00",
         "Sat 2026-01-17 21:00", "Fri 2026-01-23 21:00"},
        // Summer time starts on Sunday 29 March: the Friday after it is still 21:00.
        {"Thursday before summer time", [] { return Lokalno(2026, 3, 26, 12, 0); }, "Fri 2026-03-27 12:00",
         "Sat 2026-03-28 21:00", "Fri 2026-04-03 21:00"},
        // Winter time starts on Sunday 25 October: the hour given back does not move 21:00.
        {"Thursday before winter time", [] { return Lokalno(2026, 10, 22, 12, 0); }, "Fri 2026-10-23 12:00",
         "Sat 2026-10-24 21:00", "Fri 2026-10-30 21:00"},
        {"Sunday", [] { return Lokalno(2026, 1, 18, 9, 30); }, "Mon 2026-01-19 09:30",
         "Fri 2026-01-23 21:00", "Sat 2026-01-24 21:00"},
    };
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(s.ime);
        // The recorder appends, so without clearing, indexes 0 to 2 would still show the first
        // row.
        zapis->scheduled.clear();
        const auto t = s.kada();
        PauzaU(t);
        ASSERT_EQ(zapis->scheduled.size(), 3u);
        const int64_t sada = duration_cast<seconds>(t.time_since_epoch()).count();
        // Exactly 24 hours of elapsed time, whatever the hour of the pause.
        EXPECT_EQ(zapis->scheduled[0].fireTimeUtc - sada, 86400);
        EXPECT_EQ(KaoLokalno(zapis->scheduled[0].fireTimeUtc), s.prvi);
        EXPECT_EQ(KaoLokalno(zapis->scheduled[1].fireTimeUtc), s.drugi);
        // From Saturday 28 March 21:00 to Friday 3 April 21:00 is six days less an hour, 514800
        // seconds. Adding 6 × 86400 would land on 22:00, and in October the same sum would land on
        // 20:00.
        EXPECT_EQ(KaoLokalno(zapis->scheduled[2].fireTimeUtc), s.treci);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(zapis->scheduled[size_t(i)].id, i + 1);
            EXPECT_EQ(zapis->scheduled[size_t(i)].number, i + 1);
            EXPECT_EQ(zapis->scheduled[size_t(i)].channel, "tivane");
            EXPECT_EQ(zapis->scheduled[size_t(i)].title, "Velmora");
        }
    }
}

TEST_F(Reminders, ThreeDifferentTextsOfTheCurrentLanguage) {
    const std::set<std::string> svi(Spisak_Tekstova::niz_tekstova_za_notifikacije.begin(),
                                    Spisak_Tekstova::niz_tekstova_za_notifikacije.end());
    std::set<std::string> videni;
    // With an even draw of three from five, a given text misses one round with chance 2/5 and all
    // 60 with about 1e-24, so the check after the loop does not fail by bad luck.
    for (int runda = 0; runda < 60; ++runda) {
        zapis->scheduled.clear();
        PauzaU(Lokalno(2026, 1, 14, 20, 0));
        ASSERT_EQ(zapis->scheduled.size(), 3u);
        std::set<std::string> tekstovi;
        for (const auto& s : zapis->scheduled) {
            EXPECT_TRUE(svi.count(s.text)) << s.text;
            tekstovi.insert(s.text);
            videni.insert(s.text);
        }
        // A set drops repeats, so a size of 3 means no text came twice in one round.
        EXPECT_EQ(tekstovi.size(), 3u);
    }
    EXPECT_EQ(videni, svi);  // every one of the five is drawn sometimes
}

TEST_F(Reminders, ASecondPauseReplacesTheThree) {
    PauzaU(Lokalno(2026, 1, 14, 20, 0));
    PauzaU(Lokalno(2026, 1, 14, 20, 5));
    // scheduled keeps the history of both pauses, while pending holds just what is still due to
    // fire.
    EXPECT_EQ(zapis->scheduled.size(), 6u);
    EXPECT_EQ(zapis->pending.size(), 3u);
    // Index 3 is the first reminder of the second pause, and t is its delay in seconds.
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error,
                                   "NotificationTag, ScheduleNotification: " + zapis->scheduled[3].text +
                                       " notifTitleText : Velmora t: 86400"));
}

TEST_F(Reminders, PermissionByApiLevel) {
    struct {
        int api;
        bool dozvola;
        size_t zakazano;
    } slucajevi[] = {{33, false, 0}, {33, true, 3}, {34, false, 0}, {32, false, 3}, {28, false, 3}, {0, false, 3}};
    for (const auto& s : slucajevi) {
        SCOPED_TRACE("api " + std::to_string(s.api) + (s.dozvola ? " with" : " without") + " permission");
        device->apiLevel = s.api;
        if (s.dozvola) device->held.insert(Notifikacije::kDozvola);
        else device->held.erase(Notifikacije::kDozvola);
        // Reminders left from the previous row would otherwise be counted in a row that expects 0.
        zapis->pending.clear();
        PauzaU(Lokalno(2026, 1, 14, 20, 0));
        EXPECT_EQ(zapis->pending.size(), s.zakazano);
    }
}

TEST_F(Reminders, ReturningLogsTheStateAndCancelsAll) {
    PauzaU(Lokalno(2026, 1, 14, 20, 0));
    zapis->status[7] = eng::NotificationStatus::Delivered;
    zapis->status[200] = eng::NotificationStatus::Delivered;  // beyond the ids that are asked about
    // Drops the lines written by the pause, so the checks below see only what the return logs.
    eng::Log::ClearRecent();
    // Scheduling may already have cancelled something, so the count is compared with its value
    // here and not with zero.
    const int otkazano = zapis->cancels;
    engine->SetPaused(true);
    engine->SetPaused(false);
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "NotificationTag  VRACA SE ili ULAZU U IGRU"));
    for (int id : {1, 2, 3})
        EXPECT_TRUE(eng::Log::Contains("NotificationTag, sa ID: " + std::to_string(id) + " je Scheduled")) << id;
    EXPECT_TRUE(eng::Log::Contains("NotificationTag, sa ID: 7 je Delivered"));
    EXPECT_FALSE(eng::Log::Contains("NotificationTag, sa ID: 200 je Delivered"));
    EXPECT_TRUE(eng::Log::Contains("NotificationTag, no received notification found!!!"));
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "NotificationTag, CancelAllNotif"));
    EXPECT_GT(zapis->cancels, otkazano);
    EXPECT_TRUE(zapis->pending.empty());
}

TEST_F(Reminders, ChannelAndSingleInstance) {
    ASSERT_EQ(zapis->channels.size(), 1u);
    EXPECT_EQ(zapis->channels[0].id, "tivane");
    EXPECT_EQ(zapis->channels[0].description, "Generic notifications");
    // The second component gives way to the first: after one frame its object is gone, notif still
    // points to n, and no second channel was registered.
    eng::GameObject* drugi = engine->scene().CreateObject("Notifikacije2");
    drugi->AddComponent<Notifikacije>();
    engine->Frame();
    EXPECT_EQ(Notifikacije::notif, n);
    EXPECT_EQ(engine->scene().Find("Notifikacije2"), nullptr);
    EXPECT_EQ(zapis->channels.size(), 1u);
}

TEST_F(Reminders, OpenedByANotificationGivesItsData) {
    eng::LocalNotification o;
    o.id = 2;
    o.number = 2;
    o.title = "Velmora";
    o.text = "Tekst B";
    // The expected answer comes from this field, not from the title or text. With no opening
    // notification the method returns a fixed phrase instead of an empty string.
    o.intentData = "reminder-2";
    zapis->openedApp = o;
    EXPECT_EQ(n->GetInfoOfNotificationWhichOpenedTheApp(), "reminder-2");
    zapis->openedApp.reset();
    EXPECT_EQ(n->GetInfoOfNotificationWhichOpenedTheApp(), "no notification");
}

}  // namespace
