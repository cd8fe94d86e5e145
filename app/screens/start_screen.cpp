// The start screen: background, the application's name and the three big buttons
// (camera, gallery, more apps), with the controller that also hands over to the working
// screens.
#include "app/scene_context.h"

#include <algorithm>
#include <cmath>

#include "app/ui_build.h"
#include "localization/brojevi_tekstova.h"
#include "core/kontrola_pocetni_ekran.h"
#include "platform/engine/particles.h"
#include "platform/engine/resources.h"
#include "platform/text/font.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace {

// A vertical gradient, top colour first.
eng::TexturePtr Gradijent(eng::Color gore, eng::Color dole) {
    auto tex = std::make_shared<eng::Texture>(4, 256);
    for (int y = 0; y < 256; ++y) {
        const float t = float(y) / 255.0f;
        const eng::Color c{gore.r + (dole.r - gore.r) * t, gore.g + (dole.g - gore.g) * t,
                           gore.b + (dole.b - gore.b) * t, 1};
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = tex->image.at(x, y);
            p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = 255;
        }
    }
    tex->MarkChanged();
    return tex;
}

// A soft round glow: full colour in the middle fading to nothing at the rim.
eng::TexturePtr Sjaj(eng::Color boja) {
    constexpr int n = 128;
    auto tex = std::make_shared<eng::Texture>(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            const float a = (1 - d) * (1 - d) * boja.a;
            uint8_t* p = tex->image.at(x, y);
            p[0] = uint8_t(boja.r * 255 + 0.5f);
            p[1] = uint8_t(boja.g * 255 + 0.5f);
            p[2] = uint8_t(boja.b * 255 + 0.5f);
            p[3] = uint8_t(std::clamp(a, 0.0f, 1.0f) * 255 + 0.5f);
        }
    }
    tex->MarkChanged();
    return tex;
}

void DodajSpisak(std::vector<eng::GameObject*>& spisak, eng::GameObject* o) {
    if (o) spisak.push_back(o);
}

// Keeps a button in the middle of its row while the one beside it is hidden (the more-apps
// button for an under-age user), and at its own place beside it otherwise. The neighbour
// can be hidden at any time, so the place is checked every frame.
class SredinaKadJeSam : public eng::Component {
public:
    const eng::GameObject* sused = nullptr;
    float x = 0;  // the place beside the neighbour
    void OnEnable() override { Postavi(); }
    void OnUpdate() override { Postavi(); }

private:
    void Postavi() { gameObject()->localPosition.x = sused && sused->activeSelf() ? x : 0.0f; }
};

}  // namespace

eng::GameObject* BuildStartScreen(SceneContext& ctx) {
    ui::DefinisiSlojeve();
    eng::GameObject* root = ctx.scene.CreateObject("PocetniEkran");
    root->layer = kLayerUI;
    root->SetActive(true);
    const float w = ctx.worldWidth(), h = ctx.worldHeight();

    // Background: a dark gradient with a soft warm glow behind the logo. The glow is as
    // wide as the screen's width allows on ordinary screens; on tall ones (narrow for
    // their height) it keeps its size, so it still fills the space around the title.
    ui::Sprite(root, "pozadina", {0, 0, 1.0f}, {w, h}, eng::Color::White(),
               Gradijent({0.11f, 0.115f, 0.14f, 1}, {0.025f, 0.027f, 0.032f, 1}), -10);
    eng::GameObject* pozadine = root->CreateChild("pozadine_sjaja");
    pozadine->layer = kLayerUI;
    auto* patch = pozadine->AddComponent<MainScreenButtonsPatchS8>();
    const eng::TexturePtr sjaj = Sjaj({1.0f, 0.62f, 0.25f, 0.22f});
    patch->bckStandard = ui::Sprite(pozadine, "sjaj", {0, 2.3f, 0.9f}, {w * 1.3f, w * 1.3f}, eng::Color::White(), sjaj, -9);
    patch->bckS8 = ui::Sprite(pozadine, "sjaj_visok", {0, 2.3f, 0.9f}, {7.2f, 7.2f}, eng::Color::White(), sjaj, -9);

    // Soft amber sparks drifting out from behind the logo, the cloud turning slowly. They
    // greet each opening of the screen for a few seconds and then die out: a screen that
    // moves is drawn anew every frame, one at rest costs next to nothing.
    {
        eng::GameObject* iskre = root->CreateChild("iskre");
        iskre->layer = kLayerUI;
        iskre->localPosition = {0, 2.55f, 0.7f};
        auto* ps = iskre->AddComponent<eng::ParticleSystem>();
        ps->rate = 7;
        ps->lifetime = 3.0f;
        ps->duration = 2.5f;
        ps->maxParticles = 32;
        ps->speed = 0.32f;
        ps->speedVariation = 0.45f;
        ps->size = 0.16f;
        ps->sizeVariation = 0.5f;
        ps->startColor = {1.0f, 0.74f, 0.36f, 0.8f};
        ps->outward = true;
        ps->emitRadius = 0.7f;
        ps->spread = 25;
        ps->fadeIn = 0.2f;
        ps->fadeOut = 0.6f;
        ps->prewarm = true;
        ps->sprite = Sjaj({1, 1, 1, 1});
        // On their own layer, over everything the screen draws in the default one.
        iskre->AddComponent<ParticlesSortingLayers>()->ime_lejera = ui::kSlojCestica;
        iskre->AddComponent<OkreciSe>();
    }

    // Logo and name, on the layer above the sparks: the sparks come out from behind the
    // logo and pass behind the letters of the name.
    const auto iznad_iskri = [](eng::GameObject* o, int red) {
        auto* sloj = o->AddComponent<TextSortingLayer>();
        sloj->NameOfSortingLayer = ui::kSlojTekstova;
        sloj->SortingLayerOrder = red;
        return o;
    };
    iznad_iskri(ui::Sprite(root, "logo_krug", {0, 2.55f, 0.5f}, {1.5f, 1.5f}, eng::Color::White(),
                           ui::CircleTexture(256, {0.98f, 0.64f, 0.22f, 1})),
                0);
    iznad_iskri(ui::Icon(root, "logo_ikonica", eng::icons::kCamera, {0, 2.55f, 0.4f}, 0.8f, {0.08f, 0.08f, 0.09f, 1}), 1);
    iznad_iskri(ui::Label(root, "ime_aplikacije", "Velmora", {0, 1.25f, 0.4f}, 0.78f, {1, 1, 1, 1}), 1);
    ui::Lokalizuj(iznad_iskri(ui::Label(root, "podnaslov", "Live photo effects", {0, 0.55f, 0.4f}, 0.26f,
                                        {0.66f, 0.68f, 0.72f, 1}),
                              1),
                  brojevi_tekstova::Podnaslov, {w * 0.9f, 0.5f});

    // The three buttons: the camera as the main action, gallery and more apps below it.
    auto* k = root->CreateChild("kontrolaPocetniEkran")->AddComponent<kontrolaPocetniEkran>();
    k->PocetniEkran = root;

    ui::ButtonLook kamera;
    kamera.face = {0.98f, 0.64f, 0.22f, 1};
    kamera.pressedFace = {0.86f, 0.54f, 0.17f, 1};
    kamera.iconColor = {0.08f, 0.08f, 0.09f, 1};
    kamera.icon = eng::icons::kCamera;
    kamera.caption = "Camera";
    kamera.captionText = brojevi_tekstova::Kamera_Dugme;
    kamera.captionSize = 0.3f;
    kamera.round = false;
    // On tall screens the buttons sit lower, nearer the thumb, with more air under the title.
    k->dugme_camera = ui::Button(root, "dugme_camera", {0, -1.05f, 0}, {w * 0.78f, 1.45f}, kamera, 1);
    k->dugme_camera->AddComponent<PodesiPozicijuTransformiPhoneX>()->posY = -1.4f;

    ui::ButtonLook sporedno;
    sporedno.face = {0.17f, 0.175f, 0.2f, 1};
    sporedno.pressedFace = {0.11f, 0.115f, 0.13f, 1};
    sporedno.captionSize = 0.26f;
    sporedno.round = false;
    const float bw = w * 0.37f, bx = w * 0.205f, by = -2.85f;
    sporedno.icon = eng::icons::kPhotoLibrary;
    sporedno.caption = "Gallery";
    sporedno.captionText = brojevi_tekstova::Galerija_Dugme;
    k->dugme_gallery = ui::Button(root, "dugme_gallery", {-bx, by, 0}, {bw, 1.55f}, sporedno, 1);
    sporedno.icon = eng::icons::kApps;
    sporedno.caption = "More apps";
    sporedno.captionText = brojevi_tekstova::Jos_Aplikacija_Dugme;
    k->dugme_more_apps = ui::Button(root, "dugme_more_apps", {bx, by, 0}, {bw, 1.55f}, sporedno, 1);
    for (eng::GameObject* b : {k->dugme_gallery, k->dugme_more_apps})
        b->AddComponent<PodesiPozicijuTransformiPhoneX>()->posY = by - 0.4f;
    // The maker's other applications are not offered to under-age users.
    k->dugme_more_apps->AddComponent<UnderAgeDisabler>();
    auto* sam = k->dugme_gallery->AddComponent<SredinaKadJeSam>();
    sam->sused = k->dugme_more_apps;
    sam->x = -bx;

    ctx.wiring.push_back([&ctx, k] {
        DodajSpisak(k->objekti_koji_se_ukljucuju_za_kameru, ctx.Require("KameraEkran"));
        // The crop and still-image screens share the picture world: it is on with either
        // (a scene without those screens has none).
        DodajSpisak(k->objekti_koji_se_ukljucuju_za_galeriju, ctx.Require("KameraZaSliku"));
        DodajSpisak(k->objekti_koji_se_ukljucuju_za_galeriju, ctx.scene.Find("SvetSlike"));
        DodajSpisak(k->objekti_koji_se_ukljucuju_za_crop, ctx.Require("CropEkran"));
        DodajSpisak(k->objekti_koji_se_ukljucuju_za_crop, ctx.scene.Find("SvetSlike"));
        k->RateDijalog_1 = ctx.Require("RateDijalog_1");
    });
    return root;
}

