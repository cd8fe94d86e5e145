// The live camera screen ("KameraEkran"): the effect world (picture quad, effect camera,
// overlay camera), the capture controls around the square view, the countdown, the touch
// blocker, the title, the effect strip and controller. Also the picture-credits dialog
// ("TimerDijalog"), which the settings screen opens.
//
// The square view is where the effect camera's viewport is (kontrolaKamere::ViewportZaEkran);
// the three view buttons (switch camera, timer, shuffle) and settings overlap it and are
// hidden during a capture, everything else sits outside it. Default places are those of
// the 9:16 class; kontrolaInterfejsSlikanje moves them for other shapes when it starts.
#include <algorithm>

#include "app/screens/camera_screen.h"

#include "app/scene_context.h"
#include "app/screens/effect_strip.h"
#include "app/ui_build.h"
#include "localization/brojevi_tekstova.h"
#include "gallery/postavi_zadnju_sliku_iz_galerije.h"
#include "camera/kontrola_interfejs_slikanje.h"
#include "camera/kontrola_kamere.h"
#include "camera/kontrola_tekst_vreme_tajmera.h"
#include "camera/kontrola_timer_dijalog.h"
#include "camera/skripta_za_menjanje_teksta_za_tajmer.h"
#include "core/kontrola_pocetni_ekran.h"
#include "core/podesavanja.h"
#include "effects/fade_ime_efekta.h"
#include "effects/slajder_za_efekte.h"
#include "effects/slajder_za_sliku.h"
#include "effects/zive_slicice.h"
#include "platform/base/log.h"
#include "platform/engine/animation.h"
#include "platform/engine/camera.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"
#include "platform/grading/grading.h"
#include "platform/text/font.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace {

constexpr eng::Color kAkcenat{1.0f, 0.72f, 0.16f, 1.0f};     // warm amber, as the strip's highlight
constexpr eng::Color kTamnoLice{0.07f, 0.07f, 0.08f, 0.55f};  // round buttons over the picture
constexpr eng::Color kTamnoPritisnuto{0.07f, 0.07f, 0.08f, 0.8f};
constexpr eng::Color kBelo{1, 1, 1, 1};
constexpr eng::Color kSivo{0.72f, 0.74f, 0.78f, 1};

using camera_looks::kZDugmici;
using camera_looks::kZTajmer;
using camera_looks::kZBlokada;
using camera_looks::Izgled;
using camera_looks::Dugme;
using camera_looks::OkruglDugme;

// The countdown digits: a pulse per second, and the tick that drives the countdown.
void DodajOdbrojavanje(eng::GameObject* tekst) {
    auto* anim = tekst->AddComponent<eng::Animator>();
    eng::AnimationClip klip;
    klip.name = kontrolaKamere::kKlipTajmera;
    klip.length = 1.0f;
    klip.loop = true;
    klip.scale = {{0.0f, {1.35f, 1.35f, 1}}, {0.22f, {1, 1, 1}}, {1.0f, {0.96f, 0.96f, 1}}};
    klip.alpha = {{0.0f, 0.35f}, {0.15f, 1}, {0.8f, 1}, {1.0f, 0.25f}};
    klip.events = {{1.0f, "PromeniTekst"}};
    anim->AddClip(std::move(klip));
}

// The picture-credits dialog: a dimmed backdrop that swallows touches, a card with the
// credit text, three links and OK, and a close button.
eng::GameObject* NapraviDijalogZaslugama(SceneContext& ctx) {
    eng::GameObject* d = ctx.scene.CreateObject("TimerDijalog");
    d->layer = kLayerUI;
    d->localPosition = {0, 0, -9.6f};
    auto* k = d->AddComponent<kontrolaTimerDijalog>();
    const float w = ctx.worldWidth(), h = ctx.worldHeight();

    eng::GameObject* pozadina = ui::Sprite(d, "pozadina", {0, 0, 0.05f}, {w, h}, {0, 0, 0, 0.62f}, nullptr, 100);
    pozadina->AddComponent<eng::BoxCollider>(eng::Vec3{w * 2, h * 2, 0});

    const float kw = std::min(w * 0.88f, 5.0f), kh = 5.2f;
    eng::GameObject* karta = ui::Sprite(d, "karta", {0, 0.2f, 0}, {kw, kh}, kBelo,
                                        ui::RoundedRectTexture(int(256 * kw / kh), 256, 26, {0.12f, 0.125f, 0.14f, 1},
                                                               {0.24f, 0.25f, 0.28f, 1}, 2),
                                        101);
    ui::Icon(karta, "ikonica", eng::icons::kTimer, {0, 1.95f, -0.01f}, 0.6f, kAkcenat, 103);
    ui::Lokalizuj(ui::Label(karta, "naslov", "Picture credits", {0, 1.35f, -0.01f}, 0.36f, kBelo, 103),
                  brojevi_tekstova::Zasluge_Naslov, {kw - 0.6f, 0.5f});
    eng::GameObject* opis = ui::Label(karta, "opis",
                                      "The self-timer sample photo is by a photographer of a photo-sharing site, "
                                      "used under the Creative Commons Attribution 2.0 licence.",
                                      {0, 0.62f, -0.01f}, 0.22f, kSivo, 103);
    opis->GetComponent<eng::TextLabel>()->wrapWidth = kw - 0.6f;
    ui::Lokalizuj(opis, brojevi_tekstova::Zasluge_Opis, {kw - 0.5f, 0.9f});

    ui::ButtonLook link;
    link.face = {0.18f, 0.185f, 0.21f, 1};
    link.pressedFace = {0.13f, 0.135f, 0.15f, 1};
    link.iconColor = kBelo;
    link.round = false;
    link.captionSize = 0.24f;
    const float bw = kw - 0.7f;
    link.caption = "Licence (CC BY 2.0)";
    link.captionText = brojevi_tekstova::Licenca;
    k->dugme_za_licencu = ui::Button(karta, "dugme_za_licencu", {0, -0.2f, -0.02f}, {bw, 0.52f}, link, 104);
    link.caption = "Photographer";
    link.captionText = brojevi_tekstova::Fotograf;
    k->dugme_za_autora = ui::Button(karta, "dugme_za_autora", {0, -0.82f, -0.02f}, {bw, 0.52f}, link, 104);
    link.caption = "The photo";
    link.captionText = brojevi_tekstova::Fotografija;
    k->dugme_za_slicicu = ui::Button(karta, "dugme_za_slicicu", {0, -1.44f, -0.02f}, {bw, 0.52f}, link, 104);

    ui::ButtonLook ok = link;
    ok.face = kAkcenat;
    ok.pressedFace = {0.86f, 0.6f, 0.12f, 1};
    ok.iconColor = {0.08f, 0.08f, 0.09f, 1};
    ok.caption = "OK";
    ok.captionText = brojevi_tekstova::U_Redu;
    ok.captionSize = 0.28f;
    k->dugme_ok = ui::Button(karta, "dugme_ok", {0, -2.15f, -0.02f}, {bw * 0.6f, 0.58f}, ok, 104);

    ui::ButtonLook zatvori;
    zatvori.face = {0.2f, 0.205f, 0.23f, 1};
    zatvori.pressedFace = {0.14f, 0.145f, 0.16f, 1};
    zatvori.icon = eng::icons::kBack;
    k->dugme_back = ui::Button(karta, "dugme_back", {-kw / 2 + 0.45f, kh / 2 - 0.45f, -0.02f}, {0.55f, 0.55f},
                               zatvori, 104);
    d->SetActive(false);
    return d;
}

}  // namespace

namespace camera_looks {

eng::GameObject* Izgled(eng::GameObject* parent, const std::string& name, float size, eng::Color face,
                        const char* icon, eng::Color iconColor, int order) {
    eng::GameObject* o = ui::Sprite(parent, name, {0, 0, 0}, {size, size}, kBelo, ui::CircleTexture(256, face), order);
    if (icon) ui::Icon(o, "ikonica", icon, {0, 0, -0.01f}, size * 0.55f, iconColor, order + 2);
    return o;
}

eng::GameObject* Dugme(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, float size) {
    eng::GameObject* b = parent->CreateChild(name);
    b->layer = kLayerUI;
    b->localPosition = pos;
    b->AddComponent<eng::BoxCollider>(eng::Vec3{size, size, 0});
    return b;
}

eng::GameObject* OkruglDugme(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, float size,
                             const char* icon) {
    ui::ButtonLook look;
    look.face = kTamnoLice;
    look.pressedFace = kTamnoPritisnuto;
    look.icon = icon;
    eng::GameObject* b = ui::Button(parent, name, pos, {size, size}, look, 20);
    b->layer = kLayerUI;
    return b;
}

void IzgledOkidaca(eng::GameObject* b) {
    eng::GameObject* n = ui::Sprite(b, "normalno", {0, 0, 0}, {1.08f, 1.08f}, kBelo,
                                    ui::CircleTexture(256, kBelo, kAkcenat, 18), 20);
    ui::Icon(n, "ikonica", eng::icons::kCamera, {0, 0, -0.01f}, 0.48f, {0.1f, 0.1f, 0.11f, 1}, 22);
    eng::GameObject* p = ui::Sprite(b, "pritisnuto", {0, 0, 0}, {1.0f, 1.0f}, kBelo,
                                    ui::CircleTexture(256, {0.8f, 0.8f, 0.82f, 1}, {0.85f, 0.58f, 0.12f, 1}, 18), 20);
    ui::Icon(p, "ikonica", eng::icons::kCamera, {0, 0, -0.01f}, 0.44f, {0.1f, 0.1f, 0.11f, 1}, 22);
    p->SetActive(false);
}

void IzgledShuffle(eng::GameObject* b) {
    Izgled(b, "pritisnuto", 0.63f, kTamnoPritisnuto, eng::icons::kShuffle, kAkcenat, 20)->SetActive(false);
    Izgled(b, "normalno", 0.66f, kTamnoLice, eng::icons::kShuffle, kBelo, 20);
}

eng::GameObject* DugmeNazad(eng::GameObject* parent, eng::Vec3 pos) {
    ui::ButtonLook nazad;
    nazad.face = {0.13f, 0.135f, 0.15f, 0.9f};
    nazad.pressedFace = {0.09f, 0.09f, 0.1f, 1};
    nazad.icon = eng::icons::kBack;
    return ui::Button(parent, "back_dugme", pos, {0.58f, 0.58f}, nazad, 20);
}

eng::GameObject* DugmeNazadUzLevuIvicu(const SceneContext& ctx, eng::GameObject* parent, float y, float z) {
    eng::GameObject* levo = parent->CreateChild("leva_ivica");
    levo->layer = parent->layer;
    levo->AddComponent<LevoDesno>()->KameraUOdnosuNaKojuSePoravnava = ctx.mainCamera;
    return DugmeNazad(levo, {0.5f, y, z});
}

eng::GameObject* DugmeDonjegReda(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, const char* icon) {
    ui::ButtonLook look;
    look.face = {0.16f, 0.165f, 0.19f, 1};
    look.pressedFace = {0.11f, 0.115f, 0.13f, 1};
    look.icon = icon;
    return ui::Button(parent, name, pos, {0.74f, 0.74f}, look, 20);
}

EffectControllerLayout RasporedEfekata(const SceneContext& ctx) {
    const auto rasporedTrake =
        SlajderZaEfekte::RasporedZaEkran(ctx.ratio(), Podesavanja::Klasifikuj(ctx.screenWidth, ctx.screenHeight));
    const float polaW = ctx.worldWidth() / 2;
    EffectControllerLayout fx;
    // They stand under the strip's outer labels, not over its end thumbnails, so every
    // thumbnail in view can be tapped and a fling can start anywhere on the row.
    const float podTrakom = rasporedTrake.pozicija.y - 1.18f;
    fx.buttonSize = 0.42f;
    fx.nextButtonPos = {polaW - 0.27f, podTrakom, -8.0f};
    fx.previousButtonPos = {-polaW + 0.27f, podTrakom, -8.0f};
    return fx;
}

Redovi RedoviZaEkran(const SceneContext& ctx) {
    const CameraScreenView pogled = CameraScreenViewInUi(ctx.screenWidth, ctx.screenHeight);
    Redovi r;
    r.pogledY = pogled.bottom + 0.4f;
    r.donjiY = -3.95f;
    r.pogledX = std::min(2.3f, ctx.worldWidth() / 2 - 0.45f);
    r.vrhY = 4.62f;
    return r;
}

}  // namespace camera_looks

CameraScreenView CameraScreenViewInUi(int screenWidth, int screenHeight) {
    const eng::Rect vp =
        kontrolaKamere::ViewportZaEkran(screenWidth, screenHeight, Podesavanja::Klasifikuj(screenWidth, screenHeight));
    // The main camera shows 10 units vertically, centred on the origin.
    const float h = 10.0f, w = 10.0f * float(screenWidth) / float(screenHeight);
    return {vp.x * w - w / 2, vp.y * h - h / 2, (vp.x + vp.width) * w - w / 2, (vp.y + vp.height) * h - h / 2};
}

eng::GameObject* BuildCameraScreen(SceneContext& ctx) {
    eng::GameObject* root = ctx.scene.CreateObject("KameraEkran");
    root->layer = kLayerUI;
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    const float polaW = w / 2;
    const CameraScreenView pogled = CameraScreenViewInUi(ctx.screenWidth, ctx.screenHeight);

    // The controller first: its appearance runs before the rest of the screen reacts.
    eng::GameObject* holder = root->CreateChild("HolderKamera");
    holder->layer = kLayerUI;
    auto* k = holder->AddComponent<kontrolaKamere>();

    // Background (drawn first, under the effect view): the screen's dark base with a
    // slightly lighter control deck below the view.
    eng::GameObject* pozadina = root->CreateChild("Pozadina");
    pozadina->layer = kLayerBackground;
    ui::Sprite(pozadina, "osnova", {0, 0, 1}, {w, h}, {0.045f, 0.047f, 0.053f, 1}, nullptr, -10);
    const float palubaVisina = pogled.bottom + h / 2;
    ui::Sprite(pozadina, "paluba", {0, -h / 2 + palubaVisina / 2, 0.9f}, {w, palubaVisina},
               {0.075f, 0.078f, 0.088f, 1}, nullptr, -9);

    // The effect world, far from the user interface.
    eng::GameObject* svet = root->CreateChild("SvetEfekata");
    svet->layer = kLayerEffectView;
    svet->localPosition = {kEffectWorldX, 0, 0};
    eng::GameObject* slika = svet->CreateChild("SlikaPrava");
    slika->layer = kLayerEffectView;
    slika->localPosition = {0, 0, 1};
    slika->localScale = {10, 10, 1};
    auto placeholder = std::make_shared<eng::Texture>(16, 16);
    placeholder->image.Fill(0, 0, 0, 255);
    placeholder->name = "finalalnaSlika (no frame yet)";
    k->finalalnaSlikaMat = eng::Resources::NewMaterial("finalalnaSlikaMat", placeholder);
    slika->AddComponent<eng::MeshRenderer>(k->finalalnaSlikaMat);
    k->SlikaPrava = slika;

    eng::GameObject* kamObj = root->CreateChild("KameraSaEfektima");
    kamObj->localPosition = {kEffectWorldX, 0, -10};
    auto* kam = kamObj->AddComponent<eng::Camera>();
    kam->orthographicSize = 5;
    kam->depth = 0;
    kam->cullingMask = LayerBit(kLayerEffectView);
    kam->clear = eng::ClearMode::SolidColor;
    kam->background = eng::Color::Black();
    kam->viewport = kontrolaKamere::ViewportZaEkran(ctx.screenWidth, ctx.screenHeight,
                                                    Podesavanja::Klasifikuj(ctx.screenWidth, ctx.screenHeight));
    kamObj->AddComponent<eng::ColorGrading>();
    k->KameraSaEfektima = kam;

    eng::GameObject* vinjObj = root->CreateChild("KameraZaVinjete");
    vinjObj->localPosition = {kEffectWorldX, 20, -10};
    auto* vinj = vinjObj->AddComponent<eng::Camera>();
    vinj->orthographicSize = 5;
    vinj->depth = 0.5f;
    vinj->cullingMask = LayerBit(kLayerOverlay);
    vinj->clear = eng::ClearMode::Nothing;
    vinj->viewport = kam->viewport;
    k->KameraZaVinjete = vinj;

    // Top bar: back and the title.
    const float vrhY = camera_looks::RedoviZaEkran(ctx).vrhY;
    k->back_dugme = camera_looks::DugmeNazadUzLevuIvicu(ctx, root, vrhY, kZDugmici);
    eng::GameObject* naslov = ui::Label(root, "Za_Animaciju_Naslova", "Camera", {0, vrhY, kZDugmici}, 0.36f, kBelo, 20);
    ui::Lokalizuj(naslov, brojevi_tekstova::Kamera_Naslov, {2 * polaW - 2.4f, 0.5f});
    k->Za_Animaciju_Naslova = naslov;

    // The name display before the strip: its hide-at-once on entry must come before the
    // strip's entry selection announces the effect.
    eng::GameObject* ime = BuildEffectNameDisplay(ctx, root, "Fade_Ime_Efekta", {0, pogled.centreY() + 1.2f, -8.0f});
    eng::GameObject* traka = BuildEffectStrip(ctx, root, "Slajder_i_kliker");
    // The strip's thumbnails show the live picture as the square view frames it.
    traka->GetComponent<ZiveSlicice>()->izvor_slike = [k] {
        return IzvorSlicica{k->finalalnaSlikaMat ? k->finalalnaSlikaMat->mainTexture : nullptr, k->SlikaPrava,
                            k->KameraSaEfektima};
    };

    eng::GameObject* efekti =
        BuildEffectController(ctx, root, kamObj, traka, ime, "kontrola_efekata", camera_looks::RasporedEfekata(ctx));
    k->kontrola_efekata = efekti;

    // The swipe across the picture: a touch area over everything the effect camera shows
    // (upright, whatever the turn of the camera picture), hit through that camera.
    eng::GameObject* potez = svet->CreateChild("SlajderZaSliku");
    potez->layer = kLayerEffectView;
    potez->localPosition = {0, 0, 0.5f};
    potez->AddComponent<eng::BoxCollider>(eng::Vec3{2 * kam->orthographicSize, 2 * kam->orthographicSize, 0});
    auto* swipe = potez->AddComponent<SlajderZaSliku>();
    swipe->ObjSaSkriptom = efekti;
    swipe->KameraZaRayCast = kam;

    // The capture controls (places of the 9:16 class; moved per shape at start).
    eng::GameObject* kontrole = root->CreateChild("Interfejs_Za_Slikanje");
    kontrole->layer = kLayerUI;
    auto* interfejs = kontrole->AddComponent<kontrolaInterfejsSlikanje>();
    k->Interfejs_Za_Slikanje = kontrole;
    interfejs->FadeImeEfekta = ime->GetComponent<FadeImeEfekta>();

    const camera_looks::Redovi redovi = camera_looks::RedoviZaEkran(ctx);
    const float viewRedY = redovi.pogledY;  // the view buttons' row, just inside the view
    const float donjiRedY = redovi.donjiY;  // capture, gallery and more apps, below the strip
    const float viewX = redovi.pogledX;

    // Capture: a white shutter in an amber ring; pressed, it dims.
    {
        eng::GameObject* b = Dugme(kontrole, "screenshot_dugme", {0, donjiRedY, kZDugmici}, 1.08f);
        camera_looks::IzgledOkidaca(b);
        k->screenshot_dugme = b;
        interfejs->dugme_za_slikanje = b;
    }

    k->switch_kamera_dugme = OkruglDugme(kontrole, "switch_kamera_dugme", {-viewX, viewRedY, kZDugmici}, 0.66f,
                                         eng::icons::kSwitchCamera);
    interfejs->dugme_switch_camera = k->switch_kamera_dugme;

    // Timer: child 0 the running look (its child 0 carries the "3s" label), child 1 off.
    {
        eng::GameObject* b = Dugme(kontrole, "dugme_timer", {0, viewRedY, kZDugmici}, 0.66f);
        eng::GameObject* on = ui::Sprite(b, "tajmer_ukljucen", {0, 0, 0}, {0.66f, 0.66f}, kBelo,
                                         ui::CircleTexture(256, kAkcenat), 20);
        eng::GameObject* natpis = on->CreateChild("vreme_tajmera");
        natpis->layer = kLayerUI;
        natpis->localPosition = {0, -0.05f, -0.01f};
        natpis->AddComponent<kontrolaTekstVremeTajmera>();
        ui::Label(natpis, "tekst", "3s", {0, 0, 0}, 0.24f, {0.08f, 0.08f, 0.09f, 1}, 23);
        ui::Icon(on, "ikonica", eng::icons::kTimer, {0, 0.14f, -0.01f}, 0.26f, {0.08f, 0.08f, 0.09f, 1}, 22);
        on->SetActive(false);
        Izgled(b, "tajmer_iskljucen", 0.66f, kTamnoLice, eng::icons::kTimerOff, kBelo, 20);
        k->dugme_timer = b;
        interfejs->dugme_tajmer = b;
    }

    // Shuffle: child 1 the normal look, child 0 the pressed one.
    {
        eng::GameObject* b = Dugme(kontrole, "dugme_flashlight", {viewX, viewRedY, kZDugmici}, 0.66f);
        camera_looks::IzgledShuffle(b);
        k->dugme_flashlight = b;
        interfejs->dugme_blic = b;
    }

    k->dugme_settings =
        OkruglDugme(kontrole, "dugme_settings", {2.417109f, 3.9f, kZDugmici}, 0.6f, eng::icons::kSettings);
    interfejs->dugme_settings = k->dugme_settings;

    // Device gallery: child 0 the icon, child 1 the last picture's thumbnail (hidden).
    {
        eng::GameObject* b = Dugme(kontrole, "dugme_galerija_kamera", {-1.75f, donjiRedY, kZDugmici}, 0.74f);
        Izgled(b, "ikona", 0.74f, {0.16f, 0.165f, 0.19f, 1}, eng::icons::kPhotoLibrary, kBelo, 20);
        eng::GameObject* slicica = b->CreateChild("slicica");
        slicica->layer = kLayerUI;
        slicica->localPosition = {0, 0, -0.02f};
        slicica->localScale = {0.7f, 0.7f, 1};
        slicica->AddComponent<eng::MeshRenderer>(eng::Resources::NewMaterial("slicica_galerije"))->sortingOrder = 21;
        slicica->SetActive(false);
        // The shown look carries a thumbnail of the newest picture of the device's photo
        // gallery over the icon. The component sits on an always-on holder, because it
        // switches the thumbnail itself off when there is nothing to show.
        if (eng::GameObject* lik = b->GetChild(0)) {
            eng::GameObject* drzac = lik->CreateChild("zadnja_slika");
            drzac->layer = kLayerUI;
            drzac->localScale = {0.56f, 0.56f, 0.01f};  // the thumbnail is a unit quad
            eng::GameObject* zadnja = drzac->CreateChild("slikaIzGalerije");
            zadnja->layer = kLayerUI;
            auto mat = eng::Resources::NewMaterial("zadnja_slika_galerije");
            zadnja->AddComponent<eng::MeshRenderer>(mat)->sortingOrder = 22;
            auto* sl = drzac->AddComponent<PostaviZadnjuSlikuIzGalerije>();
            sl->slikaIzGalerije = zadnja;
            sl->finalalnaSlikaMat = mat;
            sl->camera_ekran = root;
        }
        k->dugme_galerija_kamera = b;
        interfejs->dugme_galerija = b;
    }
    k->dugme_more_apps =
        camera_looks::DugmeDonjegReda(kontrole, "dugme_more_apps", {1.75f, donjiRedY, kZDugmici}, eng::icons::kApps);
    interfejs->dugme_more_apps = k->dugme_more_apps;
    k->dugme_more_apps->AddComponent<UnderAgeDisabler>();  // not offered to under-age users

    // The countdown digits over the view.
    eng::GameObject* tajmer =
        ui::Label(root, "Text_Za_Timer", "", {0, pogled.centreY(), kZTajmer}, 2.4f, {1, 1, 1, 0.92f}, 40);
    // A soft dark disc keeps the digits readable over a bright picture.
    ui::Sprite(tajmer, "podloga", {0, 0, 0.01f}, {2.5f, 2.5f}, {0, 0, 0, 0.32f}, ui::CircleTexture(256, kBelo), 39);
    DodajOdbrojavanje(tajmer);
    tajmer->AddComponent<SkriptaZaMenjanjeTekstaZaTajmer>()->kontrolaKamere = k;
    tajmer->SetActive(false);
    k->Text_Za_Timer = tajmer;

    k->Kolajder = ui::TouchBlocker(root, "Kolajder", w, h, kZBlokada);
    k->Kolajder->layer = kLayerUI;

    // The credits dialog sits at the top of the scene, not under this screen: it opens
    // over the settings screen, which hides this screen while it is open.
    NapraviDijalogZaslugama(ctx);

    ctx.wiring.push_back([&ctx, k] {
        k->Galerija = ctx.Require("Galerija");
        k->HolderSettings = ctx.Require("Settings");
        k->pocetniEkran = ctx.Require("PocetniEkran");
        if (k->pocetniEkran) {
            if (auto* pocetni = k->pocetniEkran->GetComponentInChildren<kontrolaPocetniEkran>(true))
                k->skripta_pocetni_ekran = pocetni->gameObject();
        }
        if (!k->skripta_pocetni_ekran) eng::Log::Error("Scene: no kontrolaPocetniEkran under PocetniEkran");
    });

    root->SetActive(false);
    return root;
}
