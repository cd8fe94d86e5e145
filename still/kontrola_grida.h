// kontrolaGrida: the composition grid over the crop frame. Each flash request shows the
// grid's lines (the object's children) at 0.6 opacity; they hold for 0.64 s after the last
// request, fade out within 0.06 s, and 0.9 s after the request they are cleared.
#pragma once

#include "platform/engine/object.h"
#include "platform/engine/task.h"

class kontrolaGrida : public eng::Component {
public:
    kontrolaGrida();

    float nivo = 0;          // the flash level; opacity is min(level, 0.6)
    bool fejdovanje = false; // the flash is fading

    static constexpr float kPocetniNivo = 7.0f;
    static constexpr float kNajvecaProvidnost = 0.6f;
    static constexpr float kBrzinaGasenja = 10.0f;  // level per second
    static constexpr float kTrajanje = 0.9f;        // seconds until the lines are cleared

    // Starts (or restarts) a flash.
    void Prikazi_Efekat();
    // Opacity of every line now (0 when cleared).
    float Providnost() const;

    void OnEnable() override;  // switching the grid on starts a flash
    void OnUpdate() override;
    eng::Task ZavrsiEfekat();

private:
    void PostaviProvidnost(float a);
};
