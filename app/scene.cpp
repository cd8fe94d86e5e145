// Scene assembly: the long-lived single objects, the cameras and every screen root.
#include "app/scene_context.h"

#include "app/screens/startup_gate.h"
#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "settings/saglasnost.h"
#include "ui/prilagodjavanje_ekranu.h"

eng::GameObject* SceneContext::Require(const std::string& path) const {
    eng::GameObject* o = scene.Find(path);
    if (!o) eng::Log::Error("Scene: no object at " + path);
    return o;
}

// Both cameras use a half-height of 5, the 10 units that SceneContext::worldHeight() reports;
// change them together or layouts no longer fit the view.
static void BuildCameras(SceneContext& ctx) {
    eng::GameObject* bg = ctx.scene.CreateObject("BackgroundCamera");
    bg->localPosition = {0, 0, -10};
    auto* bgCam = bg->AddComponent<eng::Camera>();
    bgCam->orthographicSize = 5;
    bgCam->depth = -1;
    bgCam->cullingMask = LayerBit(kLayerBackground);
    bgCam->clear = eng::ClearMode::SolidColor;
    bgCam->background = {0.055f, 0.058f, 0.066f, 1};
    ctx.backgroundCameraObject = bg;

    eng::GameObject* main = ctx.scene.CreateObject("MainCamera");
    main->localPosition = {0, 0, -10};
    auto* cam = main->AddComponent<eng::Camera>();
    cam->orthographicSize = 5;
    cam->depth = 1;
    cam->cullingMask = LayerBit(kLayerUI);
    // The background camera has the lower depth and clears the screen; this one must not clear, or
    // it would wipe what was drawn before it.
    cam->clear = eng::ClearMode::Nothing;
    cam->isMain = true;
    ctx.mainCameraObject = main;
    ctx.mainCamera = cam;
}

void BuildScene(SceneContext& ctx) {
    // The tall-screen shifts of the user interface take this scene's screen ratio.
    prilagodjavanje::NovaScena();
    // What the consent flow marks is hidden from users it found under age.
    UnderAgeDisabler::korisnikJeMaloletan = [] { return Saglasnost::IsUserUnderAge(); };
    // The single objects come first: their start-up steps (screen shape, settings, picture
    // folder) run before any screen's.
    BuildCoreObjects(ctx);
    BuildCameras(ctx);
    BuildStartScreen(ctx);
    BuildCameraScreen(ctx);
    BuildStillImageScreens(ctx);
    BuildGalleryScreen(ctx);
    BuildSettingsScreen(ctx);
    BuildRateDialogs(ctx);
    for (auto& step : ctx.wiring) step();
    ctx.wiring.clear();
    BuildStartupGate(ctx);
}
