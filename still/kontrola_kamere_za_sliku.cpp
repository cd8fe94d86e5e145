// kontrolaKamereZaSlikuIzGalerijeUredjaja: appearance, the viewport for the cropped
// picture, the buttons and the capture of the graded picture into a PNG.
#include "still/kontrola_kamere_za_sliku.h"

#include <chrono>

#include "camera/kontrola_interfejs_slikanje.h"
#include "camera/kontrola_kamere.h"
#include "core/komunikacija.h"
#include "core/kontrola_pocetni_ekran.h"
#include "effects/kontrola_efekata.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/time.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "core/zvuci.h"
#include "ui/animacije_naslova.h"

namespace {

using eng::Log;

// Fits the effect camera to the cropped picture, turns touches into screen changes, and saves the
// graded view as a PNG. Enabling the screen sets the viewport, clears the touch blocker and resets
// the button looks, so it recovers from whatever state it was left in. Button actions run on
// release and record the transition before they switch screens. The capture is a task spread over
// many frames: it hides the controls, waits for a screen capture file, cuts the camera's rectangle
// out of it, writes the result and opens the gallery; its failures go through SlikanjeNijeUspelo,
// which gives the controls back.
void Ukljuci(eng::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// Switches every child of `dugme` off, then child `dete` on.
void SamoDete(eng::GameObject* dugme, int dete) {
    if (!dugme) return;
    for (auto& ch : dugme->children()) ch->SetActive(false);
    Ukljuci(dugme->GetChild(dete), true);
}

// A hit on a child, such as one of a button's looks, counts as a hit on the button. A miss or an
// unset button gives false, so callers need no null checks.
bool Na(const eng::GameObject* pogodjen, const eng::GameObject* dugme) {
    return pogodjen && dugme && (pogodjen == dugme || pogodjen->IsChildOf(dugme));
}

void Klik() {
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
}

}  // namespace

kontrolaKamereZaSlikuIzGalerijeUredjaja::kontrolaKamereZaSlikuIzGalerijeUredjaja() {
    // The handler only logs; controls and looks are restored by OnEnable.
    OnMessage("PovratakIzGalerije", std::function<void()>([] {
                  Log::Info("kontrolaKamereZaSlikuIzGalerijeUredjaja: PovratakIzGalerije");
              }));
}

kontrolaInterfejsSlikanje* kontrolaKamereZaSlikuIzGalerijeUredjaja::Interfejs() const {
    auto* ui = Interfejs_Za_Slikanje ? Interfejs_Za_Slikanje->GetComponent<kontrolaInterfejsSlikanje>() : nullptr;
    if (!ui) Log::Error("kontrolaKamereZaSlikuIzGalerijeUredjaja: Interfejs_Za_Slikanje carries no kontrolaInterfejsSlikanje");
    return ui;
}

// ---------------------------------------------------------------------------------------
// The view

kontrolaKamereZaSlikuIzGalerijeUredjaja::Pogled kontrolaKamereZaSlikuIzGalerijeUredjaja::PogledZaSliku(
    int sirina, int visina, AspecRatio klasa, eng::Vec3 s) {
    // The crop frame (the live camera's square, on whole pixels), narrowed on the same
    // centre to the part the picture covers: a band lower than the frame keeps s.y / 10
    // of its height, one narrower keeps s.x / 10 of its width.
    const eng::Rect okvir = kontrolaKamere::ViewportZaEkran(sirina, visina, klasa);
    Pogled p;
    p.viewport = okvir;
    // A 10 × 5.625 picture keeps 0.5625 of the frame's height, and the viewport moves up by
    // 0.21875 of that height to stay centred. A picture that fills the frame on its shorter side
    // takes neither branch and keeps the whole frame.
    if (s.y < s.x && s.y < 10) {
        const float deo = s.y / 10;
        // The half-height must shrink with the viewport: 2.8125 over a viewport 1 / 0.5625 times
        // as wide as high still shows 10 units across, so the picture keeps its size on screen.
        p.polaVisine = s.y / 2;
        p.viewport.height = okvir.height * deo;
        p.viewport.y = okvir.y + okvir.height * (1 - deo) / 2;
    } else if (s.y > s.x && s.x < 10) {
        // Here the half-height stays 5, because the viewport's height is unchanged and the visible
        // width follows its aspect. A 7.5 × 10 picture gets 0.75 of the width, moved right by
        // 0.125 of it.
        const float deo = s.x / 10;
        p.viewport.width = okvir.width * deo;
        p.viewport.x = okvir.x + okvir.width * (1 - deo) / 2;
    }
    return p;
}

void kontrolaKamereZaSlikuIzGalerijeUredjaja::Podesi_Kameru() {
    if (!KameraSaEfektima || !SlikaPrava) {
        Log::Error("kontrolaKamereZaSlikuIzGalerijeUredjaja: KameraSaEfektima or SlikaPrava is not set");
        return;
    }
    const Pogled p =
        PogledZaSliku(eng::Screen::width(), eng::Screen::height(), Podesavanja::myAspectRatio, SlikaPrava->localScale);
    KameraSaEfektima->orthographicSize = p.polaVisine;
    KameraSaEfektima->viewport = p.viewport;
}

// ---------------------------------------------------------------------------------------
// Appearance

void kontrolaKamereZaSlikuIzGalerijeUredjaja::OnEnable() {
    Log::Info("OnEnableKontrolaPhotos");
    eng::Resources::UnloadUnusedAssets();
    Podesi_Kameru();
    StartTask("PocetniKorak", PocetniKorak());
    const std::string folder = eng::Files::PersistentDataPath() + Podesavanja::ime_foldera;
    // A failure here is only logged and the screen stays usable.
    if (!eng::Files::DirExists(folder)) {
        eng::Status st = eng::Files::CreateDir(folder);
        if (!st) Log::Error("kontrolaKamereZaSlikuIzGalerijeUredjaja: cannot create " + folder + ": " + st.error());
    }
    // A capture cut short by leaving the screen must not leave the controls hidden.
    if (auto* ui = Interfejs()) ui->Ukljuci_Dugmice_Posle_Slikanja_Slike_Iz_Galerije();
    PrstGoreScreenShot();
    Podesi_Gallery_Camera_Switch_Dugme();
    Proveri_i_Postavi_Flashlight_Dugme();
    Animacija_Naslova();
}

// Takes the touch blocker away, both when the screen appears and after a failed capture, since
// ScreenApplicationShot switches it on as its first step.
eng::Task kontrolaKamereZaSlikuIzGalerijeUredjaja::PocetniKorak() {
    Ukljuci(Kolajder, false);
    co_await eng::WaitFrames{1};
}

void kontrolaKamereZaSlikuIzGalerijeUredjaja::Animacija_Naslova() {
    const auto prelaz = Podesavanja::trenutni_prelaz;
    AnimacijeNaslova* anim = AnimacijeNaslova::Anim;
    const bool izGalerije = prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru_za_sliku;
    const bool izCropa = prelaz == Prelazi_Iz_Ekrana_U_Ekran::iz_cropa_u_kameru_za_sliku;
    // Only arrivals from the gallery or the crop screen slide the titles; for others, running
    // animations are ended and the screen's own title shows at once.
    if (!izGalerije && !izCropa) {
        if (anim) anim->Zavrsavaj_Animacije();
        Ukljuci(Za_Animaciju_Naslova, true);
        return;
    }
    // The screen's own title stays hidden while the animated ones move, and CekajKrajAnimacije
    // brings it back after 0.83 s.
    Ukljuci(Za_Animaciju_Naslova, false);
    if (anim) {
        // Animations still running from an earlier change are ended before the new pair starts.
        // The two cases mirror each other: the Photo title enters from the left or the right, and
        // the old title leaves on the opposite side.
        anim->Zavrsavaj_Animacije();
        if (izGalerije) {
            anim->Animiraj_Naslov(AnimacijeNaslova::NaslovPhoto, AnimacijeNaslova::S_Leva);
            anim->Animiraj_Naslov(AnimacijeNaslova::NaslovGallery, AnimacijeNaslova::Na_Desno);
        } else {
            anim->Animiraj_Naslov(AnimacijeNaslova::NaslovCrop, AnimacijeNaslova::Na_Levo);
            anim->Animiraj_Naslov(AnimacijeNaslova::NaslovPhoto, AnimacijeNaslova::S_Desna);
        }
    }
    StartTask("CekajKrajAnimacije", CekajKrajAnimacije());
}

eng::Task kontrolaKamereZaSlikuIzGalerijeUredjaja::CekajKrajAnimacije() {
    co_await eng::WaitSeconds{0.83f};
    Ukljuci(Za_Animaciju_Naslova, true);
    if (AnimacijeNaslova::Anim) AnimacijeNaslova::Anim->Zavrsavaj_Animacije();
}

void kontrolaKamereZaSlikuIzGalerijeUredjaja::OnPause(bool paused) {
    if (!paused) UkljuciLoader();
}

// ---------------------------------------------------------------------------------------
// Button looks

void kontrolaKamereZaSlikuIzGalerijeUredjaja::PrstDoleScreenShot() { SamoDete(screenshot_dugme, 3); }
void kontrolaKamereZaSlikuIzGalerijeUredjaja::PrstGoreScreenShot() { SamoDete(screenshot_dugme, 2); }

void kontrolaKamereZaSlikuIzGalerijeUredjaja::PrstDoleNaShuffleEffect() {
    if (!dugme_flashlight) return;
    Ukljuci(dugme_flashlight->GetChild(0), true);
    Ukljuci(dugme_flashlight->GetChild(1), false);
}

// Also runs on each release, wherever the finger is, so a press that slides off the button does
// not leave it looking pressed.
void kontrolaKamereZaSlikuIzGalerijeUredjaja::Proveri_i_Postavi_Flashlight_Dugme() {
    if (!dugme_flashlight) return;
    Ukljuci(dugme_flashlight->GetChild(1), true);
    Ukljuci(dugme_flashlight->GetChild(0), false);
}

void kontrolaKamereZaSlikuIzGalerijeUredjaja::Podesi_Gallery_Camera_Switch_Dugme() {
    if (!dugme_galerija_kamera) return;
    Ukljuci(dugme_galerija_kamera->GetChild(1), true);
    Ukljuci(dugme_galerija_kamera->GetChild(0), false);
}

// ---------------------------------------------------------------------------------------
// Hand-overs

void kontrolaKamereZaSlikuIzGalerijeUredjaja::Shuffle_Effect() {
    if (kontrola_efekata) kontrola_efekata->SendMessage("ShuffleEffect");
    else Log::Error("kontrolaKamereZaSlikuIzGalerijeUredjaja: kontrola_efekata is not set");
}

void kontrolaKamereZaSlikuIzGalerijeUredjaja::PovratakNaPocetniEkran() {
    auto* pocetni = skripta_pocetni_ekran ? skripta_pocetni_ekran->GetComponent<kontrolaPocetniEkran>() : nullptr;
    if (pocetni) pocetni->Back_Iz_Galerije_Na_Crop();
    else Log::Error("kontrolaKamereZaSlikuIzGalerijeUredjaja: skripta_pocetni_ekran carries no kontrolaPocetniEkran");
}

void kontrolaKamereZaSlikuIzGalerijeUredjaja::UkljuciGaleriju() {
    if (Galerija) Galerija->SetActive(true);
    else Log::Error("kontrolaKamereZaSlikuIzGalerijeUredjaja: Galerija is not set");
}

void kontrolaKamereZaSlikuIzGalerijeUredjaja::Ukljuci_Settings() {
    // Set before the holder is switched on, so the entry point is already known when the settings
    // objects are enabled.
    Podesavanja::myUlazUSettings = UlazUGaleriju::ulazIzGalerijeUredjaja;
    if (HolderSettings) HolderSettings->SetActive(true);
    else Log::Error("kontrolaKamereZaSlikuIzGalerijeUredjaja: HolderSettings is not set");
}

void kontrolaKamereZaSlikuIzGalerijeUredjaja::UkljuciLoader() {
    if (Komunikacija::Sistem) Komunikacija::Sistem->UpaliLoader2();
}

// ---------------------------------------------------------------------------------------
// Input

void kontrolaKamereZaSlikuIzGalerijeUredjaja::OnUpdate() {
    if (eng::Input::KeyUp(eng::Key::Escape)) {
        // The transition is stored before the switch because a screen may read it while it is
        // being enabled, as this one does in Animacija_Naslova.
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_crop;
        PovratakNaPocetniEkran();
        return;
    }
    if (eng::Input::PrimaryDown()) {
        const eng::RaycastHit hit = eng::Physics::RaycastMain(eng::Input::PrimaryPosition());
        // A press changes only the look; the action is chosen on release by a second raycast at
        // the release point.
        if (Na(hit.object, screenshot_dugme)) PrstDoleScreenShot();
        if (Na(hit.object, dugme_flashlight)) PrstDoleNaShuffleEffect();
    }
    if (!eng::Input::PrimaryUp()) return;
    // The looks go back before the hit test, so a release over empty space restores them too.
    PrstGoreScreenShot();
    Proveri_i_Postavi_Flashlight_Dugme();
    const eng::RaycastHit hit = eng::Physics::RaycastMain(eng::Input::PrimaryPosition());
    if (!hit) return;
    if (Na(hit.object, screenshot_dugme)) {
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_share;
        StartTask("ScreenApplicationShot", ScreenApplicationShot());
    } else if (Na(hit.object, back_dugme)) {
        Klik();
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_crop;
        PovratakNaPocetniEkran();
    } else if (Na(hit.object, dugme_galerija_kamera)) {
        Klik();
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_kameru;
        auto* pocetni = skripta_pocetni_ekran ? skripta_pocetni_ekran->GetComponent<kontrolaPocetniEkran>() : nullptr;
        if (pocetni) pocetni->IzGalerijeUKameru();
    } else if (Na(hit.object, dugme_settings)) {
        Klik();
        Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_settings;
        Ukljuci_Settings();
    } else if (Na(hit.object, dugme_more_apps)) {
        Klik();
        if (Komunikacija::Sistem) Komunikacija::Sistem->MoreApps();
    } else if (Na(hit.object, dugme_flashlight)) {
        if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_3();
        Shuffle_Effect();
    }
}

// ---------------------------------------------------------------------------------------
// Capture

void kontrolaKamereZaSlikuIzGalerijeUredjaja::SlikanjeNijeUspelo(const std::string& razlog,
                                                                 const std::string& privremeniFajl) {
    // Shared end of the capture's failures: it removes the temporary file, turns the loader off
    // and restores the controls. The caller must leave the task right after it.
    Log::Error("kontrolaKamereZaSlikuIzGalerijeUredjaja: picture not saved: " + razlog);
    // An empty path means the capture failed before a temporary file was named.
    if (!privremeniFajl.empty() && eng::Files::FileExists(privremeniFajl)) eng::Files::Delete(privremeniFajl);
    if (Komunikacija::Sistem) Komunikacija::Sistem->UgasiLoader();
    // The controls come back, so the user can try again or leave.
    StartTask("PocetniKorak", PocetniKorak());
    if (auto* ui = Interfejs()) ui->Ukljuci_Dugmice_Posle_Slikanja_Slike_Iz_Galerije();
}

eng::Task kontrolaKamereZaSlikuIzGalerijeUredjaja::ScreenApplicationShot() {
    // The blocker stays on for the whole capture, so taps cannot start another action meanwhile;
    // both the success path and SlikanjeNijeUspelo have to lift it.
    Ukljuci(Kolajder, true);
    if (auto* ui = Interfejs()) ui->Iskljuci_Dugmice_Pri_Slikanju_Slike_Iz_Galerije();
    if (!KameraSaEfektima) {
        SlikanjeNijeUspelo("KameraSaEfektima is not set", "");
        co_return;
    }
    // The rectangle is in screen pixels, taken from the camera's current viewport; it is scaled
    // further down if the capture is larger than the screen.
    eng::IntRect p = kontrolaKamere::PravougaonikSnimka(*KameraSaEfektima);

    const std::string folder = eng::Files::PersistentDataPath() + Podesavanja::ime_foldera;
    const auto sada = std::chrono::system_clock::to_time_t(kontrolaKamere::Sada());
    // One stamp names both the temporary capture and the final picture.
    const std::string zig = kontrolaKamere::VremenskiZig(int64_t(sada));
    const std::string privremeni = folder + "/Photo1" + zig + ".png";
    // The wait below takes the file's existence as the sign that the capture has arrived, so a
    // leftover with the same name would end it too early.
    if (eng::Files::FileExists(privremeni)) eng::Files::Delete(privremeni);

    const bool usko = eng::Screen::width() < kUskiEkran;
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_1();
    eng::Engine::Get().CaptureScreenshot(privremeni, usko ? 2 : 1);
    co_await eng::WaitEndOfFrame{};
    const double t0 = eng::Time::Seconds();
    // The capture file turns up some frames later, so the task checks every second frame and gives
    // up after kCekanjeSnimkaSekundi.
    while (!eng::Files::FileExists(privremeni)) {
        co_await eng::WaitFrames{2};
        if (eng::Time::Seconds() > t0 + kCekanjeSnimkaSekundi) {
            SlikanjeNijeUspelo("no screen capture within 5 s", privremeni);
            co_return;
        }
    }
    co_await eng::WaitEndOfFrame{};
    // A file that exists may still be being written; the pause gives it time to be completed
    // before it is read.
    co_await eng::WaitSeconds{0.2f};

    // Shown only now, when the capture is on disk, so that the loader does not appear in the
    // picture.
    UkljuciLoader();
    auto snimak = eng::LoadImageFile(privremeni);
    if (!snimak.ok()) {
        SlikanjeNijeUspelo("cannot read the screen capture: " + snimak.error(), privremeni);
        co_return;
    }
    Log::Info("zavrseno prvo cekanje");
    // The rectangle must grow with the doubled capture: on a 540 × 960 screen, (0, 210, 540, 540)
    // becomes (0, 420, 1080, 1080).
    if (usko) p = {p.x * 2, p.y * 2, p.width * 2, p.height * 2};
    // The whole view is the picture.
    eng::Image slika = snimak->BlockFromBottomLeft(p.x, p.y, p.width, p.height);
    // An empty block means no picture could be cut from the capture, so nothing is written under
    // the final name.
    if (slika.empty()) {
        SlikanjeNijeUspelo("the view does not fit the screen capture", privremeni);
        co_return;
    }
    const std::string konacni = kontrolaKamere::PutanjaNoveSlike(folder, zig);
    // Written atomically: either the whole picture is there or nothing is.
    if (eng::Status upis = eng::WritePngFile(konacni, slika, eng::PngLevel::Fast); !upis.ok()) {
        SlikanjeNijeUspelo(upis.error(), privremeni);
        co_return;
    }
    // The full-screen capture is removed only after the cut-out picture has been written.
    eng::Files::Delete(privremeni);

    while (!eng::Files::FileExists(konacni)) co_await eng::WaitFrames{2};
    Log::Info("kontrolaKamereZaSlikuIzGalerijeUredjaja: picture saved: " + konacni);
    Ukljuci(Kolajder, false);
    // Records where the gallery is entered from, before it is switched on.
    Podesavanja::myUlazUGaleriju = UlazUGaleriju::ulazIzGalerijeUredjaja;
    if (auto* ui = Interfejs()) ui->Ukljuci_Dugmice_Posle_Slikanja_Slike_Iz_Galerije();
    if (auto* efekti = kontrola_efekata ? kontrola_efekata->GetComponent<kontrolaEfekata>() : nullptr)
        efekti->DeaktivirajVinjete();
    // Comes last, when the file exists and the blocker, controls and vignettes are dealt with, so
    // the gallery opens over a finished capture.
    UkljuciGaleriju();
}
