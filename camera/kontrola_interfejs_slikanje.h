// kontrolaInterfejsSlikanje: the capture controls around the live view. Places them for
// the screen's shape once, when it starts, and hides / shows them around a capture so
// that neither a button nor the effect name ends up in the picture.
#pragma once

#include <optional>
#include <vector>

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"

class FadeImeEfekta;

class kontrolaInterfejsSlikanje : public eng::Component {
public:
    eng::GameObject* dugme_za_slikanje = nullptr;   // capture
    eng::GameObject* dugme_switch_camera = nullptr;
    eng::GameObject* dugme_tajmer = nullptr;
    eng::GameObject* dugme_more_apps = nullptr;
    eng::GameObject* dugme_galerija = nullptr;      // device gallery
    eng::GameObject* dugme_blic = nullptr;          // shuffle
    eng::GameObject* dugme_settings = nullptr;
    ::FadeImeEfekta* FadeImeEfekta = nullptr;        // the effect-name display
    // The still-image screen's controls: no switch-camera and no timer button there.
    bool bez_kamere = false;

    // Where each button goes for one screen (local x, y; unset = keeps its scene place).
    // The capture button only ever changes its y.
    struct Raspored {
        std::optional<float> slikanje_y;
        std::optional<eng::Vec2> switch_camera, tajmer, more_apps, galerija, blic, settings;
    };
    // The layout for screen ratio r = height / width and shape class `klasa`.
    static Raspored RasporedZaEkran(float r, AspecRatio klasa);

    // Places the controls for this screen (runs once, when the component starts).
    void Postavi_Sve_Dugmice_Na_mesto();
    // Capture on the live camera: switch camera, timer, shuffle and settings off; the
    // effect name is hidden at once.
    void Iskljuci_Dugmice_Pri_Slikanju();
    void Ukljuci_Dugmice_Posle_Slikanja();
    // Capture on the still-image screen: settings and shuffle only.
    void Iskljuci_Dugmice_Pri_Slikanju_Slike_Iz_Galerije();
    void Ukljuci_Dugmice_Posle_Slikanja_Slike_Iz_Galerije();

    void OnStart() override;

private:
    void Prekini_Ime_Efekta();
};
