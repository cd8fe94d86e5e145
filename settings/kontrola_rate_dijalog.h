// The two rating dialogs. The first asks whether the user likes the application: OK hands
// over to the second, back / maybe / no close it. The second asks for a rating: OK opens the
// store page through the hub, back / no close it. Both act on a release over the button
// that the press hit; every button plays the click first.
#pragma once

#include "platform/engine/object.h"

class kontrolaRateDijalog1 : public eng::Component {
public:
    eng::GameObject* dugme_back = nullptr;
    eng::GameObject* dugme_ok = nullptr;
    eng::GameObject* dugme_maybe = nullptr;
    eng::GameObject* dugme_no = nullptr;
    eng::GameObject* RateDijalog2 = nullptr;
    eng::GameObject* temp_transform = nullptr;

    void OnUpdate() override;
};

class kontrolaRateDijalog2 : public eng::Component {
public:
    eng::GameObject* dugme_back = nullptr;
    eng::GameObject* dugme_ok = nullptr;
    eng::GameObject* dugme_no = nullptr;
    eng::GameObject* temp_transform = nullptr;

    void OnUpdate() override;
};
