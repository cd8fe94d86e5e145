// The gallery screen: the picture with its page-turn clips, next/previous at the sides,
// back and home in the top bar, the title, and the share menu below the picture (one
// menu per screen-shape class with first-row layouts for 1 to 4 buttons, a second-row
// layout and a more-apps row), with the icon templates the rows copy into their buttons.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/scene_context.h"
#include "app/ui_build.h"
#include "localization/brojevi_tekstova.h"
#include "core/podesavanja.h"
#include "gallery/kontrola_galerije.h"
#include "platform/engine/animation.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"
#include "platform/text/font.h"
#include "share/kontrola_share_menija.h"
#include "share/kontrola_share_menija_treci_red.h"
#include "share/kontrola_share_menija_za_redove.h"
#include "share/meni_za_deljenje.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace {

// How far the share menu and the share sheet move up on tall screens.
constexpr float kShareMeniVisokEkran = 0.45f;
constexpr float kMeniZaDeljenjeVisokEkran = 0.35f;

constexpr int kRedoslednoSlika = 0;
constexpr int kRedoslednoDugmad = 10;

// UTF-8 of a Material Icons code point.
std::string Glif(char32_t c) {
    std::string s;
    s += char(0xE0 | ((c >> 12) & 0x0F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
    return s;
}

// Icons of the first-row kinds, by Vrsta_Dugmeta_Prvi_Red value: neutral symbols for
// each kind of application, the share symbol for the system chooser.
constexpr char32_t kIkonePrviRed[10] = {
    0xE161,  // Save: save
    0xE3B0,  // Instagram: photo_camera
    0xE7EF,  // Facebook: group
    0xE80B,  // Twitter: public
    0xE0BF,  // Weibo: forum
    0xE0B7,  // Wechat: chat
    0xE7FB,  // VK: people
    0xE7FD,  // OK: person
    0xE80D,  // DefaultShare: share
    0xE5C3,  // none: apps
};

// Icons of the second-row kinds, by Vrsta_Dugmeta_Drugi_red value.
constexpr char32_t kIkoneDrugiRed[22] = {
    0xE0C9,  // ima_facebook_mess: message
    0xE0B0,  // ima_viber: call
    0xE2BD,  // ima_dropbox: cloud
    0xE070,  // ima_skype: video_call
    0xE0BF,  // ima_gtalk: forum
    0xE0B7,  // ima_whatsapp: chat
    0xE7FB,  // ima_gappsplus: people
    0xE80B,  // ima_tumblr: public
    0xE0D8,  // ima_line: textsms
    0xE0CA,  // ima_tencent: mode_comment
    0xE625,  // ima_gappsmessenger: sms
    0xE0B6,  // ima_kakaotalk: chat_bubble
    0xE163,  // ima_kik: send
    0xE87D,  // ima_snapchat: favorite
    0xE7F0,  // ima_lineconference: group_add
    0xE0CB,  // ima_bbm: chat_bubble_outline
    0xE8DC,  // ima_sgiggle: thumb_up
    0xE0BE,  // ima_chopchat: email
    0xE7EF,  // ima_renren: group
    0xE8E5,  // ima_tencentWB: trending_up
    0xE7FD,  // ima_tencent_mobileqq: person
    0xE80D,  // default_dugme: share
};

uint8_t Bajt(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A vertical gradient, top colour first (alpha included).
eng::TexturePtr Gradijent(eng::Color gore, eng::Color dole) {
    auto tex = std::make_shared<eng::Texture>(4, 256);
    for (int y = 0; y < 256; ++y) {
        const float t = float(y) / 255.0f;
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = tex->image.at(x, y);
            p[0] = Bajt(gore.r + (dole.r - gore.r) * t);
            p[1] = Bajt(gore.g + (dole.g - gore.g) * t);
            p[2] = Bajt(gore.b + (dole.b - gore.b) * t);
            p[3] = Bajt(gore.a + (dole.a - gore.a) * t);
        }
    }
    tex->MarkChanged();
    return tex;
}

// The 2 × 2 starting texture of a picture material (a neutral dark grey).
eng::TexturePtr PocetnaTekstura() {
    auto tex = std::make_shared<eng::Texture>(2, 2);
    tex->image.Fill(30, 31, 35, 255);
    tex->wrap = eng::WrapMode::Mirror;
    tex->MarkChanged();
    return tex;
}

// A slide with ease-in-out, sampled into keys (clips interpolate linearly between keys).
eng::AnimationClip Klizanje(const std::string& ime, eng::Vec3 od, eng::Vec3 do_) {
    eng::AnimationClip c;
    c.name = ime;
    c.length = kontrolaGalerije::kTrajanjeOkretanja;
    constexpr int kKoraka = 16;
    for (int i = 0; i <= kKoraka; ++i) {
        const float u = float(i) / kKoraka;
        const float e = u < 0.5f ? 4 * u * u * u : 1 - std::pow(-2 * u + 2, 3.0f) / 2;
        c.position.push_back({u * c.length, od + (do_ - od) * e});
    }
    return c;
}

// A share button: collider, child 0 = the coloured parts (a face), child 1 = the icon
// holder. `natpis` adds a caption beside the icon (the wide single button).
eng::GameObject* ShareDugme(eng::GameObject* red, const std::string& ime, eng::Vec3 pos, eng::Vec2 vel,
                            const std::string& natpis) {
    eng::GameObject* b = red->CreateChild(ime);
    b->layer = kLayerUI;
    b->localPosition = pos;
    b->AddComponent<eng::BoxCollider>(eng::Vec3{vel.x, vel.y, 0});
    eng::GameObject* delovi = b->CreateChild("delovi");
    delovi->layer = kLayerUI;
    const bool okruglo = std::fabs(vel.x - vel.y) < 0.01f;
    eng::TexturePtr lice = okruglo ? ui::CircleTexture(256, {1, 1, 1, 1})
                                   : ui::RoundedRectTexture(int(256 * vel.x / vel.y), 256, 128, {1, 1, 1, 1});
    // Start with the share chooser's colours; the row set-up repaints every slot it fills.
    eng::GameObject* f = ui::Sprite(delovi, "lice", {0, 0, 0}, vel, {0.357f, 0.529f, 0.227f, 1}, lice,
                                    kRedoslednoDugmad + 1);
    eng::GameObject* drzac = b->CreateChild("ikonica");
    drzac->layer = kLayerUI;
    drzac->localPosition = {natpis.empty() ? 0.0f : -vel.x / 2 + vel.y * 0.62f, 0, -0.02f};
    if (!natpis.empty())
        ui::Lokalizuj(ui::Label(f, "natpis", natpis, {vel.y * 0.35f, 0, -0.02f}, 0.36f, {1, 1, 1, 1}, kRedoslednoDugmad + 3),
                      brojevi_tekstova::Podeli, {vel.x - vel.y * 1.3f, vel.y * 0.6f});
    return b;
}

eng::GameObject* Red(eng::GameObject* meni, const std::string& ime, eng::Vec3 pos, int red, bool on) {
    eng::GameObject* r = meni->CreateChild(ime);
    r->layer = kLayerUI;
    r->localPosition = pos;
    auto* c = r->AddComponent<kontrolaShareMenijaZaRedove>();
    c->red = red;
    r->SetActive(on);
    return r;
}

struct Meni {
    eng::GameObject* koren;
    std::vector<eng::GameObject*> prvi;
    std::vector<eng::GameObject*> drugi;
};

Meni NapraviMeni(eng::GameObject* shareKoren, const std::string& ime, float sirinaSveta,
                 eng::GameObject* kontroler) {
    Meni m;
    m.koren = shareKoren->CreateChild(ime);
    m.koren->layer = kLayerUI;
    const float razmak = std::min(1.45f, sirinaSveta / 4.4f);
    const float precnik = std::min(1.2f, razmak * 0.86f);
    // First row: one wide button for one slot, round buttons side by side for more.
    for (int n = 1; n <= 4; ++n) {
        eng::GameObject* r = Red(m.koren, "PrviRed_" + std::to_string(n), {0, 0, 0}, 1, false);
        for (int i = 0; i < n; ++i) {
            const float x = (float(i) - float(n - 1) / 2) * razmak;
            if (n == 1) ShareDugme(r, "dugme_share_0", {0, 0, 0}, {std::min(3.4f, sirinaSveta * 0.62f), 1.15f}, "Share");
            else ShareDugme(r, "dugme_share_" + std::to_string(i), {x, 0, 0}, {precnik, precnik}, "");
        }
        r->GetComponent<kontrolaShareMenijaZaRedove>()->kontroler_Galerije = kontroler;
        m.prvi.push_back(r);
    }
    // Second row: five smaller buttons under the first.
    eng::GameObject* r2 = Red(m.koren, "DrugiRed", {0, -1.2f, 0}, 2, false);
    const float razmak2 = std::min(1.05f, sirinaSveta / 5.6f);
    for (int i = 0; i < 5; ++i)
        ShareDugme(r2, "dugme_share_" + std::to_string(i), {(float(i) - 2) * razmak2, 0, 0},
                   {razmak2 * 0.82f, razmak2 * 0.82f}, "");
    r2->GetComponent<kontrolaShareMenijaZaRedove>()->kontroler_Galerije = kontroler;
    m.drugi.push_back(r2);

    // More apps: a slim pill at the bottom.
    eng::GameObject* r3 = m.koren->CreateChild("MoreAppsRed");
    r3->layer = kLayerUI;
    r3->localPosition = {0, -1.72f, 0};
    r3->AddComponent<kontrolaShareMenijaTreciRed>();
    const eng::Vec2 vel{std::min(3.0f, sirinaSveta * 0.6f), 0.56f};
    eng::GameObject* b = r3->CreateChild("dugme_more_apps");
    b->layer = kLayerUI;
    b->AddComponent<UnderAgeDisabler>();  // not offered to under-age users
    b->AddComponent<eng::BoxCollider>(eng::Vec3{vel.x, vel.y, 0});
    eng::GameObject* delovi = b->CreateChild("delovi");
    delovi->layer = kLayerUI;
    eng::GameObject* f = ui::Sprite(delovi, "lice", {0, 0, 0}, vel, {0.15234375f, 0.15625f, 0.1640625f, 1},
                                    ui::RoundedRectTexture(int(256 * vel.x / vel.y), 256, 128, {1, 1, 1, 1}),
                                    kRedoslednoDugmad + 1);
    eng::GameObject* drzac = b->CreateChild("ikonica");
    drzac->layer = kLayerUI;
    ui::Icon(drzac, "apps", eng::icons::kApps, {-vel.x / 2 + 0.4f, 0, -0.02f}, 0.34f, {0.8f, 0.82f, 0.86f, 1},
             kRedoslednoDugmad + 3);
    // The caption has the pill from just right of the icon to just before its round end.
    ui::Lokalizuj(ui::Label(f, "natpis", "More apps", {0.225f, 0, -0.02f}, 0.24f, {0.8f, 0.82f, 0.86f, 1},
                            kRedoslednoDugmad + 3),
                  brojevi_tekstova::Jos_Aplikacija, {vel.x - 0.95f, vel.y * 0.7f});
    m.koren->SetActive(false);
    return m;
}

}  // namespace

eng::GameObject* BuildGalleryScreen(SceneContext& ctx) {
    eng::GameObject* sheet = BuildShareSheet(ctx);
    eng::GameObject* root = ctx.scene.CreateObject("Galerija");
    root->layer = kLayerUI;
    root->localPosition = {0, 0, -0.5f};
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    const AspecRatio klasa = Podesavanja::Klasifikuj(ctx.screenWidth, ctx.screenHeight);
    const kontrolaGalerije::Uklapanje fit = kontrolaGalerije::UklapanjeZaEkran(ctx.ratio(), klasa);

    ui::Sprite(root, "pozadina", {0, 0, 1.0f}, {w, h}, eng::Color::White(),
               Gradijent({0.085f, 0.09f, 0.105f, 1}, {0.03f, 0.032f, 0.037f, 1}), -10);
    // Shown where no picture is (an empty folder); the picture covers it.
    ui::Lokalizuj(ui::Label(root, "prazna_galerija", "No pictures yet", {0, fit.y, 0.8f}, 0.3f, {0.5f, 0.52f, 0.56f, 1}, -8),
                  brojevi_tekstova::Nema_Slika, {w * 0.85f, 0.6f});

    // The controller's object; the hub and the share rows refer to it by this name.
    eng::GameObject* kontrolerObj = root->CreateChild("kontrola_share_menija");
    kontrolerObj->layer = kLayerUI;
    auto* k = kontrolerObj->AddComponent<kontrolaGalerije>();

    // The pictures: the visible one at rest, the incoming one parked out of view.
    eng::GameObject* holder = root->CreateChild("Parent_slike_za_rezoluciju_10_16_i_uze");
    holder->layer = kLayerUI;
    holder->localPosition = {0, 0, 0.3f};
    k->mat_slike = eng::Resources::NewMaterial("mat_slike", PocetnaTekstura());
    k->mat_slike_pom = eng::Resources::NewMaterial("mat_slike_pom", PocetnaTekstura());
    const eng::Vec3 skala{fit.sx, fit.sy, 0.1f};
    const eng::Vec3 odmor{0, fit.y, 0};
    // The two pictures move side by side: the slide is one picture width.
    const float d = fit.sx;
    k->Slika_Sve = holder->CreateChild("Slika_Sve");
    k->Slika_Sve->layer = kLayerUI;
    k->Slika_Sve->localPosition = odmor;
    k->Slika_Sve->localScale = skala;
    k->Slika_Sve->AddComponent<eng::MeshRenderer>(k->mat_slike)->sortingOrder = kRedoslednoSlika;
    auto* av = k->Slika_Sve->AddComponent<eng::Animator>();
    av->AddClip(Klizanje("slika_na_levo", odmor, odmor + eng::Vec3{-d, 0, 0}));
    av->AddClip(Klizanje("slika_na_desno", odmor, odmor + eng::Vec3{d, 0, 0}));
    k->Slika_Sve_pom = holder->CreateChild("Slika_Sve_pom");
    k->Slika_Sve_pom->layer = kLayerUI;
    k->Slika_Sve_pom->localPosition = kontrolaGalerije::kParkiranaPozicija;
    k->Slika_Sve_pom->localScale = skala;
    k->Slika_Sve_pom->AddComponent<eng::MeshRenderer>(k->mat_slike_pom)->sortingOrder = kRedoslednoSlika;
    auto* ap = k->Slika_Sve_pom->AddComponent<eng::Animator>();
    ap->AddClip(Klizanje("slika_s_desna", odmor + eng::Vec3{d, 0, 0}, odmor));
    ap->AddClip(Klizanje("slika_s_leva", odmor + eng::Vec3{-d, 0, 0}, odmor));
    holder->SetActive(false);  // on once a picture is shown
    k->Parent_slike_za_rezoluciju_10_16_i_uze = holder;

    // Next and previous over the picture's edges.
    ui::ButtonLook strelica;
    strelica.face = {0.05f, 0.05f, 0.06f, 0.55f};
    strelica.pressedFace = {0.02f, 0.02f, 0.03f, 0.75f};
    strelica.icon = eng::icons::kNext;
    const float sx = w / 2 - 0.55f;
    k->dugme_sledeca_slika = ui::Button(root, "dugme_sledeca_slika", {sx, fit.y, -0.2f}, {0.85f, 0.85f}, strelica,
                                        kRedoslednoDugmad);
    strelica.icon = eng::icons::kPrevious;
    k->dugme_prethodna_slika = ui::Button(root, "dugme_prethodna_slika", {-sx, fit.y, -0.2f}, {0.85f, 0.85f},
                                          strelica, kRedoslednoDugmad);

    // Top bar: back, the title, home.
    const float ty = h / 2 - 0.62f;
    // A shade that fades into the picture keeps the bar's buttons and title readable.
    ui::Sprite(root, "gornja_traka", {0, h / 2 - 0.9f, -0.1f}, {w, 1.8f}, eng::Color::White(),
               Gradijent({0.04f, 0.042f, 0.05f, 0.96f}, {0.04f, 0.042f, 0.05f, 0.0f}), kRedoslednoDugmad - 2);
    ui::ButtonLook traka;
    traka.face = {0.17f, 0.175f, 0.2f, 1};
    traka.pressedFace = {0.11f, 0.115f, 0.13f, 1};
    traka.icon = eng::icons::kBack;
    k->dugme_back = ui::Button(root, "dugme_back", {-w / 2 + 0.62f, ty, -0.2f}, {0.86f, 0.86f}, traka,
                               kRedoslednoDugmad);
    traka.icon = eng::icons::kHome;
    k->dugme_home = ui::Button(root, "dugme_home", {w / 2 - 0.62f, ty, -0.2f}, {0.86f, 0.86f}, traka,
                               kRedoslednoDugmad);
    // The resting title sits where the title animator slides the titles in.
    k->Za_Animaciju_Naslova = ui::Label(root, "Za_Animaciju_Naslova", "Gallery", {0, ty, -0.2f}, 0.42f,
                                        {1, 1, 1, 1}, 30);
    ui::Lokalizuj(k->Za_Animaciju_Naslova, brojevi_tekstova::Galerija, {w - 2.8f, 0.6f});

    // The share menu under the picture.
    eng::GameObject* share = root->CreateChild("ShareMeni");
    share->layer = kLayerUI;
    share->localPosition = {0, -2.95f, -0.2f};
    auto* meni = share->AddComponent<kontrolaShareMenija>();
    const char* imena[5] = {"Meni_9_16", "Meni_9_15", "Meni_10_16", "Meni_10_15", "Meni_3_4"};
    for (int i = 0; i < 5; ++i) {
        Meni m = NapraviMeni(share, imena[i], w, kontrolerObj);
        meni->Meniji_po_aspect_ratioU[size_t(i)] = m.koren;
        meni->VarijanteZaPrviRed(AspecRatio(i)) = m.prvi;
        meni->VarijanteZaDrugiRed(AspecRatio(i)) = m.drugi;
    }
    // Only this screen's class is on before the menu's own set-up runs.
    meni->Meniji_po_aspect_ratioU[size_t(klasa)]->SetActive(true);

    // Icon templates (never shown themselves: their holder is off).
    eng::GameObject* ikonice = share->CreateChild("Ikonice");
    ikonice->layer = kLayerUI;
    const eng::Color bela{1, 1, 1, 1};
    for (int i = 0; i < 10; ++i)
        meni->sprajtovi_prvi_red.push_back(ui::Icon(ikonice, "prvi_red_" + std::to_string(i),
                                                    Glif(kIkonePrviRed[i]).c_str(), {0, 0, 0}, 1.2f, bela,
                                                    kRedoslednoDugmad + 3));
    for (int i = 0; i < 22; ++i)
        meni->sprajtovi_drugi_red.push_back(ui::Icon(ikonice, "drugi_red_" + std::to_string(i),
                                                     Glif(kIkoneDrugiRed[i]).c_str(), {0, 0, 0}, 1.2f, bela,
                                                     kRedoslednoDugmad + 3));
    ikonice->SetActive(false);

    // On tall screens (ratio 2 and more) the picture is narrower and so shorter, and the
    // screen's bottom edge is the system's gesture area: the share menu moves up, nearer
    // the picture and with its more-apps row off the edge, and the share sheet's card
    // stands higher above the edge too. This is the scene's only object of the kind, so
    // it is the first one created and applies both lists itself when the gallery first
    // opens, before its share sheet can be shown (a later object of the kind would wait
    // for SetVrednost).
    auto* visok = root->AddComponent<PodesiPozicijuUIiPhoneXObjekata>();
    visok->transformi = {share};
    visok->posY = kShareMeniVisokEkran;
    if (auto* m = sheet ? sheet->GetComponent<MeniZaDeljenje>() : nullptr) visok->transformi2 = {m->sadrzaj};
    visok->posY2 = kMeniZaDeljenjeVisokEkran;

    ctx.wiring.push_back([&ctx, k] {
        // Entry hides the camera screen's root; back switches it on again, which restarts
        // the capture as on every appearance of that screen.
        if (eng::GameObject* o = ctx.Require("KameraEkran")) k->objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere = {o};
        // The still-image screen and the picture world it shows go and come back together.
        if (eng::GameObject* o = ctx.Require("KameraZaSliku"))
            k->objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja.push_back(o);
        if (eng::GameObject* o = ctx.scene.Find("SvetSlike"))  // none in a scene without the still screens
            k->objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja.push_back(o);
        k->kontrolerKamere = ctx.Require("KameraEkran/HolderKamera");
        k->kontrolerKamereZaSlikuIzGalerije = ctx.Require("KameraZaSliku/HolderKameraZaSliku");
        k->PocetniEkran = ctx.Require("PocetniEkran");
    });

    root->SetActive(false);
    return root;
}
