// The start screen: press/release memory of its three buttons, the back key, the start
// counter with the notification permission and the rating prompt, the hand-overs, and
// the permission chains of the camera and gallery buttons.
#include "tests/core/core_scene.h"
#include "tests/support/log_expectations.h"

namespace {

// The gallery button uses kSlike from API 33 and kSpoljna at the lower levels tested below. kNotif
// belongs to the third start.
constexpr const char* kKamera = "android.permission.CAMERA";
constexpr const char* kSlike = "android.permission.READ_MEDIA_IMAGES";
constexpr const char* kSpoljna = "android.permission.WRITE_EXTERNAL_STORAGE";
constexpr const char* kNotif = "android.permission.POST_NOTIFICATIONS";

class StartScreen : public CoreScene {
protected:
    // Counts the recorded requests for one permission, so a repeated request shows up as 2 and
    // requests for other permissions do not disturb the result.
    int Count(const std::string& permission) const {
        return int(std::count(device->requests.begin(), device->requests.end(), permission));
    }
};

TEST_F(StartScreen, ReleaseActsOnlyOnTheRememberedButton) {
    // With the permission held, no request is made, and the clicks and the stored key depend on
    // the button handling alone.
    device->held.insert(kKamera);
    Build();
    Frames(1);
    // Press on the camera button, release over the gallery button: nothing.
    Press(Ekran(start->dugme_camera));
    Release(Ekran(start->dugme_gallery));
    // Release over empty background: nothing.
    Press(Ekran(start->dugme_camera));
    Release(Ekran(eng::Vec2{0, 3.5f}));
    EXPECT_EQ(Clicks(), 0);
    EXPECT_FALSE(eng::Prefs::HasKey("predpermisija_za_kameru"));
    // Failed releases do not clear the memory, which is why the later release on the camera button
    // still counts although its own press hit the background.
    EXPECT_EQ(start->temp_transform, start->dugme_camera);

    // A press on empty background keeps the camera button remembered.
    Press(Ekran(eng::Vec2{0, 3.5f}));
    Release(Ekran(start->dugme_camera));
    EXPECT_EQ(Clicks(), 1);
    // The key is set when the press is accepted, before the outcome of the permission is
    // considered.
    EXPECT_EQ(eng::Prefs::GetInt("predpermisija_za_kameru"), 1);
}

TEST_F(StartScreen, MoreAppsButtonOpensTheMakersPage) {
    Build();
    Frames(1);
    Tap(start->dugme_more_apps);
    EXPECT_EQ(Clicks(), 1);
    ASSERT_EQ(device->urls.size(), 1u);
    // The button ends at the same address as MoreApps on the hub.
    EXPECT_EQ(device->urls[0], Komunikacija::more_apps_url);
    EXPECT_TRUE(pocetni->activeSelf());
}

TEST_F(StartScreen, BackKeyQuitsAtOnce) {
    Build();
    Frames(1);
    eng::Input::FeedKey(eng::Key::Escape, true);
    Frames(1);
    // Holding the key down is not enough. The screen reacts to the release, so the quit request
    // appears one frame after the key goes up.
    EXPECT_FALSE(engine->quitRequested());
    eng::Input::FeedKey(eng::Key::Escape, false);
    Frames(1);
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(StartScreen, StartCounterAndNotificationPermission) {
    testsupport::ExpectError expected("NOTIFICATIONS PERMISSION");
    struct Slucaj {
        int prethodno;
        bool dozvolaVecData;
        int zahteva;
        bool logRequest;
    };
    // The stored count is raised before it is compared: 2 becomes 3 and triggers the request. 0
    // gives the first start, and 3 and 7 give the fourth and eighth, which ask for nothing. The
    // third case has the permission already and makes no request.
    for (const Slucaj& s : {Slucaj{0, false, 0, false}, Slucaj{2, false, 1, true}, Slucaj{2, true, 0, false},
                            Slucaj{3, false, 0, false}, Slucaj{7, false, 0, false}}) {
        SCOPED_TRACE("stored count " + std::to_string(s.prethodno));
        TearDown();
        SetUp();
        // For 0 the key is left missing, so this case also covers the counter starting without a
        // stored value.
        if (s.prethodno) eng::Prefs::SetInt("broj_ulaza_u_app", s.prethodno);
        if (s.dozvolaVecData) device->held.insert(kNotif);
        Build();
        Frames(3);
        EXPECT_EQ(eng::Prefs::GetInt("broj_ulaza_u_app"), s.prethodno + 1);
        EXPECT_EQ(Count(kNotif), s.zahteva);
        // The general line appears on the third start even when the permission is held. The
        // REQUEST line is logged when a request is really made, so the two are checked separately.
        EXPECT_EQ(eng::Log::Contains(eng::LogLevel::Error, "NOTIFICATIONS PERMISSION"), s.prethodno + 1 == 3);
        EXPECT_EQ(eng::Log::Contains("NOTIFICATIONS PERMISSION - REQUEST"), s.logRequest);
        // Switching the screen off and on again is not a new start.
        pocetni->SetActive(false);
        pocetni->SetActive(true);
        Frames(2);
        EXPECT_EQ(eng::Prefs::GetInt("broj_ulaza_u_app"), s.prethodno + 1);
        // The count must stay the same as after the first check. A request repeated on
        // reappearance would raise it to 2 in the case that asks.
        EXPECT_EQ(Count(kNotif), s.zahteva);
    }
}

TEST_F(StartScreen, RatingPromptOnStart) {
    // The third start also logs the notification line as an error, which several cases here reach
    // with a stored count of 2.
    testsupport::ExpectError expected("NOTIFICATIONS PERMISSION");
    struct Slucaj {
        int prethodno;
        double sati;
        bool vecOcenio;
        bool prikazan;
    };
    // The prompt needs the third start or later, an hours field of at least 12 and no earlier
    // prompt. A stored 2 with 13 h passes and a stored 1 is just the second start. 36 h passes
    // with the field 12, while 25 h fails with the field 1.
    for (const Slucaj& s : {Slucaj{2, 13, false, true}, Slucaj{2, 25, false, false}, Slucaj{1, 13, false, false},
                            Slucaj{5, 36, false, true}, Slucaj{5, 13, true, false}, Slucaj{2, 3, false, false}}) {
        SCOPED_TRACE("start " + std::to_string(s.prethodno + 1) + ", " + std::to_string(s.sati) + " h");
        TearDown();
        SetUp();
        eng::Prefs::SetInt("broj_ulaza_u_app", s.prethodno);
        PrviUlazakPre(s.sati);
        if (s.vecOcenio) eng::Prefs::SetInt("Rateovao", 1);
        Build();
        Frames(2);
        EXPECT_EQ(rate->activeSelf(), s.prikazan);
        // The key exists after showing the prompt now or from an earlier one. In the remaining
        // cases it must stay missing, or the prompt would be lost for later starts.
        EXPECT_EQ(eng::Prefs::HasKey("Rateovao"), s.prikazan || s.vecOcenio);
    }
}

TEST_F(StartScreen, HandOversBetweenScreens) {
    Build();
    Frames(1);
    start->Pokreni_Kameru();
    EXPECT_TRUE(kamera->activeSelf());
    EXPECT_FALSE(pocetni->activeSelf());
    EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, StanjeAplikacije::Kamera);

    // Still-image screen back to the crop: start screen on, then the crop takes over.
    slika->SetActive(true);
    // Switching the start screen on turns off the camera and the still image. The crop has to come
    // on after that, because the same step would switch it off again.
    start->Back_Iz_Galerije_Na_Crop();
    EXPECT_FALSE(kamera->activeSelf());
    EXPECT_FALSE(slika->activeSelf());
    EXPECT_TRUE(crop->activeSelf());
    EXPECT_FALSE(pocetni->activeSelf());

    start->CropovanaSlika();
    EXPECT_TRUE(slika->activeSelf());
    EXPECT_FALSE(pocetni->activeSelf());

    // The same order applies here: the start screen's clean-up comes before the camera is switched
    // on, which leaves the camera as the one screen showing.
    start->IzGalerijeUKameru();
    EXPECT_TRUE(kamera->activeSelf());
    EXPECT_FALSE(slika->activeSelf());
    EXPECT_FALSE(crop->activeSelf());
    EXPECT_FALSE(pocetni->activeSelf());

    // Every appearance switches the working screens off.
    crop->SetActive(true);
    pocetni->SetActive(true);
    EXPECT_FALSE(kamera->activeSelf());
    EXPECT_FALSE(crop->activeSelf());
    EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, StanjeAplikacije::UlazUAplikaciju);

    // From the camera (old flow) to the picker: the hub expects a result.
    start->Pokreni_Kameru();
    start->IzKamereUGaleriju();
    // The flag is what lets the back check on the next resume tell this pick from one opened on
    // the start screen, where it stays false.
    EXPECT_TRUE(hub->treba_da_bira_sliku);
    EXPECT_TRUE(pocetni->activeSelf());
    EXPECT_FALSE(kamera->activeSelf());
    EXPECT_EQ(device->picks, 1);
    EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, StanjeAplikacije::SlikaIzGalerije);
}

// ---------------------------------------------------------------- permissions

TEST_F(StartScreen, CameraPermissionChains) {
    struct Slucaj {
        const char* ime;
        bool vecData;
        eng::PermissionResult odgovor;
        int zahteva;
        bool kameraOtvorena;
    };
    // The columns are: permission held beforehand, the answer to a request, the number of requests
    // and whether the camera opens. Both kinds of refusal end the same way, on the start screen.
    const Slucaj slucajevi[] = {
        {"already granted", true, eng::PermissionResult::Granted, 0, true},
        {"first grant", false, eng::PermissionResult::Granted, 1, true},
        {"refused", false, eng::PermissionResult::Denied, 1, false},
        {"refused for good", false, eng::PermissionResult::DeniedDontAskAgain, 1, false},
    };
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(s.ime);
        TearDown();
        SetUp();
        if (s.vecData) device->held.insert(kKamera);
        // In the case with the permission held this answer is not used, since no request is made.
        device->answers[kKamera] = s.odgovor;
        Build();
        Frames(1);
        Tap(start->dugme_camera);
        EXPECT_EQ(Count(kKamera), s.zahteva);
        // This key notes that the button was pressed and is 1 even after a refusal. The grant has
        // its own key, checked further down.
        EXPECT_EQ(eng::Prefs::GetInt("predpermisija_za_kameru"), 1);
        Run(0.9);
        EXPECT_FALSE(kamera->activeSelf()) << "the camera opens 1.0 s after the grant";
        // 0.9 + 0.2 = 1.1 s, past the 1.0 s delay. The two steps show that the camera opens
        // neither too early nor too late.
        Run(0.2);
        EXPECT_EQ(kamera->activeSelf(), s.kameraOtvorena);
        EXPECT_EQ(pocetni->activeSelf(), !s.kameraOtvorena);
        EXPECT_EQ(eng::Prefs::GetInt("permisija_za_kameru_"), s.kameraOtvorena ? 1 : 0);
        EXPECT_EQ(eng::Log::Contains("kontrolaPocetniEkran -> DobioPermisijuZaKameru "), s.kameraOtvorena);
        if (s.kameraOtvorena) {
            EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_pocetnog_u_kameru);
        }
    }
}

TEST_F(StartScreen, RefusedCameraIsAskedAgainOnTheNextPress) {
    device->answers[kKamera] = eng::PermissionResult::Denied;
    Build();
    Frames(1);
    Tap(start->dugme_camera);
    // Waiting longer than the 1.0 s opening delay shows that the refusal really leaves the camera
    // closed before the second press.
    Run(1.2);
    Tap(start->dugme_camera);
    Run(1.2);
    // An ordinary refusal is not remembered as final: the second press makes a new request.
    EXPECT_EQ(Count(kKamera), 2);
    EXPECT_TRUE(pocetni->activeSelf());
    EXPECT_FALSE(kamera->activeSelf());
}

TEST_F(StartScreen, GalleryPermissionByApiLevel) {
    testsupport::ExpectError expected1("GALERIJA - MISC HELPER CHECK AND REQUEST PERMISSION");
    testsupport::ExpectError expected2("GALERIJA - TRAZI PERMISIJU");
    struct Slucaj {
        int api;
        const char* dozvola;
        bool vecData;
    };
    // 33 is the first level with the separate permission for images, and 32 is the last that uses
    // the storage permission. The two values sit on both sides of the switch. The last case
    // repeats 33 with the permission held.
    for (const Slucaj& s : {Slucaj{33, kSlike, false}, Slucaj{34, kSlike, false}, Slucaj{32, kSpoljna, false},
                            Slucaj{26, kSpoljna, false}, Slucaj{33, kSlike, true}}) {
        SCOPED_TRACE("API " + std::to_string(s.api) + (s.vecData ? " held" : ""));
        TearDown();
        SetUp();
        device->apiLevel = s.api;
        device->lastPicture = "/dcim/zadnja.jpg";
        if (s.vecData) device->held.insert(s.dozvola);
        Build();
        Frames(1);
        Tap(start->dugme_gallery);
        // The request is recorded during the tap itself, while its answer comes with a later
        // frame. With the permission held there is no request, but the steps after it are the
        // same.
        ASSERT_EQ(device->requests.size(), s.vecData ? 0u : 1u);
        if (!s.vecData) {
            EXPECT_EQ(device->requests[0], s.dozvola);
        }
        EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "GALERIJA - TRAZI PERMISIJU"));
        Frames(1);  // the answer arrives
        EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "GALERIJA - MISC HELPER CHECK AND REQUEST PERMISSION"));
        EXPECT_EQ(eng::Prefs::GetInt("permisija_za_galeriju_"), 1);
        // The path of the newest picture is stored as soon as the grant arrives, before the picker
        // opens.
        EXPECT_EQ(eng::Prefs::GetString("putanja_do_zadnje_slike"), "/dcim/zadnja.jpg");
        EXPECT_EQ(device->picks, 0) << "the picker opens 0.2 s later";
        Run(0.25);
        EXPECT_EQ(device->picks, 1);
        EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_pocetnog_u_intent);
        EXPECT_TRUE(pocetni->activeSelf()) << "the start screen stays under the picker";
        // The flag stays false for a pick from the start screen, so the back check after the
        // return has nothing to do.
        EXPECT_FALSE(hub->treba_da_bira_sliku);

        // Cancelling the picker opened here changes nothing.
        device->pendingPick("");
        Resume();
        Run(0.4);
        EXPECT_TRUE(pocetni->activeSelf());
        EXPECT_TRUE(kameraSnimac->primljeno.empty());
    }
}

TEST_F(StartScreen, GalleryGrantInTheCameraFlowGoesToTheCamera) {
    testsupport::ExpectError expected1("GALERIJA - MISC HELPER CHECK AND REQUEST PERMISSION");
    testsupport::ExpectError expected2("GALERIJA - TRAZI PERMISIJU");
    Build();
    Frames(1);
    // The start screen must be off and the camera on, because the hub chooses the receiver of the
    // grant by the state of the screens and the flow flag.
    pocetni->SetActive(false);
    kamera->SetActive(true);
    hub->TraziPermisijuZaGaleriju();  // the camera's gallery button
    Frames(1);
    ASSERT_EQ(kameraSnimac->primljeno.size(), 1u);
    // The argument "komunikacija" marks the message as coming from the hub.
    EXPECT_EQ(kameraSnimac->primljeno[0],
              std::make_pair(std::string("DobioPermisijuZaGaleriju"), std::string("komunikacija")));
    EXPECT_FALSE(pocetni->activeSelf());

    // With the old flow the start screen takes the grant instead.
    kameraSnimac->primljeno.clear();
    Podesavanja::iz_kamere_u_galeriju_novo = false;
    hub->TraziPermisijuZaGaleriju();
    Frames(1);
    EXPECT_TRUE(kameraSnimac->primljeno.empty());
    EXPECT_TRUE(pocetni->activeSelf());
    EXPECT_TRUE(eng::Log::Contains("kontrolaPocetniEkran -> DobioPermisijuZaGaleriju "));
}

TEST_F(StartScreen, PermissionDialogMessagesFromTheDeviceLibrary) {
    testsupport::ExpectError expected("GALERIJA - TRAZI PERMISIJU");
    struct Slucaj {
        const char* poruka;
        const char* arg;
        const char* zahtev;  // nullptr: none
        const char* log;     // nullptr: none
    };
    // PrikaziPrviDijalog leads to a request, whereas PrikaziDrugiDijalog just writes its line. For
    // "writeExternal" the request is for the images permission, not the storage one. The arguments
    // are matched exactly, so "Camera" does nothing.
    const Slucaj slucajevi[] = {
        {"PrikaziPrviDijalog", "camera", kKamera,
         "***************** KOMUNIKACIJA PrikaziPrviDijalog CAMERA ***************"},
        {"PrikaziPrviDijalog", "writeExternal", kSlike,
         "***************** KOMUNIKACIJA PrikaziPrviDijalog WRITE EXTERNAL ***************"},
        {"PrikaziDrugiDijalog", "camera", nullptr,
         "***************** KOMUNIKACIJA PrikaziDrugiDijalog CAMERA ***************"},
        {"PrikaziDrugiDijalog", "writeExternal", nullptr,
         "***************** KOMUNIKACIJA PrikaziDrugiDijalog WRITE EXTERNAL ***************"},
        {"PrikaziPrviDijalog", "Camera", nullptr, nullptr},
        {"PrikaziDrugiDijalog", "other", nullptr, nullptr},
    };
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(std::string(s.poruka) + "(" + s.arg + ")");
        TearDown();
        SetUp();
        // Both requests are refused, so the chain stops there and no screen change or picker
        // follows.
        device->answers[kKamera] = eng::PermissionResult::Denied;
        device->answers[kSlike] = eng::PermissionResult::Denied;
        Build();
        Frames(1);
        // The call returns true even for an argument that is not recognised, because the result
        // tells whether the callback name is known.
        ASSERT_TRUE(Komunikacija::Pozovi(s.poruka, s.arg));
        if (s.zahtev) {
            EXPECT_EQ(device->requests, std::vector<std::string>{s.zahtev});
        } else {
            EXPECT_TRUE(device->requests.empty());
        }
        if (s.log) {
            EXPECT_TRUE(eng::Log::Contains(s.log));
        }
        int linije = 0;
        // rfind with position 0 matches at the very start of the text, so it works as a prefix
        // test, and the comparison adds 0 or 1. The total catches a second dialog line that the
        // Contains check above would miss.
        for (const auto& l : eng::Log::Recent()) linije += l.text.rfind("*****************", 0) == 0;
        EXPECT_EQ(linije, s.log ? 1 : 0);
    }
}

TEST_F(StartScreen, PermissionStepsByName) {
    device->held.insert(kKamera);
    Build();
    Frames(1);
    // The device library may call the hub's steps directly.
    ASSERT_TRUE(Komunikacija::Pozovi("ProsoPermisijuZaKameru", "x"));
    // The hub's step opens the camera at once. The 1.0 s delay belongs to the path through the
    // button.
    EXPECT_TRUE(kamera->activeSelf());
    EXPECT_FALSE(pocetni->activeSelf());
    // With the start screen off (and the old camera flow), the grant first switches it
    // on, then hands over.
    Podesavanja::iz_kamere_u_galeriju_novo = false;
    ASSERT_TRUE(Komunikacija::Pozovi("ProsoPermisijuZaGaleriju", ""));
    EXPECT_TRUE(pocetni->activeSelf());
    // The camera goes off because the start screen's appearance switches the working screens off.
    EXPECT_FALSE(kamera->activeSelf());
    // 0.25 s covers the 0.2 s between the grant and the opening of the picker.
    Run(0.25);
    EXPECT_EQ(device->picks, 1);
}

}  // namespace
