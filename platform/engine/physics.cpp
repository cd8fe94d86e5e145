// Ray casts: an orthographic ray runs along +z through one world x, y; the nearest
// active box collider that contains that point and lies in front of the camera wins.
#include "platform/engine/physics.h"

#include <cmath>
#include <limits>

#include "platform/engine/engine.h"

namespace eng {

// Finds the box collider under a screen point. Raycast turns the point into world x and y, walks
// the scene's objects, and keeps the closest collider whose WorldZ is not behind the camera and
// whose ContainsWorldXY accepts the point. A box acts as a flat shape at the depth of its centre:
// size.z plays no part. The hit holds plain pointers and owns nothing.
bool BoxCollider::ContainsWorldXY(Vec2 world) const {
    if (!gameObject()) return false;
    const Affine2D m = gameObject()->WorldMatrix();
    // A scale of 0 on x or y flattens the box and leaves no inverse to take.
    if (m.Determinant() == 0) return false;
    const Vec3 local = m.Inverse().Apply({world.x, world.y, 0});
    const float eps = 1e-5f;
    return std::fabs(local.x - center.x) <= std::fabs(size.x) / 2 + eps &&
           std::fabs(local.y - center.y) <= std::fabs(size.y) / 2 + eps;
}

float BoxCollider::WorldZ() const { return gameObject() ? gameObject()->TransformPoint(center).z : 0; }

RaycastHit Physics::Raycast(const Camera* camera, Vec2 screenPoint, uint32_t layerMask) {
    RaycastHit best;
    if (!camera || !Engine::Exists()) return best;
    const Vec3 w = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
    const float camZ = camera->gameObject() ? camera->gameObject()->worldPosition().z : 0;
    float bestDist = std::numeric_limits<float>::infinity();
    Engine::Get().scene().ForEach([&](GameObject* o) {
        if (o->pendingDestroy() || !o->activeInHierarchy()) return;
        // Layers wrap at 32: layer 33 tests bit 1.
        if (!(layerMask & (1u << (o->layer & 31)))) return;
        for (auto& c : o->components()) {
            auto* col = dynamic_cast<BoxCollider*>(c.get());
            if (!col || !col->enabled()) continue;
            const float dist = col->WorldZ() - camZ;
            // On a tie the collider met first stays; testing depth first also spares farther boxes
            // the matrix inverse.
            if (dist < 0 || dist >= bestDist) continue;
            if (!col->ContainsWorldXY({w.x, w.y})) continue;
            bestDist = dist;
            best.object = o;
            best.collider = col;
            best.point = {w.x, w.y, col->WorldZ()};
        }
    });
    return best;
}

RaycastHit Physics::RaycastMain(Vec2 screenPoint) { return Raycast(Camera::Main(), screenPoint); }

}  // namespace eng
