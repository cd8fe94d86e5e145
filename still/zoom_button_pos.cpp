// ZoomButtonPos: the zoom buttons' place by screen shape.
#include "still/zoom_button_pos.h"

#include "platform/engine/engine.h"

// Picks the zoom buttons' holder position from a table of height/width ratios, taller screens
// first, and OnStart applies it once.
eng::Vec3 ZoomButtonPos::PozicijaZaEkran(float r, AspecRatio klasa) {
    constexpr float z = -7.4f;
    if (r > 2.278f) return {-1.72f, -0.09f, z};
    if (r > 2.167f) return {-1.821f, -0.297f, z};
    if (r > 2.056f) return {-1.942f, -0.53f, z};
    if (r >= 2.0f) return {-2.075f, -0.81f, z};
    if (r > 1.8f) return {-2.08f, -0.81f, z};
    // Only ratios up to 1.8 depend on the class: 1080 × 1920 gives r = 1.78, so _9_16 yields
    // (-2.41, -0.94).
    switch (klasa) {
        case AspecRatio::_9_16: return {-2.41f, -0.94f, z};
        case AspecRatio::_9_15: return {-2.6f, -1.325f, z};
        default: return {-2.725f, -1.565f, z};
    }
}

void ZoomButtonPos::OnStart() {
    const float r = float(eng::Screen::height()) / float(eng::Screen::width());
    gameObject()->localPosition = PozicijaZaEkran(r, Podesavanja::myAspectRatio);
}
