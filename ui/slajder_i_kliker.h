// Slajder_I_Kliker: turns touches on a horizontal row of buttons into scrolling (follow
// the finger, fling with deceleration, snap to the button pitch, stop at the ends) and
// into taps on single buttons, reported as "Kliknuto_dugme" (button index + 1) to the
// parent of the object carrying this control.
//
// Units: touch points are converted with the main camera into scene units (the world of
// the user interface as that camera sees it); the tap tolerance and the touch offsets the
// row follows are in those units, and the offsets are added to the row's local x.
// Smoothing works per frame; only the fling speed divides by the frame time.
//
// The per-frame work is split into Pritisak / Pustanje / Drzanje / Klizanje, which take
// the converted point and the hit object, so tests can drive the state machine with
// synthetic points and a fixed frame time; OnUpdate feeds them from eng::Input.
#pragma once

#include "platform/base/math.h"
#include "platform/engine/object.h"

class Slajder_I_Kliker : public eng::Component {
public:
    // Scene references.
    eng::GameObject* objekat_koji_se_pomera = nullptr;  // the scrolled row
    eng::GameObject* parent_od_dugmica = nullptr;       // child k = button k
    eng::GameObject* pozadina_za_kliktanje = nullptr;   // touch area behind the buttons

    // Tuning values.
    float koeficijent_za_brzinu_kretanja_swipea = 0.25f;
    float koeficijent_za_usporavanje_swipe_a = 0.1f;
    float koeficijent_pracenja_prsta = 0.4f;
    float koeficijent_smanjenja_brzine = 0.1f;
    float granicna_vrednost_za_smanjenje_brzine = 2.0f;
    float koeficijent_smanjenja_brzine_2 = 0.15f;
    float granicna_brzina = 2.0f;
    float granica_za_klik = 0.3f;

    // Run-time state.
    float korak = 1.2f;
    float levo_kraj = 0;   // lower end of the row's x
    float desno_kraj = 0;  // upper end of the row's x
    bool bool_prst_dole = false;  // Held
    bool bool_prst_gore = false;  // Coasting
    bool potencijalni_klik = false;
    bool prosao_kroz_petlju = false;
    bool prethodno_isao_na_desno = true;
    float brzina_kretanja = 0;
    eng::Vec3 pocetna_pozicija_misa{};
    eng::Vec3 trenutna_pozicija_misa{};
    float razlika_po_x = 0;
    float razlika_po_y = 0;
    eng::Vec3 pocetna_pozicija_objekta_koji_se_pomera{};
    eng::Vec3 trenutna_pozicija_objekta_koji_se_pomera{};
    eng::Vec3 krajnja_pozicija_objekta_koji_se_pomera{};

    // Sets the ends (upper end first) and puts the row at the upper end.
    void Setuj_Granice(float _desno_kraj, float _levo_kraj);

    // One frame's work, by case. `tacka` is the touch point in the row parent's space;
    // `pogodak` the object hit by the ray through it (nullptr: nothing).
    void Pritisak(eng::GameObject* pogodak, eng::Vec3 tacka);
    void Pustanje(eng::GameObject* pogodak, float dt);
    void Drzanje(eng::Vec3 tacka);
    void Klizanje();

    // Screen pixel → scene units (through the main camera).
    eng::Vec3 UTackuScene(eng::Vec2 ekran) const;

    void OnUpdate() override;

private:
    bool JeDugme(const eng::GameObject* o) const;
};
