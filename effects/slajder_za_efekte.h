// SlajderZaEfekte: the effect strip. Every way of choosing an effect (a tap on a button,
// plus/minus, shuffle, entering the screen, resuming the app) ends in Kliknuto_dugme,
// which stores the choice, has the effect controller attach it, moves the highlight,
// scrolls the button row so the selection stays in view and shows the effect's name.
//
// Scene arrangement: the strip object carries this component; its first child is the
// button row (Parent_za_dugmice, carrying kontrolerPoredjajEfekte, child k = button of
// effect index k); skripta_za_slajder carries Slajder_I_Kliker, whose taps arrive here as
// the message "Kliknuto_dugme" (int effect number).
#pragma once

#include <vector>

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/renderers.h"

class SlajderZaEfekte : public eng::Component {
public:
    SlajderZaEfekte();

    // The button row (the strip object's first child).
    eng::GameObject* Parent_za_dugmice = nullptr;
    // The object carrying Slajder_I_Kliker.
    eng::GameObject* skripta_za_slajder = nullptr;
    // The selection highlight, placed in the row's local space; never a tap target.
    eng::GameObject* Selektovan_efekat = nullptr;
    // Label k under button k.
    std::vector<eng::TextLabel*> tekstovi_ispod_efekata;
    // The object carrying kontrolaEfekata.
    eng::GameObject* kontrola_efekata = nullptr;
    // The object carrying FadeImeEfekta.
    eng::GameObject* Fade_Ime_Efekta = nullptr;

    // Layout and scroll values (set per screen shape when the strip starts).
    float parametar_1 = -2.2f;               // row x with position 1 in view (upper end)
    float parametar_2 = 4.15f - 1.2f * 60;   // row x with position 60 in view (lower end)
    float parametar_3 = -3.0f;               // re-centring anchor, selection near the right
    float parametar_4 = -2.2f;               // re-centring anchor, selection near the left
    float faktor = 1.2f;                     // button pitch
    float granica_1 = 1.3f;                  // highlight scene x beyond which the row re-centres
    float granica_2 = -0.9f;
    float speed = 5.0f;                      // scroll animation speed
    eng::Vec3 krajnja_lokalna_pozicija{};    // scroll animation target
    double startTime = 0;                    // seconds since start-up
    float journeyLength = 0;
    bool mrdaj = false;                      // the scroll animation is running

    // Full selection of effect number n (0 is taken as 1).
    void Kliknuto_dugme(int indeks_dugmeta_plus_1);
    // Steps from the stored selection: > 0 next in display order, otherwise previous.
    void KliknutoSledeceDugme(int plusminus);
    // Highlight, scroll and name display only (called by the effect controller).
    void Plus_Minus_Postavljanje_Efekta(int indeks_dugmeta_plus_1);
    void Postavi_selektovan_efekat_(int indeks_dugmeta_plus_1);
    void Postavi_parent_za_dugmice_(int indeks_dugmeta_plus_1);
    // Writes the mixed-case effect names into the labels.
    void Setuj_Tekstove();

    // The stored selection ("indeks_kliknutog_dugmeta"), or the effect at position 1.
    int SacuvaniIzbor() const;

    // One row of the start-time layout table.
    struct Raspored {
        eng::Vec3 pozicija;  // the strip object's local position
        float parametar_1, parametar_2, parametar_3, parametar_4;
    };
    // The layout for screen ratio r = height / width and shape class `klasa`.
    static Raspored RasporedZaEkran(float r, AspecRatio klasa);

    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnPause(bool paused) override;
};
