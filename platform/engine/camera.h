// Orthographic cameras with normalised viewports, and screen ↔ viewport ↔ world
// conversion. A camera looks along +z from its object's world position; what it shows is
// orthographicSize world units above and below its position, and as much sideways as the
// viewport's aspect allows. Screen points are pixels with the origin bottom-left.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/image.h"
#include "platform/base/math.h"
#include "platform/base/thread_pool.h"
#include "platform/engine/object.h"

namespace eng {

// Something a camera applies to what it has drawn (colour grading is one).
class PostEffect {
public:
    virtual ~PostEffect() = default;
    // Called by the renderer on its own thread before it asks postEffectActive and draws
    // the frame: takes up what changed since the last frame.
    virtual void PreparePostEffect() {}
    // Processes the camera's pixel rectangle of the frame (rect in top-first rows). An
    // effect that says it is pointwise may be applied to disjoint parts of that rectangle
    // from several threads at once, each part once its pixels are drawn.
    virtual void ApplyPostEffect(Image& frame, IntRect rectTopFirst, ThreadPool& pool) = 0;
    virtual bool postEffectActive() const = 0;
    // What the effect's result depends on besides the pixels it reads, as one number
    // that changes whenever the result may change. Lets the renderer tell that a frame
    // would come out as the last one; false (the default) means "unknown": the frame is
    // always drawn.
    virtual bool PostEffectKey(uint64_t& key) const {
        (void)key;
        return false;
    }
    // True when each output pixel depends on that pixel alone (a colour map), so the
    // effect may run over any part of its rectangle and give the same bytes there. Lets
    // the renderer redraw only the rows of a frame that changed.
    virtual bool PostEffectPointwise() const { return false; }
};

enum class ClearMode { SolidColor, Nothing };

class Camera : public Component {
public:
    Camera();
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    float orthographicSize = 5;
    Rect viewport{0, 0, 1, 1};  // normalised: x, y (bottom-left), width, height
    float depth = 0;            // lower depth draws first
    uint32_t cullingMask = 0xffffffffu;  // bit n: draws objects of layer n
    ClearMode clear = ClearMode::SolidColor;
    Color background = Color::Black();
    bool isMain = false;        // the camera that ray casts and script taps use

    // The first active camera marked isMain.
    static Camera* Main();
    // All active cameras, by depth (stable for equal depth: tree order).
    static std::vector<Camera*> AllByDepth();

    // Viewport in screen pixels (float, bottom-left origin) for a screen of w × h.
    Rect PixelRect() const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;  // z of the result: camera z + screen.z
    Vec3 WorldToScreenPoint(Vec3 world) const;   // z: distance in front of the camera
    Vec3 ViewportToScreenPoint(Vec3 vp) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToWorldPoint(Vec3 vp) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;

    // The camera's world → screen mapping as it stands, for mapping many points at once
    // (the same numbers as the calls above).
    struct Mapping {
        Rect pixels;     // PixelRect()
        Vec3 position;   // the camera's world position
        float ppu = 0;   // screen pixels per world unit
        Vec3 WorldToScreen(Vec3 world) const;
        Vec3 ScreenToViewport(Vec3 screen) const;
        Vec3 WorldToViewport(Vec3 world) const { return ScreenToViewport(WorldToScreen(world)); }
    };
    Mapping CurrentMapping() const;
    // Width of the view in world units (2 × orthographicSize × viewport aspect).
    float ViewWidth() const;

    // Post effects on this camera's object, in component order.
    std::vector<PostEffect*> PostEffects() const;
};

}  // namespace eng
