// kontrolaEfekataPrekoSlike: the holder of what is drawn over the picture on the
// still-image screen (the effect's overlay). When it is switched on it takes the size and
// place of the part of the square view that the cropped picture covers, so an overlay
// frames the picture itself and not the empty bands beside it.
#pragma once

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"

class kontrolaEfekataPrekoSlike : public eng::Component {
public:
    struct Mesto {
        eng::Vec3 skala, pozicija;
    };
    // Size and place for a W × H screen of class `klasa` and coverage factors k (the
    // crop's skala_slike_koef), in the main camera's units.
    static Mesto MestoZaEkran(int sirina, int visina, AspecRatio klasa, eng::Vec3 k);
    void OnEnable() override;
};
