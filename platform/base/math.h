// Small value types shared by the engine and the renderer.
#pragma once

#include <cmath>

namespace eng {

// Equality, as in the other types here, compares each float exactly: results that differ by a
// rounding step are unequal, and a NaN makes a value unequal even to itself.
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    // t is not clamped, so 1.5 runs past b by half the distance. t = 1 can miss b by rounding:
    // from x = 1e8 to x = 1 the difference rounds to -1e8 and the result is 0.
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

// Colour with float channels 0..1 (red, green, blue, alpha).
struct Color {
    // The default is opaque white, not zero as in the vectors. Nothing here clamps the channels to
    // their range.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Rectangle: x, y of the bottom-left corner, width, height.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
};

// Integer pixel rectangle.
struct IntRect {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const IntRect&) const = default;
};

// A 2D affine transform (rotation about z, scale, translation) with a separate depth
// scale and offset: world = M · local, z_world = zs · z_local + tz.
struct Affine2D {
    // (a, b) is where the local x axis lands and (c, d) where the y axis lands. The defaults form
    // the identity.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, zs = 1, tz = 0;

    // Scales first, then rotates, then moves. With pos (5, 0, 0), 90 degrees and scale (2, 1, 1),
    // b is 2 and a about 0, so the local point (1, 0) lands at about (5, 2).
    static Affine2D FromTRS(Vec3 pos, float rotationDeg, Vec3 scale) {
        const float rad = rotationDeg * 3.14159265358979323846f / 180.0f;
        const float cs = std::cos(rad), sn = std::sin(rad);
        Affine2D m;
        m.a = cs * scale.x; m.b = sn * scale.x;
        m.c = -sn * scale.y; m.d = cs * scale.y;
        m.tx = pos.x; m.ty = pos.y;
        m.zs = scale.z; m.tz = pos.z;
        return m;
    }
    // The right-hand transform acts first, so a parent goes on the left and its child on the
    // right. The offset of o therefore passes through this matrix before tx and ty are added.
    Affine2D operator*(const Affine2D& o) const {  // this ∘ o
        Affine2D m;
        m.a = a * o.a + c * o.b; m.b = b * o.a + d * o.b;
        m.c = a * o.c + c * o.d; m.d = b * o.c + d * o.d;
        m.tx = a * o.tx + c * o.ty + tx; m.ty = b * o.tx + d * o.ty + ty;
        m.zs = zs * o.zs; m.tz = zs * o.tz + tz;
        return m;
    }
    Vec3 Apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, zs * p.z + tz}; }
    // Leaves out the translation, for directions and extents rather than positions.
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // Signed area factor: negative when exactly one axis is mirrored, zero when the shape is
    // flattened.
    float Determinant() const { return a * d - b * c; }
    // The plane and the depth are inverted independently, so one can be flat while the other still
    // inverts.
    Affine2D Inverse() const {
        Affine2D m;
        const float det = Determinant();
        if (det != 0) {
            const float id = 1.0f / det;
            m.a = d * id; m.b = -b * id; m.c = -c * id; m.d = a * id;
            // Needs the inverted a to d from the line above. For scale 2 and tx 6, m.a is 0.5 and
            // m.tx is -3, so 10 maps back to 2.
            m.tx = -(m.a * tx + m.c * ty); m.ty = -(m.b * tx + m.d * ty);
        } else {
            // tx and ty keep their default 0, so every finite point maps to (0, 0) instead of to
            // infinities.
            m.a = m.b = m.c = m.d = 0;  // a flattened object covers no area
        }
        if (zs != 0) { m.zs = 1.0f / zs; m.tz = -tz / zs; } else { m.zs = 0; m.tz = 0; }
        return m;
    }
};

}  // namespace eng
