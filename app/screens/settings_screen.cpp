// The settings screen: a full-screen overlay with a top bar (back, title) and a list of
// entries, each a card with an icon and a label. The entries that the consent rule moves
// keep one row pitch, so closing the consent entry's gap leaves an even list. Also the two
// rating dialogs: a dimmed backdrop that swallows touches and a card with the buttons.
#include "app/screens/settings_screen.h"

#include <algorithm>
#include <vector>

#include "app/ui_build.h"
#include "core/podesavanja.h"
#include "platform/engine/physics.h"
#include "platform/text/font.h"
#include "settings/kontrola_rate_dijalog.h"
#include "settings/kontrola_settings.h"
#include "settings/saglasnost.h"
#include "ui/prilagodjavanje_ekranu.h"
#include "localization/brojevi_tekstova.h"

namespace {

namespace bt = brojevi_tekstova;

constexpr eng::Color kAkcenat{1.0f, 0.72f, 0.16f, 1.0f};
constexpr eng::Color kBelo{1, 1, 1, 1};
constexpr eng::Color kSivo{0.72f, 0.74f, 0.78f, 1};
constexpr eng::Color kKarta{0.12f, 0.125f, 0.14f, 1};
constexpr eng::Color kKartaPritisnuta{0.19f, 0.195f, 0.22f, 1};

constexpr float kKorak = 0.72f;   // row pitch of the list
constexpr float kTrakaVisokEkran = -0.25f;  // the top bar's move on tall screens
constexpr float kVisinaReda = 0.6f;
constexpr float kPolaZvuka = 0.75f;  // half the width of the sound entry's on/off pill

// An entry: a card with an icon on the left and a label; child 0 normal, child 1 pressed.
eng::GameObject* Stavka(eng::GameObject* parent, const std::string& name, float y, float sirina, char32_t ikona,
                        const std::string& natpis, int broj, eng::GameObject** ikonaObjekat = nullptr,
                        float desno = 0.3f) {
    eng::GameObject* b = parent->CreateChild(name);
    b->layer = parent->layer;
    b->localPosition = {0, y, 0};
    b->AddComponent<eng::BoxCollider>(eng::Vec3{sirina, kVisinaReda, 0});
    const int px = 256, tw = int(px * sirina / kVisinaReda);
    for (int i = 0; i < 2; ++i) {
        eng::GameObject* lik = ui::Sprite(b, i == 0 ? "normalno" : "pritisnuto", {0, 0, 0}, {sirina, kVisinaReda}, kBelo,
                                          ui::RoundedRectTexture(tw, px, px * 0.26f, i == 0 ? kKarta : kKartaPritisnuta),
                                          21);
        eng::GameObject* ik = ui::Icon(lik, "ikonica", IconGlyph(ikona).c_str(), {-sirina / 2 + 0.45f, 0, -0.01f},
                                       0.36f, kAkcenat, 23);
        if (ikonaObjekat && i == 0) *ikonaObjekat = ik;
        eng::GameObject* t = ui::Label(lik, "natpis", natpis, {-sirina / 2 + 0.85f, 0, -0.01f}, 0.26f, kBelo, 23);
        auto* tl = t->GetComponent<eng::TextLabel>();
        tl->anchor = eng::TextAnchor::MiddleLeft;
        tl->alignment = eng::TextAlign::Left;
        // The text runs from its left edge up to `desno` before the card's right end, on a
        // second line when one is not enough.
        tl->wrapWidth = sirina - 0.85f - desno;
        ui::Lokalizuj(t, broj, {sirina - 0.85f - desno, kVisinaReda * 0.8f});
        if (i == 1) lik->SetActive(false);
    }
    return b;
}

// The sound state at the right end of a sound entry: a switch-like pill, amber "On" with
// the speaker, grey "Off" with the muted speaker.
eng::GameObject* IkonaZvuka(eng::GameObject* dugme, const std::string& name, float sirina, bool ukljuceno) {
    eng::GameObject* o = dugme->CreateChild(name);
    o->layer = dugme->layer;
    // Wide enough for the longer words of some languages ("Desactivado") at a readable size.
    o->localPosition = {sirina / 2 - (kPolaZvuka + 0.2f), 0, -0.02f};
    const eng::Color lice = ukljuceno ? kAkcenat : eng::Color{0.3f, 0.31f, 0.34f, 1};
    const eng::Color tekst = ukljuceno ? eng::Color{0.08f, 0.08f, 0.09f, 1} : kBelo;
    ui::Sprite(o, "podloga", {0, 0, 0}, {kPolaZvuka * 2, 0.42f}, kBelo,
               ui::RoundedRectTexture(int(100 * kPolaZvuka * 2 / 0.42f), 100, 50, lice), 24);
    ui::Icon(o, "ikonica", IconGlyph(ukljuceno ? 0xE050 : 0xE04F).c_str(), {-kPolaZvuka + 0.25f, 0, -0.01f}, 0.26f,
             tekst, 25);
    ui::Lokalizuj(ui::Label(o, "natpis", ukljuceno ? "On" : "Off", {0.17f, 0, -0.01f}, 0.22f, tekst, 25),
                  ukljuceno ? bt::Zvuk_Ukljucen : bt::Zvuk_Iskljucen, {kPolaZvuka * 2 - 0.54f, 0.34f});
    return o;
}

constexpr char32_t kInfo = 0xE88E, kFeedback = 0xE87F, kStar = 0xE838, kApps = 0xE5C3, kMusic = 0xE405,
                   kPhone = 0xE0CD, kThumbUp = 0xE8DC, kVerified = 0xE8E8;

// A dialog: backdrop (swallows touches) and a card with an icon, a title and a text.
eng::GameObject* Dijalog(SceneContext& ctx, const std::string& name, char32_t ikona, const std::string& naslov,
                         int brojNaslova, const std::string& opis, int brojOpisa, float& kw) {
    eng::GameObject* d = ctx.scene.CreateObject(name);
    d->layer = kLayerUI;
    d->localPosition = {0, 0, -9.7f};
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    eng::GameObject* pozadina = ui::Sprite(d, "pozadina", {0, 0, 0.05f}, {w, h}, {0, 0, 0, 0.62f}, nullptr, 110);
    pozadina->AddComponent<eng::BoxCollider>(eng::Vec3{w * 2, h * 2, 0});
    kw = std::min(w * 0.88f, 5.0f);
    const float kh = 4.6f;
    eng::GameObject* karta = ui::Sprite(d, "karta", {0, 0.2f, 0}, {kw, kh}, kBelo,
                                        ui::RoundedRectTexture(int(256 * kw / kh), 256, 26, kKarta,
                                                               {0.24f, 0.25f, 0.28f, 1}, 2),
                                        111);
    ui::Icon(karta, "ikonica", IconGlyph(ikona).c_str(), {0, 1.65f, -0.01f}, 0.6f, kAkcenat, 113);
    ui::Lokalizuj(ui::Label(karta, "naslov", naslov, {0, 1.05f, -0.01f}, 0.34f, kBelo, 113), brojNaslova,
                  {kw - 0.5f, 0.5f});
    if (brojOpisa >= 0) {
        eng::GameObject* t = ui::Label(karta, "opis", opis, {0, 0.4f, -0.01f}, 0.22f, kSivo, 113);
        t->GetComponent<eng::TextLabel>()->wrapWidth = kw - 0.6f;
        ui::Lokalizuj(t, brojOpisa, {kw - 0.5f, 0.8f});
    }
    return karta;
}

eng::GameObject* DugmeDijaloga(eng::GameObject* karta, const std::string& name, const std::string& natpis, int broj,
                               eng::Vec3 pos, eng::Vec2 size, bool glavno) {
    ui::ButtonLook look;
    look.round = false;
    look.caption = natpis;
    look.captionText = broj;
    look.captionSize = 0.24f;
    look.face = glavno ? kAkcenat : eng::Color{0.18f, 0.185f, 0.21f, 1};
    look.pressedFace = glavno ? eng::Color{0.86f, 0.6f, 0.12f, 1} : eng::Color{0.13f, 0.135f, 0.15f, 1};
    look.iconColor = glavno ? eng::Color{0.08f, 0.08f, 0.09f, 1} : kBelo;
    return ui::Button(karta, name, pos, size, look, 114);
}

eng::GameObject* DugmeZatvori(eng::GameObject* karta, float kw) {
    ui::ButtonLook z;
    z.face = {0.2f, 0.205f, 0.23f, 1};
    z.pressedFace = {0.14f, 0.145f, 0.16f, 1};
    z.icon = eng::icons::kBack;
    return ui::Button(karta, "dugme_back", {-kw / 2 + 0.45f, 4.6f / 2 - 0.45f, -0.02f}, {0.55f, 0.55f}, z, 114);
}

// The object nearest to `root` (root first, then level by level) with a component that handles
// "PovratakIzGalerije"; `root` itself when none does.
eng::GameObject* PrimalacPovratka(eng::GameObject* root) {
    if (!root) return nullptr;
    std::vector<eng::GameObject*> red{root};
    for (size_t i = 0; i < red.size(); ++i) {
        for (const auto& c : red[i]->components())
            if (c->HandlesMessage("PovratakIzGalerije")) return red[i];
        for (const auto& ch : red[i]->children()) red.push_back(ch.get());
    }
    return root;
}

}  // namespace

std::string IconGlyph(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

eng::GameObject* BuildSettingsScreen(SceneContext& ctx) {
    eng::GameObject* root = ctx.scene.CreateObject("Settings");
    root->layer = kLayerUI;
    root->localPosition = {0, 0, -1.0f};
    const float w = ctx.worldWidth(), h = ctx.worldHeight();

    // The background and its collider swallow every touch meant for what lies below.
    ui::Sprite(root, "pozadina", {0, 0, 0.2f}, {w, h}, {0.055f, 0.058f, 0.066f, 1}, nullptr, 19);
    root->AddComponent<eng::BoxCollider>(eng::Vec3{w, h, 0}, eng::Vec3{0, 0, 0.2f});

    eng::GameObject* ekran = root->CreateChild("SettingsEkran");
    ekran->layer = kLayerUI;
    auto* k = ekran->AddComponent<kontrolaSettings>();

    // Top bar: back and the title, on the screen's root, so that the tall-screen move of
    // the entries leaves them at the top.
    const float vrhY = 4.45f;
    ui::ButtonLook nazad;
    nazad.face = {0.13f, 0.135f, 0.15f, 0.9f};
    nazad.pressedFace = {0.09f, 0.09f, 0.1f, 1};
    nazad.icon = eng::icons::kBack;
    k->dugme_back = ui::Button(root, "dugme_back", {-w / 2 + 0.5f, vrhY, -0.1f}, {0.58f, 0.58f}, nazad, 22);
    eng::GameObject* naslov = ui::Label(root, "naslov", "Settings", {0, vrhY, -0.1f}, 0.38f, kBelo, 22);
    ui::Lokalizuj(naslov, bt::Podesavanja, {w - 2.4f, 0.5f});
    // On tall screens the list moves down (the controller's rule) and the bar follows part
    // of the way, out of the rounded top corners and the camera cut-out of such phones.
    for (eng::GameObject* o : {k->dugme_back, naslov}) o->AddComponent<PodesiPozicijuUIiPhoneX>()->posY = kTrakaVisokEkran;
    ui::Icon(ekran, "ikonica_aplikacije", eng::icons::kCamera, {0, 3.35f, -0.1f}, 0.7f, kAkcenat, 22);
    ui::Label(ekran, "ime_aplikacije", "Velmora", {0, 2.8f, -0.1f}, 0.3f, kSivo, 22);

    const float sirina = std::min(w - 0.6f, 6.0f);

    // The shown variant: the list starts at the group's origin and goes down one pitch a row.
    eng::GameObject* ios = ekran->CreateChild("SettingsiOS");
    ios->layer = kLayerUI;
    k->SettingsiOS = ios;
    eng::GameObject* grupa = ios->CreateChild("Dugmici");
    grupa->layer = kLayerUI;
    grupa->localPosition = {0, 2.165f, -0.1f};
    float y = -0.4f;
    auto red = [&](const std::string& ime, char32_t ikona, const std::string& natpis, int broj,
                   eng::GameObject** ik = nullptr, float desno = 0.3f) {
        eng::GameObject* b = Stavka(grupa, ime, y, sirina, ikona, natpis, broj, ik, desno);
        y -= kKorak;
        return b;
    };
    k->dugme_counter_timer = red("dugme_counter_timer", kInfo, "Picture credits", bt::Zasluge_Red);
    k->dugme_send_feedback = red("dugme_send_feedback", kFeedback, "Send feedback", bt::Povratne_Informacije);
    k->dugme_calldorado_settings = red("dugme_calldorado_settings", kPhone, "Caller ID settings", bt::Caller_ID);
    k->ManageConsentButton = red("ManageConsentButton", kVerified, "Privacy settings", bt::Privatnost);
    k->dugme_rate_this_app = red("dugme_rate_this_app", kStar, "Rate us", bt::Ocenite_Nas);
    k->dugme_more_apps = red("dugme_more_apps", kApps, "More apps", bt::Jos_Aplikacija_Red);
    k->dugme_sound = red("dugme_sound", kMusic, "Sound", bt::Zvuk, nullptr, kPolaZvuka * 2 + 0.25f);
    k->dugme_like_us_on_fb_2 = red("dugme_like_us_on_fb_2", kThumbUp, "Follow us", bt::Pratite_Nas);
    k->icon_sound_on = IkonaZvuka(k->dugme_sound, "icon_sound_on", sirina, true);
    k->icon_sound_off = IkonaZvuka(k->dugme_sound, "icon_sound_off", sirina, false);
    // The large like-us card at the foot of the screen (on the root: it stays there).
    k->dugme_like_us_on_fb =
        Stavka(root, "dugme_like_us_on_fb", -h / 2 + 0.5f, sirina, kThumbUp, "Follow us", bt::Pratite_Nas);

    // The other variant: the same four main entries, kept off.
    eng::GameObject* android = ekran->CreateChild("SettingsAndroid");
    android->layer = kLayerUI;
    k->SettingsAndroid = android;
    android->localPosition = {0, 1.7f, -0.1f};
    y = 0;
    grupa = android;
    k->dugme_send_feedback_Android = red("dugme_send_feedback_Android", kFeedback, "Send feedback", bt::Povratne_Informacije);
    k->dugme_rate_this_app_Android = red("dugme_rate_this_app_Android", kStar, "Rate us", bt::Ocenite_Nas);
    k->dugme_more_apps_Android = red("dugme_more_apps_Android", kApps, "More apps", bt::Jos_Aplikacija_Red);
    k->dugme_sound_Android = red("dugme_sound_Android", kMusic, "Sound", bt::Zvuk, nullptr, kPolaZvuka * 2 + 0.25f);
    k->icon_sound_on_Android = IkonaZvuka(k->dugme_sound_Android, "icon_sound_on_Android", sirina, true);
    k->icon_sound_off_Android = IkonaZvuka(k->dugme_sound_Android, "icon_sound_off_Android", sirina, false);
    android->SetActive(false);

    ctx.wiring.push_back([&ctx, k] {
        // Opening hides the opening screen's root; closing shows it again, which restarts
        // that screen as on every appearance.
        if (eng::GameObject* o = ctx.Require("KameraEkran")) k->objekti_koji_treba_da_se_ukljuce_ulaz_iz_kamere = {o};
        if (eng::GameObject* o = ctx.Require("KameraZaSliku"))
            k->objekti_koji_treba_da_se_ukljuce_ulaz_iz_galerije_uredjaja = {o};
        k->kontrolerKamere = ctx.Require("KameraEkran/HolderKamera");
        k->kontrolerKamereZaSlikuIzGalerije = PrimalacPovratka(ctx.Require("KameraZaSliku"));
        k->Dijalog_Timer = ctx.Require("TimerDijalog");
    });
    root->SetActive(false);
    return root;
}

void BuildRateDialogs(SceneContext& ctx) {
    ui::DefinisiSlojeve();
    float kw = 0;
    eng::GameObject* karta1 = Dijalog(ctx, "RateDijalog_1", 0xE813, "Enjoying Velmora?", bt::Rate_Naslov, "", -1, kw);
    auto* k1 = karta1->parent()->AddComponent<kontrolaRateDijalog1>();
    const float bw = kw - 0.7f;
    k1->dugme_ok = DugmeDijaloga(karta1, "dugme_ok", "OK", bt::U_Redu, {0, 0.2f, -0.02f}, {bw, 0.52f}, true);
    k1->dugme_maybe = DugmeDijaloga(karta1, "dugme_maybe", "Later", bt::Kasnije, {0, -0.45f, -0.02f}, {bw, 0.52f}, false);
    k1->dugme_no = DugmeDijaloga(karta1, "dugme_no", "No, thanks", bt::Ne_Hvala, {0, -1.1f, -0.02f}, {bw, 0.52f}, false);
    k1->dugme_back = DugmeZatvori(karta1, kw);
    karta1->parent()->SetActive(false);

    eng::GameObject* karta2 = Dijalog(ctx, "RateDijalog_2", kStar, "Rate Velmora", bt::Oceni_Aplikaciju,
                                      "If you like the app, please take a moment to rate it. It helps us a lot!",
                                      bt::Rate_Opis, kw);
    auto* k2 = karta2->parent()->AddComponent<kontrolaRateDijalog2>();
    k2->dugme_ok = DugmeDijaloga(karta2, "dugme_ok", "Rate now", bt::Oceni_Sada, {0, -0.75f, -0.02f}, {bw, 0.52f}, true);
    k2->dugme_no = DugmeDijaloga(karta2, "dugme_no", "No, thanks", bt::Ne_Hvala, {0, -1.45f, -0.02f}, {bw, 0.52f}, false);
    k2->dugme_back = DugmeZatvori(karta2, kw);
    karta2->parent()->SetActive(false);
    k1->RateDijalog2 = karta2->parent();
    // The rating prompt opens over the start screen, whose logo, name and sparks are drawn
    // on layers of their own: the dialogs go on the layer above them.
    ui::NaSloj(karta1->parent(), ui::kSlojDijaloga);
    ui::NaSloj(karta2->parent(), ui::kSlojDijaloga);
}
