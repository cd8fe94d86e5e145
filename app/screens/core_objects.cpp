// The long-lived single objects: shared state, hub, device bridge, UI sounds, the title
// animator with its four titles and clips, and version tracking.
#include "app/screens/core_objects.h"

#include <cmath>

#include "app/scene_context.h"
#include "app/ui_build.h"
#include "core/komunikacija.h"
#include "core/miscellaneous_helper.h"
#include "core/podesavanja.h"
#include "localization/brojevi_tekstova.h"
#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/engine/animation.h"
#include "platform/engine/audio.h"
#include "settings/notifikacije.h"
#include "settings/version_controller.h"
#include "core/zvuci.h"
#include "ui/animacije_naslova.h"

namespace {

constexpr float kDuzinaKlipa = 0.8f;  // seconds of a title slide

// A slide from `od` to `do_` with ease-in-out, sampled into keys (the clips interpolate
// linearly between keys).
eng::AnimationClip Klizanje(const std::string& ime, eng::Vec3 od, eng::Vec3 do_, float alphaOd, float alphaDo) {
    eng::AnimationClip c;
    c.name = ime;
    c.length = kDuzinaKlipa;
    constexpr int kKoraka = 12;
    for (int i = 0; i <= kKoraka; ++i) {
        const float u = float(i) / kKoraka;
        const float e = u < 0.5f ? 4 * u * u * u : 1 - std::pow(-2 * u + 2, 3.0f) / 2;
        const float t = u * kDuzinaKlipa;
        c.position.push_back({t, od + (do_ - od) * e});
        c.alpha.push_back({t, alphaOd + (alphaDo - alphaOd) * e});
    }
    return c;
}

}  // namespace

eng::GameObject* BuildTitleAnimator(SceneContext& ctx) {
    eng::GameObject* root = ctx.scene.CreateObject("AnimacijeNaslova");
    root->layer = kLayerUI;
    // The title bar at the top of the screen, in front of the screens' own content.
    root->localPosition = {0, ctx.worldHeight() / 2 - 0.62f, -2.0f};
    root->AddComponent<AnimacijeNaslova>();

    const float w = ctx.worldWidth();
    const eng::Vec3 sredina{0, 0, 0}, desno{w, 0, 0}, levo{-w, 0, 0};
    // Child order: crop, camera, photo, gallery.
    const char* imena[4] = {"NaslovCrop", "NaslovCamera", "NaslovPhoto", "NaslovGallery"};
    const char* tekstovi[4] = {"Crop", "Camera", "Photo", "Gallery"};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* n = ui::Label(root, imena[i], tekstovi[i], {0, 0, 0}, 0.42f, {1, 1, 1, 1}, 30);
        auto* a = n->AddComponent<eng::Animator>();
        a->AddClip(Klizanje("naslov_na_desno", sredina, desno, 1, 0));
        a->AddClip(Klizanje("naslov_na_levo", sredina, levo, 1, 0));
        a->AddClip(Klizanje("naslov_s_desna", desno, sredina, 0, 1));
        a->AddClip(Klizanje("naslov_s_leva", levo, sredina, 0, 1));
        n->SetActive(false);
    }
    return root;
}

eng::GameObject* BuildUiSounds(SceneContext& ctx) {
    eng::GameObject* root = ctx.scene.CreateObject("Zvuci");
    auto* z = root->AddComponent<Zvuci>();
    const char* imena[4] = {"zvuk_click", "zvuk_shutter", "zvuk_strip_tick", "zvuk_shuffle"};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* o = root->CreateChild(imena[i]);
        auto* src = o->AddComponent<eng::AudioSource>();
        auto clip = eng::LoadWav(Zvuci::putanje_zvukova[i]);
        if (clip) src->clip = clip.value();
        else eng::Log::Error("Zvuci: " + clip.error() + "; sound " + std::to_string(i) + " stays silent");
        z->zvuci_sve.push_back(src);
    }
    return root;
}

eng::GameObject* BuildCoreObjects(SceneContext& ctx) {
    eng::GameObject* podesavanja = ctx.scene.CreateObject("Podesavanja");
    podesavanja->AddComponent<Podesavanja>();
    // Before the hub: the scene is torn down last object first, so the reminders are
    // still there when the hub schedules them at the end of the run.
    ctx.scene.CreateObject("Notifikacije")->AddComponent<Notifikacije>();

    eng::GameObject* hubObj = ctx.scene.CreateObject("Komunikacija");
    auto* hub = hubObj->AddComponent<Komunikacija>();
    ctx.wiring.push_back([&ctx, hub] {
        hub->PocetniEkran = ctx.Require("PocetniEkran");
        hub->kontrolaPocetniEkran = ctx.Require("PocetniEkran/kontrolaPocetniEkran");
        hub->HolderKamera = ctx.Require("KameraEkran/HolderKamera");
        hub->kontrola_share_menija = ctx.Require("Galerija/kontrola_share_menija");
        hub->RateDijalog_1 = ctx.Require("RateDijalog_1");
    });

    ctx.scene.CreateObject("MiscellaneousHelper")->AddComponent<MiscellaneousHelper>()->naslov_biraca = [] {
        return Spisak_Tekstova::Tekst(brojevi_tekstova::Izaberi_Sliku, "Choose a picture");
    };
    BuildUiSounds(ctx);
    BuildTitleAnimator(ctx);
    ctx.scene.CreateObject("VersionController")->AddComponent<VersionController>();
    // The text catalogue comes before every screen: the screens register their texts with
    // it as they are built, and it applies the language before the first frame.
    ctx.scene.CreateObject("Spisak_Tekstova")->AddComponent<Spisak_Tekstova>();
    // The four titles (crop, camera, photo, gallery) sit between the back and home buttons.
    const int naslovi[4] = {brojevi_tekstova::Isecanje, brojevi_tekstova::Kamera, brojevi_tekstova::Slika,
                            brojevi_tekstova::Galerija};
    eng::GameObject* animator = ctx.scene.Find("AnimacijeNaslova");
    for (int i = 0; animator && i < 4 && i < animator->childCount(); ++i)
        ui::Lokalizuj(animator->GetChild(i), naslovi[i], {ctx.worldWidth() - 2.8f, 0.6f});
    return podesavanja;
}
