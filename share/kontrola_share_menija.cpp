// kontrolaShareMenija: per-class menu choice, first-row layout by button count, the
// tall-screen placement of the _9_16 first rows.
#include "share/kontrola_share_menija.h"

#include "platform/base/log.h"
#include "platform/engine/engine.h"

namespace {

// A null entry is logged and passed over, so the remaining layouts in the caller's loop are still
// switched.
void Ukljuci(eng::GameObject* o, bool on) {
    if (o) o->SetActive(on);
    else eng::Log::Error("kontrolaShareMenija: a layout entry is not set");
}

// A zero width gives 0, which PolozajS8 treats as a screen that is not tall.
float OdnosEkrana() {
    const int w = eng::Screen::width(), h = eng::Screen::height();
    return w > 0 ? float(h) / float(w) : 0.0f;
}

}  // namespace

// The default branch serves _9_16 and also any value outside the enum, so there is always a list
// to refer to. The result is a reference to the member itself, not a copy.
std::vector<eng::GameObject*>& kontrolaShareMenija::VarijanteZaPrviRed(AspecRatio klasa) {
    switch (klasa) {
        case AspecRatio::_9_15: return Varijante_Za_Prvi_Red_9_15;
        case AspecRatio::_10_16: return Varijante_Za_Prvi_Red_10_16;
        case AspecRatio::_10_15: return Varijante_Za_Prvi_Red_10_15;
        case AspecRatio::_3_4: return Varijante_Za_Prvi_Red_3_4;
        default: return Varijante_Za_Prvi_Red_9_16;
    }
}

std::vector<eng::GameObject*>& kontrolaShareMenija::VarijanteZaDrugiRed(AspecRatio klasa) {
    switch (klasa) {
        case AspecRatio::_9_15: return Varijante_Za_Drugi_Red_9_15;
        case AspecRatio::_10_16: return Varijante_Za_Drugi_Red_10_16;
        case AspecRatio::_10_15: return Varijante_Za_Drugi_Red_10_15;
        case AspecRatio::_3_4: return Varijante_Za_Drugi_Red_3_4;
        default: return Varijante_Za_Drugi_Red_9_16;
    }
}

void kontrolaShareMenija::OnEnable() { Ukljuci_Odgovarajucu_Varijantu_Po_Dugmicima(); }

// The children are switched off first and the menu for the screen class switched on last; in the
// reverse order a menu directly under this root would end up off.
void kontrolaShareMenija::OnStart() {
    IskljuciSvuDecu();
    PrilagodiDugmiceS8();
    Ukljuci_Odgovarajucu_Varijantu_po_aspect_ratiu();
}

void kontrolaShareMenija::Ukljuci_Odgovarajucu_Varijantu_po_aspect_ratiu() {
    const int klasa = int(Podesavanja::myAspectRatio);
    // The negative test must precede the size_t cast, which would turn -1 into a huge index. On
    // failure no menu is switched on.
    if (klasa < 0 || klasa >= int(Meniji_po_aspect_ratioU.size()) || !Meniji_po_aspect_ratioU[size_t(klasa)]) {
        eng::Log::Error("kontrolaShareMenija: Meniji_po_aspect_ratioU has no menu for class " + std::to_string(klasa));
        return;
    }
    Meniji_po_aspect_ratioU[size_t(klasa)]->SetActive(true);
    if (Podesavanja::myAspectRatio == AspecRatio::_9_16)
        eng::Log::Info("Ukljuci_Odgovarajucu_Varijantu_po_aspect_ratiu _9_16 ");
}

void kontrolaShareMenija::Ukljuci_Odgovarajucu_Varijantu_Po_Dugmicima() {
    std::vector<eng::GameObject*>& prvi = VarijanteZaPrviRed(Podesavanja::myAspectRatio);
    for (eng::GameObject* o : prvi) Ukljuci(o, false);
    // The reduced count is written back to the shared settings, so later readers see 4 too.
    if (Podesavanja::share_varijanta_prvi_red == 5) Podesavanja::share_varijanta_prvi_red = 4;
    // Element i has i + 1 buttons, so 3 buttons pick element 2. A count of 0 gives -1, which is
    // logged and leaves the first-row layouts off.
    const int indeks = Podesavanja::share_varijanta_prvi_red - 1;
    if (indeks >= 0 && indeks < int(prvi.size())) Ukljuci(prvi[size_t(indeks)], true);
    else
        eng::Log::Error("kontrolaShareMenija: no first-row layout for " +
                        std::to_string(Podesavanja::share_varijanta_prvi_red) + " buttons");
    for (eng::GameObject* o : VarijanteZaDrugiRed(Podesavanja::myAspectRatio)) Ukljuci(o, false);
}

// The bounds are tested in ascending order, so the first match wins. For 1920 / 1080, about 1.78,
// it returns false and leaves y and s alone; 2400 / 1080, about 2.22, gives y 0.11 and s 0.81.
bool kontrolaShareMenija::PolozajS8(float r, float& y, float& s) {
    if (r <= 1.8f) return false;
    if (r < 2.0f) { y = 0.68f; s = 0.901f; }
    else if (r <= 2.056f) { y = -0.11f; s = 0.8265f; }
    else if (r <= 2.138f) { y = 0.02f; s = 0.8265f; }
    else if (r <= 2.194f) { y = 0.08f; s = 0.8265f; }
    else if (r <= 2.278f) { y = 0.11f; s = 0.81f; }
    else { y = 0.12f; s = 0.77f; }
    return true;
}

void kontrolaShareMenija::PrilagodiDugmiceS8() {
    float y = 0, s = 1;
    if (!PolozajS8(OdnosEkrana(), y, s)) return;
    for (eng::GameObject* o : Varijante_Za_Prvi_Red_9_16) {
        if (!o) continue;
        // Position and scale are set outright, not added to, so a second call gives the same
        // placement.
        o->localPosition = {0, y, 0};
        o->localScale = {s, s, s};
    }
}

// Only direct children are switched off; objects deeper down keep their own switch state.
void kontrolaShareMenija::IskljuciSvuDecu() {
    for (auto& dete : gameObject()->children()) dete->SetActive(false);
}
