// kontrolaEfekataPrekoSlike: the overlay holder's size and place by screen shape.
#include "still/kontrola_efekata_preko_slike.h"

#include "platform/engine/engine.h"

// Sizes and places the overlay holder when it is enabled: the screen's height/width ratio picks a
// square size and a height y, and the coverage factors shrink that square to the picture.
kontrolaEfekataPrekoSlike::Mesto kontrolaEfekataPrekoSlike::MestoZaEkran(int sirina, int visina, AspecRatio klasa,
                                                                       eng::Vec3 k) {
    const float W = float(sirina), H = float(visina);
    const float r = H / W;
    float a = 0, b = 0, y = 0;
    if (r >= 2) {
        // A 1080 × 2400 screen has r = 2.22, so a = b = 4.5 and y = 1.5115; with k = (1, 0.5625)
        // the scale becomes 4.5 × 2.53.
        a = b = 10 * W / H;
        y = r > 2.278f ? 1.6195f : r > 2.194f ? 1.5115f : r > 2.138f ? 1.4535f : r > 2.056f ? 1.3955f : 1.2625f;
    } else if (r > 1.8f) {
        a = 5;
        b = 4.99f;
        y = 1.805f;
    } else if (klasa == AspecRatio::_9_16) {
        a = b = 5.65f;
        y = 1.48f;
    } else if (klasa == AspecRatio::_9_15) {
        a = b = 6;
        y = 1.295f;
    } else {
        a = b = 6.25f;
        y = 1.17f;
    }
    return {{a * k.x, b * k.y, 0.1f}, {0, y, 70.4f}};
}

void kontrolaEfekataPrekoSlike::OnEnable() {
    const Mesto m = MestoZaEkran(eng::Screen::width(), eng::Screen::height(), Podesavanja::myAspectRatio,
                                 Podesavanja::skala_slike_koef);
    gameObject()->localScale = m.skala;
    gameObject()->localPosition = m.pozicija;
}
