// What the renderer draws: sprites, material quads and text labels.
//
// Draw order within a camera: sorting layer, then order in layer, then distance from
// the camera (farther first), then tree order. Every drawable is a quad centred on its
// object (its size × the object's world scale), rotated with the object, alpha blended;
// a particle system (platform/engine/particles.h) is one such quad per live particle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/resources.h"

namespace eng {

class Font;
using FontPtr = std::shared_ptr<Font>;

// Sorting layers by name; "Default" is 0. Layers draw in the order they were defined.
class SortingLayers {
public:
    static int Id(const std::string& name);  // defines the layer when new
    static int Order(int id);
};

class Renderable : public Component {
public:
    int sortingLayer = 0;   // SortingLayers::Id
    int sortingOrder = 0;
    float alpha = 1;        // multiplies the colour's alpha (animation clips fade it)
    bool visible = true;
};

// A textured quad of `size` world units (before the object's scale). No texture draws
// a plain colour.
class SpriteRenderer : public Renderable {
public:
    SpriteRenderer() = default;
    SpriteRenderer(TexturePtr s, Vec2 sz, Color c = Color::White()) : sprite(std::move(s)), size(sz), color(c) {}
    TexturePtr sprite;
    Vec2 size{1, 1};
    Color color = Color::White();
    bool flipX = false;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SpriteRenderer>(*this); }
};

// A unit quad (−0.5..0.5 on x and y, scaled by the object) showing a material: its main
// texture (with the texture's wrap mode, scale and offset) tinted by its colour.
class MeshRenderer : public Renderable {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(MaterialPtr m) : material(std::move(m)) {}
    MaterialPtr material;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MeshRenderer>(*this); }
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };
enum class TextAlign { Left, Center, Right };

// Text drawn with FreeType. `characterSize` is the height of one line in world units
// (before the object's scale). Rich text: "<color=#rrggbb>…</color>", "<color=name>…</color>",
// "<b>…</b>" are honoured when richText is on; other tags are drawn as text.
class TextLabel : public Renderable {
public:
    TextLabel() = default;
    explicit TextLabel(std::string t, float charSize = 0.3f, Color c = Color::White())
        : text(std::move(t)), characterSize(charSize), color(c) {}
    std::string text;
    FontPtr font;            // nullptr: the normal font
    MaterialPtr material;    // the font's material: its colour tints the text (nullptr: none)
    float characterSize = 0.3f;
    Color color = Color::White();
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlign alignment = TextAlign::Center;
    float lineSpacing = 1;
    bool richText = true;
    // A width in world units at which lines wrap; 0 = no wrapping.
    float wrapWidth = 0;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<TextLabel>(*this); }
};

}  // namespace eng
