// SlajderZaSliku: a horizontal swipe across the picture steps along the display order.
// Sits on the picture's touch area (an object with a BoxCollider); a swipe to the right
// of more than 1 scene unit sends "OdaberiEfekat" −1 (previous) to ObjSaSkriptom, one to
// the left +1 (next); a tap or a short swipe does nothing.
#pragma once

#include "platform/base/math.h"
#include "platform/engine/camera.h"
#include "platform/engine/object.h"

class SlajderZaSliku : public eng::Component {
public:
    // The object carrying kontrolaEfekata.
    eng::GameObject* ObjSaSkriptom = nullptr;
    // The camera for the ray casts and for converting touch points (nullptr: main camera).
    eng::Camera* KameraZaRayCast = nullptr;

    bool bool_prst_dole = false;
    bool bool_prst_gore = false;
    bool potencijalni_klik = false;
    eng::Vec3 pocetna_pozicija_misa{};
    eng::Vec3 trenutna_pozicija_misa{};
    float razlika_po_x = 0;
    float razlika_po_y = 0;
    float granica_za_klik = 0.3f;

    void OnUpdate() override;
};
