// kontrolaShareMenijaZaRedove: one row of share buttons. Each time the row is switched on
// it colours its buttons and puts their icons in from the share slots computed at
// start-up; a release over the button that the press hit plays the click sound and,
// one second later, sends the gallery controller "Shareuj_Sliku" with the package of the
// button's kind (row 3: opens more apps instead). Buttons are the row's children; a
// button's child 0 holds the coloured sprite parts, child 1 holds the icon.
#pragma once

#include <array>
#include <cstdint>

#include "core/podesavanja.h"
#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/task.h"

class kontrolaShareMenija;

class kontrolaShareMenijaZaRedove : public eng::Component {
public:
    static constexpr eng::Color kNula{0, 0, 0, 0};

    int32_t red = 1;  // 1 = first row, 2 = second row, 3 = a single more-apps button

    // Normal and pressed colours of buttons 0..3, all zero until the row set-up fills them.
    std::array<eng::Color, 4> boje_prvog_reda{kNula, kNula, kNula, kNula};
    std::array<eng::Color, 4> boje_prvog_reda_pritisnuto{kNula, kNula, kNula, kNula};
    eng::GameObject* kontroler_Galerije = nullptr;  // receiver of "Shareuj_Sliku"
    eng::GameObject* temp_transform = nullptr;      // button under the last press, or none

    eng::Color boja_instagram_normal{0.216f, 0.451f, 0.592f, 1};
    eng::Color boja_instagram_pritisnuto{0.169f, 0.298f, 0.4f, 1};
    eng::Color boja_facebook_normal{0.208f, 0.357f, 0.58f, 1};
    eng::Color boja_facebook_pritisnuto{0.157f, 0.235f, 0.388f, 1};
    eng::Color boja_twitter_normal{0.275f, 0.678f, 0.906f, 1};
    eng::Color boja_twitter_pritisnuto{0.275f, 0.533f, 0.722f, 1};
    eng::Color boja_weibo_normal{0.992f, 0.596f, 0.251f, 1};
    eng::Color boja_weibo_pritisnuto{0.788f, 0.475f, 0.196f, 1};
    eng::Color boja_wechat_normal{0.486f, 0.694f, 0.224f, 1};
    eng::Color boja_wechat_pritisnuto{0.345f, 0.49f, 0.157f, 1};
    eng::Color boja_vk_normal{0.275f, 0.404f, 0.553f, 1};
    eng::Color boja_vk_pritisnuto{0.176f, 0.255f, 0.349f, 1};
    eng::Color boja_ok_normal{0.922f, 0.506f, 0.216f, 1};
    eng::Color boja_ok_pritisnuto{0.722f, 0.396f, 0.165f, 1};
    eng::Color boja_default_share{0.357f, 0.529f, 0.227f, 1};
    eng::Color boja_default_share_pritisnuto{0.25f, 0.37f, 0.159f, 1};
    eng::Color boja_normal{0.184f, 0.192f, 0.212f, 1};      // rows 2 and 3
    eng::Color boja_pritisnuto{0.149f, 0.129f, 0.169f, 1};  // rows 2 and 3

    void OnEnable() override;  // Postavi_Dugmice
    void OnUpdate() override;  // press and release

    void Postavi_Dugmice();
    static void ObojiDugme(eng::GameObject* dugme, eng::Color boja);
    void Stavi_Ikonicu(int red_, int indeks_dugmeta, int indeks_ikonice);
    void PrstDoleNaDugme(int indeks);
    void PrstGore();
    void Oboji_Prvi_Red_U_Osnovne_Boje();
    eng::Task dugme(int indeks_dugmeta);

    // Normal and pressed colour of a first-row kind; false for Save and none.
    bool BojeZaPrviRed(Vrsta_Dugmeta_Prvi_Red vrsta, eng::Color& normalna, eng::Color& pritisnuta) const;
    // The kontrolaShareMenija on the row's grandparent, or nullptr.
    kontrolaShareMenija* Meni() const;
    // Index of `o` among this row's buttons, −1 when it is none of them.
    int IndeksDugmeta(const eng::GameObject* o) const;
};
