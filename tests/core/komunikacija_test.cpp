// The hub: the waiting test and its stored date text, the pause record, the named
// callbacks, the back check after the image picker, the rating counter on resume, the
// start-up folder and its leftovers, and the single-instance rule.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/core/core_scene.h"
#include "tests/support/log_expectations.h"

namespace {

using namespace std::chrono;

// The empty derived fixture adds no state of its own. It gives these tests their own suite name,
// while the scene, the device and the helpers come from CoreScene.
class Hub : public CoreScene {};

TEST_F(Hub, WaitingTestUsesTheHoursFieldOnly) {
    struct Slucaj {
        double sati;
        bool ocekivano;
    };
    // The expected values follow from whole days being dropped before the hours are compared with
    // 12. 11.99 h has the field 11 and fails. 25 h is 1 day 1 h, field 1, and fails, while 36 h is
    // 1 day 12 h and passes. 47 h still has 23, but 49 h is back at 1.
    const Slucaj slucajevi[] = {{0, false},  {11, false}, {11.99, false}, {12, true},  {13, true},
                                {23.5, true}, {25, false}, {36, true},    {47, true},  {49, false}};
    for (const Slucaj& s : slucajevi) {
        PrviUlazakPre(s.sati);
        EXPECT_EQ(Komunikacija::CheckTimeAfterFirstStart(), s.ocekivano) << s.sati << " h";
    }
    // The first start "in the future" (a clock set back) gives a negative field.
    PrviUlazakPre(-13);
    EXPECT_FALSE(Komunikacija::CheckTimeAfterFirstStart());
}

TEST_F(Hub, WaitingTestFailsWithoutAReadableDate) {
    EXPECT_FALSE(Komunikacija::CheckTimeAfterFirstStart());  // missing
    // A first start 13 h ago passes the waiting test, as the table above shows, so the false
    // results below come from the text that replaces the date and not from the elapsed time.
    PrviUlazakPre(13);
    // The texts break different rules: a month and day out of range, a day February does not have,
    // hour 13 together with PM, extra text after a complete date, and a date without a time.
    for (const char* los : {"", "garbage", "13/40/2026 6:43:13 AM", "2/30/2026 1:00:00 PM", "1/15/2026 13:00:00 PM",
                            "1/15/2026 6:43:13 AM trailing", "2026-01-15"}) {
        eng::Prefs::SetString("firstTimeEnterInApp", los);
        EXPECT_FALSE(Komunikacija::CheckTimeAfterFirstStart()) << '"' << los << '"';
    }
    // Both accepted forms read back.
    int64_t a = 0, b = 0;
    // 6:43:13 PM and 18:43:13 must give the same number, so the 12-hour form needs 12 hours added
    // for PM.
    ASSERT_TRUE(Komunikacija::ProcitajDatum("12/23/2026 6:43:13 PM", a));
    ASSERT_TRUE(Komunikacija::ProcitajDatum("2026-12-23 18:43:13", b));
    EXPECT_EQ(a, b);
    // 12 AM is the special case of the 12-hour clock: it means hour 0, not 12. The second form is
    // also read with a T in place of the space.
    ASSERT_TRUE(Komunikacija::ProcitajDatum("1/1/2026 12:00:00 AM", a));
    ASSERT_TRUE(Komunikacija::ProcitajDatum("2026-01-01T00:00:00", b));
    EXPECT_EQ(a, b);
}

TEST_F(Hub, StoredDateTextRoundTrips) {
    // Late December at 06:43 UTC is still in 2026 in whatever time zone the test runs, so the year
    // can be checked in the text although the day and hour may shift.
    const auto t = sys_days{year{2026} / 12 / 23} + hours{6} + minutes{43} + seconds{13};
    const std::string tekst = Komunikacija::FormatirajDatum(t);
    EXPECT_NE(tekst.find("/2026 "), std::string::npos) << tekst;
    int64_t procitano = 0;
    ASSERT_TRUE(Komunikacija::ProcitajDatum(tekst, procitano)) << tekst;
    // The text is local time: a later moment 90 minutes on reads 5400 s later.
    int64_t kasnije = 0;
    ASSERT_TRUE(Komunikacija::ProcitajDatum(Komunikacija::FormatirajDatum(t + minutes{90}), kasnije));
    // Comparing the difference keeps the zone offset out of the result: 90 minutes are 90 * 60 =
    // 5400 s.
    EXPECT_EQ(kasnije - procitano, 5400);
}

TEST_F(Hub, SwitchOnRecordsTheFirstStartOnce) {
    PrviUlazakPre(0);  // fixes the clock
    // The helper above has also stored a first start. Without this deletion Build would find the
    // key and the branch for a missing key would not run.
    eng::Prefs::DeleteKey("firstTimeEnterInApp");
    Build();
    const std::string prvi = eng::Prefs::GetString("firstTimeEnterInApp");
    // Exact equality is possible because the clock stands still between the write in Build and
    // this call.
    EXPECT_EQ(prvi, Komunikacija::FormatirajDatum(Komunikacija::Sada()));
    EXPECT_TRUE(eng::Log::Contains("<color=red>NEMA KLJUC firstTimeEnterInApp</color>"));
    // No time has passed since the recorded start, so the hours field is 0 and the waiting test
    // fails.
    EXPECT_FALSE(Komunikacija::CheckTimeAfterFirstStart());

    // Switched on again later: the stored text stays.
    Komunikacija::Sada = [] { return system_clock::now() + hours{30}; };
    // The message from Build would otherwise still be in the recent log and make the last check
    // below fail.
    eng::Log::ClearRecent();
    // Off and on again runs the hub's switch-on step a second time on the same object, now with
    // the key present.
    hub->gameObject()->SetActive(false);
    hub->gameObject()->SetActive(true);
    EXPECT_EQ(eng::Prefs::GetString("firstTimeEnterInApp"), prvi);
    EXPECT_FALSE(eng::Log::Contains("<color=red>NEMA KLJUC firstTimeEnterInApp</color>"));
}

TEST_F(Hub, PauseStoresTheTimeDurablyAsMarkedTicks) {
    // The Unix epoch is 621355968000000000 ticks of 100 ns after 0001-01-01. Setting the top bit
    // subtracts 2^63 when the value is read as signed: 621355968000000000 - 9223372036854775808 =
    // -8602016068854775808.
    EXPECT_EQ(Komunikacija::VremeIzlazaTekst(system_clock::time_point{}), "-8602016068854775808");
    const auto t = sys_days{year{2026} / 1 / 15} + hours{10};
    // 2026-01-15 10:00 UTC = 639040680000000000 ticks; with the top bit set.
    EXPECT_EQ(Komunikacija::VremeIzlazaTekst(time_point_cast<system_clock::duration>(t)),
              std::to_string(int64_t(uint64_t(639040680000000000LL) | (uint64_t(1) << 63))));

    // The store is reopened on a known file path so that the test can open the same file itself
    // further down.
    eng::Prefs::Close();
    const std::string file = (dataDir / "prefs.sqlite").string();
    ASSERT_TRUE(eng::Prefs::Open(file));
    // The pause reads the time through this replaceable clock, so the stored text can be compared
    // exactly with the one computed from t.
    Komunikacija::Sada = [t] { return time_point_cast<system_clock::duration>(t); };
    // With the reminders in the scene, the pause also schedules them.
    testsupport::ExpectError reminderLines("NotificationTag");
    device->held.insert("android.permission.POST_NOTIFICATIONS");
    Build([this] { engine->scene().CreateObject("Notifikacije")->AddComponent<Notifikacije>(); });
    engine->SetPaused(true);

    // Read by a second connection: the value is on disk, not only in the store.
    sqlite3* db = nullptr;
    // The store still has the file open here. A separate read-only connection sees committed data,
    // so a value held back in memory or in an open transaction would not be found.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select value from prefs where key = 'StaroVremeIzlaz'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The text is copied into a string before the statement is finalized, because SQLite releases
    // the column buffer at that point.
    const std::string stored = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(stored, Komunikacija::VremeIzlazaTekst(time_point_cast<system_clock::duration>(t)));
    // The pause also leaves the three reminders pending.
    EXPECT_EQ(obavestenja->pending.size(), 3u);
}

TEST_F(Hub, ChosenPictureGoesToTheCropScreen) {
    Build();
    Frames(1);
    // The camera is on beforehand so that the callback has to switch it off for the check below to
    // hold.
    kamera->SetActive(true);
    // The counter is read before the callback and compared as a difference, so unloads made while
    // building the scene do not matter.
    const int unloads = eng::Resources::UnloadCalls();
    ASSERT_TRUE(Komunikacija::Pozovi("ZapamtiPutanju", "/pics/a b.jpg"));
    EXPECT_EQ(eng::Prefs::GetString("putanja_do_slike_iz_galerije_uredjaja"), "/pics/a b.jpg");
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_intenta_u_crop);
    EXPECT_TRUE(hub->izabrana_slika);
    EXPECT_TRUE(crop->activeSelf());
    EXPECT_FALSE(kamera->activeSelf());
    EXPECT_FALSE(slika->activeSelf());
    EXPECT_FALSE(pocetni->activeSelf());
    EXPECT_GT(eng::Resources::UnloadCalls(), unloads);

    // The back check of the following resume does nothing and clears both flags.
    hub->treba_da_bira_sliku = true;
    Resume();
    // 0.4 s is past the 0.3 s the back check waits, so the checks below see its result.
    Run(0.4);
    EXPECT_TRUE(kameraSnimac->primljeno.empty());
    EXPECT_TRUE(crop->activeSelf());
    EXPECT_FALSE(pocetni->activeSelf());
    EXPECT_FALSE(hub->treba_da_bira_sliku);
    EXPECT_FALSE(hub->izabrana_slika);
}

TEST_F(Hub, NamedCallbacks) {
    testsupport::ExpectError expected("Komunikacija: unknown callback \"NepoznatPoziv\"");
    Build();
    struct Prelaz {
        const char* arg;
        bool novo;
    };
    // Just the exact text "ima" turns the new flow on. A capital letter or a trailing space gives
    // the old flow, so the argument is neither trimmed nor compared without case.
    for (const Prelaz& p : {Prelaz{"ima", true}, Prelaz{"Ima", false}, Prelaz{"", false}, Prelaz{"nema", false},
                            Prelaz{"ima ", false}}) {
        // The flag starts at the opposite of the expected value, so a callback that leaves it
        // untouched fails in both directions.
        Podesavanja::iz_kamere_u_galeriju_novo = !p.novo;
        ASSERT_TRUE(Komunikacija::Pozovi("UkljuciNoviPrelaz", p.arg));
        EXPECT_EQ(Podesavanja::iz_kamere_u_galeriju_novo, p.novo) << '"' << p.arg << '"';
    }

    ASSERT_TRUE(Komunikacija::Pozovi("PutanjaZadnjeSlike", "/dcim/last.jpg"));
    EXPECT_EQ(eng::Prefs::GetString("putanja_do_zadnje_slike"), "/dcim/last.jpg");

    ASSERT_TRUE(Komunikacija::Pozovi("NoviRate", "x"));
    EXPECT_TRUE(Podesavanja::novi_rate);
    // This runs after NoviRate has set the flag, so the false below is a real change and not a
    // value left from the start.
    ASSERT_TRUE(Komunikacija::Pozovi("StariRate", "x"));
    EXPECT_FALSE(Podesavanja::novi_rate);

    // An unknown name is reported through the false return as well as through an error line with
    // the name and the argument.
    EXPECT_FALSE(Komunikacija::Pozovi("NepoznatPoziv", "abc"));
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error,
                                   "Komunikacija: unknown callback \"NepoznatPoziv\" (argument \"abc\")"));
}

TEST_F(Hub, PictureFromAnotherApplicationWithoutAGalleryController) {
    Build();
    Frames(1);
    galerija->SetActive(true);
    // With the start screen off, the callback has to switch it on first. The crop screen then
    // replaces it, so the log line is what shows that intermediate step.
    pocetni->SetActive(false);
    ASSERT_TRUE(Komunikacija::Pozovi("IzIntentaNekeDrugeAplikacije", "/shared/x.png"));
    EXPECT_FALSE(galerija->activeSelf());
    EXPECT_TRUE(eng::Log::Contains("kontrolaPocetniEkran -> PALJENJE POCETNOG EKRANA"));
    // …then the picture is taken like a picked one.
    EXPECT_EQ(eng::Prefs::GetString("putanja_do_slike_iz_galerije_uredjaja"), "/shared/x.png");
    EXPECT_TRUE(crop->activeSelf());
    EXPECT_FALSE(pocetni->activeSelf());
}

TEST_F(Hub, PictureFromAnotherApplicationGoesThroughTheGalleryController) {
    Snimac* home = nullptr;
    // The recorder must be attached inside the Build callback, as part of setting up the scene. It
    // notes a received IdiNaHomeEkran as a pair of method name and argument.
    Build([&] { home = shareMeni->AddComponent<Snimac>(std::vector<std::string>{"IdiNaHomeEkran"}); });
    Frames(1);
    galerija->SetActive(true);
    ASSERT_TRUE(Komunikacija::Pozovi("IzIntentaNekeDrugeAplikacije", "/shared/y.png"));
    // The size is asserted before the element is read, so a missing message ends the test instead
    // of indexing an empty vector.
    ASSERT_EQ(home->primljeno.size(), 1u);
    EXPECT_EQ(home->primljeno[0].first, "IdiNaHomeEkran");
    EXPECT_EQ(eng::Prefs::GetString("putanja_do_slike_iz_galerije_uredjaja"), "/shared/y.png");
}

TEST_F(Hub, CancelledPickerFromTheCameraRestartsTheCamera) {
    Build();
    Frames(1);
    pocetni->SetActive(false);
    kamera->SetActive(true);
    // A result is expected but izabrana_slika stays false, which is how the hub recognises a
    // return without a picture.
    hub->treba_da_bira_sliku = true;
    Resume();
    Run(0.25);
    EXPECT_TRUE(kameraSnimac->primljeno.empty()) << "the check waits 0.3 s";
    // 0.25 + 0.1 = 0.35 s, just past the 0.3 s wait.
    Run(0.1);
    ASSERT_EQ(kameraSnimac->primljeno.size(), 1u);
    EXPECT_EQ(kameraSnimac->primljeno[0], std::make_pair(std::string("PokreniKameruPonovo"), std::string("")));
    // The check clears the flag after acting, so a later resume is not taken for another cancelled
    // pick.
    EXPECT_FALSE(hub->treba_da_bira_sliku);
    EXPECT_FALSE(hub->izabrana_slika);
    EXPECT_FALSE(pocetni->activeSelf());
}

TEST_F(Hub, BackCheckCases) {
    struct Slucaj {
        const char* ime;
        bool trebaDaBira, novo, kameraUkljucena;
        bool pocetniUkljucen, kameraPoruka;
    };
    // A resume without an expected result changes nothing. In the old flow the start screen comes
    // on even though the camera is on. In the new flow it comes on when the camera is off; with
    // the camera on, the message goes to the camera instead, which
    // CancelledPickerFromTheCameraRestartsTheCamera covers.
    const Slucaj slucajevi[] = {
        {"picker from the start screen", false, true, false, false, false},
        {"old flow: start screen", true, false, true, true, false},
        {"new flow, camera gone: start screen", true, true, false, true, false},
    };
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(s.ime);
        // The framework has already run SetUp before the body and runs TearDown after it. The loop
        // therefore tears down first and sets up second, which keeps the pairs matched and gives
        // the case a fresh scene.
        TearDown();
        SetUp();
        Build();
        Frames(1);
        pocetni->SetActive(false);
        kamera->SetActive(s.kameraUkljucena);
        hub->treba_da_bira_sliku = s.trebaDaBira;
        Podesavanja::iz_kamere_u_galeriju_novo = s.novo;
        Resume();
        Run(0.4);
        EXPECT_EQ(pocetni->activeSelf(), s.pocetniUkljucen);
        EXPECT_EQ(!kameraSnimac->primljeno.empty(), s.kameraPoruka);
        if (s.pocetniUkljucen) {
            EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_intenta_u_pocetni);
        }
        EXPECT_FALSE(hub->treba_da_bira_sliku);
    }
}

TEST_F(Hub, RatingCounterIgnoresReturnsFromThePicker) {
    // 13 h satisfies the waiting test, so the counter alone decides whether the prompt appears.
    PrviUlazakPre(13);
    Build();
    EXPECT_EQ(Komunikacija::broj_rate_a, 0);
    Frames(1);  // the start counts as the first resume
    EXPECT_EQ(Komunikacija::broj_rate_a, 1);
    EXPECT_FALSE(rate->activeSelf());
    // Two round trips take the counter 1, 0, 1, 0, 1. Without the decrement in OdaberiSliku the
    // first return would already reach 2 and show the prompt.
    for (int i = 0; i < 2; ++i) {
        hub->OdaberiSliku();  // -1, then the return from the picker +1
        // The answer function must exist before it is called, since calling an empty std::function
        // throws.
        ASSERT_TRUE(device->pendingPick);
        device->pendingPick("");
        Resume();
        Run(0.4);
        EXPECT_EQ(Komunikacija::broj_rate_a, 1);
        EXPECT_FALSE(rate->activeSelf());
    }
    EXPECT_EQ(device->picks, 2);
    EXPECT_TRUE(eng::Log::Contains("kk oces bre vise"));
    Resume();  // a real return: 2
    EXPECT_TRUE(rate->activeSelf());
    // The key is stored when the prompt is shown; nobody has rated anything here. It is also what
    // keeps the next resume from showing the prompt again.
    EXPECT_EQ(eng::Prefs::GetInt("Rateovao"), 1);
    rate->SetActive(false);
    Resume();
    EXPECT_FALSE(rate->activeSelf());
}

TEST_F(Hub, RatingOnResumeNeedsTheWaitAndNoEarlierPrompt) {
    struct Slucaj {
        double sati;
        bool vecOcenio;
        bool prikazan;
    };
    // 13 h passes and shows the prompt. 25 h fails because its hours field is 1, 5 h is too short,
    // and the third case has the wait but an earlier prompt on record.
    for (const Slucaj& s : {Slucaj{13, false, true}, Slucaj{25, false, false}, Slucaj{13, true, false},
                            Slucaj{5, false, false}}) {
        SCOPED_TRACE(std::to_string(s.sati) + " h" + (s.vecOcenio ? ", rated" : ""));
        TearDown();
        SetUp();
        PrviUlazakPre(s.sati);
        if (s.vecOcenio) eng::Prefs::SetInt("Rateovao", 1);
        Build();
        Frames(1);
        // The start has brought the counter to 1, and the prompt needs 2, so nothing shows before
        // the resume.
        EXPECT_FALSE(rate->activeSelf());
        Resume();  // the first return to the application
        EXPECT_EQ(rate->activeSelf(), s.prikazan);
    }
}

TEST_F(Hub, StartCreatesThePictureFolderAndRemovesCaptureLeftovers) {
    const auto folder = dataDir / "Velmora";
    // The folder must be absent first, otherwise its existence after Build would prove nothing.
    ASSERT_FALSE(std::filesystem::exists(folder));
    Build();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(eng::Log::Contains(eng::LogLevel::Error, "Komunikacija: cannot create the picture folder " +
                                                              folder.string()));
}

TEST_F(Hub, StartRemovesLeftoversOfAnInterruptedCapture) {
    const auto folder = dataDir / "Velmora";
    std::filesystem::create_directories(folder);
    // A process that has ended, for the grab of a capture that died with it.
    const pid_t gotov = fork();
    // _exit ends the child without running exit handlers or flushing output buffers copied from
    // the test process.
    if (gotov == 0) _exit(0);
    ASSERT_GT(gotov, 0);
    // Until it is waited for, an ended child keeps its process number and still looks like an
    // existing process. After this call the number belongs to no running child.
    ASSERT_EQ(waitpid(gotov, nullptr, 0), gotov);
    auto grab = [](long pid) { return "Photo1260115100000-" + std::to_string(pid) + ".png"; };
    // The grab of another running instance belongs to its capture in progress.
    const std::vector<std::string> ostaju = {"Photo0260115100000.png", "Photo1.txt", "MyPhoto1.png",
                                             grab(long(getppid()))};
    // A grab carrying the number of this very process counts as a leftover too, because the
    // clean-up runs at start, before this instance has taken a picture.
    const std::vector<std::string> nestaju = {"Photo1260115100000.png", "Photo1.png", ".velmora-write-0-7.tmp",
                                              grab(long(gotov)), grab(long(getpid()))};
    for (const auto& f : ostaju) std::ofstream(folder / f) << "x";
    for (const auto& f : nestaju) std::ofstream(folder / f) << "x";
    Build();
    for (const auto& f : ostaju) EXPECT_TRUE(std::filesystem::exists(folder / f)) << f;
    for (const auto& f : nestaju) EXPECT_FALSE(std::filesystem::exists(folder / f)) << f;
    // The 5 is the number of entries in nestaju, so the two must be changed together.
    EXPECT_TRUE(eng::Log::Contains("Komunikacija: removed 5 leftover temporary file(s) of an interrupted capture from " +
                                   folder.string()));
    EXPECT_EQ(device->albumCleanups, std::vector<std::string>{"Velmora"});  // and the album's
}

TEST_F(Hub, SecondInstancesDestroyTheirOwnObjects) {
    Build();
    Komunikacija* prvi = Komunikacija::Sistem;
    MiscellaneousHelper* prviMisc = MiscellaneousHelper::_instance;
    ASSERT_EQ(prvi, hub);
    ASSERT_NE(prviMisc, nullptr);
    eng::GameObject* drugi = engine->scene().CreateObject("Komunikacija2");
    drugi->AddComponent<Komunikacija>();
    eng::GameObject* drugiMisc = engine->scene().CreateObject("MiscellaneousHelper2");
    drugiMisc->AddComponent<MiscellaneousHelper>();
    // The duplicate is marked for destruction during AddComponent, before a frame has run. The
    // object itself disappears from the scene with the next frame.
    EXPECT_TRUE(drugi->pendingDestroy());
    EXPECT_TRUE(drugiMisc->pendingDestroy());
    Frames(1);
    EXPECT_EQ(engine->scene().Find("Komunikacija2"), nullptr);
    EXPECT_EQ(engine->scene().Find("MiscellaneousHelper2"), nullptr);
    EXPECT_EQ(Komunikacija::Sistem, prvi);
    EXPECT_EQ(MiscellaneousHelper::_instance, prviMisc);
    // Named callbacks must still reach the first hub after the duplicate is gone, so its
    // destruction may not clear the shared pointer or the registration.
    ASSERT_TRUE(Komunikacija::Pozovi("PutanjaZadnjeSlike", "/p"));
}

TEST_F(Hub, DeviceServicesForTheScreens) {
    testsupport::ExpectError expected1("HAS NETWORK CONNECTION - ANDROID : False");
    testsupport::ExpectError expected2("URL: fb://page/1, cought an error!");
    Build();
    device->lastPicture = "/dcim/newest.jpg";
    // The path goes into the same key that the PutanjaZadnjeSlike callback writes, so readers need
    // not know which way it came.
    hub->ProveriZadnjuSliku();
    EXPECT_EQ(eng::Prefs::GetString("putanja_do_zadnje_slike"), "/dcim/newest.jpg");

    hub->Share_uj_sliku("/data/Velmora/Photo0.png", "com.whatsapp");
    hub->OsveziGaleriju("/data/Velmora/Photo0.png");
    ASSERT_EQ(device->shares.size(), 1u);
    EXPECT_EQ(device->shares[0].second, "com.whatsapp");
    ASSERT_EQ(device->refreshed.size(), 1u);
    // The refresh passes the album name along with the file. It matches the name of the picture
    // folder.
    EXPECT_EQ(device->refreshed[0].second, "Velmora");

    hub->MoreApps();
    EXPECT_TRUE(eng::Log::Contains("More Apps"));
    ASSERT_EQ(device->urls.size(), 1u);
    EXPECT_EQ(device->urls[0], Komunikacija::more_apps_url);

    // From here the device reports a failure for the address, and OpenURL turns it into an error
    // line.
    device->urlFails = true;
    MiscellaneousHelper::OpenURL("fb://page/1");
    EXPECT_TRUE(eng::Log::Contains("URL: fb://page/1, cought an error!"));

    device->network = false;
    EXPECT_FALSE(MiscellaneousHelper::HasNetworkConnection());
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "HAS NETWORK CONNECTION - ANDROID : False"));
    MiscellaneousHelper::OpenSettingsWifi();
    MiscellaneousHelper::MoveAppToBackground("no internet");
    EXPECT_EQ(device->wifi, std::vector<std::string>{"AAAA"});
    EXPECT_EQ(device->background, std::vector<std::string>{"no internet"});
}

TEST_F(Hub, LoadersRunOneAtATime) {
    Build();
    hub->UpaliLoader();
    EXPECT_TRUE(hub->IsTaskRunning("Loader"));
    // Starting the second loader stops the first, so the two do not run side by side.
    hub->UpaliLoader2();
    EXPECT_FALSE(hub->IsTaskRunning("Loader"));
    EXPECT_TRUE(hub->IsTaskRunning("Loader2"));
    // Loader2 ends by itself within 0.15 s, whereas Loader is still running after 0.3 s and needs
    // UgasiLoader to stop it.
    Run(0.15);
    EXPECT_FALSE(hub->IsTaskRunning("Loader2"));
    hub->UpaliLoader();
    Run(0.3);
    EXPECT_TRUE(hub->IsTaskRunning("Loader"));
    hub->UgasiLoader();
    EXPECT_EQ(hub->RunningTaskCount(), 0);
}

}  // namespace
