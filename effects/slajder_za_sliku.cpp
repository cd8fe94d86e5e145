// The picture swipe: a horizontal swipe across the picture steps to the next or the
// previous effect through the effect controller's "OdaberiEfekat" message.
#include "effects/slajder_za_sliku.h"

#include "platform/base/log.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"

void SlajderZaSliku::OnUpdate() {
    // Without a finger on the screen there is nothing to follow (and no camera to look up).
    if (!eng::Input::PrimaryDown() && !eng::Input::PrimaryHeld() && !eng::Input::PrimaryUp()) return;
    const eng::Camera* kamera = KameraZaRayCast ? KameraZaRayCast : eng::Camera::Main();
    if (!kamera) return;
    const eng::Vec2 ekran = eng::Input::PrimaryPosition();
    auto uScenu = [&] { return kamera->ScreenToWorldPoint({ekran.x, ekran.y, 0}); };

    if (eng::Input::PrimaryDown()) {
        const eng::RaycastHit hit = eng::Physics::Raycast(kamera, ekran);
        if (hit.object && hit.object == gameObject()) {
            if (!bool_prst_gore) potencijalni_klik = true;
            bool_prst_dole = true;
            bool_prst_gore = false;
            pocetna_pozicija_misa = uScenu();
            trenutna_pozicija_misa = pocetna_pozicija_misa;
            razlika_po_x = 0;
            razlika_po_y = 0;
        }
    }

    // Held, and also on the release frame: a swipe whose last moves arrive with the
    // release (a fast flick) is measured at the point where it ended.
    if (bool_prst_dole && (eng::Input::PrimaryHeld() || eng::Input::PrimaryUp())) {
        trenutna_pozicija_misa = uScenu();
        razlika_po_x = trenutna_pozicija_misa.x - pocetna_pozicija_misa.x;
        razlika_po_y = trenutna_pozicija_misa.y - pocetna_pozicija_misa.y;
        if (potencijalni_klik && (razlika_po_x > granica_za_klik || razlika_po_x < -granica_za_klik))
            potencijalni_klik = false;
    }

    if (eng::Input::PrimaryUp()) {
        const bool posle_pritiska = bool_prst_dole;
        bool_prst_gore = true;
        if (!posle_pritiska) return;
        bool_prst_dole = false;
        if (potencijalni_klik) return;
        const float dx = uScenu().x - pocetna_pozicija_misa.x;
        if (dx <= 1.0f && dx >= -1.0f) return;
        if (!ObjSaSkriptom) {
            eng::Log::Error("SlajderZaSliku: ObjSaSkriptom is not set");
            return;
        }
        ObjSaSkriptom->SendMessage("OdaberiEfekat", dx > 1.0f ? -1 : +1, eng::SendOptions::RequireReceiver);
    }
}
