// Small helpers for building screen looks: sprites, labels, icons and buttons.
#pragma once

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
// The same look with a clear rounded-rectangle hole of holeW × holeH pixels (corner radius
// holeRadius) in its middle: a frame laid over a picture, rounding the picture's corners.
eng::TexturePtr RoundedFrameTexture(int w, int h, float radius, eng::Color fill, eng::Color border, float borderWidth,
                                    float holeW, float holeH, float holeRadius);
eng::TexturePtr CircleTexture(int size, eng::Color fill, eng::Color border = {0, 0, 0, 0}, float borderWidth = 0);

// How a catalogued text is cased: as written, first letter capital, or all capitals.
enum class Slova { Kako_Pise, Prvo_Veliko, Sve_Velika };

// Puts a label (an object with a TextLabel) under the text catalogue: from the first
// language application on it shows text `broj` of the current language
// (localization/brojevi_tekstova.h). `okvir` is the box, in world units of the label's
// parent and centred on the label, that the text must stay inside; the language
// resources scale each text to fit it. The box is anchored like the text: centred on a
// centred label, starting at a left-anchored one, ending at a right-anchored one. Returns the label. A scene without a catalogue
// ("Spisak_Tekstova") leaves the label as it is.
eng::GameObject* Lokalizuj(eng::GameObject* label, int broj, eng::Vec2 okvir, Slova slova = Slova::Kako_Pise);

// A button: an object named `name` with a box collider of `size`, child 0 = normal look,
// child 1 = pressed look (off), each a face sprite with an optional icon and caption.
struct ButtonLook {
    eng::Color face{0.2f, 0.2f, 0.22f, 0.9f};
    eng::Color pressedFace{0.12f, 0.12f, 0.14f, 0.95f};
    eng::Color iconColor{1, 1, 1, 1};
    const char* icon = nullptr;
    std::string caption;
    int captionText = -1;  // catalogue number of the caption (-1: the caption is not a text)
    float captionSize = 0.22f;
    bool round = true;
};
eng::GameObject* Button(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, eng::Vec2 size,
                        const ButtonLook& look, int order = 1);

// The scene's sorting layers above the default one, back to front: particles, the texts
// that stand in front of them, and the dialogs that open over a screen (above all of it).
inline constexpr const char* kSlojCestica = "Cestice";
inline constexpr const char* kSlojTekstova = "Tekstovi";
inline constexpr const char* kSlojDijaloga = "Dijalozi";
// Names the layers in that order (layers draw in the order they are first named), before
// anything uses them; calling it again changes nothing.
void DefinisiSlojeve();

// Puts every renderer of the subtree on sorting layer `sloj`, each keeping its order in
// it (a TextSortingLayer on each object that draws): an overlay drawn above everything
// a screen puts on lower layers.
void NaSloj(eng::GameObject* koren, const std::string& sloj);

// A full-screen collider that swallows touches while on (the touch blocker).
eng::GameObject* TouchBlocker(eng::GameObject* parent, const std::string& name, float worldW, float worldH, float z);

}  // namespace ui
