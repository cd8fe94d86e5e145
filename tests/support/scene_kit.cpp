// Test scene pieces: camera, sounds, titles, and the input steps.
#include "tests/support/scene_kit.h"

#include <cmath>
#include <string>

#include "platform/engine/animation.h"
#include "platform/engine/audio.h"
#include "platform/engine/input.h"
#include "core/zvuci.h"
#include "ui/animacije_naslova.h"

namespace testsupport {

// Puts ready-made objects into a test's scene and steps the engine through time and touches. The
// scene owns what the Add functions create; the returned pointers are borrowed. OnScreen turns an
// object's place into the coordinates that Press, Release and Tap feed for finger 0 before they
// run frames.
eng::Camera* AddMainCamera(eng::Scene& s) {
    eng::GameObject* o = s.CreateObject("MainCamera");
    o->localPosition = {0, 0, -10};
    auto* cam = o->AddComponent<eng::Camera>();
    cam->orthographicSize = 5;
    cam->isMain = true;
    return cam;
}

Zvuci* AddSounds(eng::Scene& s) {
    eng::GameObject* o = s.CreateObject("Zvuci");
    auto* z = o->AddComponent<Zvuci>();
    // The order matters: zvuci_sve[i] is the source on child zvuk_i.
    for (int i = 0; i < 4; ++i)
        z->zvuci_sve.push_back(o->CreateChild("zvuk_" + std::to_string(i))->AddComponent<eng::AudioSource>());
    return z;
}

eng::GameObject* AddTitles(eng::Scene& s) {
    eng::GameObject* naslovi = s.CreateObject("AnimacijeNaslova");
    naslovi->AddComponent<AnimacijeNaslova>();
    for (const char* ime : {"NaslovCrop", "NaslovCamera", "NaslovPhoto", "NaslovGallery"}) {
        eng::GameObject* n = naslovi->CreateChild(ime);
        auto* a = n->AddComponent<eng::Animator>();
        for (const char* klip : {"naslov_na_desno", "naslov_na_levo", "naslov_s_desna", "naslov_s_leva"}) {
            eng::AnimationClip c;
            c.name = klip;
            c.length = 0.8f;
            // All four clips make the same move, one unit along x in 0.8 s, so only their names
            // differ.
            c.position = {{0, {0, 0, 0}}, {0.8f, {1, 0, 0}}};
            a->AddClip(c);
        }
        n->SetActive(false);
    }
    return naslovi;
}

void RunFrames(eng::Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.Frame();
}

// Rounds up, so 0.81 s (48.6) runs 49 frames. The tiny subtraction keeps a rounding error just
// above a whole number from adding a frame.
void RunSeconds(eng::Engine& e, double seconds) { RunFrames(e, int(std::ceil(seconds * 60.0 - 1e-9))); }

eng::Vec2 OnScreen(const eng::Camera* cam, const eng::GameObject* o) {
    const eng::Vec3 w = o->worldPosition();
    const eng::Vec3 p = cam->WorldToScreenPoint({w.x, w.y, 0});
    return {p.x, p.y};
}

void Press(eng::Engine& e, eng::Vec2 p) {
    eng::Input::FeedPress(0, p);
    e.Frame();
}

void Release(eng::Engine& e, eng::Vec2 p) {
    // A move that comes with the release is seen a frame before it, the finger still down.
    eng::Input::FeedMove(0, p);
    eng::Input::FeedRelease(0);
    do e.Frame();
    while (eng::Input::Pending());
}

void Tap(eng::Engine& e, const eng::Camera* cam, const eng::GameObject* o) {
    // A quick click: press and release arrive together, as a touchpad tap or a scripted
    // mouse click sends them; the input layer gives each its own frame.
    eng::Input::FeedPress(0, OnScreen(cam, o));
    eng::Input::FeedRelease(0);
    e.Frame();
    e.Frame();
}

}  // namespace testsupport
