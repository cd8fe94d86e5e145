// Box colliders and ray casts from a camera through a screen point.
#pragma once

#include <cstdint>

#include "platform/base/math.h"
#include "platform/engine/camera.h"
#include "platform/engine/object.h"

namespace eng {

// An axis-aligned box in its object's local space (rotated and scaled with it).
class BoxCollider : public Component {
public:
    BoxCollider() = default;
    BoxCollider(Vec3 size_, Vec3 center_ = {}) : center(center_), size(size_) {}
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 0};
    std::unique_ptr<Component> Clone() const override { return std::make_unique<BoxCollider>(*this); }
    // Whether the world point's x and y fall inside the box.
    bool ContainsWorldXY(Vec2 world) const;
    float WorldZ() const;
};

struct RaycastHit {
    GameObject* object = nullptr;
    BoxCollider* collider = nullptr;
    Vec3 point;
    explicit operator bool() const { return object != nullptr; }
};

class Physics {
public:
    // The nearest active collider (smallest distance in front of the camera) under the
    // screen point, seen through `camera`; an empty hit when none.
    static RaycastHit Raycast(const Camera* camera, Vec2 screenPoint,
                              uint32_t layerMask = 0xffffffffu);
    // Same through the main camera.
    static RaycastHit RaycastMain(Vec2 screenPoint);
};

}  // namespace eng
