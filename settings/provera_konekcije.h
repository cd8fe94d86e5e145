// ProveraKonekcije: the start-up stage before the main scene. It holds the main scene's
// top-level objects switched off until the device has a network connection (the
// no-internet dialog shows meanwhile, and the test repeats every second) and the consent
// flow has run (age screen and consent form on the first start); then it switches them on
// in their order and the start goes on.
#pragma once

#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/task.h"

class ProveraKonekcije : public eng::Component {
public:
    static constexpr float kRazmakProvere = 1.0f;  // seconds between two tests

    std::vector<eng::GameObject*> zadrzani;        // main-scene objects, in start-up order
    eng::GameObject* NoInternetDijalog = nullptr;
    eng::GameObject* Saglasnost = nullptr;         // carries kontrolaSaglasnosti

    void OnStart() override;
    eng::Task PonavljajProveru();
    // The consent flow finished: the main scene comes on.
    void NastaviPokretanje();
    // True when the held main scene has been switched on.
    bool pusteno = false;

private:
    void PokreniSaglasnost();
};
