// Orthographic camera math and the camera lists of the running scene.
#include "platform/engine/camera.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/engine/engine.h"

namespace eng {

namespace {

// Every camera component that exists: a scene has a few cameras among many objects, and
// the main camera is asked for every frame.
struct CameraList {
    std::mutex mu;
    std::vector<Camera*> all;
};
// Being a function-local static, the list is built on first use, so it exists before the first
// camera registers itself.
CameraList& Cameras() {
    static CameraList list;
    return list;
}

}  // namespace

// Every camera registers here whether or not it is enabled or attached to an object, so readers of
// the list must filter. The list holds bare pointers, which the destructor has to take out again.
Camera::Camera() {
    CameraList& l = Cameras();
    std::lock_guard lock(l.mu);
    l.all.push_back(this);
}

Camera::~Camera() {
    CameraList& l = Cameras();
    std::lock_guard lock(l.mu);
    std::erase(l.all, this);
}

// Filters the registered cameras first, which avoids walking the scene when at most one qualifies.
// Returns null without an engine or a qualifying camera.
Camera* Camera::Main() {
    if (!Engine::Exists()) return nullptr;
    const Scene* scene = &Engine::Get().scene();
    Camera* found = nullptr;
    int candidates = 0;
    {
        CameraList& l = Cameras();
        std::lock_guard lock(l.mu);
        for (Camera* cam : l.all) {
            const GameObject* o = cam->gameObject();
            // The list spans all scenes, so cameras of another scene are dropped here along with
            // unattached, disabled or dying ones.
            if (!cam->isMain || !cam->enabled() || !o || o->scene() != scene || o->pendingDestroy() ||
                !o->activeInHierarchy())
                continue;
            found = cam;
            ++candidates;
        }
    }
    // Registration order is creation order, not scene order, so `found` can be trusted only when
    // nothing competes with it.
    if (candidates <= 1) return found;
    // Several: the first in scene order, as a walk of the scene meets it.
    found = nullptr;
    Engine::Get().scene().ForEach([&](GameObject* o) {
        // The callback cannot end the walk, so once a camera is found the remaining visits return
        // at once.
        if (found || o->pendingDestroy() || !o->activeInHierarchy()) return;
        for (auto& c : o->components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->isMain && cam->enabled()) { found = cam; return; }
    });
    return found;
}

std::vector<Camera*> Camera::AllByDepth() {
    std::vector<Camera*> out;
    if (!Engine::Exists()) return out;
    Engine::Get().scene().ForEach([&](GameObject* o) {
        if (o->pendingDestroy() || !o->activeInHierarchy()) return;
        for (auto& c : o->components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled()) out.push_back(cam);
    });
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

Rect Camera::PixelRect() const {
    const float w = float(Screen::width()), h = float(Screen::height());
    return {viewport.x * w, viewport.y * h, viewport.width * w, viewport.height * h};
}

float Camera::ViewWidth() const {
    const Rect pr = PixelRect();
    // A full viewport on a 1080 × 1920 screen with orthographicSize 5 gives 2 * 5 * 1080 / 1920 =
    // 5.625 units. A viewport without height gives 0 instead of a division by zero.
    return pr.height > 0 ? 2 * orthographicSize * pr.width / pr.height : 0;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    const Mapping m = CurrentMapping();
    const Rect& pr = m.pixels;
    const Vec3& cam = m.position;
    // A zero-height viewport makes ppu 0, which the next line would divide by.
    if (m.ppu == 0) return cam;
    return {cam.x + (s.x - (pr.x + pr.width / 2)) / m.ppu, cam.y + (s.y - (pr.y + pr.height / 2)) / m.ppu, cam.z + s.z};
}

Camera::Mapping Camera::CurrentMapping() const {
    Mapping m;
    m.pixels = PixelRect();
    m.position = gameObject() ? gameObject()->worldPosition() : Vec3{};
    // With 1920 pixels of height and orthographicSize 5, this is 1920 / 10 = 192 pixels per unit.
    m.ppu = m.pixels.height / (2 * orthographicSize);
    return m;
}

Vec3 Camera::Mapping::WorldToScreen(Vec3 w) const {
    const Rect& pr = pixels;
    return {pr.x + pr.width / 2 + (w.x - position.x) * ppu, pr.y + pr.height / 2 + (w.y - position.y) * ppu,
            w.z - position.z};
}

Vec3 Camera::Mapping::ScreenToViewport(Vec3 s) const {
    const Rect& pr = pixels;
    return {pr.width != 0 ? (s.x - pr.x) / pr.width : 0, pr.height != 0 ? (s.y - pr.y) / pr.height : 0, s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 w) const { return CurrentMapping().WorldToScreen(w); }

Vec3 Camera::ViewportToScreenPoint(Vec3 vp) const {
    const Rect pr = PixelRect();
    return {pr.x + vp.x * pr.width, pr.y + vp.y * pr.height, vp.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
    // ScreenToViewport reads only `pixels`, so position and ppu can keep their defaults.
    Mapping m;
    m.pixels = PixelRect();
    return m.ScreenToViewport(s);
}

// Goes through screen pixels; z passes unchanged into the last step, where the camera's z is
// added.
Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const { return ScreenToWorldPoint(ViewportToScreenPoint(vp)); }
Vec3 Camera::WorldToViewportPoint(Vec3 w) const { return ScreenToViewportPoint(WorldToScreenPoint(w)); }

// Inactive effects are included, so callers check postEffectActive themselves.
std::vector<PostEffect*> Camera::PostEffects() const {
    std::vector<PostEffect*> out;
    if (!gameObject()) return out;
    for (auto& c : gameObject()->components())
        if (auto* p = dynamic_cast<PostEffect*>(c.get())) out.push_back(p);
    return out;
}

}  // namespace eng
