// The slider-and-clicker state machine: idle, Held (finger down on the control) and
// Coasting (after a release), driven once per frame.
#include "ui/slajder_i_kliker.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/time.h"

namespace {
// Keeps tuning fractions within 0 to 1, so a larger coefficient can neither carry a Lerp past its
// target nor flip the sign of the speed in Klizanje.
float Udeo(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Below this the 10 % approach could stall one float step short of its target.
constexpr float kZanemarljivo = 1e-4f;
}  // namespace

// The right limit comes first, and levo_kraj is expected to be the smaller x. The row starts at
// desno_kraj, and all three stored positions are set to match it, so no target from earlier limits
// remains.
void Slajder_I_Kliker::Setuj_Granice(float _desno_kraj, float _levo_kraj) {
    korak = 1.2f;
    desno_kraj = _desno_kraj;
    levo_kraj = _levo_kraj;
    if (!objekat_koji_se_pomera) {
        eng::Log::Error("Slajder_I_Kliker: objekat_koji_se_pomera is not set");
        return;
    }
    objekat_koji_se_pomera->localPosition.x = desno_kraj;
    const eng::Vec3 p = objekat_koji_se_pomera->localPosition;
    pocetna_pozicija_objekta_koji_se_pomera = p;
    trenutna_pozicija_objekta_koji_se_pomera = p;
    krajnja_pozicija_objekta_koji_se_pomera = p;
}

// Only direct children of parent_od_dugmica count, so a hit on an object nested inside a button is
// not a button hit.
bool Slajder_I_Kliker::JeDugme(const eng::GameObject* o) const {
    return o && parent_od_dugmica && o->parent() == parent_od_dugmica;
}

eng::Vec3 Slajder_I_Kliker::UTackuScene(eng::Vec2 ekran) const {
    // Scene units: the user-interface world as the main camera sees it. The strip's own
    // scale (1.08) is not taken out, so the tap tolerance is the same distance on the
    // screen whatever the strip's size.
    const eng::Camera* kamera = eng::Camera::Main();
    if (!kamera) return {ekran.x, ekran.y, 0};
    return kamera->ScreenToWorldPoint({ekran.x, ekran.y, 0});
}

void Slajder_I_Kliker::Pritisak(eng::GameObject* pogodak, eng::Vec3 tacka) {
    if (!pogodak || !objekat_koji_se_pomera) return;
    const bool dugme = JeDugme(pogodak);
    const bool pozadina = pozadina_za_kliktanje && pogodak == pozadina_za_kliktanje;
    if (!dugme && !pozadina) return;

    if (dugme) potencijalni_klik = true;
    else if (!bool_prst_gore) potencijalni_klik = true;  // a press that stops a coasting row is never a tap

    bool_prst_dole = true;
    bool_prst_gore = false;
    pocetna_pozicija_misa = tacka;
    trenutna_pozicija_misa = tacka;
    const eng::Vec3 red = objekat_koji_se_pomera->localPosition;
    pocetna_pozicija_objekta_koji_se_pomera = red;
    trenutna_pozicija_objekta_koji_se_pomera = red;
    // A press on a button drops the old target. A press on the background keeps it, so that a
    // release without a drag can resume the interrupted coast.
    if (dugme) krajnja_pozicija_objekta_koji_se_pomera = red;
    razlika_po_x = 0;
    razlika_po_y = 0;
}

void Slajder_I_Kliker::Drzanje(eng::Vec3 tacka) {
    if (!bool_prst_dole || !objekat_koji_se_pomera) return;
    trenutna_pozicija_misa = tacka;
    razlika_po_x = tacka.x - pocetna_pozicija_misa.x;
    razlika_po_y = tacka.y - pocetna_pozicija_misa.y;
    if (potencijalni_klik) {
        // The tolerance is a square around the press point, edges included, and the row stands
        // still inside it. Once the finger leaves it, the press stays a drag even if the finger
        // comes back.
        if (razlika_po_x >= -granica_za_klik && razlika_po_x <= granica_za_klik && razlika_po_y >= -granica_za_klik &&
            razlika_po_y <= granica_za_klik)
            return;
        potencijalni_klik = false;
    }
    // The target is measured from the positions saved at the press, not from the last frame, so
    // the row's lag behind the finger does not add up.
    eng::Vec3 cilj = pocetna_pozicija_objekta_koji_se_pomera;
    cilj.x += razlika_po_x;
    // The row may be pulled a little past a limit. With levo_kraj at −6, a target of −7.2 is kept,
    // but −7.3 becomes −7.
    if (cilj.x < levo_kraj - 1.25f) cilj.x = levo_kraj - 1.0f;
    else if (cilj.x > desno_kraj + 1.25f) cilj.x = desno_kraj + 1.0f;
    trenutna_pozicija_objekta_koji_se_pomera = cilj;
    objekat_koji_se_pomera->localPosition =
        eng::Vec3::Lerp(objekat_koji_se_pomera->localPosition, cilj, Udeo(koeficijent_pracenja_prsta));
}

void Slajder_I_Kliker::Pustanje(eng::GameObject* pogodak, float dt) {
    if (!bool_prst_dole || !objekat_koji_se_pomera) return;
    bool_prst_dole = false;
    bool_prst_gore = true;

    if (potencijalni_klik) {
        if (!JeDugme(pogodak)) return;  // keeps coasting toward its previous target
        // Cleared before the owner is looked up, so a tap on a button ends the coast even when
        // there is nobody to report to.
        bool_prst_gore = false;
        const int k = pogodak->GetSiblingIndex();
        eng::GameObject* vlasnik = gameObject() ? gameObject()->parent() : nullptr;
        if (!vlasnik) {
            eng::Log::Error("Slajder_I_Kliker: no owner to report the tap to");
            return;
        }
        // Sibling indexes start at 0 and the reported number at 1: the first button sends 1.
        vlasnik->SendMessage("Kliknuto_dugme", k + 1, eng::SendOptions::RequireReceiver);
        return;
    }

    // Allows Klizanje one new snap to the step grid for this release.
    prosao_kroz_petlju = false;
    const float x = objekat_koji_se_pomera->localPosition.x;
    // The speed comes from the gap the row still has to the finger's target. With a coefficient of
    // 0.5, a gap of 0.1 and dt of 0.02 it is 2.5. A zero dt gives 0 instead of a division by zero.
    brzina_kretanja = dt > 0 ? koeficijent_za_brzinu_kretanja_swipea *
                                   (trenutna_pozicija_objekta_koji_se_pomera.x - x) / dt
                             : 0.0f;
    // A row released past a limit gets that limit as its target and a small speed pointing back
    // inside. A target exactly on a limit is not snapped in Klizanje, whose test is strict.
    if (x < levo_kraj) {
        krajnja_pozicija_objekta_koji_se_pomera.x = levo_kraj;
        brzina_kretanja = 0.1f;
        prethodno_isao_na_desno = false;
    } else if (x > desno_kraj) {
        krajnja_pozicija_objekta_koji_se_pomera.x = desno_kraj;
        brzina_kretanja = -0.1f;
        prethodno_isao_na_desno = true;
    } else {
        // The speed is used as a distance: the faster the fling, the farther it coasts.
        krajnja_pozicija_objekta_koji_se_pomera.x = x + brzina_kretanja;
        if (brzina_kretanja > 0) prethodno_isao_na_desno = false;
        else if (brzina_kretanja < 0) prethodno_isao_na_desno = true;
    }
}

void Slajder_I_Kliker::Klizanje() {
    if (!bool_prst_gore || !objekat_koji_se_pomera) return;
    eng::GameObject* red = objekat_koji_se_pomera;
    eng::Vec3& cilj = krajnja_pozicija_objekta_koji_se_pomera;

    const float smanjenje = std::fabs(brzina_kretanja) > granicna_vrednost_za_smanjenje_brzine
                                ? koeficijent_smanjenja_brzine
                                : koeficijent_smanjenja_brzine_2;
    // The decaying speed does not move the row here; the Lerp below does. The speed decides when
    // the target snaps to the grid and when the coast ends.
    brzina_kretanja *= 1.0f - Udeo(smanjenje);

    red->localPosition = eng::Vec3::Lerp(red->localPosition, cilj, Udeo(koeficijent_za_usporavanje_swipe_a));
    if (std::fabs(red->localPosition.x - cilj.x) < kZanemarljivo) red->localPosition.x = cilj.x;

    if (std::fabs(brzina_kretanja) < granicna_brzina && !prosao_kroz_petlju && levo_kraj < cilj.x &&
        cilj.x < desno_kraj) {
        // At zero speed the direction of the last release decides which end the grid is counted
        // from.
        const bool gornja = brzina_kretanja > 0 || (brzina_kretanja == 0 && !prethodno_isao_na_desno);
        if (gornja) {
            // desno_kraj, desno_kraj − 1.2, …: the first at or below the target.
            int i = 0;
            while (desno_kraj - korak * float(i) > cilj.x) ++i;
            // With desno_kraj at 0 and a target of −3, i stops at 3 and the target becomes −3.6.
            // The loop ends only because korak is positive.
            cilj.x = desno_kraj - korak * float(i);
        } else {
            // levo_kraj, levo_kraj + 1.2, …: the first at or above the target.
            int i = 0;
            while (levo_kraj + korak * float(i) < cilj.x) ++i;
            // With levo_kraj at −6 and a target of −3, i stops at 3 and the target becomes −2.4.
            // Both grids share the same stops only when the distance between the limits is a
            // multiple of korak.
            cilj.x = levo_kraj + korak * float(i);
        }
        prosao_kroz_petlju = true;
    } else if (std::fabs(brzina_kretanja) < 0.15f) {
        const float x = red->localPosition.x;
        // At a limit the coast is not ended: bool_prst_gore stays set and the row is drawn to that
        // limit each frame until the next press.
        if (x < levo_kraj + 0.001f) {
            cilj.x = levo_kraj;
        } else if (x > desno_kraj - 0.001f) {
            cilj.x = desno_kraj;
        } else {
            brzina_kretanja = 0;
            bool_prst_gore = false;
            // Closes whatever distance the Lerp has left, so the row rests exactly on its target.
            red->localPosition = cilj;
        }
    }

    const float x = red->localPosition.x;
    // Pustanje does not clamp a fling's target, which can lie far outside: x of −1 with a speed of
    // 10 aims at 9. The row is stopped 2 units past the limit and aimed back at it, so the next
    // frames bring it in.
    if (x > desno_kraj + 2.0f) {
        red->localPosition = {desno_kraj + 2.0f, trenutna_pozicija_objekta_koji_se_pomera.y,
                              trenutna_pozicija_objekta_koji_se_pomera.z};
        cilj.x = desno_kraj;
    } else if (x < levo_kraj - 2.0f) {
        red->localPosition = {levo_kraj - 2.0f, trenutna_pozicija_objekta_koji_se_pomera.y,
                              trenutna_pozicija_objekta_koji_se_pomera.z};
        cilj.x = levo_kraj;
    }
}

void Slajder_I_Kliker::OnUpdate() {
    const eng::Vec2 ekran = eng::Input::PrimaryPosition();
    if (eng::Input::PrimaryDown()) {
        const eng::RaycastHit hit = eng::Physics::RaycastMain(ekran);
        Pritisak(hit.object, UTackuScene(ekran));
    } else if (eng::Input::PrimaryUp()) {
        // A release whose press missed the control is dropped before the raycast, and a coasting
        // row skips its step in that frame.
        if (!bool_prst_dole) return;
        const eng::RaycastHit hit = eng::Physics::RaycastMain(ekran);
        Pustanje(hit.object, eng::Time::Delta());
    } else if (bool_prst_dole) {
        Drzanje(UTackuScene(ekran));
    } else if (bool_prst_gore) {
        Klizanje();
    }
}
