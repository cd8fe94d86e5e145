// AnimacijeNaslova: the single screen-title animator. Its four children are the titles
// of the crop, camera, photo and gallery screens, each with an Animator carrying the
// clips that slide a title out to either side or in from either side.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/object.h"

class AnimacijeNaslova : public eng::Component {
public:
    enum Naslov : int32_t {
        NaslovCrop = 0,     // child 0
        NaslovGallery = 1,  // child 3
        NaslovPhoto = 2,    // child 2
        NaslovCamera = 3,   // child 1
    };
    enum Animacija : int32_t {
        Na_Desno = 0,  // "naslov_na_desno": out to the right
        Na_Levo = 1,   // "naslov_na_levo": out to the left
        S_Desna = 2,   // "naslov_s_desna": in from the right
        S_Leva = 3,    // "naslov_s_leva": in from the left
    };

    static inline AnimacijeNaslova* Anim = nullptr;

    ~AnimacijeNaslova() override;
    void OnCreate() override;  // singleton

    // Child index of a title, −1 outside the table.
    static int VratiIndeksDeteta(Naslov naslov);
    // Clip name of an animation, "" outside the table.
    static std::string VratiImeAnimacije(Animacija animacija);

    // Places the title's child at (0, 100, 0), switches it on and plays the clip on it.
    void Animiraj_Naslov(Naslov naslov_za_animiranje, Animacija animacija_param);
    // Switches every child off.
    void Zavrsavaj_Animacije();
};
