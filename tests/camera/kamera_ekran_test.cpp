// The live camera screen in its scene: device choice and switching, the picture quad, the
// buttons (release acts, looks), hand-overs, titles, resume, the self-timer and its
// countdown, and the capture controls layout.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/effect_tables.h"
#include "effects/kontrola_efekata.h"
#include "camera/kontrola_timer_dijalog.h"
#include "kamera_okruzenje.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "tests/support/log_expectations.h"

namespace {

using kamera_test::Kamera;
using kamera_test::KameraOkruzenje;
using kamera_test::Opcije;

// The list order matters: red_brojKamere is checked as an index into it, counted from 0. With
// Rear, Front and Front 2 in the list, index 2 is "Front 2". The list is taken by value and moved
// into options that otherwise keep their defaults.
Opcije SaKamerama(std::vector<eng::CameraSpec> kamere) {
    Opcije o;
    o.kamere = std::move(kamere);
    return o;
}

TEST(KameraEkran, FirstOpeningTakesTheFrontCameraMirrored) {
    KameraOkruzenje t;
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    EXPECT_TRUE(eng::Log::Contains("OnEnableKontrolaKamere"));
    EXPECT_EQ(k.red_brojKamere, 1);
    EXPECT_EQ(k.deviceName, "Front");
    EXPECT_EQ(k.broj_kamera, 2);
    ASSERT_TRUE(k.TeksturaKamera);
    EXPECT_TRUE(k.TeksturaKamera->isPlaying());
    EXPECT_EQ(k.finalalnaSlikaMat->mainTexture, k.TeksturaKamera->texture());
    // 640 × 360 turned by 90°: a 17.8 × 10 quad, mirrored for the front camera.
    EXPECT_NEAR(k.SlikaPrava->localScale.x, -10.0f * 640 / 360, 1e-4);
    EXPECT_FLOAT_EQ(k.SlikaPrava->localScale.y, 10);
    EXPECT_FLOAT_EQ(k.SlikaPrava->localRotation, 90);
    EXPECT_EQ(k.SlikaPrava->localPosition, (eng::Vec3{0, 0, 1}));
    EXPECT_FALSE(Podesavanja::pocetak_kamere);
    EXPECT_TRUE(eng::Log::Contains("<color=white>Camera:</color> while(TeksturaKamera.height<50)"));
}

// The index goes 2, 0, 1: the opening takes the last front camera, and the two switches then move
// between 0 and 1, so "Front 2" is not reached again by switching here.
TEST(KameraEkran, ThirdDeviceFirstThenSwitchAlternatesZeroAndOne) {
    KameraOkruzenje t(SaKamerama({Kamera("Rear", false), Kamera("Front", true), Kamera("Front 2", true, 640, 480, 270)}));
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    EXPECT_EQ(k.red_brojKamere, 2);
    EXPECT_EQ(k.deviceName, "Front 2");
    // The quad keeps its height of 10 and takes its width from the format: 10 × 640 / 480 = 13.33,
    // negative because a front camera is mirrored.
    EXPECT_NEAR(k.SlikaPrava->localScale.x, -10.0f * 640 / 480, 1e-4);
    EXPECT_FLOAT_EQ(k.SlikaPrava->localRotation, 270);

    t.Dodirni(k.switch_kamera_dugme);
    // Checked before more frames run: the old capture has to stop with the tap itself, while the
    // next device may take some of the 14 frames below to come up.
    EXPECT_FALSE(k.TeksturaKamera->isPlaying());  // stopped for the switch
    t.Frames(14);
    EXPECT_EQ(k.red_brojKamere, 0);
    EXPECT_EQ(k.deviceName, "Rear");
    // A rear camera turns the other way and is not mirrored; the angle is set, not added.
    EXPECT_FLOAT_EQ(k.SlikaPrava->localRotation, -90);
    EXPECT_GT(k.SlikaPrava->localScale.x, 0);

    t.Dodirni(k.switch_kamera_dugme);
    t.Frames(14);
    EXPECT_EQ(k.red_brojKamere, 1);
    EXPECT_EQ(k.deviceName, "Front");
    // The angle went from 270 to -90 and now to 90. If it were added to the previous one, this
    // switch would give -90 + 90 = 0.
    EXPECT_FLOAT_EQ(k.SlikaPrava->localRotation, 90);
    EXPECT_TRUE(eng::Log::Contains("kontrolaKamere: camera 2 \"Front 2\""));
    EXPECT_TRUE(eng::Log::Contains("kontrolaKamere: camera 0 \"Rear\""));
    EXPECT_TRUE(eng::Log::Contains("kontrolaKamere: camera 1 \"Front\""));

    // Later openings keep the device last used.
    t.Dodirni(k.back_dugme);
    EXPECT_FALSE(t.ekran->activeInHierarchy());
    t.OtvoriKameru();
    // Choosing afresh would give 2 again, as at the start of this test, so an index of 1 shows
    // that the first-opening choice is not repeated.
    EXPECT_EQ(k.red_brojKamere, 1);
}

TEST(KameraEkran, SingleDeviceSwitchOnlyClicks) {
    KameraOkruzenje t(SaKamerama({Kamera("Rear", false)}));
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    EXPECT_EQ(k.red_brojKamere, 0);  // no front camera: index stays
    EXPECT_GT(k.SlikaPrava->localScale.x, 0);
    const int klikova = t.BrojZvuka(0);
    // The opening has already logged one or more starts, so the count is taken before the tap. An
    // unchanged count afterwards shows that the capture was not stopped and started again, which
    // isPlaying alone could not tell.
    const int startova = t.BrojLinija("<color=white>Camera:</color> TeksturaKamera.Play()");
    t.Dodirni(k.switch_kamera_dugme);
    t.Frames(14);
    EXPECT_EQ(t.BrojZvuka(0), klikova + 1);
    EXPECT_EQ(k.red_brojKamere, 0);
    EXPECT_TRUE(k.TeksturaKamera->isPlaying());
    EXPECT_EQ(t.BrojLinija("<color=white>Camera:</color> TeksturaKamera.Play()"), startova);
}

TEST(KameraEkran, CameraThatNeverDeliversKeepsWaitingButButtonsWork) {
    eng::CameraSpec mala = Kamera("Tiny", false);
    // The start task waits while the picture height is below 50. A device with tiny frames never
    // ends that wait, so the task is still running after 30 frames and the quad has not been
    // resized.
    mala.tinyFrames = true;
    KameraOkruzenje t(SaKamerama({mala}));
    t.OtvoriKameru();
    t.Frames(30);
    EXPECT_TRUE(t.k->IsTaskRunning("StartCamera"));
    EXPECT_FLOAT_EQ(t.k->SlikaPrava->localScale.y, 10);  // still the scene's size, never scaled
    t.Dodirni(t.k->dugme_timer);
    // The wait must give way on each frame. If it blocked, the tap would not be handled and the
    // timer would stay off.
    EXPECT_TRUE(Podesavanja::timerONOFF);
}

TEST(KameraEkran, DeviceThatFailsToOpenIsLoggedAndShowsNothingNew) {
    // Declared before the scene, so it is in place when the opening logs the error and, being
    // destroyed in reverse order, outlives the scene.
    testsupport::ExpectError expected("kontrolaKamere: Camera: Broken failed to open");
    eng::CameraSpec losa = Kamera("Broken", false);
    losa.failsToOpen = true;
    KameraOkruzenje t(SaKamerama({losa}));
    t.OtvoriKameru();
    // After a failed opening the handle is empty, not a stopped capture, so code that uses it must
    // test it before calling isPlaying. No start task stays behind either, unlike with a device
    // that opens but delivers tiny frames.
    EXPECT_FALSE(t.k->TeksturaKamera);
    EXPECT_FALSE(t.k->IsTaskRunning("StartCamera"));
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "kontrolaKamere: Camera: Broken failed to open"));
    // PokreniKameruPonovo tries again.
    t.k->PokreniKameruPonovo("");
    // One line comes from the opening and one from the direct call. No frame runs in between, so
    // the second attempt is made inside PokreniKameruPonovo itself.
    EXPECT_EQ(t.BrojLinija("kontrolaKamere: Camera: Broken failed to open"), 2);
}

TEST(KameraEkran, AppearanceSetsUpViewAndButtonLooks) {
    KameraOkruzenje t;
    // Set to something other than the expected result, so that the {1, 1, 1} checked below proves
    // a reset on appearance.
    Podesavanja::skala_slike_koef = {2, 2, 1};
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    // The viewport is in fractions of the screen. 0.5625 is 9/16, so on a 1080 × 1920 screen the
    // view is 1080 pixels high, as high as the screen is wide. Its top edge is at 0.3675 + 0.5625
    // = 0.93.
    const eng::Rect v = k.KameraSaEfektima->viewport;
    EXPECT_NEAR(v.y, 0.3675f, 1e-5);
    EXPECT_NEAR(v.height, 0.5625f, 1e-5);
    EXPECT_FLOAT_EQ(k.KameraSaEfektima->orthographicSize, 5);
    EXPECT_EQ(k.KameraZaVinjete->viewport, v);  // the overlays stay inside the square
    EXPECT_EQ(Podesavanja::skala_slike_koef, (eng::Vec3{1, 1, 1}));
    EXPECT_TRUE(eng::Files::DirExists(t.Folder()));
    // For the capture button child 0 is the look at rest and child 1 the pressed look.
    EXPECT_TRUE(k.screenshot_dugme->GetChild(0)->activeSelf());
    EXPECT_FALSE(k.screenshot_dugme->GetChild(1)->activeSelf());
    // The children are the other way round here: child 1 is the look at rest and child 0 the
    // pressed one. Code that sets looks cannot use one child index for all buttons.
    EXPECT_TRUE(k.dugme_flashlight->GetChild(1)->activeSelf());
    EXPECT_FALSE(k.dugme_flashlight->GetChild(0)->activeSelf());
    EXPECT_TRUE(k.dugme_galerija_kamera->GetChild(0)->activeSelf());
    EXPECT_FALSE(k.dugme_galerija_kamera->GetChild(1)->activeSelf());
    // On the timer button the two children show a state, not a press: child 0 is the look for on,
    // with the seconds label inside it, and child 1 the look for off.
    EXPECT_FALSE(k.dugme_timer->GetChild(0)->activeSelf());  // timer off at start
    EXPECT_TRUE(k.dugme_timer->GetChild(1)->activeSelf());
    EXPECT_FALSE(k.Kolajder->activeSelf());
    EXPECT_TRUE(k.Za_Animaciju_Naslova->activeSelf());
}

TEST(KameraEkran, ReleaseActsOnTheButtonUnderTheFinger) {
    KameraOkruzenje t;
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    // Press on the capture button: pressed look. Release beside it: look back, no capture.
    t.Pritisni(t.Tacka(k.screenshot_dugme));
    EXPECT_TRUE(k.screenshot_dugme->GetChild(1)->activeSelf());
    EXPECT_FALSE(k.screenshot_dugme->GetChild(0)->activeSelf());
    // The middle of the screen serves as a point with no button under it. The release must restore
    // the look of the button that was pressed, even though the finger is no longer over it.
    t.Pusti({float(t.opcije.sirina) / 2, float(t.opcije.visina) / 2});
    EXPECT_TRUE(k.screenshot_dugme->GetChild(0)->activeSelf());
    EXPECT_FALSE(k.screenshot_dugme->GetChild(1)->activeSelf());
    EXPECT_FALSE(k.IsTaskRunning("ScreenApplicationShot"));
    EXPECT_FALSE(k.Kolajder->activeSelf());

    // Press beside a button, release on it: it acts.
    t.Pritisni({float(t.opcije.sirina) / 2, float(t.opcije.visina) / 2});
    t.Pusti(t.Tacka(k.dugme_timer));
    EXPECT_TRUE(Podesavanja::timerONOFF);

    // Shuffle: pressed look on the press, sound 3 and a random effect on the release.
    t.Pritisni(t.Tacka(k.dugme_flashlight));
    EXPECT_TRUE(k.dugme_flashlight->GetChild(0)->activeSelf());
    EXPECT_FALSE(k.dugme_flashlight->GetChild(1)->activeSelf());
    // Counted after the press and before the release, so the increase of one below belongs to the
    // release alone.
    const int shuffle = t.BrojZvuka(3);
    t.Pusti(t.Tacka(k.dugme_flashlight));
    EXPECT_EQ(t.BrojZvuka(3), shuffle + 1);
    EXPECT_TRUE(k.dugme_flashlight->GetChild(1)->activeSelf());
}

TEST(KameraEkran, HandOvers) {
    {
        KameraOkruzenje t;
        t.OtvoriKameru();
        const int klikova = t.BrojZvuka(0);
        t.Dodirni(t.k->dugme_settings);
        EXPECT_EQ(t.BrojZvuka(0), klikova + 1);
        EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_settings);
        EXPECT_EQ(Podesavanja::myUlazUSettings, UlazUGaleriju::ulazIzSlikanjaKamere);
        EXPECT_TRUE(t.podesavanja->activeSelf());
        EXPECT_FALSE(t.k->TeksturaKamera->isPlaying());
        // Leaving turns the quad back from the 90° of the front camera to 0. The next opening has
        // to set the angle again.
        EXPECT_FLOAT_EQ(t.k->SlikaPrava->localRotation, 0);
    }
    {
        // The back key: start screen on, whose appearance switches the camera screen off.
        KameraOkruzenje t;
        t.OtvoriKameru();
        // Holds on to the capture of this opening, so the last check looks at that same one
        // whatever the screen does with its own member when it is switched off.
        auto cap = t.k->TeksturaKamera;
        // Key down and key up are fed with a frame between them, so the press is seen in a frame
        // of its own. The two frames after it leave time for the start screen to appear and switch
        // this one off.
        eng::Input::FeedKey(eng::Key::Escape, true);
        t.Frames(1);
        eng::Input::FeedKey(eng::Key::Escape, false);
        t.Frames(2);
        EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_pocetni);
        EXPECT_TRUE(t.pocetniEkran->activeSelf());
        EXPECT_FALSE(t.ekran->activeSelf());
        EXPECT_FALSE(cap->isPlaying());
    }
    {
        KameraOkruzenje t;
        t.OtvoriKameru();
        t.Dodirni(t.k->dugme_more_apps);
        t.Frames(2);
        // In headless mode the address is written to the log and not opened, so the log text is
        // the evidence for this button.
        EXPECT_TRUE(eng::Log::Contains("Device: open " + Komunikacija::more_apps_url + " (headless: logged)"));
    }
}

// The device gallery button, with the camera flow's permission request (flag true) and
// with the start screen flow (flag false).
TEST(KameraEkran, GalleryButtonBothFlows) {
    testsupport::ExpectError expected1("GALERIJA - MISC HELPER CHECK AND REQUEST PERMISSION");
    testsupport::ExpectError expected2("GALERIJA - TRAZI PERMISIJU");
    {
        KameraOkruzenje t;
        t.OtvoriKameru();
        t.Dodirni(t.k->dugme_galerija_kamera);
        EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_intent);
        EXPECT_FALSE(t.k->TeksturaKamera->isPlaying());
        EXPECT_FALSE(t.hub->treba_da_bira_sliku);  // only after 0.2 s
        // Leaves 0.15 s beyond the delay of 0.2 s, so the checks do not depend on the exact frame
        // in which the hub is told.
        t.Sekunde(0.35);
        EXPECT_TRUE(t.hub->treba_da_bira_sliku);
        EXPECT_TRUE(eng::Log::Contains(" -> DobioPermisijuZaGaleriju kontrola kamere"));
        EXPECT_EQ(eng::Prefs::GetInt("permisija_za_galeriju_"), 1);
        EXPECT_EQ(Podesavanja::trenutnoStanjeAplikacije, StanjeAplikacije::SlikaIzGalerije);
        EXPECT_TRUE(eng::PickerOpen());
        EXPECT_TRUE(t.ekran->activeSelf());  // the picker opens over the camera screen
        // Cancelled: after the return the hub's back check restarts the capture.
        ASSERT_TRUE(eng::AnswerPendingPicker(""));
        // Pausing and resuming plays the return from the picker. The answer has to be given first,
        // because the back check that follows the resume needs the request to be over.
        t.engine->SetPaused(true);
        t.engine->SetPaused(false);
        t.Sekunde(0.6);
        EXPECT_TRUE(t.k->TeksturaKamera->isPlaying());
    }
    {
        KameraOkruzenje t;
        // Has to be set before the tap. With false the same button goes through the start screen:
        // that screen comes on and the camera screen goes off, yet the picker still opens.
        Podesavanja::iz_kamere_u_galeriju_novo = false;
        t.OtvoriKameru();
        t.Dodirni(t.k->dugme_galerija_kamera);
        t.Sekunde(0.35);
        EXPECT_TRUE(t.hub->treba_da_bira_sliku);
        EXPECT_TRUE(t.pocetniEkran->activeSelf());
        EXPECT_FALSE(t.ekran->activeSelf());
        EXPECT_TRUE(eng::PickerOpen());
        // Answers the request with nothing chosen, so that no picker is still pending when this
        // scene is torn down.
        eng::AnswerPendingPicker("");
    }
}

TEST(KameraEkran, TitleAnimationDependsOnTheTransition) {
    {
        KameraOkruzenje t;
        // Pokreni_Kameru picks the titles from this value, so it must be set before the call. The
        // animated titles replace the fixed one until the animation is over.
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru;
        t.pocetni->Pokreni_Kameru();
        EXPECT_FALSE(t.k->Za_Animaciju_Naslova->activeSelf());
        EXPECT_TRUE(t.naslovi->GetChild(3)->activeSelf());  // gallery title out to the right
        EXPECT_TRUE(t.naslovi->GetChild(1)->activeSelf());  // camera title in from the left
        EXPECT_TRUE(t.naslovi->GetChild(3)->GetComponent<eng::Animator>()->IsPlaying("naslov_na_desno"));
        EXPECT_TRUE(t.naslovi->GetChild(1)->GetComponent<eng::Animator>()->IsPlaying("naslov_s_leva"));
        // The fixed title is still off at 0.8 s and on at 0.9 s, so the change falls between the
        // two. By then all four animated titles must be off, or two titles would be shown at once.
        t.Sekunde(0.8);
        EXPECT_FALSE(t.k->Za_Animaciju_Naslova->activeSelf());
        t.Sekunde(0.1);
        EXPECT_TRUE(t.k->Za_Animaciju_Naslova->activeSelf());
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.naslovi->GetChild(i)->activeSelf());
    }
    {
        KameraOkruzenje t;
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_kameru;
        t.pocetni->Pokreni_Kameru();
        EXPECT_TRUE(t.naslovi->GetChild(2)->activeSelf());  // photo title
    }
    {
        KameraOkruzenje t;
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_settings;
        // Stands for a title left on by an earlier animation. Coming from the settings there is no
        // animation: within the same call the fixed title comes on and this one goes off.
        t.naslovi->GetChild(0)->SetActive(true);
        t.pocetni->Pokreni_Kameru();
        EXPECT_TRUE(t.k->Za_Animaciju_Naslova->activeSelf());
        EXPECT_FALSE(t.naslovi->GetChild(0)->activeSelf());
    }
}

TEST(KameraEkran, ResumeRestartsAStoppedCaptureAfterFourTenths) {
    KameraOkruzenje t;
    t.OtvoriKameru();
    t.k->TeksturaKamera->Stop();
    t.engine->SetPaused(true);
    // Longer than the restart delay on purpose: time spent paused must not count towards it.
    t.Sekunde(1);
    EXPECT_FALSE(t.k->TeksturaKamera->isPlaying());  // pause only stops the task
    t.engine->SetPaused(false);
    t.Sekunde(0.3);
    EXPECT_FALSE(t.k->TeksturaKamera->isPlaying());
    // 0.3 s after the resume the capture is still stopped; 0.3 + 0.2 = 0.5 s is past the delay of
    // 0.4 s.
    t.Sekunde(0.2);
    ASSERT_TRUE(t.k->TeksturaKamera);
    EXPECT_TRUE(t.k->TeksturaKamera->isPlaying());
    // A running capture is left alone.
    auto cap = t.k->TeksturaKamera;
    t.engine->SetPaused(true);
    t.engine->SetPaused(false);
    t.Sekunde(0.6);
    // Comparing the handles is stricter than asking whether something plays: a capture that was
    // closed and opened anew would play as well, but would be another object.
    EXPECT_EQ(t.k->TeksturaKamera, cap);
}

TEST(KameraEkran, HubReachesTheControllerByName) {
    KameraOkruzenje t;
    t.OtvoriKameru();
    auto cap = t.k->TeksturaKamera;
    // The method is found by its name in a string, so renaming it still compiles and only breaks
    // the message at run time. The result tells whether the message was taken.
    EXPECT_TRUE(t.k->gameObject()->SendMessage("PokreniKameruPonovo", std::string("x")));
    EXPECT_EQ(t.k->TeksturaKamera, cap);  // running: nothing to do
    cap->Stop();
    EXPECT_TRUE(t.k->gameObject()->SendMessage("PokreniKameruPonovo", std::string("")));
    // A stopped capture is replaced by a new one, not started again. Whoever kept the old handle
    // has to fetch it anew.
    EXPECT_NE(t.k->TeksturaKamera, cap);
    EXPECT_TRUE(t.k->gameObject()->SendMessage("DobioPermisijuZaGaleriju", std::string("komunikacija")));
    // The picker is open without a single frame having run, in contrast to a tap on the gallery
    // button, which first waits 0.2 s.
    EXPECT_TRUE(eng::PickerOpen());
    eng::AnswerPendingPicker("");
    EXPECT_TRUE(t.k->gameObject()->SendMessage("PovratakIzGalerije"));
}

// ---------------------------------------------------------------------------------------
// Self-timer

TEST(KameraEkran, TimerSettingCyclesAndLabelFollows) {
    KameraOkruzenje t;
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    // Looks up the label on each call. It lies three levels down inside the look for on, so a
    // change in the nesting of the button in the scene breaks this path.
    auto natpis = [&] {
        return k.dugme_timer->GetChild(0)->GetChild(0)->GetChild(0)->GetComponent<eng::TextLabel>()->text;
    };
    struct Korak {
        bool on;
        int sekunde;
        // Null where the timer is off: the label is then hidden with its parent and its text is
        // not checked.
        const char* tekst;
    };
    // Four taps make a full round: 3, 6, 9, off. Switching off leaves timer at 9, so the seconds
    // alone do not tell whether it is on; timerONOFF does. The next tap starts again at 3 and not
    // at the 9 that was kept.
    const Korak koraci[] = {{true, 3, "3s"}, {true, 6, "6s"}, {true, 9, "9s"}, {false, 9, nullptr}, {true, 3, "3s"}};
    for (const Korak& korak : koraci) {
        t.Dodirni(k.dugme_timer);
        t.Frames(2);
        EXPECT_EQ(Podesavanja::timerONOFF, korak.on);
        EXPECT_EQ(Podesavanja::timer, korak.sekunde);
        EXPECT_EQ(k.dugme_timer->GetChild(0)->activeSelf(), korak.on);
        EXPECT_EQ(k.dugme_timer->GetChild(1)->activeSelf(), !korak.on);
        if (korak.tekst) {
            EXPECT_EQ(natpis(), korak.tekst);
        }
    }
}

TEST(KameraEkran, SixSecondCountdownShowsSixToOneAndBlocksTheButtons) {
    testsupport::ExpectError expected("skipped: rendering is off");
    KameraOkruzenje t;
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    // Two steps of the cycle, called directly without a tap: first on with 3 seconds, then 6.
    k.ToggleTimer();
    k.ToggleTimer();
    ASSERT_EQ(Podesavanja::timer, 6);
    // Drops the lines logged during the setup, so the countdown lines collected at the end belong
    // to this countdown.
    eng::Log::ClearRecent();

    auto* tekst = k.Text_Za_Timer->GetComponent<eng::TextLabel>();
    t.Dodirni(k.screenshot_dugme);
    // The transition is already set when the countdown begins, not when the picture is taken.
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share);
    EXPECT_TRUE(k.Kolajder->activeSelf());
    EXPECT_TRUE(k.Text_Za_Timer->activeSelf());
    EXPECT_FALSE(k.IsTaskRunning("ScreenApplicationShot"));

    // Taps during the countdown reach no button.
    const auto kamera = k.red_brojKamere;
    t.Dodirni(k.dugme_timer);
    t.Dodirni(k.switch_kamera_dugme);
    t.Dodirni(k.back_dugme);
    t.Dodirni(k.screenshot_dugme);
    // A tap that got through to the timer button would have moved the setting on to 9.
    EXPECT_EQ(Podesavanja::timer, 6);
    EXPECT_TRUE(Podesavanja::timerONOFF);
    EXPECT_FALSE(k.IsTaskRunning("SwitchKameraKor"));
    EXPECT_EQ(k.red_brojKamere, kamera);
    EXPECT_TRUE(t.ekran->activeSelf());
    // This is how the blocking works: the collider, switched on for the countdown, is what the ray
    // meets first at the place of the button. It must therefore lie in front of the buttons and be
    // off again once they should react.
    EXPECT_EQ(eng::Physics::Raycast(t.glavna, t.Tacka(k.dugme_timer)).object, k.Kolajder);

    // Record each shown value and the frame it appeared in.
    std::vector<std::string> prikazano{tekst->text};
    // The first entry is the frame in which recording starts, not the one in which "6" appeared,
    // since the countdown began before the taps above.
    std::vector<int64_t> frejmovi{eng::Time::Frame()};
    // Seven seconds of 60 frames are more than the six of the countdown, so the loop ends even if
    // the capture task never starts.
    for (int i = 0; i < 7 * 60 && !k.IsTaskRunning("ScreenApplicationShot"); ++i) {
        t.Frames(1);
        if (tekst->text != prikazano.back()) {
            prikazano.push_back(tekst->text);
            frejmovi.push_back(eng::Time::Frame());
        }
        EXPECT_TRUE(k.Kolajder->activeSelf());
    }
    EXPECT_EQ(prikazano, (std::vector<std::string>{"6", "5", "4", "3", "2", "1", ""}));
    // Starts at 2 because the first interval is cut short by the late start of recording. The end
    // leaves out the step to the empty text, so four intervals are checked: 5 to 4, 4 to 3, 3 to 2
    // and 2 to 1, each 60 frames or one second, give or take one.
    for (size_t i = 2; i + 1 < frejmovi.size(); ++i) EXPECT_NEAR(double(frejmovi[i] - frejmovi[i - 1]), 60, 1);
    EXPECT_TRUE(k.IsTaskRunning("ScreenApplicationShot"));
    EXPECT_FALSE(k.Text_Za_Timer->activeSelf());
    EXPECT_FALSE(k.Text_Za_Timer->GetComponent<eng::Animator>()->IsPlaying());
    std::vector<std::string> linije;
    // rfind with position 0 tests for a prefix. The 29 passed to substr is the length of that
    // prefix including its last space, so the two must be changed together.
    for (const auto& l : eng::Log::Recent())
        if (l.text.rfind("kontrolaKamere: odbrojavanje ", 0) == 0) linije.push_back(l.text.substr(29));
    EXPECT_EQ(linije, (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
}

TEST(KameraEkran, LeavingDuringACountdownDoesNotCarryItOver) {
    KameraOkruzenje t;
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    k.ToggleTimer();
    t.Dodirni(k.screenshot_dugme);
    // 1.2 of the 3 seconds have passed, so 1.8 are left when the back key closes the screen.
    t.Sekunde(1.2);
    eng::Input::FeedKey(eng::Key::Escape, true);
    t.Frames(1);
    eng::Input::FeedKey(eng::Key::Escape, false);
    t.Frames(2);
    ASSERT_FALSE(t.ekran->activeSelf());
    t.OtvoriKameru();
    // Longer than both the 1.8 seconds left over and a whole new run of 3, so a countdown that
    // went on or began again would have reached the capture by now.
    t.Sekunde(4);
    EXPECT_FALSE(k.Text_Za_Timer->activeSelf());
    EXPECT_FALSE(k.IsTaskRunning("ScreenApplicationShot"));
    // If the collider stayed on after the interrupted countdown, the reopened screen would take no
    // taps.
    EXPECT_FALSE(k.Kolajder->activeSelf());
}

// ---------------------------------------------------------------------------------------
// Capture controls layout

struct RasporedSlucaj {
    // Screen height divided by width: 1920 / 1080 = 1.7778, and taller screens give larger values.
    float r;
    AspecRatio klasa;
    kontrolaInterfejsSlikanje::Raspored ocekivano;
};

// An empty position means that the layout leaves the button where it is, so both sides must agree
// on that before the values are read. The ASSERT leaves this helper only; the caller goes on with
// the other buttons.
void Uporedi(const std::optional<eng::Vec2>& a, const std::optional<eng::Vec2>& b, const char* ime) {
    SCOPED_TRACE(ime);
    ASSERT_EQ(a.has_value(), b.has_value());
    if (a) {
        EXPECT_FLOAT_EQ(a->x, b->x);
        EXPECT_FLOAT_EQ(a->y, b->y);
    }
}

TEST(KontrolaInterfejsSlikanje, LayoutTableOverRatiosAndClasses) {
    using V = eng::Vec2;
    using R = kontrolaInterfejsSlikanje::Raspored;
    // Builds a row for tall screens: switch, timer and shuffle at height d with x at -c, 0 and c,
    // and the settings at (c, b). With 1.86, -0.37 and 3.39 the switch goes to (-1.86, -0.37) and
    // the settings to (1.86, 3.39). The capture, more apps and gallery buttons stay empty.
    auto visok = [](float c, float d, float b) { return R{std::nullopt, V{-c, d}, V{0, d}, std::nullopt, std::nullopt, V{c, d}, V{c, b}}; };
    R najvisi = visok(1.78f, -0.16f, 3.39f);
    // Among the tall rows, this one alone also moves the more apps and gallery buttons.
    najvisi.more_apps = V{1.37f, -3.915f};
    najvisi.galerija = V{-1.37f, -3.915f};
    // Builds a row for the wider classes. The capture, more apps and gallery buttons share the
    // height y, the last two at mirrored x: with more = 1.86 and y = -4.21 the gallery goes to
    // (-1.86, -4.21) and more apps to (1.86, -4.21).
    auto klasicni = [](float y, float sx, float sy, float more, float settingsX) {
        return R{y, V{-sx, sy}, V{0, sy}, V{more, y}, V{-more, y}, V{sx, sy}, V{settingsX, 3.9f}};
    };
    // A ratio of 1.8 still takes the row of its class, while 1.85 takes a tall row despite its
    // class, so the changeover lies between them. The plain 9:16 row moves nothing but the
    // settings button.
    const RasporedSlucaj slucajevi[] = {
        {2.4f, AspecRatio::_9_16, najvisi},
        {2.2223f, AspecRatio::_9_16, visok(1.86f, -0.37f, 3.39f)},
        {2.278f, AspecRatio::_9_16, visok(1.86f, -0.37f, 3.39f)},  // the bound belongs to the lower row
        {2.17f, AspecRatio::_9_16, visok(1.96f, -0.49f, 3.39f)},
        {2.1f, AspecRatio::_9_16, visok(1.96f, -0.58f, 3.39f)},
        {2.0f, AspecRatio::_9_16, visok(2.12f, -0.87f, 3.42f)},
        {1.85f, AspecRatio::_3_4, visok(2.12f, -0.87f, 3.42f)},  // tall wins over the class
        {1.7778f, AspecRatio::_9_16, R{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, V{2.417109f, 3.9f}}},
        {1.8f, AspecRatio::_9_15, klasicni(-4.095f, 2.56f, -1.302f, 1.8f, 2.56f)},
        {1.6f, AspecRatio::_10_16, klasicni(-4.21f, 2.68f, -1.55f, 1.86f, 2.68f)},
        {1.5f, AspecRatio::_10_15, klasicni(-4.21f, 2.68f, -1.55f, 1.95f, 2.68f)},
        {1.3333f, AspecRatio::_3_4, klasicni(-4.21f, 2.68f, -1.55f, 2.08f, 2.68f)},
    };
    for (const auto& s : slucajevi) {
        SCOPED_TRACE("r = " + std::to_string(s.r));
        const R r = kontrolaInterfejsSlikanje::RasporedZaEkran(s.r, s.klasa);
        ASSERT_EQ(r.slikanje_y.has_value(), s.ocekivano.slikanje_y.has_value());
        if (r.slikanje_y) {
            EXPECT_FLOAT_EQ(*r.slikanje_y, *s.ocekivano.slikanje_y);
        }
        Uporedi(r.switch_camera, s.ocekivano.switch_camera, "switch camera");
        Uporedi(r.tajmer, s.ocekivano.tajmer, "timer");
        Uporedi(r.more_apps, s.ocekivano.more_apps, "more apps");
        Uporedi(r.galerija, s.ocekivano.galerija, "gallery");
        Uporedi(r.blic, s.ocekivano.blic, "shuffle");
        Uporedi(r.settings, s.ocekivano.settings, "settings");
    }
}

TEST(KontrolaInterfejsSlikanje, PlacesButtonsOnceKeepingDepthAndHidesAroundACapture) {
    Opcije o;
    // 2400 / 1080 = 2.222 falls into the tall row with 1.86, -0.37 and 3.39, whose values are
    // checked below.
    o.sirina = 1080;
    o.visina = 2400;
    KameraOkruzenje t(o);
    kontrolaKamere& k = *t.k;
    // Read before the opening, because the opening is what moves the buttons.
    const eng::Vec3 moreApps = k.dugme_more_apps->localPosition;
    const eng::Vec3 slikanje = k.screenshot_dugme->localPosition;
    // The layout holds x and y only. Depth has to survive the move, since it decides which
    // collider a ray meets first.
    const float z = k.switch_kamera_dugme->localPosition.z;
    t.OtvoriKameru();
    EXPECT_EQ(k.switch_kamera_dugme->localPosition, (eng::Vec3{-1.86f, -0.37f, z}));
    EXPECT_EQ(k.dugme_timer->localPosition.x, 0);
    EXPECT_FLOAT_EQ(k.dugme_flashlight->localPosition.y, -0.37f);
    EXPECT_EQ(k.dugme_settings->localPosition, (eng::Vec3{1.86f, 3.39f, k.dugme_settings->localPosition.z}));
    EXPECT_EQ(k.dugme_more_apps->localPosition, moreApps);  // not in this row: keeps its place
    EXPECT_EQ(k.screenshot_dugme->localPosition, slikanje);

    t.interfejs->Iskljuci_Dugmice_Pri_Slikanju();
    for (eng::GameObject* d : {k.switch_kamera_dugme, k.dugme_timer, k.dugme_flashlight, k.dugme_settings})
        EXPECT_FALSE(d->activeSelf()) << d->name;
    for (eng::GameObject* d : {k.screenshot_dugme, k.dugme_more_apps, k.dugme_galerija_kamera})
        EXPECT_TRUE(d->activeSelf()) << d->name;
    t.interfejs->Ukljuci_Dugmice_Posle_Slikanja();
    for (eng::GameObject* d : {k.switch_kamera_dugme, k.dugme_timer, k.dugme_flashlight, k.dugme_settings})
        EXPECT_TRUE(d->activeSelf()) << d->name;
    // The pair for a picture from the gallery hides fewer buttons: settings and shuffle go off,
    // while the camera switch stays on.
    t.interfejs->Iskljuci_Dugmice_Pri_Slikanju_Slike_Iz_Galerije();
    EXPECT_FALSE(k.dugme_settings->activeSelf());
    EXPECT_FALSE(k.dugme_flashlight->activeSelf());
    EXPECT_TRUE(k.switch_kamera_dugme->activeSelf());
    t.interfejs->Ukljuci_Dugmice_Posle_Slikanja_Slike_Iz_Galerije();
    EXPECT_TRUE(k.dugme_settings->activeSelf());
    EXPECT_TRUE(k.dugme_flashlight->activeSelf());
}

// Everything that stays on during a capture lies outside the square view, on every shape;
// what overlaps the view is what the capture hides.
TEST(KameraEkran, OnlyHiddenControlsOverlapTheView) {
    // The ratios run from 1.333 (768 × 1024) to 2.333 (1080 × 2520), so the wider classes and the
    // tall rows are both covered.
    const std::pair<int, int> ekrani[] = {{1080, 1920}, {1080, 1800}, {800, 1280}, {720, 1080}, {768, 1024},
                                          {1080, 2160}, {1080, 2280}, {1080, 2340}, {1080, 2400}, {1080, 2520},
                                          {480, 800},   {1536, 2048}};
    for (auto [w, h] : ekrani) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Opcije o;
        o.sirina = w;
        o.visina = h;
        KameraOkruzenje t(o);
        t.OtvoriKameru();
        kontrolaKamere& k = *t.k;

        // The view in UI space is where the effect camera draws.
        const CameraScreenView v = CameraScreenViewInUi(w, h);
        // Turns two opposite corners of the view into pixels through the main camera and compares
        // them with the area of the effect camera. If the two disagreed, the overlap checks below
        // would test against the wrong square.
        const eng::Vec3 dl = t.glavna->WorldToScreenPoint({v.left, v.bottom, 0});
        const eng::Vec3 gd = t.glavna->WorldToScreenPoint({v.right, v.top, 0});
        const eng::Rect px = k.KameraSaEfektima->PixelRect();
        EXPECT_NEAR(dl.x, px.x, 0.01);
        EXPECT_NEAR(dl.y, px.y, 0.01);
        EXPECT_NEAR(gd.x, px.x + px.width, 0.01);
        EXPECT_NEAR(gd.y, px.y + px.height, 0.01);

        // Compares upright boxes by centre and half size. The scale is taken without its sign, as
        // a mirrored object has a negative one. The comparisons are strict, so a box that merely
        // touches the edge does not overlap: with a half width of 1 and its centre 1 outside, it
        // counts as clear.
        auto preklapa = [&](const eng::GameObject* o) {
            const auto* b = o->GetComponent<eng::BoxCollider>();
            const eng::Vec3 c = o->worldPosition();
            const eng::Vec3 s = o->lossyScale();
            const float hw = b->size.x * std::fabs(s.x) / 2, hh = b->size.y * std::fabs(s.y) / 2;
            return c.x + hw > v.left && c.x - hw < v.right && c.y + hh > v.bottom && c.y - hh < v.top;
        };
        for (eng::GameObject* d : {k.switch_kamera_dugme, k.dugme_timer, k.dugme_flashlight, k.dugme_settings})
            EXPECT_TRUE(preklapa(d)) << d->name;
        auto* fx = k.kontrola_efekata->GetComponent<kontrolaEfekata>();
        for (eng::GameObject* d : {k.screenshot_dugme, k.dugme_more_apps, k.dugme_galerija_kamera, k.back_dugme,
                                   fx->dugme_sledeci_efekat, fx->dugme_prethodni_efekat})
            EXPECT_FALSE(preklapa(d)) << d->name;
        const eng::Vec3 naslov = k.Za_Animaciju_Naslova->worldPosition();
        // The title is given a margin of 0.2 below its position in place of a box.
        EXPECT_GT(naslov.y - 0.2f, v.top);
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Picture-credits dialog

TEST(KontrolaTimerDijalog, ButtonsActOnAReleaseOverThePressedButton) {
    KameraOkruzenje t;
    eng::GameObject* d = t.scena().Find("TimerDijalog");
    ASSERT_NE(d, nullptr);
    auto* dijalog = d->GetComponent<kontrolaTimerDijalog>();
    ASSERT_NE(dijalog, nullptr);
    EXPECT_FALSE(d->activeSelf());
    d->SetActive(true);
    t.Frames(1);
    const std::string log = t.podaci.path() + "/url-requests.log";

    // The order of these three taps is the order of the lines expected in the request log.
    t.Dodirni(dijalog->dugme_za_licencu);
    t.Dodirni(dijalog->dugme_za_autora);
    t.Dodirni(dijalog->dugme_za_slicicu);
    auto zapis = eng::Files::ReadAll(log);
    ASSERT_TRUE(zapis.ok());
    // The whole content is compared, so one request too many or a repeated one fails as well.
    EXPECT_EQ(std::string(zapis->begin(), zapis->end()),
              "url " + kontrolaTimerDijalog::adresa_licence + "\nurl " + kontrolaTimerDijalog::adresa_autora +
                  "\nurl " + kontrolaTimerDijalog::adresa_slicice + "\n");
    // The comparison above uses the dialog's own constants on both sides and would pass with any
    // address. This line pins down which licence is linked.
    EXPECT_NE(kontrolaTimerDijalog::adresa_licence.find("creativecommons.org/licenses/by/2.0"), std::string::npos);

    // Press on a link, release on OK: nothing. A press beside every button keeps the
    // remembered one.
    t.Pritisni(t.Tacka(dijalog->dugme_za_licencu));
    t.Pusti(t.Tacka(dijalog->dugme_ok));
    EXPECT_TRUE(d->activeSelf());
    // An unchanged file size shows that the release over another button sent no further request.
    EXPECT_EQ(eng::Files::ReadAll(log)->size(), zapis->size());

    const int klikova = t.BrojZvuka(0);
    t.Dodirni(dijalog->dugme_ok);
    EXPECT_FALSE(d->activeSelf());
    EXPECT_EQ(t.BrojZvuka(0), klikova + 1);
    d->SetActive(true);
    t.Frames(1);
    t.Dodirni(dijalog->dugme_back);
    EXPECT_FALSE(d->activeSelf());
}

// A swipe across the live picture steps along the display order: to the left the next
// effect, to the right the previous one; a short swipe or a tap does nothing.
TEST(KameraEkran, SwipeAcrossThePictureStepsTheEffect) {
    KameraOkruzenje t;
    t.OtvoriKameru();
    t.Frames(10);
    auto* efekti = t.k->kontrola_efekata->GetComponent<kontrolaEfekata>();
    ASSERT_NE(efekti, nullptr);
    const eng::Camera* kam = t.k->KameraSaEfektima;
    const eng::Vec3 centar = kam->gameObject()->worldPosition();
    // Takes an offset from the centre of the picture in world units and gives screen pixels, so
    // the length of a swipe does not depend on the screen size.
    auto tacka = [&](float dx) {
        const eng::Vec3 p = kam->WorldToScreenPoint({centar.x + dx, centar.y, 0});
        return eng::Vec2{p.x, p.y};
    };
    // Plays a whole swipe with a frame after the press and after each of six moves, then returns
    // the resulting place in the display order. From 2 to -2 the moves go to 1.33, 0.67, 0, -0.67,
    // -1.33 and -2.
    auto potez = [&](float od, float doo) {
        eng::Input::FeedPress(0, tacka(od));
        t.engine->Frame();
        for (int i = 1; i <= 6; ++i) {
            eng::Input::FeedMove(0, tacka(od + (doo - od) * float(i) / 6));
            t.engine->Frame();
        }
        eng::Input::FeedRelease(0);
        t.Frames(2);
        return tabele_efekata::PozicijaEfekta(efekti->brojac);
    };
    const int p0 = tabele_efekata::PozicijaEfekta(efekti->brojac);
    ASSERT_GE(p0, 1);
    // Places run from 1 to 60 and wrap: 12 gives 13, and 60 % 60 + 1 gives 1.
    EXPECT_EQ(potez(2, -2), p0 % 60 + 1) << "to the left: next";
    EXPECT_EQ(potez(-2, 2), p0) << "to the right: previous";
    // This swipe is 0.8 units long against 4 for those that count. It starts from p0 again, as the
    // two before cancelled each other out.
    EXPECT_EQ(potez(0.4f, -0.4f), p0) << "a short swipe";
    EXPECT_EQ(potez(1, 1), p0) << "a tap";
    // A swipe whose press, moves and release all arrive before one frame (a fast flick, a
    // scripted drag) steps as well.
    eng::Input::FeedPress(0, tacka(2));
    // No frame runs between these events, so the swipe has to be recognised from what has gathered
    // by the next frame and not from the finger position seen frame by frame.
    for (float x : {1.0f, 0.0f, -1.0f, -2.0f}) eng::Input::FeedMove(0, tacka(x));
    eng::Input::FeedRelease(0);
    t.Frames(4);
    EXPECT_EQ(tabele_efekata::PozicijaEfekta(efekti->brojac), p0 % 60 + 1) << "all at once";
}

}  // namespace
