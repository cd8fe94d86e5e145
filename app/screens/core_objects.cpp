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

// The four slides of a title that rests at `mesto`: out to the right and to the left,
// in from the right and from the left, one screen width each way.
void DodajKlizanja(eng::GameObject* naslov, eng::Vec3 mesto, float w) {
    auto* a = naslov->GetComponent<eng::Animator>();
    const eng::Vec3 desno = mesto + eng::Vec3{w, 0, 0}, levo = mesto + eng::Vec3{-w, 0, 0};
    a->AddClip(Klizanje("naslov_na_desno", mesto, desno, 1, 0));
    a->AddClip(Klizanje("naslov_na_levo", mesto, levo, 1, 0));
    a->AddClip(Klizanje("naslov_s_desna", desno, mesto, 0, 1));
    a->AddClip(Klizanje("naslov_s_leva", levo, mesto, 0, 1));
}

}  // namespace

eng::GameObject* BuildTitleAnimator(SceneContext& ctx) {
    eng::GameObject* root = ctx.scene.CreateObject("AnimacijeNaslova");
    root->layer = kLayerUI;
    // The title bar at the top of the screen, in front of the screens' own content.
    root->localPosition = {0, ctx.worldHeight() / 2 - 0.62f, -2.0f};
    root->AddComponent<AnimacijeNaslova>();

    const float w = ctx.worldWidth();
    // Child order: crop, camera, photo, gallery.
    const char* imena[4] = {"NaslovCrop", "NaslovCamera", "NaslovPhoto", "NaslovGallery"};
    const char* tekstovi[4] = {"Crop", "Camera", "Photo", "Gallery"};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* n = ui::Label(root, imena[i], tekstovi[i], {0, 0, 0}, 0.42f, {1, 1, 1, 1}, 30);
        n->AddComponent<eng::Animator>();
        DodajKlizanja(n, {0, 0, 0}, w);
        n->SetActive(false);
    }

    // Each title comes to rest where its screen's own title stands, at that title's size,
    // with its text and in its box: the screen shows its own title at the end of the slide, and the
    // hand-over must not jump. The screens are built after this, so the titles are matched
    // to them once the scene is assembled.
    ctx.wiring.push_back([&ctx, root, w] {
        const char* ekrani[4] = {"CropEkran", "KameraEkran", "KameraZaSliku", "Galerija"};
        eng::GameObject* o = ctx.scene.Find("Spisak_Tekstova");
        auto* spisak = o ? o->GetComponent<Spisak_Tekstova>() : nullptr;
        const auto unos = [spisak](const eng::GameObject* t) -> Tekstovi* {
            if (spisak)
                for (Tekstovi& u : spisak->tekstovi)
                    if (u.transform_teksta == t) return &u;
            return nullptr;
        };
        for (int i = 0; i < 4 && i < root->childCount(); ++i) {
            eng::GameObject* cilj = ctx.scene.Find(std::string(ekrani[i]) + "/Za_Animaciju_Naslova");
            const auto* ciljTekst = cilj ? cilj->GetComponent<eng::TextLabel>() : nullptr;
            if (!ciljTekst) continue;  // a scene without that screen
            eng::GameObject* n = root->GetChild(i);
            n->GetComponent<eng::TextLabel>()->characterSize = ciljTekst->characterSize;
            const eng::Vec3 mesto = cilj->worldPosition() - root->worldPosition();
            DodajKlizanja(n, {mesto.x, mesto.y, 0}, w);
            // The same catalogue entry's words, letter case and box: a language's scale
            // is fitted per text, so only the same text is drawn at the same size.
            const Tekstovi* ciljUnos = unos(cilj);
            if (Tekstovi* u = unos(n); u && ciljUnos) {
                u->redni_broj_u_xml_u = ciljUnos->redni_broj_u_xml_u;
                u->capitalCase = ciljUnos->capitalCase;
                u->CAPS = ciljUnos->CAPS;
                u->okvir = ciljUnos->okvir;
            }
        }
    });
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
