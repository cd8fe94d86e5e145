// kontrolaInterfejsSlikanje: placement of the capture controls per screen shape, and the
// hiding / showing of the controls that overlap the view around a capture.
#include "camera/kontrola_interfejs_slikanje.h"

#include "effects/fade_ime_efekta.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"

namespace {

// An empty place means the layout leaves this button where the scene put it. That is checked
// first, so an unset button is reported only when it was due to be moved.
void Postavi(eng::GameObject* dugme, const std::optional<eng::Vec2>& mesto, const char* ime) {
    if (!mesto) return;
    if (!dugme) {
        eng::Log::Error(std::string("kontrolaInterfejsSlikanje: ") + ime + " is not set");
        return;
    }
    // Every button keeps its own depth.
    dugme->localPosition = {mesto->x, mesto->y, dugme->localPosition.z};
}

// An unset button is logged and skipped, so the calls after it still take effect.
void Ukljuci(eng::GameObject* dugme, bool on, const char* ime) {
    if (!dugme) {
        eng::Log::Error(std::string("kontrolaInterfejsSlikanje: ") + ime + " is not set");
        return;
    }
    dugme->SetActive(on);
}

}  // namespace

// Works out positions without touching any object; fields left empty mean "do not move". r is
// height over width, and above 1.8 it decides alone, so klasa counts only for shorter screens.
// 1080 × 1920 gives 1.778 and goes on to the switch.
kontrolaInterfejsSlikanje::Raspored kontrolaInterfejsSlikanje::RasporedZaEkran(float r, AspecRatio klasa) {
    Raspored out;
    if (r > 1.8f) {
        // Tall screens, whatever the shape class: the three view buttons sit on a row at
        // height d, settings at (c, b).
        float c, d, b;
        // Tested from the tallest down and the first match wins, so the order matters. 1080 × 2400
        // gives 2.222, hence c = 1.86, d = -0.37, b = 3.39: camera switch at (-1.86, -0.37),
        // settings at (1.86, 3.39).
        if (r > 2.278f) { c = 1.78f; d = -0.16f; b = 3.39f; }
        else if (r > 2.194f) { c = 1.86f; d = -0.37f; b = 3.39f; }
        else if (r > 2.138f) { c = 1.96f; d = -0.49f; b = 3.39f; }
        else if (r > 2.056f) { c = 1.96f; d = -0.58f; b = 3.39f; }
        else { c = 2.12f; d = -0.87f; b = 3.42f; }
        out.switch_camera = eng::Vec2{-c, d};
        out.tajmer = eng::Vec2{0, d};
        out.blic = eng::Vec2{c, d};
        out.settings = eng::Vec2{c, b};
        // Only the tallest step moves these two: 1080 × 2520 (2.333) does, 1080 × 2400 does not.
        if (r > 2.278f) {
            out.more_apps = eng::Vec2{1.37f, -3.915f};
            out.galerija = eng::Vec2{-1.37f, -3.915f};
        }
        return out;
    }
    switch (klasa) {
        case AspecRatio::_9_16:
            out.settings = eng::Vec2{2.417109f, 3.9f};
            return out;
        case AspecRatio::_9_15:
            out.slikanje_y = -4.095f;
            out.switch_camera = eng::Vec2{-2.56f, -1.302f};
            out.tajmer = eng::Vec2{0, -1.302f};
            out.more_apps = eng::Vec2{1.8f, -4.095f};
            out.galerija = eng::Vec2{-1.8f, -4.095f};
            out.blic = eng::Vec2{2.56f, -1.302f};
            out.settings = eng::Vec2{2.56f, 3.9f};
            return out;
        case AspecRatio::_10_16:
        case AspecRatio::_10_15:
        case AspecRatio::_3_4:
        // Shares the layout of the three classes above, so a class without a case of its own is
        // placed like _3_4, with more = 2.08.
        default: {
            const float more = klasa == AspecRatio::_10_16 ? 1.86f : klasa == AspecRatio::_10_15 ? 1.95f : 2.08f;
            out.slikanje_y = -4.21f;
            out.switch_camera = eng::Vec2{-2.68f, -1.55f};
            out.tajmer = eng::Vec2{0, -1.55f};
            out.more_apps = eng::Vec2{more, -4.21f};
            out.galerija = eng::Vec2{-more, -4.21f};
            out.blic = eng::Vec2{2.68f, -1.55f};
            out.settings = eng::Vec2{2.68f, 3.9f};
            return out;
        }
    }
}

// Sets fixed positions rather than offsets, so calling it again does no harm. The casts matter: in
// integers 1920 / 1080 would be 1. Podesavanja::myAspectRatio must be set before this runs.
void kontrolaInterfejsSlikanje::Postavi_Sve_Dugmice_Na_mesto() {
    const float r = float(eng::Screen::height()) / float(eng::Screen::width());
    const Raspored raspored = RasporedZaEkran(r, Podesavanja::myAspectRatio);
    if (raspored.slikanje_y) {
        // Only the height changes; x and depth stay as the scene has them.
        if (dugme_za_slikanje) dugme_za_slikanje->localPosition.y = *raspored.slikanje_y;
        else eng::Log::Error("kontrolaInterfejsSlikanje: dugme_za_slikanje is not set");
    }
    // With bez_kamere set, these two are not looked at, so they may stay unset without an error
    // being logged.
    if (!bez_kamere) {
        Postavi(dugme_switch_camera, raspored.switch_camera, "dugme_switch_camera");
        Postavi(dugme_tajmer, raspored.tajmer, "dugme_tajmer");
    }
    Postavi(dugme_more_apps, raspored.more_apps, "dugme_more_apps");
    Postavi(dugme_galerija, raspored.galerija, "dugme_galerija");
    Postavi(dugme_blic, raspored.blic, "dugme_blic");
    Postavi(dugme_settings, raspored.settings, "dugme_settings");
}

void kontrolaInterfejsSlikanje::OnStart() { Postavi_Sve_Dugmice_Na_mesto(); }

void kontrolaInterfejsSlikanje::Prekini_Ime_Efekta() {
    if (FadeImeEfekta) FadeImeEfekta->Prekidaj_Prikaz_Imena_Efekta();
    else eng::Log::Error("kontrolaInterfejsSlikanje: FadeImeEfekta is not set");
}

// Hides the four controls and cuts short the effect name. Ukljuci_Dugmice_Posle_Slikanja is the
// counterpart and has to follow, or the controls stay hidden.
void kontrolaInterfejsSlikanje::Iskljuci_Dugmice_Pri_Slikanju() {
    Ukljuci(dugme_switch_camera, false, "dugme_switch_camera");
    Ukljuci(dugme_tajmer, false, "dugme_tajmer");
    Ukljuci(dugme_blic, false, "dugme_blic");
    Ukljuci(dugme_settings, false, "dugme_settings");
    Prekini_Ime_Efekta();
}

// Switches all four on whatever their state was before the capture. The effect name is not brought
// back.
void kontrolaInterfejsSlikanje::Ukljuci_Dugmice_Posle_Slikanja() {
    Ukljuci(dugme_switch_camera, true, "dugme_switch_camera");
    Ukljuci(dugme_tajmer, true, "dugme_tajmer");
    Ukljuci(dugme_blic, true, "dugme_blic");
    Ukljuci(dugme_settings, true, "dugme_settings");
}

// The variant for a gallery picture leaves the camera switch and the timer alone, so neither needs
// to be set here.
void kontrolaInterfejsSlikanje::Iskljuci_Dugmice_Pri_Slikanju_Slike_Iz_Galerije() {
    Ukljuci(dugme_settings, false, "dugme_settings");
    Ukljuci(dugme_blic, false, "dugme_blic");
    Prekini_Ime_Efekta();
}

// Brings back exactly the two buttons its counterpart hid; a control added to one must be added to
// the other.
void kontrolaInterfejsSlikanje::Ukljuci_Dugmice_Posle_Slikanja_Slike_Iz_Galerije() {
    Ukljuci(dugme_settings, true, "dugme_settings");
    Ukljuci(dugme_blic, true, "dugme_blic");
}
