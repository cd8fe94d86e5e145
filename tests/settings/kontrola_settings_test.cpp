// The settings screen: what opening hides and closing restores for each opener, the sound
// switch, the consent entry and the gap it leaves, the tall-screen move, the back key,
// press-and-release on the entries and what each entry does.
#include "tests/settings/settings_scene.h"

namespace {

using Settings = SettingsScene;

// The two cases mirror each other: the case's opener is on and the other screen is off before
// settings opens. Closing must bring back the opener alone, so a close that simply switched both
// on would fail here.
TEST_F(Settings, OpeningHidesTheOpenersObjectsAndClosingRestoresThem) {
    struct Slucaj {
        UlazUGaleriju ulaz;
        StanjeAplikacije povratak;
    };
    for (const Slucaj& s : {Slucaj{UlazUGaleriju::ulazIzSlikanjaKamere, StanjeAplikacije::Kamera},
                            Slucaj{UlazUGaleriju::ulazIzGalerijeUredjaja, StanjeAplikacije::SlikaIzGalerije}}) {
        SCOPED_TRACE(int(s.ulaz));
        BuildAt(1080, 1920);
        const bool izKamere = s.ulaz == UlazUGaleriju::ulazIzSlikanjaKamere;
        eng::GameObject* otvarac = izKamere ? kamera : slika;
        eng::GameObject* drugi = izKamere ? slika : kamera;
        pocetni->SetActive(false);
        otvarac->SetActive(true);
        drugi->SetActive(false);
        Frames(1);

        Otvori(s.ulaz);
        EXPECT_FALSE(otvarac->activeSelf());
        EXPECT_FALSE(drugi->activeSelf());
        EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, StanjeAplikacije::Settings);
        // Opening shows the iOS group and leaves the Android group off. Tests that tap an Android
        // entry therefore have to switch SettingsAndroid on themselves first.
        EXPECT_TRUE(Dugme("SettingsiOS")->activeSelf());
        EXPECT_FALSE(Dugme("SettingsAndroid")->activeSelf());

        Tap(k->dugme_back);
        EXPECT_FALSE(settings->activeSelf());
        EXPECT_TRUE(otvarac->activeSelf());
        EXPECT_FALSE(drugi->activeSelf()) << "the other screen's objects are not touched";
        EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, s.povratak);
        // The two counters show who was told about the return: the opener's receiver gets exactly
        // one message and the other gets none.
        EXPECT_EQ((izKamere ? kameraPovratak : slikaPovratak)->primljeno, 1);
        EXPECT_EQ((izKamere ? slikaPovratak : kameraPovratak)->primljeno, 0);
        EXPECT_TRUE(eng::Log::Contains("<color=yellow>Settings:</color> dugme_back"));
        // The framework runs the fixture once for the whole test body, so the loop rebuilds it by
        // hand for the next case. The SetUp after the last case leaves a fresh fixture for the
        // framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(Settings, SoundSwitchStoresTheSettingSetsTheVolumeAndClicksOnlyWhenOn) {
    BuildAt(1080, 1920);
    Otvori(UlazUGaleriju::ulazIzSlikanjaKamere);
    ASSERT_TRUE(Podesavanja::sound_on);
    EXPECT_TRUE(k->icon_sound_on->activeSelf());
    EXPECT_FALSE(k->icon_sound_off->activeSelf());

    // Clicks are compared with this starting count. Switching off must leave it at pre, and
    // switching on again must bring it to pre + 1, so the whole round trip costs one click.
    const int pre = Clicks();
    Tap(k->dugme_sound);
    EXPECT_FALSE(Podesavanja::sound_on);
    // The default of -1 separates a stored 0 from a key that was not written at all; a default of
    // 0 would pass in both cases.
    EXPECT_EQ(eng::Prefs::GetInt("sound_on", -1), 0);
    EXPECT_EQ(eng::Audio::MasterVolume(), 0.0f);
    EXPECT_EQ(Clicks(), pre) << "switching sound off plays nothing";
    EXPECT_FALSE(k->icon_sound_on->activeSelf());
    EXPECT_TRUE(k->icon_sound_off->activeSelf());
    // The Android icon is checked while its group is still off, so one switch has to update the
    // icons of both variants and not just the visible one.
    EXPECT_TRUE(k->icon_sound_off_Android->activeSelf());

    Dugme("SettingsAndroid")->SetActive(true);
    Tap(k->dugme_sound_Android);  // the other variant's entry acts the same
    EXPECT_TRUE(Podesavanja::sound_on);
    EXPECT_EQ(eng::Prefs::GetInt("sound_on", -1), 1);
    EXPECT_EQ(eng::Audio::MasterVolume(), 1.0f);
    EXPECT_EQ(Clicks(), pre + 1) << "switching sound on clicks right after the switch";
    EXPECT_TRUE(k->icon_sound_on->activeSelf());
    EXPECT_TRUE(k->icon_sound_on_Android->activeSelf());
}

TEST_F(Settings, ConsentEntryAndTheGapItLeaves) {
    BuildAt(1080, 1920);
    // The array follows the column from top to bottom. The checks below depend on that order,
    // because entry i is compared with the built place of entry i - 1.
    eng::GameObject* const red[5] = {k->ManageConsentButton, k->dugme_rate_this_app, k->dugme_more_apps,
                                     k->dugme_sound, k->dugme_like_us_on_fb_2};
    eng::Vec3 mesta[5];
    // The built positions are read before the first opening, since opening is what moves the
    // entries.
    for (int i = 0; i < 5; ++i) mesta[i] = red[i]->localPosition;

    // No form or no remote flag: hidden, each entry below moves up one place; opening
    // again does not move them further.
    for (int otvaranje = 0; otvaranje < 2; ++otvaranje) {
        Otvori(UlazUGaleriju::ulazIzSlikanjaKamere);
        EXPECT_FALSE(k->ManageConsentButton->activeSelf());
        // With the consent entry hidden, the rate entry (i = 1) must sit at mesta[0] and the last
        // entry (i = 4) at mesta[3]. A shift computed from the current position instead of the
        // built one would pass the first opening and fail the second.
        for (int i = 1; i < 5; ++i) EXPECT_EQ(red[i]->localPosition.y, mesta[i - 1].y) << red[i]->name;
        k->IskljuciSettings();
        Frames(1);
    }
    Podesavanja::userFromGDPRcountries = true;  // a flag alone is not enough
    Otvori(UlazUGaleriju::ulazIzSlikanjaKamere);
    EXPECT_FALSE(k->ManageConsentButton->activeSelf());
    k->IskljuciSettings();
    Frames(1);

    // Form available and the flag set: shown, everything in its built place.
    Saglasnost::formaDostupna = true;
    int prikazano = 0;
    // The weights tell the kinds of call apart: one call from settings adds 1, while a call with
    // false adds 100. The total of exactly 1 expected below thus means one call, with true.
    Saglasnost::prikaziFormu = [&](bool izPodesavanja) { prikazano += izPodesavanja ? 1 : 100; };
    // The openings before this one moved the entries up, so this one also proves that they go back
    // down to their built places.
    Otvori(UlazUGaleriju::ulazIzSlikanjaKamere);
    EXPECT_TRUE(k->ManageConsentButton->activeSelf());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(red[i]->localPosition.y, mesta[i].y) << red[i]->name;
    const int klikovi = Clicks();
    Tap(k->ManageConsentButton);
    EXPECT_EQ(prikazano, 1);
    EXPECT_EQ(Clicks(), klikovi) << "the consent entry plays no click";
}

// The limit is a height of twice the width, and it is inclusive: 2160 / 1080 = 2.0 moves the
// screen, while 2159 / 1080, just under 2, leaves it at 0. The 2400 and 1920 cases lie clearly on
// either side.
TEST_F(Settings, TallScreensMoveTheScreenDown) {
    struct Slucaj {
        int w, h;
        float y;
    };
    for (const Slucaj& s : {Slucaj{1080, 2160, kontrolaSettings::kVisokEkranY}, Slucaj{1080, 2159, 0.0f},
                            Slucaj{1080, 2400, kontrolaSettings::kVisokEkranY}, Slucaj{1080, 1920, 0.0f}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        BuildAt(s.w, s.h);
        Otvori(UlazUGaleriju::ulazIzSlikanjaKamere);
        EXPECT_FLOAT_EQ(k->gameObject()->localPosition.y, s.y);
        // The button group keeps its own local height on all four sizes, so the move is made on
        // the settings object and is not added a second time further down.
        EXPECT_FLOAT_EQ(settings->Find("SettingsEkran/SettingsiOS/Dugmici")->localPosition.y, 2.165f);
        TearDown();
        SetUp();
    }
}

TEST_F(Settings, BackKeyDoesNotCloseFromUnderTheCreditsDialog) {
    BuildAt(1080, 1920);
    Otvori(UlazUGaleriju::ulazIzSlikanjaKamere);
    // The key is held for one frame and then released for one, so the next call counts as a new
    // press and not as the same key still held.
    auto nazad = [&] {
        eng::Input::FeedKey(eng::Key::Escape, true);
        Frames(1);
        eng::Input::FeedKey(eng::Key::Escape, false);
        Frames(1);
    };
    Tap(k->dugme_counter_timer);
    ASSERT_TRUE(timerDijalog->activeSelf());
    EXPECT_TRUE(eng::Log::Contains("<color=yellow>Settings:</color> dugme_counter_timer"));
    nazad();
    // Settings staying on is not enough: the camera objects must stay hidden too, or the screen
    // would have been half closed under the dialog.
    EXPECT_TRUE(settings->activeSelf());
    EXPECT_FALSE(kamera->activeSelf());

    timerDijalog->SetActive(false);
    // The same key now closes settings and restores the opener, which shows that the open dialog
    // was what held the first press back.
    nazad();
    EXPECT_FALSE(settings->activeSelf());
    EXPECT_TRUE(kamera->activeSelf());
}

TEST_F(Settings, ReleaseOnAnotherEntryDoesNothing) {
    BuildAt(1080, 1920);
    Otvori(UlazUGaleriju::ulazIzSlikanjaKamere);
    Press(Ekran(k->dugme_rate_this_app));
    EXPECT_TRUE(k->dugme_rate_this_app->GetChild(1)->activeSelf()) << "pressed look while held";
    Release(Ekran(k->dugme_more_apps));
    EXPECT_FALSE(k->dugme_rate_this_app->GetChild(1)->activeSelf());
    EXPECT_TRUE(device->urls.empty());
    // The rate entry leaves the Rateovao key behind when it acts, so a missing key together with
    // an empty address list proves that neither half of its work was done.
    EXPECT_FALSE(eng::Prefs::HasKey("Rateovao"));
    EXPECT_TRUE(eng::Log::Contains("kontrolaSettings: pressed dugme_rate_this_app, released on dugme_more_apps; nothing done"));

    // A press on nothing keeps the remembered entry; a release on it then acts.
    Press(Ekran(eng::Vec2{0, 3.3f}));
    Release(Ekran(k->dugme_rate_this_app));
    // The entry remembered from the first press is still dugme_rate_this_app, so the release on it
    // matches and the address count goes from 0 to 1.
    EXPECT_EQ(device->urls.size(), 1u);
}

TEST_F(Settings, EntriesLogAndHandOverToTheHub) {
    struct Slucaj {
        const char* dugme;
        const char* log;
        // The addresses must match as a whole list, in order. An empty list therefore means that
        // the entry must open nothing.
        std::vector<std::string> adrese;
    };
    const std::string market = Komunikacija::store_app_scheme + Komunikacija::package_id;
    const std::string fb = "fb://page/" + Komunikacija::facebook_page_number;
    const std::vector<Slucaj> slucajevi = {
        {"dugme_send_feedback", "dugme_send_feedback", {Komunikacija::privacy_policy_url}},
        {"dugme_send_feedback_Android", "dugme_send_feedback", {Komunikacija::privacy_policy_url}},
        {"dugme_rate_this_app", "dugme_rate_this_app", {market}},
        {"dugme_more_apps", "dugme_more_apps", {Komunikacija::more_apps_url}},
        {"dugme_more_apps_Android", "dugme_more_apps", {Komunikacija::more_apps_url}},
        {"dugme_like_us_on_fb", "dugme_like_us_on_fb", {fb}},
        {"dugme_like_us_on_fb_2", "dugme_like_us_on_fb", {fb}},
        {"dugme_calldorado_settings", "dugme_calldorado_settings", {}},
    };
    BuildAt(1080, 1920);
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(s.dugme);
        // The key, the address list and the recent log outlive a round. Without these resets the
        // rate row's key would make the rows after it fail, and an old log line could satisfy a
        // later check.
        eng::Prefs::DeleteKey("Rateovao");
        device->urls.clear();
        eng::Log::ClearRecent();
        Otvori(UlazUGaleriju::ulazIzSlikanjaKamere);
        eng::GameObject* d = Dugme(s.dugme);
        ASSERT_NE(d, nullptr);
        // Opening shows one variant, so an entry belonging to the other cannot be tapped until its
        // group is switched on.
        if (!d->activeInHierarchy()) Dugme("SettingsAndroid")->SetActive(true);  // the other variant
        ASSERT_TRUE(d->activeInHierarchy());
        const int klikovi = Clicks();
        Tap(d);
        EXPECT_TRUE(eng::Log::Contains(std::string("<color=yellow>Settings:</color> ") + s.log));
        EXPECT_EQ(device->urls, s.adrese);
        EXPECT_EQ(Clicks(), klikovi + 1);
        // The expected value comes from the entry's name: of the names in the table only
        // dugme_rate_this_app contains "rate", so the key must exist after that row and be absent
        // after the others.
        EXPECT_EQ(eng::Prefs::HasKey("Rateovao"), std::string(s.dugme).find("rate") != std::string::npos);
        EXPECT_TRUE(settings->activeSelf());
        k->IskljuciSettings();
        Frames(1);
    }
    // This relies on the Calldorado row being last. The log is cleared at the start of each round,
    // so a row added after it would wipe the line before this check.
    EXPECT_TRUE(eng::Log::Contains("Upali Calldorado Settings"));
}

}  // namespace
