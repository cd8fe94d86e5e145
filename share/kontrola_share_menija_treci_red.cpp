// kontrolaShareMenijaTreciRed: the more-apps button row.
#include "share/kontrola_share_menija_treci_red.h"

#include "core/komunikacija.h"
#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"

namespace {
// The button is the row's first child; an empty row gives null, which callers must allow for.
eng::GameObject* Dugme(eng::GameObject* red) { return red->childCount() > 0 ? red->GetChild(0) : nullptr; }
}  // namespace

void kontrolaShareMenijaTreciRed::OnStart() {
    eng::GameObject* d = Dugme(gameObject());
    if (!d || d->childCount() < 1) {
        eng::Log::Error("kontrolaShareMenijaTreciRed: " + gameObject()->Path() + " has no button with parts");
        return;
    }
    // Only the direct children of the button's first child are coloured, and those without a
    // sprite renderer are passed over.
    for (auto& deo : d->GetChild(0)->children())
        if (auto* s = deo->GetComponent<eng::SpriteRenderer>()) s->color = boja_dugmeta_more_apps;
}

void kontrolaShareMenijaTreciRed::OnUpdate() {
    eng::GameObject* d = Dugme(gameObject());
    const eng::Camera* kamera = eng::Camera::Main();
    if (eng::Input::PrimaryDown()) {
        eng::RaycastHit hit = eng::Physics::Raycast(kamera, eng::Input::PrimaryPosition());
        // A press that hits another object clears the remembered button, so sliding onto the
        // button and releasing there does nothing.
        if (hit.object) temp_transform = hit.object == d ? d : nullptr;
    }
    // This is not an else branch, so a press and release reported in the same update still count
    // as a tap.
    if (!eng::Input::PrimaryUp() || !temp_transform) return;
    eng::RaycastHit hit = eng::Physics::Raycast(kamera, eng::Input::PrimaryPosition());
    // The release must hit the remembered button as well; sliding off it cancels the tap.
    if (hit.object != temp_transform) return;
    if (Komunikacija::Sistem) Komunikacija::Sistem->MoreApps();
    else eng::Log::Error("kontrolaShareMenijaTreciRed: there is no hub (MoreApps)");
}
