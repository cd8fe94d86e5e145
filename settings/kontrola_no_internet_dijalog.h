// kontrolaNoInternetDijalogGDPR: the no-internet dialog of the start-up connection gate.
// Its texts are the consent framework's texts 7, 8 and 9, filled when it is switched on and
// again whenever the framework's language changes. "Go online" opens the desktop's network
// settings, "Exit" sends the application to the background; the dialog stays until the
// gate sees a connection.
#pragma once

#include "platform/engine/object.h"

class kontrolaNoInternetDijalogGDPR : public eng::Component {
public:
    eng::GameObject* nointernetText = nullptr;
    eng::GameObject* goonlineText = nullptr;
    eng::GameObject* exitText = nullptr;
    eng::GameObject* dugme_go_online = nullptr;
    eng::GameObject* dugme_exit = nullptr;
    eng::GameObject* temp_transform = nullptr;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    void PopuniTekstove();
    // Opens the device's Wi-Fi settings directly (nothing calls it; the go-online button
    // goes through the device bridge).
    void GoToSettings();

private:
    int slusalac_ = 0;
};
