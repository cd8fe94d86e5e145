// Small helpers for building screen looks: sprites, labels, icons and buttons.
#pragma once

#include <memory>
#include <string>

#include "platform/base/math.h"
#include "platform/engine/object.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"
#include "platform/text/font.h"

namespace ui {

// A plain or textured quad of `size` world units.
eng::GameObject* Sprite(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, eng::Vec2 size,
                        eng::Color color, eng::TexturePtr texture = nullptr, int order = 0);
// A text label (characterSize = line height in world units).
eng::GameObject* Label(eng::GameObject* parent, const std::string& name, const std::string& text,
                       eng::Vec3 pos, float characterSize, eng::Color color, int order = 2);
// A Material Icons glyph (see platform/text/font.h, eng::icons).
eng::GameObject* Icon(eng::GameObject* parent, const std::string& name, const char* glyph, eng::Vec3 pos,
                      float size, eng::Color color, int order = 3);
// A rounded-rectangle look (generated texture), e.g. a button face.
eng::TexturePtr RoundedRectTexture(int w, int h, float radius, eng::Color fill, eng::Color border = {0, 0, 0, 0},
                                   float borderWidth = 0);
eng::TexturePtr CircleTexture(int size, eng::Color fill, eng::Color border = {0, 0, 0, 0}, float borderWidth = 0);

// A button: an object named `name` with a box collider of `size`, child 0 = normal look,
// child 1 = pressed look (off), each a face sprite with an optional icon and caption.
struct ButtonLook {
    eng::Color face{0.2f, 0.2f, 0.22f, 0.9f};
    eng::Color pressedFace{0.12f, 0.12f, 0.14f, 0.95f};
    eng::Color iconColor{1, 1, 1, 1};
    const char* icon = nullptr;
    std::string caption;
    float captionSize = 0.22f;
    bool round = true;
};
eng::GameObject* Button(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, eng::Vec2 size,
                        const ButtonLook& look, int order = 1);

// Loads the picture of its object's sprite the first time the object is switched on, so
// pictures that may never be shown (the effect overlays) cost nothing at start. Until
// then, and when the file cannot be loaded, the sprite shows nothing.
class LazySpriteTexture : public eng::Component {
public:
    std::string path;
    void OnEnable() override;
    std::unique_ptr<eng::Component> Clone() const override { return std::make_unique<LazySpriteTexture>(*this); }

private:
    bool tried_ = false;
};

// A sprite whose picture `path` is loaded when it is first switched on.
eng::GameObject* LazySprite(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, eng::Vec2 size,
                            const std::string& path, int order = 0);

// A full-screen collider that swallows touches while on (the touch blocker).
eng::GameObject* TouchBlocker(eng::GameObject* parent, const std::string& name, float worldW, float worldH, float z);

}  // namespace ui
