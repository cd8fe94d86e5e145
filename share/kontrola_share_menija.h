// kontrolaShareMenija: the share menu's root on the gallery screen. The scene holds one
// menu per screen-shape class, each with a first-row layout per button count (1 to 4),
// second-row layouts and a more-apps row; every switch-on picks the first-row layout for
// the computed button count and keeps the second row off. The root also holds the icon
// templates the rows copy into their buttons.
#pragma once

#include <array>
#include <vector>

#include "core/podesavanja.h"
#include "platform/engine/object.h"

class kontrolaShareMenija : public eng::Component {
public:
    // Menu per shape class, indexed by the AspecRatio value (0 to 4).
    std::array<eng::GameObject*, 5> Meniji_po_aspect_ratioU{};
    // Per class: the first-row layouts (element i has i + 1 buttons) ...
    std::vector<eng::GameObject*> Varijante_Za_Prvi_Red_9_16;
    std::vector<eng::GameObject*> Varijante_Za_Prvi_Red_9_15;
    std::vector<eng::GameObject*> Varijante_Za_Prvi_Red_10_16;
    std::vector<eng::GameObject*> Varijante_Za_Prvi_Red_10_15;
    std::vector<eng::GameObject*> Varijante_Za_Prvi_Red_3_4;
    // ... and the second-row layouts.
    std::vector<eng::GameObject*> Varijante_Za_Drugi_Red_9_16;
    std::vector<eng::GameObject*> Varijante_Za_Drugi_Red_9_15;
    std::vector<eng::GameObject*> Varijante_Za_Drugi_Red_10_16;
    std::vector<eng::GameObject*> Varijante_Za_Drugi_Red_10_15;
    std::vector<eng::GameObject*> Varijante_Za_Drugi_Red_3_4;
    // Icon templates by button kind: first row by Vrsta_Dugmeta_Prvi_Red (entry 8 is the
    // share chooser), second row by Vrsta_Dugmeta_Drugi_red (0 to 21).
    std::vector<eng::GameObject*> sprajtovi_prvi_red;
    std::vector<eng::GameObject*> sprajtovi_drugi_red;

    void OnEnable() override;  // layout choice, every switch-on
    void OnStart() override;   // one-time set-up after the first switch-on

    void Ukljuci_Odgovarajucu_Varijantu_po_aspect_ratiu();
    void Ukljuci_Odgovarajucu_Varijantu_Po_Dugmicima();
    void PrilagodiDugmiceS8();
    void IskljuciSvuDecu();

    // The tall-screen placement of the _9_16 first-row layouts for r = height / width:
    // false when they keep their scene placement.
    static bool PolozajS8(float r, float& y, float& s);

    std::vector<eng::GameObject*>& VarijanteZaPrviRed(AspecRatio klasa);
    std::vector<eng::GameObject*>& VarijanteZaDrugiRed(AspecRatio klasa);
};
