// The start-up stage: the connection gate with its no-internet dialog and the consent
// flow's age screen and consent form. Built after every screen: when the start has to wait
// (no connection, or the consent questions not yet answered) it switches the main scene's
// top-level objects off before the scene loads and the gate switches them on again once
// both are done; otherwise the scene starts exactly as without it.
#include "app/screens/startup_gate.h"

#include <algorithm>
#include <set>

#include "app/screens/settings_screen.h"
#include "app/ui_build.h"
#include "localization/brojevi_tekstova.h"
#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/text/font.h"
#include "settings/kontrola_no_internet_dijalog.h"
#include "settings/kontrola_saglasnosti.h"
#include "settings/provera_konekcije.h"
#include "settings/saglasnost.h"

namespace {

constexpr eng::Color kAkcenat{1.0f, 0.72f, 0.16f, 1.0f};
constexpr eng::Color kBelo{1, 1, 1, 1};
constexpr eng::Color kSivo{0.72f, 0.74f, 0.78f, 1};
constexpr eng::Color kTamno{0.08f, 0.08f, 0.09f, 1};

// A button whose caption (child 2) stays on while its two looks (children 0 and 1) swap.
eng::GameObject* Dugme(eng::GameObject* parent, const std::string& name, const std::string& natpis, eng::Vec3 pos,
                       eng::Vec2 size, bool glavno, int order, eng::GameObject** natpisObjekat = nullptr,
                       int broj = -1) {
    ui::ButtonLook look;
    look.round = false;
    look.face = glavno ? kAkcenat : eng::Color{0.18f, 0.185f, 0.21f, 1};
    look.pressedFace = glavno ? eng::Color{0.86f, 0.6f, 0.12f, 1} : eng::Color{0.13f, 0.135f, 0.15f, 1};
    eng::GameObject* b = ui::Button(parent, name, pos, size, look, order);
    eng::GameObject* t = ui::Label(b, "natpis", natpis, {0, 0, -0.02f}, 0.26f, glavno ? kTamno : kBelo, order + 3);
    if (broj >= 0) ui::Lokalizuj(t, broj, {size.x - 0.3f, size.y * 0.8f});
    if (natpisObjekat) *natpisObjekat = t;
    return b;
}

eng::GameObject* Tekst(eng::GameObject* parent, const std::string& name, const std::string& text, eng::Vec3 pos,
                       float size, eng::Color c, float wrap, int order) {
    eng::GameObject* o = ui::Label(parent, name, text, pos, size, c, order);
    o->GetComponent<eng::TextLabel>()->wrapWidth = wrap;
    return o;
}

// A full-screen panel that swallows touches.
eng::GameObject* Panel(eng::GameObject* parent, const std::string& name, float w, float h, int order) {
    eng::GameObject* p = parent->CreateChild(name);
    p->layer = kLayerUI;
    ui::Sprite(p, "pozadina", {0, 0, 0.05f}, {w, h}, {0.055f, 0.058f, 0.066f, 1}, nullptr, order);
    p->AddComponent<eng::BoxCollider>(eng::Vec3{w * 2, h * 2, 0}, eng::Vec3{0, 0, 0.05f});
    return p;
}

eng::GameObject* NapraviSaglasnost(SceneContext& ctx) {
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    const float sirina = std::min(w - 0.8f, 5.6f);
    eng::GameObject* root = ctx.scene.CreateObject("SaglasnostEkran");
    root->layer = kLayerUI;
    root->localPosition = {0, 0, -9.65f};
    auto* k = root->AddComponent<kontrolaSaglasnosti>();

    // Every text of these screens is the framework's, from the text catalogue.
    // Titles stay on one line (the catalogue scales them to fit); the form's text wraps.
    auto tekst = [&](eng::GameObject* p, const char* ime, int n, eng::Vec3 pos, float size, eng::Color c,
                     eng::Vec2 okvir, bool prelama = false) {
        eng::GameObject* o = Tekst(p, ime, Saglasnost::Tekst(n), pos, size, c, prelama ? okvir.x : 0, 122);
        ui::Lokalizuj(o, Saglasnost::BrojKataloga(n), okvir);
        return o;
    };
    eng::GameObject* g = Panel(root, "EkranGodina", w, h, 120);
    ui::Icon(g, "ikonica", IconGlyph(0xE7FD).c_str(), {0, 2.6f, -0.01f}, 0.9f, kAkcenat, 122);  // person
    tekst(g, "naslov", 0, {0, 1.6f, -0.01f}, 0.4f, kBelo, {sirina, 0.7f});
    k->tekstGodine = Tekst(g, "tekstGodine", std::to_string(k->godine), {0, 0.1f, -0.01f}, 1.0f, kBelo, 0, 122);
    tekst(g, "jedinica", 1, {0, -0.75f, -0.01f}, 0.26f, kSivo, {2.4f, 0.4f});
    ui::ButtonLook okruglo;
    okruglo.face = {0.18f, 0.185f, 0.21f, 1};
    okruglo.pressedFace = {0.13f, 0.135f, 0.15f, 1};
    okruglo.icon = "\xee\x85\x9b";  // U+E15B remove
    k->dugme_minus = ui::Button(g, "dugme_minus", {-1.6f, 0.1f, -0.02f}, {0.9f, 0.9f}, okruglo, 123);
    okruglo.icon = "\xee\x85\x85";  // U+E145 add
    k->dugme_plus = ui::Button(g, "dugme_plus", {1.6f, 0.1f, -0.02f}, {0.9f, 0.9f}, okruglo, 123);
    k->dugme_nastavi = Dugme(g, "dugme_nastavi", Saglasnost::Tekst(2), {0, -2.3f, -0.02f}, {sirina * 0.7f, 0.7f},
                             true, 123, nullptr, Saglasnost::BrojKataloga(2));
    k->EkranGodina = g;

    eng::GameObject* f = Panel(root, "FormaSaglasnosti", w, h, 120);
    ui::Icon(f, "ikonica", IconGlyph(0xE8E8).c_str(), {0, 2.9f, -0.01f}, 0.9f, kAkcenat, 122);  // verified_user
    tekst(f, "naslov", 3, {0, 1.95f, -0.01f}, 0.38f, kBelo, {sirina, 0.7f});
    tekst(f, "opis", 4, {0, 0.7f, -0.01f}, 0.27f, kBelo, {sirina, 1.4f}, true);
    k->dugme_prihvati = Dugme(f, "dugme_prihvati", Saglasnost::Tekst(5), {0, -1.3f, -0.02f}, {sirina * 0.8f, 0.7f},
                              true, 123, nullptr, Saglasnost::BrojKataloga(5));
    k->dugme_odbij = Dugme(f, "dugme_odbij", Saglasnost::Tekst(6), {0, -2.2f, -0.02f}, {sirina * 0.8f, 0.7f}, false,
                           123, nullptr, Saglasnost::BrojKataloga(6));
    k->FormaSaglasnosti = f;
    return root;
}

eng::GameObject* NapraviNoInternetDijalog(SceneContext& ctx) {
    const float w = ctx.worldWidth(), h = ctx.worldHeight();
    eng::GameObject* d = ctx.scene.CreateObject("NoInternetDijalog");
    d->layer = kLayerUI;
    d->localPosition = {0, 0, -9.8f};
    auto* k = d->AddComponent<kontrolaNoInternetDijalogGDPR>();
    eng::GameObject* p = Panel(d, "pozadina_dijaloga", w, h, 130);
    const float kw = std::min(w * 0.88f, 5.0f), kh = 4.2f;
    eng::GameObject* karta = ui::Sprite(p, "karta", {0, 0, -0.01f}, {kw, kh}, kBelo,
                                        ui::RoundedRectTexture(int(256 * kw / kh), 256, 26, {0.12f, 0.125f, 0.14f, 1},
                                                               {0.24f, 0.25f, 0.28f, 1}, 2),
                                        131);
    ui::Icon(karta, "ikonica", IconGlyph(0xE648).c_str(), {0, 1.5f, -0.01f}, 0.7f, kAkcenat, 133);  // wifi off
    ui::Lokalizuj(Tekst(karta, "naslov", Saglasnost::Tekst(10), {0, 0.85f, -0.01f}, 0.32f, kBelo, 0, 133),
                  Saglasnost::BrojKataloga(10), {kw - 0.5f, 0.5f});
    k->nointernetText = Tekst(karta, "nointernetText", "", {0, 0.2f, -0.01f}, 0.24f, kSivo, kw - 0.6f, 133);
    ui::Lokalizuj(k->nointernetText, brojevi_tekstova::Nema_Interneta_Opis, {kw - 0.5f, 0.7f});
    k->dugme_go_online = Dugme(karta, "dugme_go_online", "", {0, -0.75f, -0.02f}, {kw - 0.8f, 0.6f}, true, 134,
                               &k->goonlineText, brojevi_tekstova::WiFi_Podesavanja);
    k->dugme_exit = Dugme(karta, "dugme_exit", "", {0, -1.5f, -0.02f}, {kw - 0.8f, 0.6f}, false, 134, &k->exitText,
                          brojevi_tekstova::Zatvori);
    d->SetActive(false);
    return d;
}

}  // namespace

eng::GameObject* BuildStartupGate(SceneContext& ctx) {
    eng::GameObject* saglasnost = NapraviSaglasnost(ctx);
    eng::GameObject* dijalog = NapraviNoInternetDijalog(ctx);
    eng::GameObject* gate = ctx.scene.CreateObject("ProveraKonekcije");
    auto* k = gate->AddComponent<ProveraKonekcije>();
    k->NoInternetDijalog = dijalog;
    k->Saglasnost = saglasnost;

    // A quiet look ahead (the gate itself asks through the device bridge when it starts).
    const bool ceka = !eng::Device::Get().IsNetworkAvailable() || Saglasnost::TrebaPitati();
    if (!ceka) {
        gate->SetActive(false);
        return gate;
    }
    // What the gate's own screens need stays on: the shared state (screen shape, sound
    // setting), the text catalogue (the dialog's language), the device bridge, the sounds
    // and the cameras.
    const std::set<std::string> ostaju = {"Podesavanja",      "Spisak_Tekstova",   "MiscellaneousHelper",
                                          "Zvuci",            "BackgroundCamera",  "MainCamera",
                                          "SaglasnostEkran",  "NoInternetDijalog", "ProveraKonekcije"};
    for (const auto& o : ctx.scene.root()->children()) {
        if (!o->activeSelf() || ostaju.count(o->name)) continue;
        k->zadrzani.push_back(o.get());
    }
    for (eng::GameObject* o : k->zadrzani) o->SetActive(false);
    eng::Log::Info("Start-up: " + std::to_string(k->zadrzani.size()) +
                   " objects wait for the connection and the consent questions");
    return gate;
}
