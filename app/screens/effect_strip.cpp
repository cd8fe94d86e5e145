// Builders of the effect strip, the effect name display and the effect controller, and
// the small graded thumbnails the strip's buttons show until the screen's live picture
// replaces them (ZiveSlicice).
#include "app/screens/effect_strip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/ui_build.h"
#include "core/podesavanja.h"
#include "core/effect_tables.h"
#include "effects/fade_ime_efekta.h"
#include "effects/kontrola_efekata.h"
#include "effects/kontroler_poredjaj_efekte.h"
#include "effects/slajder_za_efekte.h"
#include "effects/zive_slicice.h"
#include "platform/base/log.h"
#include "platform/engine/animation.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/grading/grading.h"
#include "platform/text/font.h"
#include "ui/prilagodjavanje_ekranu.h"
#include "ui/slajder_i_kliker.h"

namespace {

constexpr int kThumb = ZiveSlicice::kStrana;  // thumbnail side in pixels
constexpr float kDugme = 1.1f;       // button side in row units
constexpr float kSlika = 0.98f;      // thumbnail side in row units
constexpr float kLabelY = -0.76f;    // label centre under the button
// The touch area behind the row: its object's y, its height (from under the labels to the
// thumbnails' tops) and how far it reaches above the thumbnails on tall screens.
constexpr float kPozadinaY = -0.2f;
constexpr float kPozadinaVisina = 1.725f;
constexpr float kPozadinaVisokEkran = 0.12f;
constexpr eng::Color kAkcenat{1.0f, 0.72f, 0.16f, 1.0f};  // highlight accent (warm amber)

uint8_t Bajt(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

float Glatko(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A small landscape (sky, sun, hills, water, a warm foreground) with the colours a photo
// has, so every effect's grading is visible on its button.
const eng::Image& UzorakFotografije() {
    static const eng::Image uzorak = [] {
        eng::Image img(kThumb, kThumb);
        for (int y = 0; y < kThumb; ++y) {
            for (int x = 0; x < kThumb; ++x) {
                const float u = (x + 0.5f) / kThumb, v = (y + 0.5f) / kThumb;  // v = 0 at the top
                // sky: deep blue to a warm horizon
                float r = 0.20f + 0.75f * v, g = 0.38f + 0.45f * v, b = 0.78f - 0.25f * v;
                // sun with a soft halo
                const float ds = std::hypot(u - 0.70f, v - 0.30f);
                const float sunce = 1 - Glatko(0.07f, 0.09f, ds), sjaj = 0.45f * (1 - Glatko(0.0f, 0.30f, ds));
                r += sjaj + sunce; g += 0.8f * sjaj + 0.9f * sunce; b += 0.4f * sjaj + 0.6f * sunce;
                // far hills (blue-green) and near hills (green)
                const float daleko = 0.52f + 0.05f * std::sin(u * 9.0f + 1.0f);
                const float blizu = 0.62f + 0.07f * std::sin(u * 5.0f + 2.5f) + 0.02f * std::sin(u * 23.0f);
                if (v > daleko) { r = 0.28f; g = 0.42f; b = 0.48f; }
                if (v > blizu) {
                    const float s = (v - blizu) * 3;
                    r = 0.22f + 0.20f * s; g = 0.48f - 0.05f * s; b = 0.20f;
                }
                // water with the sun's reflection
                if (v > 0.78f) {
                    const float talas = 0.04f * std::sin(u * 40.0f + v * 90.0f);
                    r = 0.16f + talas; g = 0.36f + talas; b = 0.58f + talas;
                    const float odsjaj = (1 - Glatko(0.02f, 0.10f, std::fabs(u - 0.70f))) * (0.6f + talas * 5);
                    r += 0.8f * odsjaj; g += 0.6f * odsjaj; b += 0.3f * odsjaj;
                }
                // a warm, skin-toned pebble in the foreground
                const float dk = std::hypot((u - 0.25f) * 1.3f, v - 0.90f);
                if (dk < 0.12f) {
                    const float sv = 1 - dk / 0.12f * 0.4f;
                    r = 0.92f * sv; g = 0.68f * sv; b = 0.54f * sv;
                }
                uint8_t* p = img.at(x, y);
                p[0] = Bajt(r); p[1] = Bajt(g); p[2] = Bajt(b); p[3] = 255;
            }
        }
        return img;
    }();
    return uzorak;
}

// A plain swatch when an effect's table is missing, so the button still shows something.
eng::Image Uzorak(int k) {
    eng::Image img(kThumb, kThumb);
    const float h = float(k) / 60.0f * 6.0f;
    const float c = 0.55f, xx = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    switch (int(h) % 6) {
        case 0: r = c; g = xx; break;
        case 1: r = xx; g = c; break;
        case 2: g = c; b = xx; break;
        case 3: g = xx; b = c; break;
        case 4: r = xx; b = c; break;
        default: r = c; b = xx; break;
    }
    img.Fill(Bajt(r + 0.2f), Bajt(g + 0.2f), Bajt(b + 0.2f), 255);
    return img;
}

// The thumbnails of the 60 effects, made once per run (the strip is built for two
// screens). Each is graded later from its table (decoded later too), on whichever thread
// finishes it first: the background loader or the first frame that shows it.
const std::array<eng::TexturePtr, 60>& Slicice() {
    static std::array<eng::TexturePtr, 60> slicice{};
    if (slicice[0]) return slicice;
    for (int k = 0; k < 60; ++k) {
        eng::TexturePtr lut = eng::Resources::LoadLater(kontrolaEfekata::PutanjaFiltera(k));
        slicice[size_t(k)] = eng::Resources::MakeLater("thumb_" + std::to_string(k + 1), kThumb, kThumb,
                                                       [k, lut](eng::Image& img) {
            if (lut) lut->Ready();
            auto tabela = lut ? eng::Lut3D::FromStrip(lut->image) : eng::Result<eng::Lut3D>(eng::Fail("no table"));
            if (tabela) {
                img = UzorakFotografije();
                eng::GradeImage(img, {0, 0, img.width, img.height}, *tabela);
            } else {
                img = Uzorak(k);
            }
        });
    }
    return slicice;
}

}  // namespace

eng::GameObject* BuildEffectStrip(SceneContext& ctx, eng::GameObject* parent, const std::string& name) {
    eng::GameObject* traka = parent ? parent->CreateChild(name) : ctx.scene.CreateObject(name);
    traka->layer = kLayerUI;
    auto* slajder = traka->AddComponent<SlajderZaEfekte>();
    // The live thumbnails: the screen gives them its picture (IzvorSlicica).
    traka->AddComponent<ZiveSlicice>();

    // The place the strip takes when it starts, so the scene looks right before that.
    const auto raspored =
        SlajderZaEfekte::RasporedZaEkran(ctx.ratio(), Podesavanja::Klasifikuj(ctx.screenWidth, ctx.screenHeight));
    traka->localPosition = raspored.pozicija;
    traka->localScale = {1.08f, 1.08f, 1.0f};
    // The scene carries this screen's values from the start: the first entry's selection
    // runs before the strip's start-time layout and then scrolls by the same rule.
    slajder->parametar_1 = raspored.parametar_1;
    slajder->parametar_2 = raspored.parametar_2;
    slajder->parametar_3 = raspored.parametar_3;
    slajder->parametar_4 = raspored.parametar_4;

    // Child 0: the button row; child k of it is the button of effect index k.
    eng::GameObject* red = traka->CreateChild("Parent_za_dugmice");
    red->layer = kLayerUI;
    red->localPosition = {raspored.parametar_1, 0, 0};
    auto* poredak = red->AddComponent<kontrolerPoredjajEfekte>();

    const auto& slicice = Slicice();
    // The face is a frame laid over the thumbnail: its hole has the thumbnail's size and
    // rounds its corners, so the thumbnail itself stays an opaque square that replaces what
    // is under it (the face's middle is never drawn under a thumbnail that changes).
    constexpr int kLice = 256;
    constexpr float kRupa = kLice * kSlika / kDugme;
    const eng::TexturePtr lice = ui::RoundedFrameTexture(kLice, kLice, 44, {0.13f, 0.135f, 0.15f, 1.0f},
                                                         {0.25f, 0.26f, 0.29f, 1.0f}, 4.0f, kRupa, kRupa, kRupa * 0.16f);
    slajder->tekstovi_ispod_efekata.resize(60, nullptr);
    for (int k = 0; k < 60; ++k) {
        eng::GameObject* dugme = red->CreateChild("efekat_" + std::to_string(k + 1));
        dugme->layer = kLayerUI;
        dugme->AddComponent<eng::BoxCollider>(eng::Vec3{kDugme, kDugme, 0});
        ui::Sprite(dugme, "lice", {0, 0, -0.01f}, {kDugme, kDugme}, eng::Color::White(), lice, 2);
        ui::Sprite(dugme, "slicica", {0, 0, 0}, {kSlika, kSlika}, eng::Color::White(), slicice[size_t(k)], 1);
        // Long names ("InstaRetro", "Earlynews") get a smaller size so they keep to their pitch.
        const std::string& tekst = Podesavanja::imena_efekata[size_t(k)];
        const float velicina = std::max(0.17f, std::min(0.22f, 0.22f * 8.0f / float(std::max<size_t>(tekst.size(), 1))));
        eng::GameObject* natpis =
            ui::Label(dugme, "natpis", tekst, {0, kLabelY, -0.01f}, velicina, {0.93f, 0.94f, 0.96f, 1.0f}, 3);
        slajder->tekstovi_ispod_efekata[size_t(k)] = natpis->GetComponent<eng::TextLabel>();
    }
    poredak->PostaviDugmice();

    // The highlight: the row's last child, without a collider, so the slider never takes
    // it for a button. Its origin follows the placement rule (0.416 under the button's
    // centre); its looks are drawn around the button and under the label.
    eng::GameObject* izbor = red->CreateChild("Selektovan_efekat");
    izbor->layer = kLayerUI;
    izbor->localPosition = {0, -0.416f, -0.22f};
    const eng::TexturePtr okvir = ui::RoundedRectTexture(144, 144, 30, {0, 0, 0, 0}, kAkcenat, 7.0f);
    ui::Sprite(izbor, "okvir", {0, 0.416f, 0}, {kDugme + 0.14f, kDugme + 0.14f}, eng::Color::White(), okvir, 4);
    ui::Sprite(izbor, "crta", {0, 0.416f + kLabelY - 0.19f, 0}, {0.42f, 0.055f}, kAkcenat,
               ui::RoundedRectTexture(64, 8, 4, eng::Color::White()), 4);
    slajder->Selektovan_efekat = izbor;
    slajder->Parent_za_dugmice = red;

    // Child 1: the slider-and-clicker; its taps go to this strip object.
    eng::GameObject* skripta = traka->CreateChild("skripta_za_slajder");
    skripta->layer = kLayerUI;
    auto* kliker = skripta->AddComponent<Slajder_I_Kliker>();
    slajder->skripta_za_slajder = skripta;

    // Child 2: the touch area behind the buttons (farther from the camera than they are),
    // with a soft band under the strip. It runs from the labels up to the thumbnails' tops
    // and no higher: above them the square view begins, and a touch there is the picture's
    // swipe, not the strip's. On tall screens (ratio 2 and more) the view ends further
    // above the strip, and the area reaches up over that gap too.
    eng::GameObject* pozadina = traka->CreateChild("pozadina_za_kliktanje");
    pozadina->layer = kLayerUI;
    pozadina->localPosition = {-raspored.pozicija.x / 1.08f, kPozadinaY, -0.1f};
    const float sirina = ctx.worldWidth() / 1.08f;
    pozadina->AddComponent<eng::BoxCollider>(eng::Vec3{sirina * 3, kPozadinaVisina, 0},
                                             eng::Vec3{0, kDugme / 2 - kPozadinaY - kPozadinaVisina / 2, 0});
    pozadina->AddComponent<PodesiPozicijuBoxCollideriPhoneX>()->posY =
        kDugme / 2 + kPozadinaVisokEkran - kPozadinaY - kPozadinaVisina / 2;
    // The band stops just under the buttons' tops, so it never reaches into the square
    // view above the strip (whatever it covers there would be in every picture).
    ui::Sprite(pozadina, "traka", {0, -0.09f, 0}, {sirina + 0.2f, 1.78f}, {0.07f, 0.075f, 0.085f, 0.85f}, nullptr, -1);

    kliker->objekat_koji_se_pomera = red;
    kliker->parent_od_dugmica = red;
    kliker->pozadina_za_kliktanje = pozadina;
    kliker->Setuj_Granice(raspored.parametar_1, raspored.parametar_2);
    return traka;
}

eng::GameObject* BuildEffectNameDisplay(SceneContext& ctx, eng::GameObject* parent, const std::string& name,
                                        eng::Vec3 pos) {
    eng::GameObject* o = parent ? parent->CreateChild(name) : ctx.scene.CreateObject(name);
    o->layer = kLayerUI;
    o->localPosition = pos;
    o->AddComponent<FadeImeEfekta>();

    // Child 0: a companion glow that is only ever switched off.
    eng::GameObject* pratilac = ui::Sprite(o, "pratilac", {0, 0, 0.01f}, {4.2f, 1.3f}, {1, 1, 1, 0.06f},
                                           ui::RoundedRectTexture(256, 80, 40, eng::Color::White()), 5);
    pratilac->SetActive(false);

    // Child 1: the animated name on a dark pill, with a soft shadow copy of the caption.
    eng::GameObject* ime = o->CreateChild("ime_efekta");
    ime->layer = kLayerUI;
    ui::Sprite(ime, "podloga", {0, 0, 0}, {3.4f, 0.95f}, {0.05f, 0.05f, 0.06f, 0.62f},
               ui::RoundedRectTexture(340, 95, 47, eng::Color::White()), 6);
    eng::GameObject* senka = ui::Label(ime, "naslov_senka", "", {0.03f, -0.03f, -0.01f}, 0.56f, {0, 0, 0, 0.55f}, 7);
    senka->GetComponent<eng::TextLabel>()->richText = true;
    ui::Label(ime, "naslov", "", {0, 0, -0.02f}, 0.56f, eng::Color::White(), 8);

    auto* animator = ime->AddComponent<eng::Animator>();
    eng::AnimationClip klip;
    klip.name = "textEffect";
    klip.length = 1.0f;
    klip.scale = {{0.0f, {0.82f, 0.82f, 1}}, {0.18f, {1.04f, 1.04f, 1}}, {0.28f, {1, 1, 1}}};
    klip.alpha = {{0.0f, 0}, {0.18f, 1}, {0.78f, 1}, {1.0f, 0}};
    animator->AddClip(std::move(klip));
    ime->SetActive(false);
    return o;
}

void ConnectEffectParts(eng::GameObject* strip, eng::GameObject* controller, eng::GameObject* nameDisplay) {
    auto* traka = strip ? strip->GetComponent<SlajderZaEfekte>() : nullptr;
    auto* kontrola = controller ? controller->GetComponent<kontrolaEfekata>() : nullptr;
    if (strip && !traka) eng::Log::Error("Effect strip: " + strip->Path() + " carries no SlajderZaEfekte");
    if (controller && !kontrola) eng::Log::Error("Effect strip: " + controller->Path() + " carries no kontrolaEfekata");
    if (traka) {
        traka->kontrola_efekata = controller;
        if (nameDisplay) traka->Fade_Ime_Efekta = nameDisplay;
    }
    if (kontrola) {
        if (strip) kontrola->Slajder_i_kliker = strip;
        if (nameDisplay && nameDisplay->childCount() > 1) {
            eng::GameObject* ime = nameDisplay->GetChild(1);
            if (eng::GameObject* n = ime->Find("naslov")) kontrola->redni_broj_i_ime = n->GetComponent<eng::TextLabel>();
            if (eng::GameObject* n = ime->Find("naslov_senka"))
                kontrola->redni_broj_i_ime_tmpro = n->GetComponent<eng::TextLabel>();
        }
    }
}

eng::GameObject* BuildEffectController(SceneContext& ctx, eng::GameObject* parent, eng::GameObject* effectCameraObject,
                                       eng::GameObject* strip, eng::GameObject* nameDisplay, const std::string& name,
                                       const EffectControllerLayout& layout) {
    eng::GameObject* o = parent ? parent->CreateChild(name) : ctx.scene.CreateObject(name);
    o->layer = kLayerUI;
    auto* kontrola = o->AddComponent<kontrolaEfekata>();
    kontrola->kamera_sa_efektom = effectCameraObject;
    if (!effectCameraObject) eng::Log::Error("Effect strip: no effect camera for " + o->Path());
    else if (!effectCameraObject->GetComponent<eng::ColorGrading>()) effectCameraObject->AddComponent<eng::ColorGrading>();
    kontrola->UcitajFiltere();

    // The overlays, in a part of the effect world that only the overlay camera sees.
    eng::GameObject* vinjete = o->CreateChild("Vinjete");
    vinjete->layer = kLayerOverlay;
    vinjete->SetWorldPosition(layout.overlayCentre);
    // The overlay pictures are decoded after the first frame, or when first shown.
    for (int v = 0; v < tabele_efekata::broj_vinjeta; ++v) {
        char ime[24];
        std::snprintf(ime, sizeof ime, "vinjeta_%02d", v);
        eng::TexturePtr tex = eng::Resources::LoadLater(kontrolaEfekata::PutanjaVinjete(v));
        eng::GameObject* vin = ui::Sprite(vinjete, ime, {0, 0, 0}, layout.overlaySize, eng::Color::White(), tex, 0);
        vin->layer = kLayerOverlay;
        // Without its image an overlay shows nothing rather than a plain square.
        if (!tex) vin->GetComponent<eng::SpriteRenderer>()->visible = false;
        vin->SetActive(false);
        kontrola->vinjete[size_t(v)] = vin;
    }
    vinjete->SetActive(false);

    ui::ButtonLook izgled;
    izgled.face = {0.08f, 0.08f, 0.09f, 0.45f};
    izgled.pressedFace = {0.08f, 0.08f, 0.09f, 0.7f};
    izgled.icon = eng::icons::kNext;
    kontrola->dugme_sledeci_efekat =
        ui::Button(o, "dugme_sledeci_efekat", layout.nextButtonPos, {layout.buttonSize, layout.buttonSize}, izgled, 10);
    izgled.icon = eng::icons::kPrevious;
    kontrola->dugme_prethodni_efekat = ui::Button(o, "dugme_prethodni_efekat", layout.previousButtonPos,
                                                  {layout.buttonSize, layout.buttonSize}, izgled, 10);

    if (!nameDisplay) {
        // No name display on this screen: the captions stand on their own, above the strip.
        eng::GameObject* natpis = ui::Label(o, "redni_broj_i_ime", "", {0, -0.9f, -8.0f}, 0.4f, eng::Color::White(), 8);
        eng::GameObject* senka =
            ui::Label(o, "redni_broj_i_ime_tmpro", "", {0.025f, -0.925f, -7.99f}, 0.4f, {0, 0, 0, 0.5f}, 7);
        kontrola->redni_broj_i_ime = natpis->GetComponent<eng::TextLabel>();
        kontrola->redni_broj_i_ime_tmpro = senka->GetComponent<eng::TextLabel>();
    }
    ConnectEffectParts(strip, o, nameDisplay);
    return o;
}
