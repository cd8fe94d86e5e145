// The crop screen ("CropEkran") and the still-image effect screen ("KameraZaSliku"), and
// the picture world they share ("SvetSlike": the picture quad and the effect camera).
//
// The crop screen places the picked picture in the square frame; the still-image screen
// then works on the quad exactly as the crop left it, so the quad, its material and the
// effect camera belong to neither screen: the start screen's lists switch the shared
// world on with either screen. The still-image screen looks like the live camera screen
// (the same controls in the same places, the same effect strip) with the live camera's
// switch and timer replaced by a button back to the live camera.
#include <algorithm>

#include "app/scene_context.h"
#include "app/screens/camera_screen.h"
#include "app/screens/effect_strip.h"
#include "app/ui_build.h"
#include "camera/kontrola_interfejs_slikanje.h"
#include "camera/kontrola_kamere.h"
#include "core/kontrola_pocetni_ekran.h"
#include "core/podesavanja.h"
#include "effects/fade_ime_efekta.h"
#include "effects/kontrola_efekata.h"
#include "effects/slajder_za_efekte.h"
#include "effects/zive_slicice.h"
#include "localization/brojevi_tekstova.h"
#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/grading/grading.h"
#include "platform/text/font.h"
#include "still/kontrola_crop_ekran.h"
#include "still/kontrola_efekata_preko_slike.h"
#include "still/kontrola_grida.h"
#include "still/kontrola_kamere_za_sliku.h"
#include "still/zoom_button_pos.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace {

constexpr eng::Color kBelo{1, 1, 1, 1};
constexpr eng::Color kAkcenat{1.0f, 0.72f, 0.16f, 1.0f};
// The picture world lies beside the live camera's, so the two never share a view.
constexpr float kSvetSlikeX = kEffectWorldX + 100;
constexpr float kSvetVinjetaY = 40;

struct SvetSlike {
    eng::GameObject* koren = nullptr;
    eng::GameObject* slika = nullptr;
    eng::MaterialPtr materijal;
    eng::GameObject* kameraObjekat = nullptr;
    eng::Camera* kamera = nullptr;
};

SvetSlike NapraviSvetSlike(SceneContext& ctx) {
    SvetSlike s;
    s.koren = ctx.scene.CreateObject("SvetSlike");
    s.koren->layer = kLayerEffectView;
    eng::GameObject* svet = s.koren->CreateChild("Svet");
    svet->layer = kLayerEffectView;
    svet->localPosition = {kSvetSlikeX, 0, 0};
    s.slika = svet->CreateChild("SlikaPrava");
    s.slika->layer = kLayerEffectView;
    s.slika->localPosition = {0, 0, 1};
    s.slika->localScale = {10, 10, 1};
    s.materijal = eng::Resources::NewMaterial("finalalnaSlikaMat");
    s.slika->AddComponent<eng::MeshRenderer>(s.materijal);

    s.kameraObjekat = s.koren->CreateChild("KameraSaEfektima");
    s.kameraObjekat->localPosition = {kSvetSlikeX, 0, -10};
    s.kamera = s.kameraObjekat->AddComponent<eng::Camera>();
    s.kamera->orthographicSize = 5;
    s.kamera->depth = 0;
    s.kamera->cullingMask = LayerBit(kLayerEffectView);
    s.kamera->clear = eng::ClearMode::SolidColor;
    s.kamera->background = eng::Color::Black();
    s.kamera->viewport = kontrolaKamere::ViewportZaEkran(ctx.screenWidth, ctx.screenHeight,
                                                         Podesavanja::Klasifikuj(ctx.screenWidth, ctx.screenHeight));
    s.kameraObjekat->AddComponent<eng::ColorGrading>();
    s.koren->SetActive(false);
    return s;
}

// The dark screen base with the lighter deck below the square, as on the camera screen.
void Pozadina(SceneContext& ctx, eng::GameObject* root, const CameraScreenView& pogled) {
    eng::GameObject* pozadina = root->CreateChild("Pozadina");
    pozadina->layer = kLayerBackground;
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    ui::Sprite(pozadina, "osnova", {0, 0, 1}, {w, h}, {0.045f, 0.047f, 0.053f, 1}, nullptr, -10);
    const float palubaVisina = pogled.bottom + h / 2;
    ui::Sprite(pozadina, "paluba", {0, -h / 2 + palubaVisina / 2, 0.9f}, {w, palubaVisina},
               {0.075f, 0.078f, 0.088f, 1}, nullptr, -9);
}

// The rule-of-thirds grid over the square, plus its outline: thin white lines that the
// grid's controller fades.
eng::GameObject* NapraviGrid(eng::GameObject* root, const CameraScreenView& v) {
    eng::GameObject* g = root->CreateChild("grid");
    g->layer = kLayerUI;
    g->localPosition = {0, 0, -8.2f};
    const float sirina = v.right - v.left, visina = v.top - v.bottom;
    const float cx = (v.left + v.right) / 2, cy = v.centreY();
    const float debljina = 0.018f;
    for (int i = 1; i <= 2; ++i) {
        const float x = v.left + sirina * float(i) / 3, y = v.bottom + visina * float(i) / 3;
        ui::Sprite(g, "uspravna_" + std::to_string(i), {x, cy, 0}, {debljina, visina}, {1, 1, 1, 0}, nullptr, 15);
        ui::Sprite(g, "vodoravna_" + std::to_string(i), {cx, y, 0}, {sirina, debljina}, {1, 1, 1, 0}, nullptr, 15);
    }
    g->AddComponent<kontrolaGrida>();
    g->SetActive(false);
    return g;
}

// The crop button: a wide amber button with its caption; child 0 normal, child 1 pressed.
eng::GameObject* DugmeCrop(eng::GameObject* parent, eng::Vec3 pos, float sirina) {
    ui::ButtonLook look;
    look.face = kAkcenat;
    look.pressedFace = {0.86f, 0.6f, 0.12f, 1};
    look.iconColor = {0.08f, 0.08f, 0.09f, 1};
    look.icon = eng::icons::kCrop;
    look.caption = "Crop";
    look.captionText = brojevi_tekstova::Isecanje_Dugme;
    look.captionSize = 0.22f;
    look.round = false;
    return ui::Button(parent, "dugme_crop", pos, {sirina, 1.1f}, look, 20);
}

eng::GameObject* BuildCropScreen(SceneContext& ctx, const SvetSlike& svet) {
    eng::GameObject* root = ctx.scene.CreateObject("CropEkran");
    root->layer = kLayerUI;
    const float w = ctx.worldWidth();
    const CameraScreenView pogled = CameraScreenViewInUi(ctx.screenWidth, ctx.screenHeight);
    const camera_looks::Redovi redovi = camera_looks::RedoviZaEkran(ctx);

    auto* k = root->AddComponent<kontrolaCropEkran>();
    k->SlikaPrava = svet.slika;
    k->finalalnaSlikaMat = svet.materijal;
    k->KameraSaEfektima = svet.kamera;
    Pozadina(ctx, root, pogled);

    // The picture's touch area: the square frame, behind the buttons.
    eng::GameObject* dodir = root->CreateChild("kolajder_za_sliku");
    dodir->layer = kLayerUI;
    dodir->localPosition = {0, pogled.centreY(), -7.0f};
    dodir->AddComponent<eng::BoxCollider>(eng::Vec3{pogled.right - pogled.left, pogled.top - pogled.bottom, 0});
    k->kolajder_za_sliku = dodir;

    k->grid = NapraviGrid(root, pogled);

    k->dugme_back = camera_looks::DugmeNazadUzLevuIvicu(ctx, root, redovi.vrhY, camera_looks::kZDugmici);
    k->Za_Animaciju_Naslova =
        ui::Label(root, "Za_Animaciju_Naslova", "Crop", {0, redovi.vrhY, camera_looks::kZDugmici}, 0.36f, kBelo, 20);
    ui::Lokalizuj(k->Za_Animaciju_Naslova, brojevi_tekstova::Isecanje_Naslov, {w - 2.4f, 0.6f});
    // The hint goes on two lines where a language's words do not fit one line of the
    // narrowest screens at a readable size.
    eng::GameObject* uputstvo = ui::Label(root, "uputstvo", "Drag to move, pinch to zoom",
                                          {0, pogled.bottom - 0.45f, camera_looks::kZDugmici}, 0.22f,
                                          {0.66f, 0.68f, 0.72f, 1}, 20);
    uputstvo->GetComponent<eng::TextLabel>()->wrapWidth = w - 0.8f;
    ui::Lokalizuj(uputstvo, brojevi_tekstova::Uputstvo_Za_Isecanje, {w - 0.8f, 0.6f});

    // Zoom in and zoom out share one place; exactly one of them is shown.
    eng::GameObject* zum = root->CreateChild("ZoomDugmici");
    zum->layer = kLayerUI;
    zum->AddComponent<ZoomButtonPos>();
    k->dugme_zoom_in = camera_looks::OkruglDugme(zum, "dugme_zoom_in", {0, 0, 0}, 0.66f, eng::icons::kZoomIn);
    k->dugme_zoom_out = camera_looks::OkruglDugme(zum, "dugme_zoom_out", {0, 0, 0}, 0.66f, eng::icons::kZoomOut);
    k->dugme_zoom_out->SetActive(false);

    k->dugme_crop = DugmeCrop(root, {0, redovi.donjiY, camera_looks::kZDugmici}, std::min(w * 0.6f, 3.4f));

    // The notice for a picture that cannot be opened, in the middle of the frame. Its two
    // lines are siblings under a plain holder: each language scales a line through its
    // own transform, which a child line would inherit.
    eng::GameObject* obavestenje = root->CreateChild("obavestenje");
    obavestenje->layer = kLayerUI;
    obavestenje->localPosition = {0, pogled.centreY() + 0.2f, camera_looks::kZDugmici};
    ui::Lokalizuj(ui::Label(obavestenje, "naslov", "This picture cannot be opened", {0, 0, 0}, 0.28f, kBelo, 21),
                  brojevi_tekstova::Slika_Se_Ne_Otvara, {w - 0.8f, 0.5f});
    ui::Lokalizuj(ui::Label(obavestenje, "detalj", "Go back to choose another one", {0, -0.45f, 0}, 0.22f,
                            {0.72f, 0.74f, 0.78f, 1}, 21),
                  brojevi_tekstova::Izaberi_Drugu, {w - 0.8f, 0.4f});
    obavestenje->SetActive(false);
    k->obavestenje = obavestenje;

    ctx.wiring.push_back([&ctx, k] {
        if (eng::GameObject* efekti = ctx.Require("KameraZaSliku/kontrola_efekata")) k->skripta_kontrola_efekata = efekti;
        if (eng::GameObject* p = ctx.Require("PocetniEkran"))
            if (auto* pocetni = p->GetComponentInChildren<kontrolaPocetniEkran>(true))
                k->skripta_pocetni_ekran = pocetni->gameObject();
    });
    root->SetActive(false);
    return root;
}

eng::GameObject* BuildStillScreen(SceneContext& ctx, const SvetSlike& svet) {
    eng::GameObject* root = ctx.scene.CreateObject("KameraZaSliku");
    root->layer = kLayerUI;
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    const CameraScreenView pogled = CameraScreenViewInUi(ctx.screenWidth, ctx.screenHeight);
    const camera_looks::Redovi redovi = camera_looks::RedoviZaEkran(ctx);
    using camera_looks::kZDugmici;

    eng::GameObject* holder = root->CreateChild("HolderKameraZaSliku");
    holder->layer = kLayerUI;
    auto* k = holder->AddComponent<kontrolaKamereZaSlikuIzGalerijeUredjaja>();
    k->SlikaPrava = svet.slika;
    k->finalalnaSlikaMat = svet.materijal;
    k->KameraSaEfektima = svet.kamera;
    Pozadina(ctx, root, pogled);

    // What is drawn over the picture (the effect's overlay) has the picture's own size and
    // place: a holder in a world that mirrors the main camera's, seen by a camera like it.
    eng::GameObject* svetVinjeta = root->CreateChild("SvetVinjeta");
    svetVinjeta->layer = kLayerOverlay;
    svetVinjeta->localPosition = {kSvetSlikeX, kSvetVinjetaY, 0};
    eng::GameObject* prekoSlike = svetVinjeta->CreateChild("PrekoSlike");
    prekoSlike->layer = kLayerOverlay;
    prekoSlike->AddComponent<kontrolaEfekataPrekoSlike>();
    eng::GameObject* vinjKam = root->CreateChild("KameraZaVinjete");
    vinjKam->localPosition = {kSvetSlikeX, kSvetVinjetaY, -10};
    auto* vinj = vinjKam->AddComponent<eng::Camera>();
    vinj->orthographicSize = 5;
    vinj->depth = 0.5f;
    vinj->cullingMask = LayerBit(kLayerOverlay);
    vinj->clear = eng::ClearMode::Nothing;

    k->back_dugme = camera_looks::DugmeNazadUzLevuIvicu(ctx, root, redovi.vrhY, kZDugmici);
    k->Za_Animaciju_Naslova = ui::Label(root, "Za_Animaciju_Naslova", "Photo", {0, redovi.vrhY, kZDugmici}, 0.36f, kBelo, 20);
    ui::Lokalizuj(k->Za_Animaciju_Naslova, brojevi_tekstova::Slika_Naslov, {w - 2.4f, 0.6f});

    eng::GameObject* ime = BuildEffectNameDisplay(ctx, root, "Fade_Ime_Efekta", {0, pogled.centreY() + 1.2f, -8.0f});
    eng::GameObject* traka = BuildEffectStrip(ctx, root, "Slajder_i_kliker");
    // The strip's thumbnails show the cropped picture as the square view frames it, not
    // the live camera; a new picture is a new texture, so they follow every pick.
    traka->GetComponent<ZiveSlicice>()->izvor_slike = [k] {
        return IzvorSlicica{k->finalalnaSlikaMat ? k->finalalnaSlikaMat->mainTexture : nullptr, k->SlikaPrava,
                            k->KameraSaEfektima};
    };
    EffectControllerLayout fx = camera_looks::RasporedEfekata(ctx);
    fx.overlayCentre = {kSvetSlikeX, kSvetVinjetaY, 0};
    fx.overlaySize = {1, 1};  // unit quads: the holder gives them the picture's size
    eng::GameObject* efekti = BuildEffectController(ctx, root, svet.kameraObjekat, traka, ime, "kontrola_efekata", fx);
    k->kontrola_efekata = efekti;
    if (eng::GameObject* vinjete = efekti->Find("Vinjete")) {
        vinjete->SetParent(prekoSlike, false);
        vinjete->localPosition = {0, 0, 0};
        vinjete->localScale = {1, 1, 1};
    }

    eng::GameObject* kontrole = root->CreateChild("Interfejs_Za_Slikanje");
    kontrole->layer = kLayerUI;
    auto* interfejs = kontrole->AddComponent<kontrolaInterfejsSlikanje>();
    interfejs->bez_kamere = true;
    interfejs->FadeImeEfekta = ime->GetComponent<FadeImeEfekta>();
    k->Interfejs_Za_Slikanje = kontrole;

    // Capture: children 0 and 1 are the live camera's looks (unused here), 2 normal, 3 pressed.
    {
        eng::GameObject* b = camera_looks::Dugme(kontrole, "screenshot_dugme", {0, redovi.donjiY, kZDugmici}, 1.08f);
        for (const char* ime_ : {"kamera_normalno", "kamera_pritisnuto"}) b->CreateChild(ime_)->SetActive(false);
        camera_looks::IzgledOkidaca(b);
        k->screenshot_dugme = b;
        interfejs->dugme_za_slikanje = b;
    }
    {
        eng::GameObject* b = camera_looks::Dugme(kontrole, "dugme_flashlight", {redovi.pogledX, redovi.pogledY, kZDugmici}, 0.66f);
        camera_looks::IzgledShuffle(b);
        k->dugme_flashlight = b;
        interfejs->dugme_blic = b;
    }
    k->dugme_settings =
        camera_looks::OkruglDugme(kontrole, "dugme_settings", {2.417109f, 3.9f, kZDugmici}, 0.6f, eng::icons::kSettings);
    interfejs->dugme_settings = k->dugme_settings;
    // Back to the live camera: child 1 the camera look (shown), child 0 the gallery look.
    {
        eng::GameObject* b = camera_looks::Dugme(kontrole, "dugme_galerija_kamera", {-1.75f, redovi.donjiY, kZDugmici}, 0.74f);
        camera_looks::Izgled(b, "galerija", 0.74f, {0.16f, 0.165f, 0.19f, 1}, eng::icons::kPhotoLibrary, kBelo, 20)
            ->SetActive(false);
        camera_looks::Izgled(b, "kamera", 0.74f, {0.16f, 0.165f, 0.19f, 1}, eng::icons::kCamera, kBelo, 20);
        k->dugme_galerija_kamera = b;
        interfejs->dugme_galerija = b;
    }
    k->dugme_more_apps =
        camera_looks::DugmeDonjegReda(kontrole, "dugme_more_apps", {1.75f, redovi.donjiY, kZDugmici}, eng::icons::kApps);
    interfejs->dugme_more_apps = k->dugme_more_apps;
    k->dugme_more_apps->AddComponent<UnderAgeDisabler>();  // not offered to under-age users

    k->Kolajder = ui::TouchBlocker(root, "Kolajder", w, h, camera_looks::kZBlokada);
    k->Kolajder->layer = kLayerUI;

    ctx.wiring.push_back([&ctx, k] {
        k->Galerija = ctx.Require("Galerija");
        k->HolderSettings = ctx.Require("Settings");
        if (eng::GameObject* p = ctx.Require("PocetniEkran"))
            if (auto* pocetni = p->GetComponentInChildren<kontrolaPocetniEkran>(true))
                k->skripta_pocetni_ekran = pocetni->gameObject();
    });
    root->SetActive(false);
    return root;
}

}  // namespace

eng::GameObject* BuildStillImageScreens(SceneContext& ctx) {
    const SvetSlike svet = NapraviSvetSlike(ctx);
    BuildCropScreen(ctx, svet);
    return BuildStillScreen(ctx, svet);
}
