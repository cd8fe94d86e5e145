// The desktop's share sheet ("MeniZaDeljenje"): a dimmed backdrop that takes every touch,
// and a card rising from the bottom edge with a title, one row per share action and
// Cancel. The card has a background for each number of rows the desktop offers.
#include <algorithm>
#include <string>

#include "app/scene_context.h"
#include "app/ui_build.h"
#include "localization/brojevi_tekstova.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/text/font.h"
#include "share/meni_za_deljenje.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace {

constexpr eng::Color kBelo{1, 1, 1, 1};
constexpr eng::Color kAkcenat{1.0f, 0.72f, 0.16f, 1.0f};
constexpr eng::Color kKarta{0.12f, 0.125f, 0.14f, 1};
constexpr eng::Color kIvica{0.24f, 0.25f, 0.28f, 1};

// Material Icons: content_copy, email, folder_open, open_in_new (in eng::ShareAction order).
constexpr const char* kIkone[4] = {"\xee\x85\x8d", "\xee\x82\xbe", "\xee\x8b\x88", "\xee\xa2\x9e"};
const char* const kNatpisi[4] = {"Copy picture", "Send by e-mail", "Show in folder", "Open with\xe2\x80\xa6"};
constexpr int kBrojeviNatpisa[4] = {brojevi_tekstova::Kopiraj_Sliku, brojevi_tekstova::Posalji_Mejlom,
                                     brojevi_tekstova::Prikazi_U_Folderu, brojevi_tekstova::Otvori_Sa};
const char* const kImena[4] = {"dugme_kopiraj", "dugme_email", "dugme_folder", "dugme_otvori_sa"};

constexpr float kVisinaReda = 0.9f;
constexpr float kNaslov = 0.8f;    // the title's band at the top of the card
constexpr float kOtkazi = 1.15f;   // Cancel's band at the bottom
constexpr float kMargina = 0.35f;  // between the card and the screen's bottom edge

}  // namespace

eng::GameObject* BuildShareSheet(SceneContext& ctx) {
    eng::GameObject* root = ctx.scene.CreateObject("MeniZaDeljenje");
    root->layer = kLayerUI;
    // In front of every screen and of the title bar.
    root->localPosition = {0, 0, -9.7f};
    auto* m = root->AddComponent<MeniZaDeljenje>();
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    eng::GameObject* sheet = root->CreateChild("sadrzaj");
    sheet->layer = kLayerUI;
    m->sadrzaj = sheet;

    // Twice the screen's height: on tall screens the sheet stands higher above the bottom
    // edge, and its backdrop still dims the whole screen.
    m->pozadina = ui::Sprite(sheet, "pozadina", {0, 0, 0.05f}, {w, h * 2}, {0, 0, 0, 0.6f}, nullptr, 110);
    m->pozadina->AddComponent<eng::BoxCollider>(eng::Vec3{w * 2, h * 2, 0});

    const float kw = std::min(w * 0.92f, 5.4f);
    const float dno = -h / 2 + kMargina;
    for (int n = 1; n <= 4; ++n) {
        const float kh = kNaslov + float(n) * kVisinaReda + kOtkazi;
        eng::GameObject* karta = ui::Sprite(sheet, "karta_" + std::to_string(n), {0, dno + kh / 2, 0.02f}, {kw, kh}, kBelo,
                                            ui::RoundedRectTexture(int(256 * kw / kh), 256, 22, kKarta, kIvica, 2), 111);
        // Catching the press on the card itself, so a tap between rows does not close it;
        // the touch area takes the card's width (which the screen's width decides) from
        // the card's face once the card is on.
        karta->AddComponent<eng::BoxCollider>(eng::Vec3{0, kh, 0});
        karta->AddComponent<BoxColiderSizeFitter>();
        ui::Icon(karta, "ikonica", eng::icons::kShare, {-kw / 2 + 0.55f, kh / 2 - kNaslov / 2, -0.01f}, 0.38f, kAkcenat, 113);
        // Between the icon and the card's right edge.
        ui::Lokalizuj(ui::Label(karta, "naslov", "Share picture", {0.2f, kh / 2 - kNaslov / 2, -0.01f}, 0.3f, kBelo, 113),
                      brojevi_tekstova::Podeli_Sliku, {kw - 1.9f, kNaslov * 0.8f});
        karta->SetActive(false);
        m->karte[size_t(n - 1)] = karta;
    }

    // Rows: a face (and a lighter one while pressed), the action's icon at the left and
    // its name beside it.
    const float rw = kw - 0.5f, rh = kVisinaReda - 0.14f;
    m->razmak_redova = kVisinaReda;
    m->najnizi_red_y = dno + kOtkazi + kVisinaReda / 2;
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* r = sheet->CreateChild(kImena[i]);
        r->layer = kLayerUI;
        r->localPosition = {0, m->najnizi_red_y, -0.01f};
        r->AddComponent<eng::BoxCollider>(eng::Vec3{rw, rh, 0});
        const int tw = int(256 * rw / rh);
        ui::Sprite(r, "normalno", {0, 0, 0}, {rw, rh}, kBelo,
                   ui::RoundedRectTexture(tw, 256, 70, {0.18f, 0.185f, 0.21f, 1}), 114);
        ui::Sprite(r, "pritisnuto", {0, 0, -0.001f}, {rw, rh}, kBelo,
                   ui::RoundedRectTexture(tw, 256, 70, {0.27f, 0.28f, 0.31f, 1}), 115)
            ->SetActive(false);
        ui::Icon(r, "ikonica", kIkone[i], {-rw / 2 + 0.45f, 0, -0.01f}, 0.36f, kAkcenat, 116);
        eng::GameObject* natpis = ui::Label(r, "natpis", kNatpisi[i], {-rw / 2 + 0.85f, 0, -0.01f}, 0.27f, kBelo, 116);
        auto* t = natpis->GetComponent<eng::TextLabel>();
        t->anchor = eng::TextAnchor::MiddleLeft;
        t->alignment = eng::TextAlign::Left;
        // From beside the icon to the row's right edge.
        ui::Lokalizuj(natpis, kBrojeviNatpisa[i], {rw - 1.05f, rh * 0.8f});
        r->SetActive(false);
        m->redovi[size_t(i)] = r;
    }

    ui::ButtonLook otkazi;
    otkazi.face = {0.22f, 0.225f, 0.25f, 1};
    otkazi.pressedFace = {0.3f, 0.31f, 0.34f, 1};
    otkazi.round = false;
    otkazi.caption = "Cancel";
    otkazi.captionText = brojevi_tekstova::Otkazi;
    otkazi.captionSize = 0.26f;
    m->dugme_otkazi = ui::Button(sheet, "dugme_otkazi", {0, dno + kOtkazi / 2, -0.01f}, {rw, kOtkazi - 0.35f}, otkazi, 114);

    sheet->SetActive(false);
    return root;
}
