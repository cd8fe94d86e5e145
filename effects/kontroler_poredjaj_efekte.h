// kontrolerPoredjajEfekte: the display order of the 60 effects on the strip's button row,
// the slot positions of the row, and the four operations that walk the order. It sits on
// the button row, whose child k is the button of effect index k; when the row is created
// the buttons are moved to their slots.
//
// Counting: effect index 0..59, effect number 1..60, display position 1..60.
#pragma once

#include <array>

#include "platform/base/math.h"
#include "platform/engine/object.h"

class kontrolerPoredjajEfekte : public eng::Component {
public:
    kontrolerPoredjajEfekte();

    // Element p is the effect index shown at display position p + 1.
    std::array<int, 60> maper_mesta{};
    // Slot s (0-based) of the row, in the row's local space: (1.2 s, 0, −0.2). Only the
    // first 60 are used.
    std::array<eng::Vec3, 90> niz_pozicija_efekata{};

    // Effect number at display position 1 (39).
    int VratiPrviIndeks() const;
    // Display position (1..60) of an effect index; 1 when it is not in the table.
    int VratiIndeksEfekta(int indeks) const;
    // Effect number at the position after that of an effect index (60 wraps to 1);
    // 1 when the index is not in the table.
    int VratiSledeciIndeks(int indeks) const;
    // Effect number at the position before that of an effect index (1 wraps to 60);
    // 1 when the index is not in the table.
    int VratiPrethodniIndeks(int indeks) const;

    // Moves button child maper_mesta[p] of this object to slot p. Runs when the row is
    // created; the scene builder may call it earlier so the row looks right at once.
    void PostaviDugmice();

    void OnCreate() override;
};
