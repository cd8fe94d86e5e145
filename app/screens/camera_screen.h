// The live camera screen's builder (BuildCameraScreen, declared in app/scene_context.h)
// and the geometry it lays the screen out by.
#pragma once

#include "app/scene_context.h"
#include "app/screens/effect_strip.h"

// The square view (the effect camera's viewport) in the main camera's world units:
// left, bottom, right, top. Buttons that are not hidden during a capture stay outside it.
struct CameraScreenView {
    float left = 0, bottom = 0, right = 0, top = 0;
    float centreY() const { return (bottom + top) / 2; }
};
CameraScreenView CameraScreenViewInUi(int screenWidth, int screenHeight);

// Pieces of the camera screen's look that the still-image screen shares, so both screens
// have the same controls in the same places.
namespace camera_looks {
// Depths in front of the main camera (at z −10): the strip lies at −7.5, its next /
// previous buttons and the effect name at −8; the controls come in front of them and the
// touch blocker in front of everything, so that while it is on every ray hits it first.
inline constexpr float kZDugmici = -8.5f;
inline constexpr float kZTajmer = -9.0f;
inline constexpr float kZBlokada = -9.5f;

// Rows of the controls (main camera units): the view buttons just inside the square, the
// capture row below the strip, the view buttons' x, the top bar.
struct Redovi {
    float pogledY = 0, donjiY = 0, pogledX = 0, vrhY = 0;
};
Redovi RedoviZaEkran(const SceneContext& ctx);

// The effect controller's next / previous buttons at the two ends of the strip, in front
// of it (the overlays where the live camera has them).
EffectControllerLayout RasporedEfekata(const SceneContext& ctx);

// A round face with an icon (and no collider): one look of a button.
eng::GameObject* Izgled(eng::GameObject* parent, const std::string& name, float size, eng::Color face,
                        const char* icon, eng::Color iconColor, int order);
// An empty button (collider, no look) at `pos`.
eng::GameObject* Dugme(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, float size);
// A round button over the picture: child 0 normal, child 1 pressed (off).
eng::GameObject* OkruglDugme(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, float size,
                             const char* icon);
// The shutter's two looks (normal, pressed and off) added to `b`.
void IzgledOkidaca(eng::GameObject* b);
// The shuffle button's two looks: child 0 pressed (off), child 1 normal.
void IzgledShuffle(eng::GameObject* b);
// The top bar's back button "back_dugme".
eng::GameObject* DugmeNazad(eng::GameObject* parent, eng::Vec3 pos);
// The same button half a unit in from the screen's left edge as the main camera sees it:
// it sits in a holder "leva_ivica" pinned to that edge when the screen first opens.
eng::GameObject* DugmeNazadUzLevuIvicu(const SceneContext& ctx, eng::GameObject* parent, float y, float z);
// A button of the bottom row (gallery, more apps).
eng::GameObject* DugmeDonjegReda(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, const char* icon);
}  // namespace camera_looks
