/*
 * Recognises a click on one of several buttons, made of a press and a later release. The caller
 * owns the pointer that remembers the pressed button between calls, and passes it in again each
 * time. A release over the remembered button returns it; other outcomes return null.
 */
#include "settings/dugmici_dijaloga.h"

#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"

namespace dijalog {

namespace {

void Izgled(eng::GameObject* dugme, bool pritisnuto) {
    // Child 0 is the released look and child 1 the pressed one; a button with fewer children keeps
    // its look.
    if (!dugme || dugme->childCount() < 2) return;
    dugme->GetChild(0)->SetActive(!pritisnuto);
    dugme->GetChild(1)->SetActive(pritisnuto);
}

}  // namespace

bool Pogadja(const eng::GameObject* pogodjen, const eng::GameObject* dugme) {
    return pogodjen && dugme && (pogodjen == dugme || pogodjen->IsChildOf(dugme));
}

eng::GameObject* DugmeZaAkciju(eng::GameObject*& temp_transform, std::initializer_list<eng::GameObject*> dugmici,
                               const std::string& ko) {
    const eng::Camera* main = eng::Camera::Main();
    if (!main) return nullptr;
    if (eng::Input::PrimaryDown()) {
        const eng::RaycastHit hit = eng::Physics::Raycast(main, eng::Input::PrimaryPosition());
        for (eng::GameObject* d : dugmici) {
            if (Pogadja(hit.object, d)) {
                temp_transform = d;
                Izgled(d, true);
                break;
            }
        }
    }
    // The press is handled first, so a press and release reported in the same call still make a
    // click.
    if (!eng::Input::PrimaryUp()) return nullptr;
    // All buttons are reset, since the release may land away from the pressed one.
    for (eng::GameObject* d : dugmici) Izgled(d, false);
    if (!temp_transform) return nullptr;
    const eng::RaycastHit hit = eng::Physics::Raycast(main, eng::Input::PrimaryPosition());
    if (Pogadja(hit.object, temp_transform)) return temp_transform;
    for (eng::GameObject* d : dugmici) {
        if (Pogadja(hit.object, d)) {
            eng::Log::Info(ko + ": pressed " + temp_transform->name + ", released on " + d->name +
                           "; nothing done");
            break;
        }
    }
    return nullptr;
}

}  // namespace dijalog
