// kontrolaKamere: appearance, view setup, camera start and switch, the buttons of the live
// camera screen, the self-timer countdown and the capture of the square view into a PNG.
#include "camera/kontrola_kamere.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ctime>

#include "camera/kontrola_interfejs_slikanje.h"
#include "camera/kontrola_tekst_vreme_tajmera.h"
#include "core/komunikacija.h"
#include "core/kontrola_pocetni_ekran.h"
#include "core/miscellaneous_helper.h"
#include "effects/kontrola_efekata.h"
#include "platform/base/log.h"
#include "platform/engine/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/engine/time.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "settings/kontrola_settings.h"
#include "ui/animacije_naslova.h"

namespace {

using eng::Log;

// Switches every child of `dugme` off and then child `dete` on.
void SamoDete(eng::GameObject* dugme, int dete) {
    if (!dugme) return;
    for (auto& ch : dugme->children()) ch->SetActive(false);
    if (eng::GameObject* d = dugme->GetChild(dete)) d->SetActive(true);
}

void Ukljuci(eng::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// Noise of single-precision viewport values (1080 / 2340 = 0.46153846… is 1079.9998
// pixels) must not cost the picture a pixel row.
constexpr double kTolerancijaPiksela = 1e-3;

}  // namespace

kontrolaKamere::kontrolaKamere() {
    OnMessage("PokreniKameruPonovo",
              std::function<void(const std::string&)>([this](const std::string& s) { PokreniKameruPonovo(s); }));
    OnMessage("DobioPermisijuZaGaleriju",
              std::function<void(const std::string&)>([this](const std::string& s) { DobioPermisijuZaGaleriju(s); }));
    OnMessage("NijeDobioPermisijuZaGaleriju", std::function<void(const std::string&)>(
                                                  [this](const std::string& s) { NijeDobioPermisijuZaGaleriju(s); }));
    // The gallery and the settings screen switch this screen's objects on again before
    // they send this; the appearance has already restarted everything.
    OnMessage("PovratakIzGalerije", std::function<void()>([] { Log::Info("kontrolaKamere: PovratakIzGalerije"); }));
}

kontrolaInterfejsSlikanje* kontrolaKamere::Interfejs() const {
    if (!Interfejs_Za_Slikanje) {
        Log::Error("kontrolaKamere: Interfejs_Za_Slikanje is not set");
        return nullptr;
    }
    auto* ui = Interfejs_Za_Slikanje->GetComponent<kontrolaInterfejsSlikanje>();
    if (!ui) Log::Error("kontrolaKamere: Interfejs_Za_Slikanje carries no kontrolaInterfejsSlikanje");
    return ui;
}

bool kontrolaKamere::ObjekatJe(const eng::GameObject* pogodjen, const eng::GameObject* dugme) const {
    return pogodjen && dugme && (pogodjen == dugme || pogodjen->IsChildOf(dugme));
}

// ---------------------------------------------------------------------------------------
// Appearance

void kontrolaKamere::OnEnable() {
    // Textures nothing uses any more (the previous screen's) are let go first.
    Log::Info("OnEnableKontrolaKamere");
    eng::Resources::UnloadUnusedAssets();

    // A countdown or capture cut short by leaving the screen (back key, a device callback)
    // must not carry over: the countdown would fire a capture on its own and the hidden
    // controls would never come back.
    if (Text_Za_Timer && Text_Za_Timer->activeSelf()) {
        if (auto* anim = Text_Za_Timer->GetComponent<eng::Animator>()) anim->Stop();
        Text_Za_Timer->SetActive(false);
    }
    if (auto* ui = Interfejs()) ui->Ukljuci_Dugmice_Posle_Slikanja();

    // The first opening in a run prefers the front camera (the last one in the list).
    if (Podesavanja::pocetak_kamere) {
        Podesavanja::pocetak_kamere = false;
        const auto devices = eng::CameraSystem::Devices();
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].isFrontFacing) red_brojKamere = int32_t(i);
    }

    // The view is laid out for this screen, then the capture device opens.
    Podesi_Kameru();
    StartTask("StartCamera", StartCamera());

    // The picture folder exists before the first capture needs it.
    const std::string folder = eng::Files::PersistentDataPath() + Podesavanja::ime_foldera;
    if (!eng::Files::DirExists(folder)) {
        eng::Status st = eng::Files::CreateDir(folder);
        if (!st) Log::Error("kontrolaKamere: cannot create the picture folder " + folder + ": " + st.error());
    }

    // The buttons show the capture mode, the timer and the shuffle state; the gallery
    // button starts with its first look.
    PostaviIzgledDugmetaZaSlikanje(false);
    Proveri_i_Postavi_Timer_Dugme();
    PostaviIzgledDugmetaShuffle(false);
    if (dugme_galerija_kamera) SamoDete(dugme_galerija_kamera, 0);
    else Log::Error("kontrolaKamere: dugme_galerija_kamera is not set");

    // The title animation of the way the user came here.
    const auto prelaz = Podesavanja::trenutni_prelaz;
    AnimacijeNaslova* anim = AnimacijeNaslova::Anim;
    if (prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_kameru ||
        prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru) {
        Ukljuci(Za_Animaciju_Naslova, false);
        if (anim) {
            anim->Zavrsavaj_Animacije();
            anim->Animiraj_Naslov(prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_kameru
                                      ? AnimacijeNaslova::NaslovPhoto
                                      : AnimacijeNaslova::NaslovGallery,
                                  AnimacijeNaslova::Na_Desno);
            anim->Animiraj_Naslov(AnimacijeNaslova::NaslovCamera, AnimacijeNaslova::S_Leva);
        }
        StartTask("CekajKrajAnimacije", CekajKrajAnimacije());
    } else {
        if (anim) anim->Zavrsavaj_Animacije();
        Ukljuci(Za_Animaciju_Naslova, true);
    }
}

eng::Task kontrolaKamere::CekajKrajAnimacije() {
    co_await eng::WaitSeconds{0.83f};
    Ukljuci(Za_Animaciju_Naslova, true);
    if (AnimacijeNaslova::Anim) AnimacijeNaslova::Anim->Zavrsavaj_Animacije();
}

void kontrolaKamere::PostaviIzgledDugmetaZaSlikanje(bool pritisnuto) {
    if (!screenshot_dugme) {
        Log::Error("kontrolaKamere: screenshot_dugme is not set");
        return;
    }
    SamoDete(screenshot_dugme, pritisnuto ? 1 : 0);
}

void kontrolaKamere::PostaviIzgledDugmetaShuffle(bool pritisnuto) {
    if (!dugme_flashlight) {
        Log::Error("kontrolaKamere: dugme_flashlight is not set");
        return;
    }
    // The shuffle button's looks are the other way round: child 1 normal, child 0 pressed.
    eng::GameObject* normalno = dugme_flashlight->GetChild(1);
    eng::GameObject* pritisnut = dugme_flashlight->GetChild(0);
    Ukljuci(normalno, !pritisnuto);
    Ukljuci(pritisnut, pritisnuto);
}

// ---------------------------------------------------------------------------------------
// View setup

namespace {

// The view as a square of whole pixels. The renderer rounds every edge down, and so does
// the capture rectangle; an edge that falls on a pixel boundary exactly would, in single
// precision, land a hair below it for one and on it for the other (the view then loses a
// column the capture still counts: 639 × 640 on 3:4 screens), and a side that is not a
// whole number of pixels gives the view one column more or less than rows. So the side is
// rounded to whole pixels and an edge that lies within a hundredth of a pixel boundary
// moves a quarter pixel past it; every other edge stays where the layout puts it.
eng::Rect NaCelePiksele(eng::Rect vp, int sirina, int visina) {
    const double W = sirina, H = visina;
    const double strana = std::round(std::min(double(vp.width) * W, double(vp.height) * H));
    auto ivica = [](double p) {
        const double ceo = std::floor(p + 1e-3);
        double deo = p - ceo;
        if (deo < 0.01 || deo > 0.99) deo = ceo > 0 ? 0.25 : 0;
        return ceo + deo;
    };
    return {float(ivica(double(vp.x) * W) / W), float(ivica(double(vp.y) * H) / H), float(strana / W),
            float(strana / H)};
}

}  // namespace

eng::Rect kontrolaKamere::ViewportZaEkran(int sirina, int visina, AspecRatio klasa) {
    const float W = float(sirina), H = float(visina);
    const float r = H / W;
    switch (klasa) {
        case AspecRatio::_10_15:
        case AspecRatio::_3_4: {
            const float w = 0.625f * H / W;
            return NaCelePiksele({(1 - w) / 2, 0.305f, w, 0.625f}, sirina, visina);
        }
        case AspecRatio::_9_16:
        case AspecRatio::_9_15:
        case AspecRatio::_10_16:
        default: {
            const float c = (H - W) / H;
            const float k = r >= 2 ? -0.054f : 0.0f;
            return NaCelePiksele({0, c - 0.07f + k, 1, 1 - c}, sirina, visina);
        }
    }
}

void kontrolaKamere::Podesi_Kameru() {
    if (!KameraSaEfektima) {
        Log::Error("kontrolaKamere: KameraSaEfektima is not set");
    } else {
        KameraSaEfektima->orthographicSize = 5;
        KameraSaEfektima->viewport =
            ViewportZaEkran(eng::Screen::width(), eng::Screen::height(), Podesavanja::myAspectRatio);
        OsveziViewportVinjeta();
    }
    Podesavanja::skala_slike_koef = {1, 1, 1};
}

void kontrolaKamere::OsveziViewportVinjeta() {
    if (KameraZaVinjete && KameraSaEfektima) {
        KameraZaVinjete->viewport = KameraSaEfektima->viewport;
        KameraZaVinjete->orthographicSize = KameraSaEfektima->orthographicSize;
    }
}

// ---------------------------------------------------------------------------------------
// Camera start and switch

eng::Task kontrolaKamere::StartCamera() {
    // The picture goes back in front of the effect camera and nothing blocks touches.
    if (SlikaPrava) SlikaPrava->localPosition = {0, 0, 1};
    else Log::Error("kontrolaKamere: SlikaPrava is not set");
    Ukljuci(Kolajder, false);

    // The chosen device opens. Errors here are logged and the task goes on to the wait, which ends at once
    // when there is no capture to read.
    const auto devices = eng::CameraSystem::Devices();
    eng::Resources::UnloadUnusedAssets();
    bool prednja = false;
    broj_kamera = int32_t(devices.size());
    TeksturaKamera.reset();
    if (devices.empty()) {
        Log::Error("kontrolaKamere: no capture device");
    } else if (red_brojKamere < 0 || red_brojKamere >= int32_t(devices.size())) {
        Log::Error("kontrolaKamere: no capture device at index " + std::to_string(red_brojKamere) + " (" +
                   std::to_string(devices.size()) + " devices)");
    } else {
        deviceName = devices[size_t(red_brojKamere)].name;
        prednja = devices[size_t(red_brojKamere)].isFrontFacing;
        Log::Info("<color=white>Camera:</color> TeksturaKamera.Play()");
        Log::Info("kontrolaKamere: camera " + std::to_string(red_brojKamere) + " \"" + deviceName + "\"");
        auto otvorena = eng::CameraSystem::Open(deviceName, eng::Screen::width(), eng::Screen::height());
        if (!otvorena.ok()) {
            Log::Error("kontrolaKamere: " + otvorena.error());
        } else {
            TeksturaKamera = std::move(otvorena).value();
            TeksturaKamera->Play();
            if (finalalnaSlikaMat) finalalnaSlikaMat->mainTexture = TeksturaKamera->texture();
            else Log::Error("kontrolaKamere: finalalnaSlikaMat is not set");
        }
    }

    // Wait for real frames (a capture reports 16 × 16 before its first one).
    if (!TeksturaKamera) co_return;
    int visina = TeksturaKamera->height();
    Log::Info("<color=white>Camera:</color> while(TeksturaKamera.height<50)");
    while (visina < 50) {
        co_await eng::WaitFrames{2};
        if (!TeksturaKamera) co_return;
        visina = TeksturaKamera->height();
    }

    // As tall as the view, in the capture's proportions, turned upright; a front
    // camera is mirrored so the picture moves like a mirror image.
    if (SlikaPrava) {
        const float s = 2 * (KameraSaEfektima ? KameraSaEfektima->orthographicSize : 5.0f);
        const float w = float(TeksturaKamera->width()), h = float(TeksturaKamera->height());
        SlikaPrava->localScale = {w / (h / s), s, 1};
        const float a = float(TeksturaKamera->videoRotationAngle());
        if (prednja) {
            SlikaPrava->localRotation = a;
            SlikaPrava->localScale.x = -SlikaPrava->localScale.x;
        } else {
            SlikaPrava->localRotation = -a;
        }
    }

    // The gallery button shows the newest picture of the device gallery.
    MiscellaneousHelper::GetZadnjiFajlSrediIPosaljiPoruku();
}

void kontrolaKamere::SwitchKamera() {
    StopTask("SwitchKameraKor");
    StartTask("SwitchKameraKor", SwitchKameraKor());
}

eng::Task kontrolaKamere::SwitchKameraKor() {
    if (broj_kamera < 2) {
        co_await eng::WaitFrames{1};
        co_return;
    }
    if (TeksturaKamera) TeksturaKamera->Stop();
    co_await eng::WaitEndOfFrame{};
    co_await eng::WaitSeconds{0.1f};
    co_await eng::WaitEndOfFrame{};
    // Only the first two devices take turns; a third one is reached only by the first
    // opening's front-camera choice.
    red_brojKamere = red_brojKamere == 0 ? 1 : 0;
    StartTask("StartCamera", StartCamera());
    co_await eng::WaitFrames{1};
}

void kontrolaKamere::PokreniKameruPonovo(const std::string& /*argument*/) {
    if (!isActiveAndEnabled()) {
        Log::Warning("kontrolaKamere: PokreniKameruPonovo while the camera screen is off");
        return;
    }
    if (!TeksturaKamera || !TeksturaKamera->isPlaying()) StartTask("StartCamera", StartCamera());
}

void kontrolaKamere::OnPause(bool paused) {
    StopTask("pokreniKameruPonovoKor");
    if (!paused) StartTask("pokreniKameruPonovoKor", pokreniKameruPonovoKor());
}

eng::Task kontrolaKamere::pokreniKameruPonovoKor() {
    co_await eng::WaitSeconds{0.4f};
    PokreniKameruPonovo("");
}

// ---------------------------------------------------------------------------------------
// Hand-overs

void kontrolaKamere::PovratakNaPocetniEkran() {
    if (TeksturaKamera) TeksturaKamera->Stop();
    if (pocetniEkran) pocetniEkran->SetActive(true);
    else Log::Error("kontrolaKamere: pocetniEkran is not set");
}

void kontrolaKamere::Ukljuci_Settings() {
    if (TeksturaKamera) TeksturaKamera->Stop();
    if (SlikaPrava) SlikaPrava->localRotation = 0;
    if (!kontrolaSettings::Otvori(HolderSettings, UlazUGaleriju::ulazIzSlikanjaKamere))
        Log::Error("kontrolaKamere: HolderSettings is not set");
}

void kontrolaKamere::UkljuciGaleriju() {
    if (SlikaPrava) SlikaPrava->localRotation = 0;
    if (Galerija) Galerija->SetActive(true);
    else Log::Error("kontrolaKamere: Galerija is not set");
}

void kontrolaKamere::Shuffle_Effect() {
    if (!kontrola_efekata) {
        Log::Error("kontrolaKamere: kontrola_efekata is not set");
        return;
    }
    kontrola_efekata->SendMessage("ShuffleEffect");
}

void kontrolaKamere::IzKamereUGaleriju() {
    if (Komunikacija::Sistem) Komunikacija::Sistem->treba_da_bira_sliku = true;
    else Log::Error("kontrolaKamere: no hub (Komunikacija::Sistem)");
    TraziPermisijuZaGaleriju();
}

void kontrolaKamere::TraziPermisijuZaGaleriju() {
    if (Komunikacija::Sistem) Komunikacija::Sistem->TraziPermisijuZaGaleriju();
    else Log::Error("kontrolaKamere: no hub (Komunikacija::Sistem)");
}

void kontrolaKamere::DobioPermisijuZaGaleriju(const std::string& /*argument*/) {
    Log::Info(" -> DobioPermisijuZaGaleriju kontrola kamere");
    eng::Prefs::SetInt("permisija_za_galeriju_", 1);
    Pokreni_Galeriju();
}

void kontrolaKamere::NijeDobioPermisijuZaGaleriju(const std::string& /*argument*/) {}

void kontrolaKamere::Pokreni_Galeriju() {
    Podesavanja::trenutnoStanjeAplikacije = StanjeAplikacije::SlikaIzGalerije;
    if (Komunikacija::Sistem) Komunikacija::Sistem->OdaberiSliku();
    else Log::Error("kontrolaKamere: no hub (Komunikacija::Sistem)");
}

void kontrolaKamere::UkljuciLoader() {
    if (Komunikacija::Sistem) Komunikacija::Sistem->UpaliLoader();
}

eng::Task kontrolaKamere::GalerijaKorutina() {
    co_await eng::WaitSeconds{0.2f};
    if (Podesavanja::iz_kamere_u_galeriju_novo) {
        IzKamereUGaleriju();
        co_return;
    }
    // The start screen comes back and opens the picker from there.
    kontrolaPocetniEkran* pocetni =
        skripta_pocetni_ekran ? skripta_pocetni_ekran->GetComponent<kontrolaPocetniEkran>() : nullptr;
    if (pocetni) pocetni->IzKamereUGaleriju();
    else Log::Error("kontrolaKamere: skripta_pocetni_ekran carries no kontrolaPocetniEkran");
}

// ---------------------------------------------------------------------------------------
// Buttons

void kontrolaKamere::OnUpdate() {
    if (eng::Input::KeyUp(eng::Key::Escape)) {
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_pocetni;
        PovratakNaPocetniEkran();
        return;
    }
    if (!eng::Input::PrimaryDown() && !eng::Input::PrimaryUp()) return;
    const eng::Camera* main = eng::Camera::Main();
    if (!main) return;

    if (eng::Input::PrimaryDown()) {
        const eng::RaycastHit hit = eng::Physics::Raycast(main, eng::Input::PrimaryPosition());
        if (ObjekatJe(hit.object, screenshot_dugme)) PostaviIzgledDugmetaZaSlikanje(true);
        if (ObjekatJe(hit.object, dugme_flashlight)) PostaviIzgledDugmetaShuffle(true);
    }
    if (!eng::Input::PrimaryUp()) return;

    // The looks always go back; the button under the finger acts, wherever the press began.
    PostaviIzgledDugmetaZaSlikanje(false);
    PostaviIzgledDugmetaShuffle(false);
    const eng::RaycastHit hit = eng::Physics::Raycast(main, eng::Input::PrimaryPosition());
    if (!hit) return;
    Zvuci* zvuci = Zvuci::mZvuci;
    auto klik = [zvuci] {
        if (zvuci) zvuci->Pusti_Zvuk_0();
    };

    if (ObjekatJe(hit.object, switch_kamera_dugme)) {
        klik();
        SwitchKamera();
    } else if (ObjekatJe(hit.object, screenshot_dugme)) {
        // No click: the shutter sound plays at the capture.
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share;
        TimerForScreenshot();
    } else if (ObjekatJe(hit.object, back_dugme)) {
        klik();
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_pocetni;
        PovratakNaPocetniEkran();
    } else if (ObjekatJe(hit.object, dugme_galerija_kamera)) {
        klik();
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_intent;
        if (TeksturaKamera) TeksturaKamera->Stop();
        StopTask("GalerijaKorutina");
        StartTask("GalerijaKorutina", GalerijaKorutina());
    } else if (ObjekatJe(hit.object, dugme_timer)) {
        klik();
        ToggleTimer();
    } else if (ObjekatJe(hit.object, dugme_settings)) {
        klik();
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_settings;
        Ukljuci_Settings();
    } else if (ObjekatJe(hit.object, dugme_flashlight)) {
        if (zvuci) zvuci->Pusti_Zvuk_3();
        Shuffle_Effect();
    } else if (ObjekatJe(hit.object, dugme_more_apps)) {
        klik();
        if (Komunikacija::Sistem) Komunikacija::Sistem->MoreApps();
        else Log::Error("kontrolaKamere: no hub (Komunikacija::Sistem)");
    }
}

// ---------------------------------------------------------------------------------------
// Self-timer

void kontrolaKamere::ToggleTimer() {
    if (!Podesavanja::timerONOFF) {
        Podesavanja::timerONOFF = true;
        Podesavanja::timer = 3;
    } else if (Podesavanja::timer == 3) {
        Podesavanja::timer = 6;
    } else if (Podesavanja::timer == 6) {
        Podesavanja::timer = 9;
    } else {
        // Off keeps the length 9; switching on again starts at 3.
        Podesavanja::timerONOFF = false;
    }
    Proveri_i_Postavi_Timer_Dugme();
}

void kontrolaKamere::Proveri_i_Postavi_Timer_Dugme() {
    if (!dugme_timer) {
        Log::Error("kontrolaKamere: dugme_timer is not set");
        return;
    }
    eng::GameObject* ukljucen = dugme_timer->GetChild(0);
    eng::GameObject* iskljucen = dugme_timer->GetChild(1);
    if (Podesavanja::timerONOFF) {
        Ukljuci(ukljucen, true);
        Ukljuci(iskljucen, false);
        eng::GameObject* natpis = ukljucen ? ukljucen->GetChild(0) : nullptr;
        auto* tekst = natpis ? natpis->GetComponent<kontrolaTekstVremeTajmera>() : nullptr;
        if (tekst) tekst->PodesiTekstZaVremeTajmera();
        else Log::Error("kontrolaKamere: the timer button's label carries no kontrolaTekstVremeTajmera");
    } else {
        Ukljuci(ukljucen, false);
        Ukljuci(iskljucen, true);
    }
}

void kontrolaKamere::TimerForScreenshot() {
    if (!Podesavanja::timerONOFF) {
        StartTask("ScreenApplicationShot", ScreenApplicationShot());
        return;
    }
    auto* tekst = Text_Za_Timer ? Text_Za_Timer->GetComponent<eng::TextLabel>() : nullptr;
    auto* anim = Text_Za_Timer ? Text_Za_Timer->GetComponent<eng::Animator>() : nullptr;
    if (!tekst || !anim) {
        // Without the countdown object nothing would ever tick: take the picture now.
        Log::Error("kontrolaKamere: Text_Za_Timer needs a TextLabel and an Animator; capturing at once");
        StartTask("ScreenApplicationShot", ScreenApplicationShot());
        return;
    }
    // The blocker keeps the buttons from interrupting the countdown.
    if (Kolajder) Kolajder->SetActive(true);
    else Log::Error("kontrolaKamere: Kolajder is not set");
    Text_Za_Timer->SetActive(true);
    tekst->text = std::to_string(Podesavanja::timer);
    brojac_tajmer = Podesavanja::timer;
    anim->SetEnabled(true);
    anim->Play(kKlipTajmera);
    Log::Info("kontrolaKamere: odbrojavanje " + tekst->text);
}

void kontrolaKamere::Promeni_Tekst_Za_Tajmer() {
    auto* tekst = Text_Za_Timer ? Text_Za_Timer->GetComponent<eng::TextLabel>() : nullptr;
    auto* anim = Text_Za_Timer ? Text_Za_Timer->GetComponent<eng::Animator>() : nullptr;
    brojac_tajmer -= 1;
    if (tekst) tekst->text = std::to_string(brojac_tajmer);
    if (brojac_tajmer > 0) {
        Log::Info("kontrolaKamere: odbrojavanje " + std::to_string(brojac_tajmer));
        return;
    }
    if (tekst) tekst->text = "";
    if (anim) anim->Stop();
    Ukljuci(Text_Za_Timer, false);
    StartTask("ScreenApplicationShot", ScreenApplicationShot());
}

// ---------------------------------------------------------------------------------------
// Capture

eng::IntRect kontrolaKamere::PravougaonikSnimka(const eng::Camera& kamera) {
    // The viewport corners in screen pixels. They are taken in double precision, like the
    // renderer takes them when it decides which pixel rows belong to the view (each edge
    // rounded down); the camera's single-precision conversion can put an edge such as
    // 0.33 × 800 = 263.99998 on row 264 while the renderer draws from row 263, and the
    // picture would then take a row from outside the view.
    const double W = eng::Screen::width(), H = eng::Screen::height();
    const eng::Rect vp = kamera.viewport;
    const double levo = double(vp.x) * W, dole = double(vp.y) * H;
    const double desno = (double(vp.x) + double(vp.width)) * W, gore = (double(vp.y) + double(vp.height)) * H;
    eng::IntRect r;
    r.x = int(std::floor(levo));
    r.y = int(std::floor(dole));
    // Never wider or taller than the pixels the renderer gives the view.
    r.width = std::min(int(std::floor(desno - levo + kTolerancijaPiksela)), int(std::floor(desno)) - r.x);
    r.height = std::min(int(std::floor(gore - dole + kTolerancijaPiksela)), int(std::floor(gore)) - r.y);
    return r;
}

std::string kontrolaKamere::VremenskiZig(int64_t unixSekunde) {
    const std::time_t t = std::time_t(unixSekunde);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[80];  // 12 digits; room for the compiler's worst case of every field
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d", utc.tm_year % 100, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buf;
}

// Two pictures of the same second must not overwrite each other, and the names must keep
// sorting in capture order under plain byte order (the gallery lists by name). The first
// picture of a second is "Photo0<stamp>.png"; later ones get "_<n>" before ".png", with n
// one above the highest suffix of that second already in the folder. Since '.' (0x2E)
// sorts before '_' (0x5F), "…07.png" < "…07_1.png" < "…07_2.png" < "…08.png". Suffixes
// of more digits are preceded by one '~' (0x7E, above every digit) per extra digit, so
// "_9" < "_~10" < "_~99" < "_~~100" keeps the order past nine pictures in a second.
std::string kontrolaKamere::PutanjaNoveSlike(const std::string& folder, const std::string& zig) {
    const std::string osnova = "Photo0" + zig;
    const std::string prva = folder + "/" + osnova + ".png";
    auto zauzeto = [](const std::string& p) { return eng::Files::FileExists(p) || eng::Files::DirExists(p); };
    if (!zauzeto(prva)) return prva;
    int najveci = 0;
    for (const std::string& put : eng::Files::ListFiles(folder)) {
        const std::string ime = eng::Files::FileName(put);
        if (ime.size() <= osnova.size() + 5 || ime.compare(0, osnova.size(), osnova) != 0) continue;
        if (ime.compare(ime.size() - 4, 4, ".png") != 0 || ime[osnova.size()] != '_') continue;
        std::string broj = ime.substr(osnova.size() + 1, ime.size() - osnova.size() - 5);
        broj.erase(0, broj.find_first_not_of('~'));
        if (broj.empty() || broj.size() > 9 || broj.find_first_not_of("0123456789") != std::string::npos) continue;
        najveci = std::max(najveci, std::stoi(broj));
    }
    for (int n = najveci + 1;; ++n) {
        const std::string cifre = std::to_string(n);
        const std::string put = folder + "/" + osnova + "_" + std::string(cifre.size() - 1, '~') + cifre + ".png";
        if (!zauzeto(put)) return put;
    }
}

eng::Result<std::string> kontrolaKamere::SacuvajNovuSliku(const std::string& folder, const std::string& zig,
                                                          std::span<const uint8_t> png) {
    // Each lost race means another run took the name just found free; the next free
    // name is looked up again.
    for (int pokusaj = 0; pokusaj < 1000; ++pokusaj) {
        const std::string put = PutanjaNoveSlike(folder, zig);
        auto upis = eng::Files::WriteNew(put, png);
        if (!upis) return eng::Fail(upis.error());
        if (upis.value()) return put;
    }
    return eng::Fail("kontrolaKamere: no free picture name for the stamp " + zig);
}

eng::Image kontrolaKamere::IsecakSlike(const eng::Image& snimak, eng::IntRect p) {
    if (p.height <= 3) return {};
    return snimak.BlockFromBottomLeft(p.x, p.y + 3, p.width, p.height - 3);
}

void kontrolaKamere::SlikanjeNijeUspelo(const std::string& razlog, const std::string& privremeniFajl) {
    Log::Error("kontrolaKamere: picture not saved: " + razlog);
    if (!privremeniFajl.empty() && eng::Files::FileExists(privremeniFajl)) eng::Files::Delete(privremeniFajl);
    if (Komunikacija::Sistem) Komunikacija::Sistem->UgasiLoader();
    Ukljuci(Kolajder, false);
    if (auto* ui = Interfejs()) ui->Ukljuci_Dugmice_Posle_Slikanja();
    StartTask("StartCamera", StartCamera());
}

eng::Task kontrolaKamere::ScreenApplicationShot() {
    // Nothing but the view may be in the picture, and nothing may interrupt.
    if (Kolajder) Kolajder->SetActive(true);
    else Log::Error("kontrolaKamere: Kolajder is not set");
    if (auto* ui = Interfejs()) ui->Iskljuci_Dugmice_Pri_Slikanju();

    // The picture keeps the part of the screen the effect camera shows.
    if (!KameraSaEfektima) {
        SlikanjeNijeUspelo("KameraSaEfektima is not set", "");
        co_return;
    }
    eng::IntRect p = PravougaonikSnimka(*KameraSaEfektima);

    // The screen capture goes to a temporary file named by the capture's time stamp.
    const std::string folder = eng::Files::PersistentDataPath() + Podesavanja::ime_foldera;
    const auto sada = std::chrono::system_clock::to_time_t(Sada());
    const std::string zig = VremenskiZig(int64_t(sada));
    const std::string privremeni = Komunikacija::PutanjaPrivremenogSnimka(folder, zig);
    // A leftover of an interrupted capture of the same second must not pass for this
    // capture's screen shot.
    if (eng::Files::FileExists(privremeni)) eng::Files::Delete(privremeni);

    // The engine says when it could not write the capture; waiting on is pointless then.
    const bool usko = eng::Screen::width() < 600;
    auto neuspehSnimka = std::make_shared<std::string>();
    eng::Engine::Get().CaptureScreenshot(privremeni, usko ? 2 : 1, eng::PngLevel::Stored,
                                         [neuspehSnimka](const eng::Status& st) {
                                             if (!st) *neuspehSnimka = st.error();
                                         });
    co_await eng::WaitEndOfFrame{};

    // The live picture holds still while the picture is made; the loader shows and the
    // shutter sounds.
    if (TeksturaKamera) TeksturaKamera->Pause();
    if (Komunikacija::Sistem) Komunikacija::Sistem->UpaliLoader();
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_1();
    const double t0 = eng::Time::Seconds();

    // The engine writes the capture atomically after rendering the frame.
    while (!eng::Files::FileExists(privremeni)) {
        co_await eng::WaitFrames{2};
        if (!neuspehSnimka->empty()) {
            SlikanjeNijeUspelo("the screen capture failed: " + *neuspehSnimka, privremeni);
            co_return;
        }
        if (eng::Time::Seconds() > t0 + kCekanjeSnimkaSekundi) {
            SlikanjeNijeUspelo("no screen capture within 5 s", privremeni);
            co_return;
        }
    }
    co_await eng::WaitEndOfFrame{};
    co_await eng::WaitSeconds{0.2f};

    // The screen capture is read back.
    auto snimak = eng::LoadImageFile(privremeni);
    if (!snimak.ok()) {
        SlikanjeNijeUspelo("cannot read the screen capture: " + snimak.error(), privremeni);
        co_return;
    }
    Log::Info("zavrseno prvo cekanje");

    // The capture of a narrow screen was rendered at twice the size.
    if (usko) p = {p.x * 2, p.y * 2, p.width * 2, p.height * 2};

    // The view without its bottom three pixel rows.
    eng::Image slika = IsecakSlike(*snimak, p);
    if (slika.empty()) {
        SlikanjeNijeUspelo("the view (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                               std::to_string(p.width) + " x " + std::to_string(p.height) +
                               ") does not fit the screen capture of " + std::to_string(snimak->width) + " x " +
                               std::to_string(snimak->height),
                           privremeni);
        co_return;
    }

    // Written atomically: either the whole picture is there or nothing is.
    auto png = eng::EncodePng(slika, eng::PngLevel::Fast);
    if (!png) {
        SlikanjeNijeUspelo(png.error(), privremeni);
        co_return;
    }
    auto sacuvana = SacuvajNovuSliku(folder, zig, png.value());
    if (!sacuvana) {
        SlikanjeNijeUspelo(sacuvana.error(), privremeni);
        co_return;
    }
    const std::string konacni = sacuvana.value();
    eng::Files::Delete(privremeni);

    // The saved picture is there before the gallery opens on it. The write above is done
    // when it returns, so this normally ends at once; a file that something else took
    // away meanwhile gives up after the same time as the wait for the screen capture.
    const double t1 = eng::Time::Seconds();
    while (!eng::Files::FileExists(konacni)) {
        co_await eng::WaitFrames{2};
        if (eng::Time::Seconds() > t1 + kCekanjeSnimkaSekundi) {
            SlikanjeNijeUspelo("the saved picture " + konacni + " did not appear within 5 s", "");
            co_return;
        }
    }
    Log::Info("kontrolaKamere: picture saved: " + konacni);
    if (TeksturaKamera) TeksturaKamera->Stop();
    Ukljuci(Kolajder, false);
    Podesavanja::myUlazUGaleriju = UlazUGaleriju::ulazIzSlikanjaKamere;
    Podesavanja::slika_za_ulaz_u_galeriju = konacni;
    if (auto* ui = Interfejs()) ui->Ukljuci_Dugmice_Posle_Slikanja();
    if (kontrola_efekata) {
        if (auto* efekti = kontrola_efekata->GetComponent<kontrolaEfekata>()) efekti->DeaktivirajVinjete();
        else Log::Error("kontrolaKamere: kontrola_efekata carries no kontrolaEfekata");
    } else {
        Log::Error("kontrolaKamere: kontrola_efekata is not set");
    }
    UkljuciGaleriju();
}
