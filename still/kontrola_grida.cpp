// kontrolaGrida: flash, fade and clear of the crop screen's composition grid.
#include "still/kontrola_grida.h"

#include <algorithm>

#include "platform/engine/renderers.h"
#include "platform/engine/time.h"

// Runs the flash as a level that drops at a steady rate each frame and is capped before it reaches
// the lines' alpha, with a timed task that ends it; a new request resets both.
kontrolaGrida::kontrolaGrida() {
    OnMessage("Prikazi_Efekat", std::function<void()>([this] { Prikazi_Efekat(); }));
}

void kontrolaGrida::OnEnable() { Prikazi_Efekat(); }

void kontrolaGrida::Prikazi_Efekat() {
    nivo = kPocetniNivo;
    fejdovanje = true;
    PostaviProvidnost(std::min(nivo, kNajvecaProvidnost));
    if (isActiveAndEnabled()) StartTask("ZavrsiEfekat", ZavrsiEfekat());  // a running one is stopped first
}

void kontrolaGrida::OnUpdate() {
    if (!fejdovanje) return;
    nivo -= kBrzinaGasenja * eng::Time::Delta();
    // The level passes zero after 0.7 s but the task stops the fade only at 0.9 s, so the lower
    // clamp keeps the alpha from going negative.
    PostaviProvidnost(std::clamp(nivo, 0.0f, kNajvecaProvidnost));
}

eng::Task kontrolaGrida::ZavrsiEfekat() {
    co_await eng::WaitSeconds{kTrajanje};
    fejdovanje = false;
    PostaviProvidnost(0);
}

float kontrolaGrida::Providnost() const {
    for (auto& ch : gameObject()->children())
        if (auto* s = ch->GetComponent<eng::SpriteRenderer>()) return s->color.a;
    return 0;
}

void kontrolaGrida::PostaviProvidnost(float a) {
    if (!gameObject()) return;
    for (auto& ch : gameObject()->children())
        if (auto* s = ch->GetComponent<eng::SpriteRenderer>()) s->color = {1, 1, 1, a};
}
