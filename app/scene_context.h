// Scene assembly: every screen is a subtree of one scene, built by its own function.
//
// BuildScene (app/scene.cpp) creates, in this order (the order is the lifecycle order
// at start-up): the long-lived single objects, the cameras, then every screen root. Each
// builder creates its subtree and may register wiring steps that run after every screen
// exists (to point a component at objects of other screens, found by name).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

// Render layers (GameObject::layer). Cameras draw the layers of their culling mask.
inline constexpr int kLayerUI = 0;          // drawn by the main camera
inline constexpr int kLayerBackground = 1;  // drawn first, under the effect view
inline constexpr int kLayerEffectView = 2;  // the picture the effect camera grades
inline constexpr int kLayerOverlay = 3;     // drawn over the effect view, inside its square

inline constexpr uint32_t LayerBit(int layer) { return 1u << layer; }

// The effect camera's world sits far from the user interface, so ray casts through the
// main camera never reach the picture quad.
inline constexpr float kEffectWorldX = 1000.0f;

struct SceneContext {
    SceneContext(eng::Scene& s, int w, int h) : scene(s), screenWidth(w), screenHeight(h) {}
    SceneContext(eng::Scene& s, int w, int h, eng::GameObject* mainObj, eng::Camera* main, eng::GameObject* bgObj,
                 std::vector<std::function<void()>> steps)
        : scene(s), screenWidth(w), screenHeight(h), mainCameraObject(mainObj), mainCamera(main),
          backgroundCameraObject(bgObj), wiring(std::move(steps)) {}

    eng::Scene& scene;
    int screenWidth;
    int screenHeight;
    eng::GameObject* mainCameraObject = nullptr;  // "MainCamera": UI, isMain, depth 1
    eng::Camera* mainCamera = nullptr;
    eng::GameObject* backgroundCameraObject = nullptr;  // "BackgroundCamera": depth −1
    // Steps run after every screen is built, in the order they were added.
    std::vector<std::function<void()>> wiring;

    float ratio() const { return float(screenHeight) / float(screenWidth); }
    // World size of the main camera's view.
    float worldHeight() const { return 10.0f; }
    float worldWidth() const { return 10.0f * float(screenWidth) / float(screenHeight); }
    // Finds an object by path from the top ("KameraEkran/Dugmici/screenshot_dugme");
    // a missing one is an error line and nullptr.
    eng::GameObject* Require(const std::string& path) const;
};

// Builds the whole scene (not yet loaded).
void BuildScene(SceneContext& ctx);

// Screen builders (each in app/screens/*.cpp). Each creates its subtree under the top of
// the scene and returns its root.
eng::GameObject* BuildCoreObjects(SceneContext& ctx);    // Podesavanja, hub, bridge, sounds, titles, version
eng::GameObject* BuildStartScreen(SceneContext& ctx);    // "PocetniEkran"
eng::GameObject* BuildCameraScreen(SceneContext& ctx);   // "KameraEkran"
eng::GameObject* BuildGalleryScreen(SceneContext& ctx);  // "Galerija"
// The crop screen "CropEkran", the still-image screen "KameraZaSliku" and the picture
// world "SvetSlike" they share; returns the still-image screen's root.
eng::GameObject* BuildStillImageScreens(SceneContext& ctx);
eng::GameObject* BuildSettingsScreen(SceneContext& ctx);  // "Settings" (app/screens/settings_screen.h)
void BuildRateDialogs(SceneContext& ctx);                // "RateDijalog_1", "RateDijalog_2"
// The desktop's share sheet ("MeniZaDeljenje"); built before the gallery, so that it takes
// the input of a frame before the gallery's controls see it.
eng::GameObject* BuildShareSheet(SceneContext& ctx);
