// AnimacijeNaslova: plays a title clip on one of its four title children and switches
// them all off when the screens are done with them.
#include "ui/animacije_naslova.h"

#include "platform/base/log.h"
#include "platform/engine/animation.h"
#include "platform/engine/scene.h"

AnimacijeNaslova::~AnimacijeNaslova() {
    // The shared pointer is cleared only by the object it points to, so destroying a rejected
    // second animator leaves the working one reachable through Anim.
    if (Anim == this) Anim = nullptr;
}

void AnimacijeNaslova::OnCreate() {
    if (!TakeSingleInstance(Anim, "AnimacijeNaslova: a second title animator destroys its own object")) return;
}

// The enum value cannot stand in for the child index: NaslovGallery is 1 but sits at child 3, and
// NaslovCamera is 3 but sits at child 1.
int AnimacijeNaslova::VratiIndeksDeteta(Naslov naslov) {
    switch (naslov) {
        case NaslovCrop: return 0;
        case NaslovGallery: return 3;
        case NaslovPhoto: return 2;
        case NaslovCamera: return 1;
    }
    return -1;
}

std::string AnimacijeNaslova::VratiImeAnimacije(Animacija animacija) {
    switch (animacija) {
        case Na_Desno: return "naslov_na_desno";
        case Na_Levo: return "naslov_na_levo";
        case S_Desna: return "naslov_s_desna";
        case S_Leva: return "naslov_s_leva";
    }
    return "";
}

void AnimacijeNaslova::Animiraj_Naslov(Naslov naslov_za_animiranje, Animacija animacija_param) {
    const int indeks = VratiIndeksDeteta(naslov_za_animiranje);
    const std::string klip = VratiImeAnimacije(animacija_param);
    if (indeks < 0 || klip.empty()) {
        eng::Log::Error("AnimacijeNaslova: no title " + std::to_string(int(naslov_za_animiranje)) + " or clip " +
                        std::to_string(int(animacija_param)));
        return;
    }
    eng::GameObject* naslov = gameObject()->GetChild(indeks);
    if (!naslov) return;
    naslov->localPosition = {0, 100, 0};
    // The child is placed and switched on before its Animator is looked up, so a title without one
    // stays visible at (0, 100, 0) after the error.
    naslov->SetActive(true);
    auto* animator = naslov->GetComponent<eng::Animator>();
    if (!animator) {
        eng::Log::Error("AnimacijeNaslova: " + naslov->Path() + " has no Animator");
        return;
    }
    animator->Play(klip);
}

// Animiraj_Naslov leaves the other titles as they are, so titles shown earlier stay on until this
// call.
void AnimacijeNaslova::Zavrsavaj_Animacije() {
    for (auto& dete : gameObject()->children()) dete->SetActive(false);
}
