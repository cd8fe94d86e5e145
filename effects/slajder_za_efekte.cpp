// The effect strip: the one place where the selected effect is decided, the selection
// highlight, the scroll-to-selection animation and the per-screen-shape layout.
#include "effects/slajder_za_efekte.h"

#include <algorithm>
#include <cmath>

#include "core/effect_tables.h"
#include "effects/fade_ime_efekta.h"
#include "effects/kontrola_efekata.h"
#include "effects/kontroler_poredjaj_efekte.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "ui/slajder_i_kliker.h"

namespace {
// Holds the 1-based effect number, so it needs - 1 before it is used as an effect index.
constexpr const char* kKljucIzbora = "indeks_kliknutog_dugmeta";

// Returns null, after logging, when the row or its component is missing; callers have to check the
// result.
kontrolerPoredjajEfekte* Poredak(eng::GameObject* red) {
    auto* k = red ? red->GetComponent<kontrolerPoredjajEfekte>() : nullptr;
    if (!k) eng::Log::Error("SlajderZaEfekte: Parent_za_dugmice carries no kontrolerPoredjajEfekte");
    return k;
}
}  // namespace

SlajderZaEfekte::SlajderZaEfekte() {
    OnMessage("Kliknuto_dugme", std::function<void(int)>([this](int n) { Kliknuto_dugme(n); }));
}

// A stored number is returned without a range check. With nothing stored, the first effect in
// display order is used, read straight from the static table if the row has no order component.
int SlajderZaEfekte::SacuvaniIzbor() const {
    if (eng::Prefs::HasKey(kKljucIzbora)) return eng::Prefs::GetInt(kKljucIzbora, 1);
    if (auto* k = Poredak(Parent_za_dugmice)) return k->VratiPrviIndeks();
    return tabele_efekata::maper_mesta[0] + 1;
}

void SlajderZaEfekte::Kliknuto_dugme(int indeks_dugmeta_plus_1) {
    if (indeks_dugmeta_plus_1 == 0) indeks_dugmeta_plus_1 = 1;
    // Stored before the controller is looked up, so the choice is kept even when the controller is
    // missing and the method stops early.
    eng::Prefs::SetInt(kKljucIzbora, indeks_dugmeta_plus_1);
    if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_2();
    else eng::Log::Warning("SlajderZaEfekte: no sound player for the strip tick");
    auto* kontrola = kontrola_efekata ? kontrola_efekata->GetComponent<kontrolaEfekata>() : nullptr;
    if (!kontrola) {
        eng::Log::Error("SlajderZaEfekte: kontrola_efekata carries no kontrolaEfekata");
        return;
    }
    // The controller attaches the effect and calls back Plus_Minus_Postavljanje_Efekta.
    kontrola->OdaberiEfekatPoIndeksu(indeks_dugmeta_plus_1);
}

void SlajderZaEfekte::KliknutoSledeceDugme(int plusminus) {
    auto* k = Poredak(Parent_za_dugmice);
    if (!k) return;
    const int s = SacuvaniIzbor();
    // The stored number minus 1 is the index the order lookups expect, while their result is
    // already a number that Kliknuto_dugme accepts.
    Kliknuto_dugme(plusminus > 0 ? k->VratiSledeciIndeks(s - 1) : k->VratiPrethodniIndeks(s - 1));
}

// The highlight has to move first, because the scroll step reads its world position to decide
// whether the selection is out of view.
void SlajderZaEfekte::Plus_Minus_Postavljanje_Efekta(int indeks_dugmeta_plus_1) {
    Postavi_selektovan_efekat_(indeks_dugmeta_plus_1);
    Postavi_parent_za_dugmice_(indeks_dugmeta_plus_1);
    if (Fade_Ime_Efekta && Fade_Ime_Efekta->activeInHierarchy()) {
        if (auto* fade = Fade_Ime_Efekta->GetComponent<FadeImeEfekta>()) fade->Pocni_Prikaz_Imena_Efekta();
        else eng::Log::Error("SlajderZaEfekte: Fade_Ime_Efekta carries no FadeImeEfekta");
    }
}

void SlajderZaEfekte::Postavi_selektovan_efekat_(int indeks_dugmeta_plus_1) {
    if (!Parent_za_dugmice || !Selektovan_efekat) {
        eng::Log::Error("SlajderZaEfekte: Parent_za_dugmice or Selektovan_efekat is not set");
        return;
    }
    const int k = indeks_dugmeta_plus_1 - 1;
    if (k < 0 || k >= Parent_za_dugmice->childCount()) {
        eng::Log::Error("SlajderZaEfekte: no button for effect " + std::to_string(indeks_dugmeta_plus_1));
        return;
    }
    const eng::Vec3 dugme = Parent_za_dugmice->children()[size_t(k)]->localPosition;
    // Copies the button's local x and sits 0.416 below it, which works because both are placed in
    // the row's space. The highlight keeps its own z, so its depth is unchanged.
    Selektovan_efekat->localPosition = {dugme.x, dugme.y - 0.416f, Selektovan_efekat->localPosition.z};
}

// The first and last positions scroll to fixed row ends; the others scroll only if the highlight
// lies outside granica_2..granica_1.
void SlajderZaEfekte::Postavi_parent_za_dugmice_(int indeks_dugmeta_plus_1) {
    auto* k = Poredak(Parent_za_dugmice);
    if (!k) return;
    const int p = k->VratiIndeksEfekta(indeks_dugmeta_plus_1 - 1);
    float x;
    if (p == 1) {
        x = parametar_1;
    } else if (p == Podesavanja::ukupan_broj_efekata) {
        x = parametar_2;
    } else {
        if (!Selektovan_efekat) {
            eng::Log::Error("SlajderZaEfekte: Selektovan_efekat is not set");
            return;
        }
        const float hx = Selektovan_efekat->worldPosition().x;
        // Position p sits at 1.2 * (p - 1) in the row, so this brings the button to parametar_3 +
        // 3.6 in the row's parent space. With parametar_3 = -3.35 and p = 10, x = -10.55 and the
        // button lands at 0.25.
        if (hx > granica_1) x = parametar_3 - faktor * float(p - 4);
        else if (hx < granica_2) x = parametar_4 - faktor * float(p - 2);
        else return;  // the selection is in view: no scrolling
    }
    const eng::Vec3 sada = Parent_za_dugmice->localPosition;
    krajnja_lokalna_pozicija = {x, sada.y, sada.z};
    startTime = eng::Time::Seconds();
    journeyLength = eng::Vec3::Distance(sada, krajnja_lokalna_pozicija);
    // A row already at its target starts no animation.
    mrdaj = journeyLength != 0;
}

void SlajderZaEfekte::Setuj_Tekstove() {
    // The shorter of the two lengths bounds the loop, so a partly filled label list is fine.
    const size_t n = std::min(tekstovi_ispod_efekata.size(), size_t(Podesavanja::ukupan_broj_efekata));
    for (size_t k = 0; k < n; ++k)
        if (tekstovi_ispod_efekata[k]) tekstovi_ispod_efekata[k]->text = Podesavanja::imena_efekata[k];
}

// Ratios above 1.8, and 2.0 itself, are matched from the tallest band down, so the order of the
// tests matters; the rest go by shape class. Here c is 72 for 60 effects: r = 2.2 takes the second
// band, with parametar_2 = 2.3 - 72 = -69.7.
SlajderZaEfekte::Raspored SlajderZaEfekte::RasporedZaEkran(float r, AspecRatio klasa) {
    const float c = 1.2f * float(Podesavanja::ukupan_broj_efekata);
    if (r > 2.278f) return {{0.46f, -1.592f, -7.5f}, -1.78f, 2.1f - c, -3.35f, -1.78f};
    if (r > 2.167f) return {{0.36f, -1.592f, -7.5f}, -1.78f, 2.3f - c, -3.35f, -1.78f};
    if (r > 2.056f) return {{0.22f, -1.71f, -7.5f}, -1.78f, 2.6f - c, -3.35f, -1.78f};
    if (r >= 2.0f) return {{0.13f, -1.97f, -7.5f}, -1.78f, 2.6f - c, -3.35f, -1.78f};
    if (r > 1.8f) return {{0.1f, -2.0f, -7.5f}, -1.78f, 2.8f - c, -3.2f, -1.78f};
    switch (klasa) {
        case AspecRatio::_9_16: return {{0.22f, -2.0f, -7.5f}, -2.216f, 3.0f - c, -3.0f, -2.216f};
        case AspecRatio::_9_15: return {{0.02f, -2.36f, -7.5f}, -2.22f, 3.35f - c, -2.65f, -2.22f};
        case AspecRatio::_10_16: return {{-0.05f, -2.6f, -7.5f}, -2.28f, 3.55f - c, -2.45f, -2.28f};
        case AspecRatio::_10_15: return {{-0.05f, -2.6f, -7.5f}, -2.45f, 3.75f - c, -2.25f, -2.45f};
        case AspecRatio::_3_4: return {{-0.05f, -2.6f, -7.5f}, -2.85f, 4.15f - c, -1.85f, -2.85f};
    }
    return {{0.22f, -2.0f, -7.5f}, -2.216f, 3.0f - c, -3.0f, -2.216f};
}

// Repeats the whole selection, including the save and the tick sound, so the effect is attached
// again.
void SlajderZaEfekte::OnEnable() { Kliknuto_dugme(SacuvaniIzbor()); }

void SlajderZaEfekte::OnPause(bool paused) {
    if (!paused) Kliknuto_dugme(SacuvaniIzbor());
}

void SlajderZaEfekte::OnStart() {
    // The casts keep the fraction: 2400 / 1080 gives 2.22 and the second band, where integer
    // division would give 2 and the fourth.
    const float r = float(eng::Screen::height()) / float(eng::Screen::width());
    const Raspored raspored = RasporedZaEkran(r, Podesavanja::myAspectRatio);
    if (eng::GameObject* o = gameObject()) {
        o->localPosition = raspored.pozicija;
        o->localScale = {1.08f, 1.08f, 1.0f};
    }
    parametar_1 = raspored.parametar_1;
    parametar_2 = raspored.parametar_2;
    parametar_3 = raspored.parametar_3;
    parametar_4 = raspored.parametar_4;
    faktor = 1.2f;
    granica_1 = 1.3f;
    granica_2 = -0.9f;
    auto* slajder = skripta_za_slajder ? skripta_za_slajder->GetComponent<Slajder_I_Kliker>() : nullptr;
    // Runs after the assignments above, so the slider gets the same row ends that the scrolling
    // uses.
    if (slajder) slajder->Setuj_Granice(parametar_1, parametar_2);
    else eng::Log::Error("SlajderZaEfekte: skripta_za_slajder carries no Slajder_I_Kliker");
    Setuj_Tekstove();
}

void SlajderZaEfekte::OnUpdate() {
    if (!mrdaj || !Parent_za_dugmice) return;
    // t grows with the time since the scroll began, but the Lerp below starts from the current
    // position, so the steps compound. With journeyLength 6 and speed 5, after 0.3 s t is 0.25 and
    // the row covers a quarter of what remains; at 1.2 s t reaches 1.
    const float t = journeyLength > 0
                        ? std::clamp(float((eng::Time::Seconds() - startTime) * speed / journeyLength), 0.0f, 1.0f)
                        : 1.0f;
    Parent_za_dugmice->localPosition = eng::Vec3::Lerp(Parent_za_dugmice->localPosition, krajnja_lokalna_pozicija, t);
    // Comparing x is enough because the target took its y and z from the row. Snapping within 0.05
    // ends the animation exactly on target, and the row is no longer written each frame.
    if (std::fabs(Parent_za_dugmice->localPosition.x - krajnja_lokalna_pozicija.x) < 0.05f) {
        Parent_za_dugmice->localPosition = krajnja_lokalna_pozicija;
        mrdaj = false;
    }
}
