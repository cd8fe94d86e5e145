// The settings screen and the rating dialogs as their builders make them, inside the
// hand-built core scene (hub, device bridge, sounds, start screen and stand-ins for the
// camera and still-image screens), with a stand-in credits dialog.
#pragma once

#include "app/scene_context.h"
#include "app/screens/settings_screen.h"
#include "settings/kontrola_rate_dijalog.h"
#include "settings/kontrola_settings.h"
#include "settings/saglasnost.h"
#include "tests/core/core_scene.h"

// Counts "PovratakIzGalerije" (sent without an argument).
class PovratakSnimac : public eng::Component {
public:
    PovratakSnimac() { OnMessage("PovratakIzGalerije", std::function<void()>([this] { ++primljeno; })); }
    int primljeno = 0;
};

class SettingsScene : public CoreScene {
protected:
    kontrolaSettings* k = nullptr;
    eng::GameObject* settings = nullptr;
    eng::GameObject* timerDijalog = nullptr;
    PovratakSnimac *kameraPovratak = nullptr, *slikaPovratak = nullptr;
    std::unique_ptr<SceneContext> ctx;

    void SetUp() override {
        CoreScene::SetUp();
        Saglasnost::VratiPocetneVrednosti();
    }

    // Builds at a screen of w × h pixels.
    void BuildAt(int w, int h, const std::function<void()>& gotovo = {}) {
        engine.reset();
        eng::EngineConfig cfg;
        cfg.render = false;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        engine = std::make_unique<eng::Engine>(cfg);
        Build([&] {
            eng::Scene& s = engine->scene();
            kameraPovratak = holder->AddComponent<PovratakSnimac>();
            slikaPovratak = slika->AddComponent<PovratakSnimac>();
            timerDijalog = s.CreateObject("TimerDijalog");
            timerDijalog->localPosition = {0, 0, -9.6f};
            timerDijalog->AddComponent<eng::BoxCollider>(eng::Vec3{40, 40, 0});
            timerDijalog->SetActive(false);
            ctx = std::make_unique<SceneContext>(SceneContext{s, w, h, nullptr, cam, nullptr, {}});
            settings = BuildSettingsScreen(*ctx);
            BuildRateDialogs(*ctx);
            for (auto& step : ctx->wiring) step();
            k = settings->Find("SettingsEkran")->GetComponent<kontrolaSettings>();
            if (gotovo) gotovo();
        });
        Frames(1);
    }

    // Opens settings the way the camera screen does.
    void Otvori(UlazUGaleriju ulaz) {
        Podesavanja::myUlazUSettings = ulaz;
        settings->SetActive(true);
        Frames(1);
    }
    eng::GameObject* Dugme(const char* ime) const { return settings->FindDescendant(ime); }
};
