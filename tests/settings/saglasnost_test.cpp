// The consent framework's stored answers (including values of the wrong type), the
// remote-configuration file's cases, and the start-up gate with its no-internet dialog:
// the main scene waits while offline and comes on within a second of the connection.
#include <filesystem>
#include <fstream>

#include "platform/engine/renderers.h"
#include "settings/kontrola_no_internet_dijalog.h"
#include "settings/kontrola_saglasnosti.h"
#include "settings/provera_konekcije.h"
#include "tests/settings/settings_scene.h"
#include "tests/support/log_expectations.h"

namespace {

using Consent = SettingsScene;

TEST_F(Consent, StoredAnswersAndValuesOfTheWrongType) {
    EXPECT_FALSE(Saglasnost::AgeStored());
    EXPECT_FALSE(Saglasnost::IsUserUnderAge()) << "no age stored is not under age";
    // The limit is 13: an age of 12 is under it and 13 is not. The values 1 and 40 check that the
    // comparison holds away from the edge.
    for (const auto& [godine, ispod] : std::vector<std::pair<int, bool>>{{12, true}, {13, false}, {1, true}, {40, false}}) {
        Saglasnost::StoreAge(godine);
        EXPECT_TRUE(Saglasnost::AgeStored());
        EXPECT_EQ(Saglasnost::IsUserUnderAge(), ispod) << godine;
    }
    // The same 12 as text must not count. Read as a number it would make the user under age, but a
    // value of the wrong type is treated as if no age were stored.
    eng::Prefs::SetString(Saglasnost::kKljucGodina, "12");
    EXPECT_FALSE(Saglasnost::AgeStored());
    EXPECT_FALSE(Saglasnost::IsUserUnderAge());
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Warning, "Saglasnost: the stored userAgePrefsKey is not a whole number; it is ignored"));
    // 1.0 equals a valid decision in value, yet it is stored as a float and is therefore refused.
    eng::Prefs::SetFloat(Saglasnost::kKljucOdluke, 1.0f);
    EXPECT_FALSE(Saglasnost::DecisionStored());
    eng::Prefs::SetInt(Saglasnost::kKljucOdluke, 7);
    EXPECT_FALSE(Saglasnost::DecisionStored()) << "only 0 and 1 are decisions";
    // A refusal is a decision as well: the stored 0 counts as an answer, not as a missing one.
    Saglasnost::StoreDecision(false);
    EXPECT_TRUE(Saglasnost::DecisionStored());
    // The count is one past the last valid index, so this checks that a text number out of range
    // gives an empty string.
    EXPECT_EQ(Saglasnost::Tekst(Saglasnost::BrojTekstova()), "");
}

TEST_F(Consent, RemoteConfigurationFile) {
    struct Slucaj {
        const char* tekst;  // nullptr: no file
        bool vrednost;
        // Part of a log line that must appear, or nullptr when the row does not ask for one.
        const char* log;
    };
    const std::string put = (dataDir / Saglasnost::kDatotekaKonfiguracije).string();
    // Spaces around the line and the equals sign, a carriage return, blank lines and # lines are
    // accepted. The value is case-sensitive, so TRUE is refused. A repeated or unknown key makes
    // the whole file count as false, even after a good first line.
    for (const Slucaj& s : {
             Slucaj{"revoke_consent_settings_required = true\n", true, nullptr},
             Slucaj{"  revoke_consent_settings_required=true\r\n", true, nullptr},
             Slucaj{"# operator\n\nrevoke_consent_settings_required = false\n", false, nullptr},
             Slucaj{"revoke_consent_settings_required = TRUE\n", false, "line 1 is not"},
             Slucaj{"revoke_consent_settings_required = true\nrevoke_consent_settings_required = true\n", false,
                    "line 2 is not"},
             Slucaj{"revoke_consent_settings_required = true\nother = 1\n", false, "line 2 is not"},
             Slucaj{"", false, "has no revoke_consent_settings_required"},
             Slucaj{"\x01\x02\xff", false, "line 1 is not"},
             Slucaj{nullptr, false, "no remote configuration"},
         }) {
        SCOPED_TRACE(s.tekst ? s.tekst : "(none)");
        std::filesystem::remove(put);
        // Binary mode writes the bytes as given, so the \r\n row and the row of control bytes
        // reach the parser unchanged on any platform.
        if (s.tekst) std::ofstream(put, std::ios::binary) << s.tekst;
        eng::Log::ClearRecent();
        // The flag starts at the opposite of the expected value, so a call that returned without
        // writing it would be caught. A row expecting false starts from true.
        Podesavanja::userFromGDPRcountries = !s.vrednost;
        Saglasnost::PrimeniKonfiguraciju();
        EXPECT_EQ(Podesavanja::userFromGDPRcountries, s.vrednost);
        // Starts as true when the row expects no log line, so the search below can then only leave
        // it as it is.
        bool nadjeno = s.log == nullptr;
        for (const auto& l : eng::Log::Recent())
            if (s.log && l.text.find(s.log) != std::string::npos) nadjeno = true;
        EXPECT_TRUE(nadjeno) << s.log;
    }
    // A folder in the file's place is unreadable: false, logged, no crash.
    std::filesystem::remove(put);
    std::filesystem::create_directory(put);
    // Set to true first, so the false below must come from the call and not from an earlier state.
    Podesavanja::userFromGDPRcountries = true;
    Saglasnost::PrimeniKonfiguraciju();
    EXPECT_FALSE(Podesavanja::userFromGDPRcountries);
}

// The gate with the no-internet dialog and the consent screens, made by hand; `drzano`
// stands for the main scene.
class Gate : public SettingsScene {
protected:
    ProveraKonekcije* gate = nullptr;
    kontrolaNoInternetDijalogGDPR* dijalog = nullptr;
    kontrolaSaglasnosti* saglasnost = nullptr;
    eng::GameObject* drzano = nullptr;

    static eng::GameObject* Tekst(eng::GameObject* p, const char* ime) {
        eng::GameObject* o = p->CreateChild(ime);
        o->AddComponent<eng::TextLabel>();
        return o;
    }
    // Builds the scene by hand and connects the gate to it: the dialog, the consent screen and the
    // list of held objects. Tests set the network and the stored answers before calling this,
    // because the gate starts acting in the first frames after it.
    void Sastavi() {
        Build([&] {
            eng::Scene& s = engine->scene();
            drzano = s.CreateObject("GlavnaScena");
            // The held object starts off, and nothing in the setup switches it on. Finding it on
            // later therefore means that the gate let it through.
            drzano->SetActive(false);
            eng::GameObject* d = s.CreateObject("NoInternetDijalog");
            dijalog = d->AddComponent<kontrolaNoInternetDijalogGDPR>();
            dijalog->nointernetText = Tekst(d, "nointernetText");
            dijalog->dugme_go_online = CoreScene::Dugme(d, "dugme_go_online", {0, 0});
            dijalog->goonlineText = Tekst(dijalog->dugme_go_online, "natpis");
            dijalog->dugme_exit = CoreScene::Dugme(d, "dugme_exit", {0, -2});
            dijalog->exitText = Tekst(dijalog->dugme_exit, "natpis");
            d->localPosition.z = -5;
            d->SetActive(false);
            eng::GameObject* sg = s.CreateObject("SaglasnostEkran");
            saglasnost = sg->AddComponent<kontrolaSaglasnosti>();
            saglasnost->EkranGodina = sg->CreateChild("EkranGodina");
            saglasnost->dugme_nastavi = CoreScene::Dugme(saglasnost->EkranGodina, "dugme_nastavi", {0, 0});
            saglasnost->dugme_minus = CoreScene::Dugme(saglasnost->EkranGodina, "dugme_minus", {-2, 2});
            saglasnost->dugme_plus = CoreScene::Dugme(saglasnost->EkranGodina, "dugme_plus", {2, 2});
            saglasnost->FormaSaglasnosti = sg->CreateChild("FormaSaglasnosti");
            saglasnost->dugme_prihvati = CoreScene::Dugme(saglasnost->FormaSaglasnosti, "dugme_prihvati", {0, 0});
            saglasnost->dugme_odbij = CoreScene::Dugme(saglasnost->FormaSaglasnosti, "dugme_odbij", {0, -2});
            sg->localPosition.z = -5;
            gate = s.CreateObject("ProveraKonekcije")->AddComponent<ProveraKonekcije>();
            gate->NoInternetDijalog = d;
            gate->Saglasnost = sg;
            // The objects the gate keeps back until the connection and consent steps are done.
            // Here it is the one object standing for the main scene.
            gate->zadrzani = {drzano};
        });
    }
};

TEST_F(Gate, OfflineStartWaitsAndTheDialogGoesWithinASecondOfTheConnection) {
    // Both answers are stored beforehand, so no question can hold the start and the missing
    // connection is the only thing keeping the main scene off.
    Saglasnost::StoreAge(30);
    Saglasnost::StoreDecision(true);
    device->network = false;
    // The text stops before the value, so it matches the line both while offline and after the
    // connection returns.
    testsupport::ExpectError mreza("HAS NETWORK CONNECTION - ANDROID : ");
    Sastavi();
    Frames(2);
    ASSERT_TRUE(dijalog->gameObject()->activeSelf());
    EXPECT_FALSE(drzano->activeSelf());
    EXPECT_EQ(dijalog->nointernetText->GetComponent<eng::TextLabel>()->text, Saglasnost::Tekst(7));
    EXPECT_EQ(dijalog->goonlineText->GetComponent<eng::TextLabel>()->text, Saglasnost::Tekst(8));
    EXPECT_EQ(dijalog->exitText->GetComponent<eng::TextLabel>()->text, Saglasnost::Tekst(9));

    // Go online and exit act, and the dialog stays.
    Tap(dijalog->dugme_go_online);
    Tap(dijalog->dugme_exit);
    EXPECT_EQ(device->wifi.size(), 1u);
    EXPECT_EQ(device->background, std::vector<std::string>{"no internet"});
    EXPECT_TRUE(eng::Log::Contains("GoOnlineButtonClicked"));
    EXPECT_TRUE(eng::Log::Contains("ExitButtonClicked"));
    // More than two seconds pass offline, long enough for repeated checks, and neither they nor
    // the two taps above may release the start.
    Run(2.5);
    EXPECT_TRUE(dijalog->gameObject()->activeSelf());
    EXPECT_FALSE(drzano->activeSelf());

    // A language change refills the texts while the dialog is on.
    dijalog->nointernetText->GetComponent<eng::TextLabel>()->text = "stale";
    Saglasnost::JezikPromenjen();
    EXPECT_EQ(dijalog->nointernetText->GetComponent<eng::TextLabel>()->text, Saglasnost::Tekst(7));

    device->network = true;
    // Just over a second, which leaves room for one check of the connection at a one-second
    // interval. A slower check would leave the dialog on and fail here.
    Run(1.05);
    EXPECT_FALSE(dijalog->gameObject()->activeSelf());
    EXPECT_TRUE(drzano->activeSelf());
    EXPECT_TRUE(gate->pusteno);
    // Off, the dialog no longer listens.
    dijalog->nointernetText->GetComponent<eng::TextLabel>()->text = "stale";
    Saglasnost::JezikPromenjen();
    // The planted text survives the language change, so the dialog stopped listening when it was
    // switched off.
    EXPECT_EQ(dijalog->nointernetText->GetComponent<eng::TextLabel>()->text, "stale");
}

TEST_F(Gate, FirstStartAsksTheAgeThenShowsTheFormAndLaterStartsPass) {
    testsupport::ExpectError mreza("HAS NETWORK CONNECTION - ANDROID : True");
    // The first-start questions are asked only with this flag on. It has to be set before the
    // scene is built, since the gate decides in the first frames.
    Saglasnost::pitanjaNaPrvomPokretanju = true;
    Sastavi();
    Frames(2);
    EXPECT_FALSE(dijalog->gameObject()->activeSelf()) << "online: no dialog";
    ASSERT_TRUE(saglasnost->EkranGodina->activeSelf());
    EXPECT_FALSE(drzano->activeSelf());
    // Seven steps down and one up are a net six down. Ending at 12 fits a starting age of 18 and
    // steps of one year, and it lies just under the limit of 13.
    for (int i = 0; i < 7; ++i) Tap(saglasnost->dugme_minus);
    Tap(saglasnost->dugme_plus);
    Tap(saglasnost->dugme_nastavi);
    EXPECT_EQ(eng::Prefs::GetInt(Saglasnost::kKljucGodina), 12);
    EXPECT_TRUE(Saglasnost::IsUserUnderAge());
    ASSERT_TRUE(saglasnost->FormaSaglasnosti->activeSelf());
    // Storing the age is not enough: the main scene stays off until the form is answered as well.
    EXPECT_FALSE(drzano->activeSelf());
    Tap(saglasnost->dugme_prihvati);
    EXPECT_EQ(eng::Prefs::GetInt(Saglasnost::kKljucOdluke, -1), 1);
    EXPECT_FALSE(saglasnost->FormaSaglasnosti->activeSelf());
    EXPECT_TRUE(drzano->activeSelf());
    EXPECT_TRUE(Saglasnost::IsFormAvailable());

    // From settings the form shows again and closes back without touching the start.
    drzano->SetActive(false);
    Saglasnost::ShowFormFromSettings();
    ASSERT_TRUE(saglasnost->FormaSaglasnosti->activeSelf());
    EXPECT_TRUE(Saglasnost::ekranOtvoren);
    Tap(saglasnost->dugme_odbij);
    // The refusal overwrites the 1 stored at the first start, so a later choice made from settings
    // replaces the earlier one.
    EXPECT_EQ(eng::Prefs::GetInt(Saglasnost::kKljucOdluke, -1), 0);
    EXPECT_FALSE(saglasnost->FormaSaglasnosti->activeSelf());
    EXPECT_FALSE(Saglasnost::ekranOtvoren);
    EXPECT_FALSE(drzano->activeSelf());
}

// The flag from the test above is not set here, so the gate skips both questions and still
// releases the main scene.
TEST_F(Gate, AnUnattendedRunAsksNothingAndStoresNothing) {
    testsupport::ExpectError mreza("HAS NETWORK CONNECTION - ANDROID : True");
    Sastavi();
    Frames(2);
    EXPECT_FALSE(saglasnost->EkranGodina->activeSelf());
    EXPECT_FALSE(saglasnost->FormaSaglasnosti->activeSelf());
    EXPECT_TRUE(drzano->activeSelf());
    // Checking for the keys themselves rules out a default age or decision having been written in
    // the user's place.
    EXPECT_FALSE(eng::Prefs::HasKey(Saglasnost::kKljucGodina));
    EXPECT_FALSE(eng::Prefs::HasKey(Saglasnost::kKljucOdluke));
    EXPECT_FALSE(Saglasnost::IsFormAvailable());
}

}  // namespace
