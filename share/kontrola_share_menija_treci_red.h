// kontrolaShareMenijaTreciRed: the separate one-button more-apps row of the share menu.
// A release over the button the press hit opens the maker's other applications at once
// (hub MoreApps), without a click sound.
#pragma once

#include "platform/base/math.h"
#include "platform/engine/object.h"

class kontrolaShareMenijaTreciRed : public eng::Component {
public:
    eng::Color boja_dugmeta_more_apps{0.15234375f, 0.15625f, 0.1640625f, 1};
    eng::GameObject* temp_transform = nullptr;

    void OnStart() override;   // colours the button's parts
    void OnUpdate() override;  // press and release
};
