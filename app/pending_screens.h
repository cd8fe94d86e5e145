// Screens whose controllers come later (crop, still image):
// switchable roots with a title and a way back, so that no hand-over strands the user.
#pragma once

#include "app/scene_context.h"
#include "platform/engine/object.h"

// Closes a pending screen: back (Escape or its back button) switches it off and hands
// over to `returnTo` (switched on) and, when set, sends "PokreniKameruPonovo" to
// `cameraController` so a paused camera starts again.
class PrivremeniEkran : public eng::Component {
public:
    eng::GameObject* dugme_back = nullptr;
    eng::GameObject* returnTo = nullptr;
    eng::GameObject* cameraController = nullptr;
    void OnUpdate() override;
    void Zatvori();
};
