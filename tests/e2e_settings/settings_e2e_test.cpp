// End to end: the real velmora binary, headless. Settings over the live camera swallows the
// shutter's place; the rating prompt over several runs on the device profile's clock; an
// offline start waits behind the no-internet dialog until the profile's network comes up;
// the first start's age and consent answers are stored and honoured; the remote
// configuration shows the manage-consent entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/prefs/prefs.h"
#include "tests/support/run_app.h"

namespace {

using testsupport::AppRun;
using testsupport::TempDir;

// Pictures (files with "Photo0" in the name) in a folder.
int Slike(const std::string& folder) {
    // Any name containing "Photo0" counts, wherever it stands in the name; other files in the
    // folder are left out.
    int n = 0;
    for (const auto& f : testsupport::FileNames(folder))
        if (f.find("Photo0") != std::string::npos) ++n;
    return n;
}

// An integer preference of a finished run, or `def`.
int Pref(const TempDir& dir, const std::string& key, int def = -1) {
    // -100 marks a preference file that would not open, so a failed comparison tells that apart
    // from a missing key, which gives `def`. The store is closed again before returning because
    // later runs of the binary use the same file.
    if (!eng::Prefs::Open(dir / "data/prefs.sqlite")) return -100;
    const int v = eng::Prefs::HasKey(key) ? eng::Prefs::GetInt(key, def) : def;
    eng::Prefs::Close();
    return v;
}

// Writes the profile afresh on each call and then runs the script. Calling it repeatedly with one
// TempDir therefore plays successive starts of one installation: the data folder stays while clock
// and network may change. TZ=UTC keeps the profile's clock times independent of the time zone of
// the machine running the tests.
AppRun Pokreni(const TempDir& dir, const std::string& skripta, const std::string& profil) {
    testsupport::WriteFile(dir / "profile.txt", profil);
    return testsupport::RunScript(dir, skripta,
                                  {"--camera", "synthetic", "--log-level", "info", "--device-profile", dir / "profile.txt"},
                                  {"TZ=UTC"});
}

// The same point is tapped twice, first with settings open and then after going back. The five
// seconds after the first tap leave time for a wrongly taken picture to be written, so it would
// show up as a second file in the final count.
TEST(SettingsEndToEnd, SettingsOverTheCameraNeverTakesAPicture) {
    TempDir dir;
    // 1080 × 1920: the shutter's centre is at (540, 1718).
    const AppRun r = Pokreni(dir,
                             "wait 0.5\n"
                             "tap @dugme_camera\n"
                             "wait 1.5\n"
                             "tap @dugme_settings\n"
                             "wait 0.5\n"
                             "tap 540 1718\n"
                             "wait 5\n"
                             "tap @Settings/dugme_back\n"
                             "wait 1.5\n"
                             "tap 540 1718\n"
                             "wait 3\n"
                             "quit\n",
                             "network = on\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // Settings was still open after the tap on the shutter's place (its back entry acted).
    const std::string log = testsupport::ReadFile(dir / "data/velmora.log");
    // This line can only be logged if settings was still there to receive the back tap.
    EXPECT_NE(log.find("<color=yellow>Settings:</color> dugme_back"), std::string::npos) << log;
    // Back on the camera, the same place is the shutter again: exactly one picture.
    EXPECT_EQ(Slike(dir / "data/Velmora"), 1) << r.output;
}

// Each installation is a series of starts sharing one data folder, and each start states whether
// the prompt must open. Once it has opened, or the rate entry in settings was used, later starts
// must stay quiet.
TEST(SettingsEndToEnd, RatingPromptOverSeveralRunsOnTheProfileClock) {
    // Ten frames are enough for the start-up decision, so most runs in the table do nothing else.
    const std::string tiho = "frames 10\nquit\n";
    auto profil = [](const std::string& kada) { return "network = on\nclock = " + kada + "\n"; };
    struct Pokretanje {
        // Clock time handed to the profile; each installation lists its runs in ascending time, as
        // the hours are measured from its first start.
        std::string kada;
        std::string skripta;
        bool prompt;  // the prompt opens in this run
    };
    struct Instalacija {
        const char* ime;
        std::vector<Pokretanje> pokretanja;
    };
    // The expectations do not follow total elapsed time: the third start prompts at 13 hours but
    // not at 25, and the fourth does at 36. They fit the hours left after whole days: 13, 1 and
    // 12. In the third installation the second start already prompts, in a script that pauses and
    // resumes.
    const std::vector<Instalacija> instalacije = {
        {"third start 13 hours after the first",
         {{"2026-03-01 08:00:00", tiho, false}, {"2026-03-01 09:00:00", tiho, false},
          {"2026-03-01 21:00:00", tiho, true}, {"2026-03-02 21:00:00", tiho, false}}},
        {"third start 25 hours after, fourth 36 hours after",
         {{"2026-03-01 08:00:00", tiho, false}, {"2026-03-01 09:00:00", tiho, false},
          {"2026-03-02 09:00:00", tiho, false}, {"2026-03-02 20:00:00", tiho, true}}},
        {"first return 13 hours after the first start",
         {{"2026-03-01 08:00:00", tiho, false}, {"2026-03-01 21:00:00", "frames 5\npause\nresume\nframes 30\nquit\n", true},
          {"2026-03-01 22:00:00", "frames 5\npause\nresume\nframes 30\nquit\n", false}}},
        {"the settings rate entry stops the prompt",
         {{"2026-03-01 08:00:00",
           "wait 0.5\ntap @dugme_camera\nwait 1.5\ntap @dugme_settings\nwait 0.5\ntap @dugme_rate_this_app\nquit\n",
           false},
          {"2026-03-01 09:00:00", tiho, false}, {"2026-03-01 21:00:00", tiho, false}}},
    };
    for (const Instalacija& inst : instalacije) {
        SCOPED_TRACE(inst.ime);
        // Created once per installation, outside the loop over runs, so preferences carry from run
        // to run but never leak into the next installation.
        TempDir dir;
        for (size_t i = 0; i < inst.pokretanja.size(); ++i) {
            const Pokretanje& p = inst.pokretanja[i];
            SCOPED_TRACE("run " + std::to_string(i + 1) + " at " + p.kada);
            const AppRun r = Pokreni(dir, p.skripta, profil(p.kada));
            ASSERT_EQ(r.status, 0) << r.output;
            // Compares two booleans, so a prompt that opens when it should not fails just like one
            // that stays away.
            EXPECT_EQ(r.output.find("the rating prompt opens") != std::string::npos, p.prompt) << r.output;
        }
        // Read after the last run. The fourth installation never shows the prompt, so there the
        // value comes from the tap on the rate entry.
        EXPECT_EQ(Pref(dir, "Rateovao"), 1) << "stored once shown or rated from settings";
    }
}

// The network comes up three seconds into the run, while the script taps both dialog buttons at
// about 1.5 seconds. Both taps thus fall in the offline phase, and the camera is tapped only after
// the connection is expected.
TEST(SettingsEndToEnd, OfflineStartWaitsBehindTheNoInternetDialog) {
    TempDir dir;
    const AppRun r = Pokreni(dir,
                             "wait 1.5\n"
                             "tap @dugme_go_online\n"
                             "tap @dugme_exit\n"
                             "wait 0.5\n"
                             "resume\n"
                             "wait 3\n"
                             "tap @dugme_camera\n"
                             "wait 1\n"
                             "quit\n",
                             "network_on_after = 3\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // These are offsets into the output, so comparing them checks the order of events. A button
    // click that was not logged gives npos, the largest value, and fails the comparison where it
    // stands on the left.
    const auto dijalog = r.output.find("no-internet dialog is shown");
    const auto klik = r.output.find("GoOnlineButtonClicked");
    const auto izlaz = r.output.find("ExitButtonClicked");
    const auto veza = r.output.find("ProveraKonekcije: connected at ");
    const auto pocetak = r.output.find("kontrolaPocetniEkran -> PALJENJE POCETNOG EKRANA");
    ASSERT_NE(dijalog, std::string::npos) << r.output;
    ASSERT_NE(veza, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Device: Wi-Fi settings requested"), std::string::npos);
    EXPECT_LT(dijalog, klik);
    EXPECT_LT(klik, izlaz);
    EXPECT_LT(izlaz, veza);
    EXPECT_LT(veza, pocetak) << "the start screen starts only after the connection";
    // 31 is the length of "ProveraKonekcije: connected at ", so parsing starts at the number, and
    // stod stops at the first character that does not belong to it. The prefix must be found
    // first, hence the ASSERT on `veza` above; rewording the message means changing this offset.
    const double t = std::stod(r.output.substr(veza + 31));
    EXPECT_GE(t, 3.0);
    EXPECT_LE(t, 4.1) << "the dialog goes within about a second of the network";
    // Waiting behind the dialog still counts as a single start.
    EXPECT_EQ(Pref(dir, "broj_ulaza_u_app"), 1);
}

// Three runs share one data folder, so the start counter goes 1, 2, 3 while the answers are first
// absent, then stored, then reused.
TEST(SettingsEndToEnd, AgeAndConsentAnswersAreStoredAndHonoured) {
    TempDir dir;
    // An unattended run asks nothing and stores nothing on the user's behalf.
    testsupport::WriteFile(dir / "profile.txt", "network = on\n");
    AppRun r = Pokreni(dir, "wait 0.5\ntap @dugme_camera\nwait 0.5\nquit\n", "network = on\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // -1 is the default of Pref, returned here because the key does not exist.
    EXPECT_EQ(Pref(dir, "userAgePrefsKey"), -1);
    EXPECT_EQ(Pref(dir, "consent_decision"), -1);
    EXPECT_EQ(Pref(dir, "broj_ulaza_u_app"), 1);

    // A run that asks (as the window does by default).
    testsupport::WriteFile(dir / "profile.txt", "network = on\nfirst_start_questions = on\n");
    // Both remaining runs use this list. The script path stays the same and only the content of
    // s.vms is replaced between them; the data folder is the one the unattended run filled.
    const std::vector<std::string> args = {"--headless", "--camera", "synthetic", "--log-level", "info",
                                           "--data-dir", dir / "data", "--script", dir / "s.vms",
                                           "--device-profile", dir / "profile.txt"};
    // 18 − 6 = 12, under age; the form is declined.
    testsupport::WriteFile(dir / "s.vms",
                           "wait 0.5\n"
                           "tap @dugme_minus\ntap @dugme_minus\ntap @dugme_minus\n"
                           "tap @dugme_minus\ntap @dugme_minus\ntap @dugme_minus\n"
                           "tap @dugme_nastavi\n"
                           "wait 0.3\n"
                           "tap @dugme_odbij\n"
                           "wait 0.5\n"
                           "tap @dugme_camera\n"
                           "wait 1\n"
                           "quit\n");
    r = testsupport::RunVelmora(args, {"XDG_PICTURES_DIR=" + (dir / "Pictures")});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Saglasnost: age 12 stored (under age)"), std::string::npos) << r.output;
    EXPECT_EQ(Pref(dir, "userAgePrefsKey"), 12);
    // A refusal is stored as 0, which differs from the -1 of a question never answered.
    EXPECT_EQ(Pref(dir, "consent_decision"), 0);
    EXPECT_EQ(Pref(dir, "broj_ulaza_u_app"), 2);

    // The next start asks nothing: the camera button is there at once.
    testsupport::WriteFile(dir / "s.vms", "wait 0.5\ntap @dugme_camera\nwait 1\nquit\n");
    // The profile still has first_start_questions on, so it is the stored answers that keep the
    // age screen away.
    r = testsupport::RunVelmora(args, {"XDG_PICTURES_DIR=" + (dir / "Pictures")});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("the age screen opens"), std::string::npos);
    EXPECT_EQ(Pref(dir, "broj_ulaza_u_app"), 3);
}

// Only a well-formed `true` brings up the entry. An explicit false, a malformed line and an absent
// file all leave it hidden, and the last two must also be reported in the output.
TEST(SettingsEndToEnd, RemoteConfigurationShowsTheManageConsentEntry) {
    struct Slucaj {
        const char* datoteka;  // nullptr: no file
        bool prikazano;
        // Text the output must contain, or nullptr where no message is checked.
        const char* log;
    };
    // "yes" and the JSON form are both refused with the number of the offending line, so neither
    // counts as true.
    for (const Slucaj& s : {Slucaj{"revoke_consent_settings_required = true\n", true, nullptr},
                            Slucaj{"# set by the operator\nrevoke_consent_settings_required = false\n", false, nullptr},
                            Slucaj{"revoke_consent_settings_required = yes\n", false, "line 1 is not"},
                            Slucaj{"{\"revoke_consent_settings_required\": true}\n", false, "line 1 is not"},
                            Slucaj{nullptr, false, "no remote configuration"}}) {
        SCOPED_TRACE(s.datoteka ? s.datoteka : "(none)");
        TempDir dir;
        // The application has not run yet, so the data folder is made here to have the
        // configuration in place before the first start.
        std::filesystem::create_directories(dir / "data");
        if (s.datoteka) testsupport::WriteFile(dir / "data/remote-config.txt", s.datoteka);
        // With the entry shown, manage consent opens the form over settings; agreeing
        // returns to settings, and back returns to the camera.
        // The first start's questions are answered first (agreed once).
        const std::string skripta = std::string("wait 0.5\ntap @dugme_nastavi\nwait 0.3\ntap @dugme_prihvati\nwait 0.5\n"
                                                "tap @dugme_camera\nwait 1.5\ntap @dugme_settings\nwait 0.5\n") +
                                    (s.prikazano ? "tap @ManageConsentButton\nwait 0.3\ntap @dugme_prihvati\nwait 0.3\n" : "") +
                                    "tap @Settings/dugme_back\nwait 1\ntap @dugme_settings\nquit\n";
        const AppRun r = Pokreni(dir, skripta, "network = on\nfirst_start_questions = on\n");
        ASSERT_EQ(r.status, 0) << r.output;
        if (s.log) {
            EXPECT_NE(r.output.find(s.log), std::string::npos) << r.output;
        }
        // Each agreement logs one line. The first start gives one and the manage-consent form a
        // second, so 2 is expected with the entry and 1 without. Searching on from `at + 1` keeps
        // the same hit from being counted twice.
        int pristanci = 0;
        for (size_t at = r.output.find("Saglasnost: the user agreed"); at != std::string::npos;
             at = r.output.find("Saglasnost: the user agreed", at + 1))
            ++pristanci;
        EXPECT_EQ(pristanci, s.prikazano ? 2 : 1) << r.output;
    }
}

}  // namespace
