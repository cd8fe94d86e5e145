// ZoomButtonPos: places the crop screen's zoom buttons (its object is their holder) for the
// screen's shape, once, when it starts.
#pragma once

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"

class ZoomButtonPos : public eng::Component {
public:
    // The holder's local position for screen ratio r = height / width and shape class.
    static eng::Vec3 PozicijaZaEkran(float r, AspecRatio klasa);
    void OnStart() override;
};
