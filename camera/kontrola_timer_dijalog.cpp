// kontrolaTimerDijalog: press remembers one of the five buttons, a release over the same
// button acts: back / OK close the dialog, the three links open in the browser.
#include "camera/kontrola_timer_dijalog.h"

#include "core/miscellaneous_helper.h"
#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "core/zvuci.h"

namespace {
bool Pogadja(const eng::GameObject* pogodjen, const eng::GameObject* dugme) {
    return pogodjen && dugme && (pogodjen == dugme || pogodjen->IsChildOf(dugme));
}
}  // namespace

void kontrolaTimerDijalog::OnUpdate() {
    const eng::Camera* main = eng::Camera::Main();
    if (!main) return;
    eng::GameObject* const dugmici[] = {dugme_back, dugme_ok, dugme_za_licencu, dugme_za_autora, dugme_za_slicicu};

    if (eng::Input::PrimaryDown()) {
        const eng::RaycastHit hit = eng::Physics::Raycast(main, eng::Input::PrimaryPosition());
        for (eng::GameObject* d : dugmici)
            if (Pogadja(hit.object, d)) temp_transform = d;
    }
    if (!eng::Input::PrimaryUp() || !temp_transform) return;
    const eng::RaycastHit hit = eng::Physics::Raycast(main, eng::Input::PrimaryPosition());
    if (!Pogadja(hit.object, temp_transform)) return;

    if (temp_transform == dugme_back || temp_transform == dugme_ok) {
        if (Zvuci::mZvuci) Zvuci::mZvuci->Pusti_Zvuk_0();
        gameObject()->SetActive(false);
    } else if (temp_transform == dugme_za_licencu) {
        MiscellaneousHelper::OpenURL(adresa_licence);
    } else if (temp_transform == dugme_za_autora) {
        MiscellaneousHelper::OpenURL(adresa_autora);
    } else if (temp_transform == dugme_za_slicicu) {
        MiscellaneousHelper::OpenURL(adresa_slicice);
    }
}
