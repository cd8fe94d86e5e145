// A small scene with the effect parts as the screens build them: a main camera, an effect
// camera with colour grading, a sound player, and under one screen root the name
// display, the strip and the effect controller (from the real builders).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/scene_context.h"
#include "app/screens/effect_strip.h"
#include "core/podesavanja.h"
#include "effects/fade_ime_efekta.h"
#include "effects/kontrola_efekata.h"
#include "effects/kontroler_poredjaj_efekte.h"
#include "effects/slajder_za_efekte.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/grading/grading.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "ui/slajder_i_kliker.h"

namespace efekti_test {

inline eng::EngineConfig Logika(int w, int h) {
    eng::EngineConfig c;
    c.render = false;
    c.screenWidth = w;
    c.screenHeight = h;
    return c;
}

// How many times sound n of the sound player was played.
inline int Puta(int n) {
    int c = 0;
    // Counts over the whole history since the scene's constructor cleared it. The full clip name
    // must match, and the constructor builds those names from the same prefix and number.
    for (const auto& r : eng::Audio::History())
        if (r.clip == "zvuk_" + std::to_string(n)) ++c;
    return c;
}

// Builds the scene but does not load it: a test first stores settings or swaps tables, then calls
// Ucitaj(). The engine owns the objects, so the raw pointers below are valid only as long as this
// struct. Input, settings, sound history and log are static, so use one instance at a time.
struct EffectScene {
    explicit EffectScene(int w = 1080, int h = 1920) : engine(Logika(w, h)), ctx{engine.scene(), w, h, nullptr, nullptr, nullptr, {}} {
        eng::Input::Reset();
        (void)eng::Prefs::Open("");
        // Without this, an effect stored by an earlier test would decide the entry selection, and
        // the first-start case could not be tested.
        eng::Prefs::DeleteAll();
        Podesavanja::VratiPocetneVrednosti();
        // The screen class is set before the builders run and comes from the requested size, so a
        // test picks a layout just by passing w and h.
        Podesavanja::myAspectRatio = Podesavanja::Klasifikuj(w, h);
        eng::Audio::ClearHistory();
        eng::Log::ClearRecent();

        eng::Scene& s = engine.scene();
        eng::GameObject* zvuci = s.CreateObject("Zvuci");
        auto* z = zvuci->AddComponent<Zvuci>();
        for (int i = 0; i < 4; ++i) {
            auto* src = zvuci->CreateChild("izvor_" + std::to_string(i))->AddComponent<eng::AudioSource>();
            src->clip = std::make_shared<eng::AudioClip>();
            src->clip->name = "zvuk_" + std::to_string(i);
            src->clip->samples.assign(64, 0);
            // The order matters: the source at index 2 carries the clip "zvuk_2", the click sound
            // that tests count with Puta(2).
            z->zvuci_sve.push_back(src);
        }

        kameraObj = s.CreateObject("MainCamera");
        kameraObj->localPosition = {0, 0, -10};
        kamera = kameraObj->AddComponent<eng::Camera>();
        kamera->isMain = true;
        // A half height of 5 makes the view 10 units high, so on the 1920-pixel screen one scene
        // unit is 192 pixels.
        kamera->orthographicSize = 5;
        ctx.mainCameraObject = kameraObj;
        ctx.mainCamera = kamera;

        efektKamera = s.CreateObject("KameraSaEfektima");
        efektKamera->localPosition = {kEffectWorldX, 0, -10};
        efektKamera->AddComponent<eng::Camera>()->cullingMask = LayerBit(kLayerEffectView);
        efektKamera->AddComponent<eng::ColorGrading>();

        ekran = s.CreateObject("KameraEkran");
        ime = BuildEffectNameDisplay(ctx, ekran, "Fade_Ime_Efekta", {0, 1.5f, -8});
        traka = BuildEffectStrip(ctx, ekran, "Slajder_i_kliker");
        // Built last because it takes the effect camera, the strip and the name display as
        // arguments.
        kontrolaObj = BuildEffectController(ctx, ekran, efektKamera, traka, ime);

        slajder = traka->GetComponent<SlajderZaEfekte>();
        kontrola = kontrolaObj->GetComponent<kontrolaEfekata>();
        fade = ime->GetComponent<FadeImeEfekta>();
        red = slajder->Parent_za_dugmice;
        poredak = red->GetComponent<kontrolerPoredjajEfekte>();
        kliker = slajder->skripta_za_slajder->GetComponent<Slajder_I_Kliker>();
        // Small distinct tables (4 steps) so every effect's table can be told apart.
        for (int k = 0; k < 60; ++k) {
            // Every table holds the same identity values but is a separate object, so tests must
            // compare textures by object. They are put in before the load, so the entry selection
            // already uses them.
            auto t = std::make_shared<eng::Texture>(eng::Lut3D::Identity(4).ToStrip());
            t->name = "tabela_" + std::to_string(k);
            kontrola->filteri[size_t(k)] = t;
        }
    }
    ~EffectScene() {
        eng::Input::Reset();
        // The static pointer outlives this scene. The engine member is destroyed only after this
        // body, so the pointer is cleared before its target can go away.
        Zvuci::mZvuci = nullptr;
    }

    // Loads the scene with the screen on or off.
    void Ucitaj(bool ekranUkljucen = true) {
        // The switch is set before the load. With false no effect is selected until a test turns
        // the screen on, which is how the entry tests catch the first entry.
        ekran->SetActive(ekranUkljucen);
        engine.scene().Load();
    }
    void Kadrovi(int n) {
        for (int i = 0; i < n; ++i) engine.Frame();
    }
    eng::Vec2 NaEkranu(const eng::GameObject* o) const {
        const eng::Vec3 p = kamera->WorldToScreenPoint(o->worldPosition());
        return {p.x, p.y};
    }
    eng::Vec2 NaEkranu(eng::Vec3 svet) const {
        const eng::Vec3 p = kamera->WorldToScreenPoint(svet);
        return {p.x, p.y};
    }
    // A quick tap: press and release arrive together (two frames follow).
    void Dodir(eng::Vec2 p) {
        eng::Input::FeedPress(0, p);
        eng::Input::FeedRelease(0);
        engine.Frame();
        engine.Frame();
    }
    // Buttons are children in effect order, not in display order: effect 39 is child 38 although
    // it stands first in the strip.
    eng::GameObject* Dugme(int efekat) const { return red->GetChild(efekat - 1); }
    int Vinjeta() const {  // the one overlay switched on, −1 for none, −2 for more than one
        int on = -1;
        // The first active overlay replaces −1 and a second one turns the result into −2, which
        // then stays. With 4 and 9 on, the value goes −1, 4, −2.
        for (int v = 0; v < 38; ++v)
            if (kontrola->vinjete[size_t(v)]->activeSelf()) on = (on == -1) ? v : -2;
        return on;
    }
    eng::ColorGrading* Grading() const { return efektKamera->GetComponent<eng::ColorGrading>(); }

    // Must stay declared before ctx: members are initialised in declaration order, and ctx is
    // built from engine.scene().
    eng::Engine engine;
    SceneContext ctx;
    eng::GameObject* kameraObj = nullptr;
    eng::Camera* kamera = nullptr;
    eng::GameObject* efektKamera = nullptr;
    eng::GameObject* ekran = nullptr;
    eng::GameObject* ime = nullptr;
    eng::GameObject* traka = nullptr;
    eng::GameObject* kontrolaObj = nullptr;
    eng::GameObject* red = nullptr;
    SlajderZaEfekte* slajder = nullptr;
    kontrolaEfekata* kontrola = nullptr;
    FadeImeEfekta* fade = nullptr;
    kontrolerPoredjajEfekte* poredak = nullptr;
    Slajder_I_Kliker* kliker = nullptr;
};

}  // namespace efekti_test
