// Screen-building helpers: generated looks (rounded rectangles, circles) and the usual
// button shape (collider + two looks).
#include "app/ui_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "localization/spisak_tekstova.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace ui {
namespace {
// Clamping comes before the scaling because converting an out-of-range float to uint8_t is
// undefined; adding 0.5 rounds to nearest, so 0.5 gives 128.
uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Signed distance to a rounded rectangle centred at the origin (half sizes hw, hh).
float RoundedRectDistance(float x, float y, float hw, float hh, float r) {
    // qx and qy measure from the centre of the corner arc, and fabs folds all four quadrants into
    // one. With hw = hh = 50 and r = 10, the point (45, 0) gives qx = 5, qy = -40 and a result of
    // 5 + 0 - 10 = -5, five units inside the edge.
    const float qx = std::fabs(x) - (hw - r), qy = std::fabs(y) - (hh - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    // The square root works beyond the arc centres, the min term only where both q values are
    // negative; there it keeps the distance falling towards the middle (-50 at the centre of the
    // same square).
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// No hole in a shape: every point is outside it.
struct NoHole {
    // At 1 the hole factor in ShapeTexture clamps to 1 and leaves the coverage unchanged.
    float operator()(float, float) const { return 1.0f; }
};

// A shape's look: fill inside, an optional border, a one-pixel anti-aliased edge, and
// optionally a hole (`hole` is the signed distance to it, negative inside) that is clear
// with an anti-aliased edge of its own. The shapes are symmetric about both axes, so one
// quarter is computed and mirrored, and the distance functions are template arguments
// (no call per pixel through std::function). The pixels are made later (see
// Resources::MakeLater): when first drawn, or by the background loader after the first
// frame.
template <typename Distance, typename Hole = NoHole>
eng::TexturePtr ShapeTexture(const char* kind, int w, int h, eng::Color fill, eng::Color border, float borderWidth,
                             Distance dist, Hole hole = {}) {
    // Everything is captured by value, since the drawing runs after this function has returned and
    // its parameters are gone.
    auto draw = [=](eng::Image& img) {
        // Halves are rounded up so that an odd size keeps its middle line: w = 5 computes columns
        // 0 to 2, and column 2 mirrors onto itself.
        const int hw = (w + 1) / 2, hh = (h + 1) / 2;
        for (int y = 0; y < hh; ++y) {
            for (int x = 0; x < hw; ++x) {
                // Samples are taken at pixel centres, relative to the middle of the image: for w =
                // 4, column 0 lies at -1.5 and its mirror, column 3, at +1.5.
                const float px0 = x + 0.5f - w / 2.0f, py0 = y + 0.5f - h / 2.0f;
                const float d = dist(px0, py0);
                // 1-pixel anti-aliased edges, outside and around the hole.
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f) * std::clamp(0.5f + hole(px0, py0), 0.0f, 1.0f);
                eng::Color c = fill;
                if (borderWidth > 0) {
                    // The share of fill against border, blended over one pixel at depth
                    // borderWidth. With a border of 4, d = -3.5 gives 0 (pure border), -4 gives
                    // 0.5 and -4.5 gives 1 (pure fill).
                    const float inner = std::clamp(0.5f - (d + borderWidth), 0.0f, 1.0f);
                    c = {border.r + (fill.r - border.r) * inner, border.g + (fill.g - border.g) * inner,
                         border.b + (fill.b - border.b) * inner, border.a + (fill.a - border.a) * inner};
                }
                // Coverage scales alpha only; the colour channels keep their full value, so edge
                // pixels fade without darkening.
                const uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a * cover)};
                for (const int yy : {y, h - 1 - y})
                    for (const int xx : {x, w - 1 - x}) std::memcpy(img.at(xx, yy), px, 4);
            }
        }
    };
    // The name holds only kind and size; looks that differ in colour, radius or border are told
    // apart by the key in LookCache.
    return eng::Resources::MakeLater(std::string(kind) + "_" + std::to_string(w) + "x" + std::to_string(h), w, h,
                                     std::move(draw));
}

// Size, radius, fill, border, border width, kind (0 rounded rectangle, 1 circle, 2 frame)
// and the frame's hole (width, height, radius; 0 for the others).
using Key = std::tuple<int, int, float, float, float, float, float, float, float, float, float, float, float, float,
                       float, float>;
// Shared by the three texture functions below. Entries are never removed, so each distinct look
// stays referenced until the program ends, and sizes or colours that change continuously would
// keep adding to it. The map has no lock, so calls must not overlap between threads.
std::map<Key, eng::TexturePtr>& LookCache() {
    static std::map<Key, eng::TexturePtr> cache;
    return cache;
}
}  // namespace

eng::TexturePtr RoundedRectTexture(int w, int h, float radius, eng::Color fill, eng::Color border, float borderWidth) {
    // Every parameter that affects the pixels must be in the key, or two different looks would
    // share one texture. The radius goes in as passed, before the limit applied below.
    Key k{w, h, radius, fill.r, fill.g, fill.b, fill.a, border.r, border.g, border.b, border.a, borderWidth, 0.0f, 0, 0, 0};
    auto& cache = LookCache();
    if (auto it = cache.find(k); it != cache.end()) return it->second;
    auto tex = ShapeTexture("rounded_rect", w, h, fill, border, borderWidth, [=](float x, float y) {
        // The radius is limited to half the shorter side, where the ends become half circles: 256
        // × 100 with radius 70 is drawn with 50.
        return RoundedRectDistance(x, y, w / 2.0f, h / 2.0f, std::min(radius, std::min(w, h) / 2.0f));
    });
    cache[k] = tex;
    return tex;
}

eng::TexturePtr RoundedFrameTexture(int w, int h, float radius, eng::Color fill, eng::Color border, float borderWidth,
                                    float holeW, float holeH, float holeRadius) {
    auto& cache = LookCache();
    const Key k{w, h, radius, fill.r, fill.g, fill.b, fill.a, border.r, border.g, border.b, border.a, borderWidth, 2.0f,
                holeW, holeH, holeRadius};
    if (auto it = cache.find(k); it != cache.end()) return it->second;
    // The hole's radius has its own limit, taken from the hole's sides and not from the frame's.
    const float hr = std::min(holeRadius, std::min(holeW, holeH) / 2.0f);
    auto tex = ShapeTexture(
        "rounded_frame", w, h, fill, border, borderWidth,
        [=](float x, float y) { return RoundedRectDistance(x, y, w / 2.0f, h / 2.0f, std::min(radius, std::min(w, h) / 2.0f)); },
        [=](float x, float y) { return RoundedRectDistance(x, y, holeW / 2.0f, holeH / 2.0f, hr); });
    cache[k] = tex;
    return tex;
}

eng::TexturePtr CircleTexture(int size, eng::Color fill, eng::Color border, float borderWidth) {
    // A circle has no corner radius, so -1 fills that place; the kind value 1 keeps its key apart
    // from those of the rectangles.
    Key k{size, size, -1.0f, fill.r, fill.g, fill.b, fill.a, border.r, border.g, border.b, border.a, borderWidth, 1.0f,
          0, 0, 0};
    auto& cache = LookCache();
    if (auto it = cache.find(k); it != cache.end()) return it->second;
    auto tex = ShapeTexture("circle", size, size, fill, border, borderWidth, [=](float x, float y) {
        return std::sqrt(x * x + y * y) - size / 2.0f;
    });
    cache[k] = tex;
    return tex;
}

eng::GameObject* Sprite(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, eng::Vec2 size,
                        eng::Color color, eng::TexturePtr texture, int order) {
    eng::GameObject* o = parent->CreateChild(name);
    // The layer is copied once, so the parent's layer must be set before its children are built; a
    // later change does not reach them through this code.
    o->layer = parent->layer;
    o->localPosition = pos;
    auto* r = o->AddComponent<eng::SpriteRenderer>(std::move(texture), size, color);
    r->sortingOrder = order;
    return o;
}

eng::GameObject* Label(eng::GameObject* parent, const std::string& name, const std::string& text, eng::Vec3 pos,
                       float characterSize, eng::Color color, int order) {
    eng::GameObject* o = parent->CreateChild(name);
    o->layer = parent->layer;
    o->localPosition = pos;
    auto* t = o->AddComponent<eng::TextLabel>(text, characterSize, color);
    t->sortingOrder = order;
    return o;
}

// Only adds an entry to the catalogue's list; the label's text is not touched here. The catalogue
// object must already be in the scene when this runs, because a label passed earlier is returned
// unregistered and nothing here retries.
eng::GameObject* Lokalizuj(eng::GameObject* label, int broj, eng::Vec2 okvir, Slova slova) {
    if (!label || !label->scene()) return label;
    eng::GameObject* o = label->scene()->Find("Spisak_Tekstova");
    auto* spisak = o ? o->GetComponent<Spisak_Tekstova>() : nullptr;
    if (!spisak) return label;
    Tekstovi t;
    t.opis_teksta = label->parent() ? label->parent()->name + "/" + label->name : label->name;
    t.transform_teksta = label;
    t.redni_broj_u_xml_u = broj;
    t.capitalCase = slova == Slova::Prvo_Veliko;
    t.CAPS = slova == Slova::Sve_Velika;
    t.okvir = okvir;
    spisak->tekstovi.push_back(std::move(t));
    return label;
}

eng::GameObject* Icon(eng::GameObject* parent, const std::string& name, const char* glyph, eng::Vec3 pos, float size,
                      eng::Color color, int order) {
    // A null glyph becomes an empty string, since a std::string cannot be built from a null
    // pointer.
    eng::GameObject* o = Label(parent, name, glyph ? glyph : "", pos, size, color, order);
    auto* t = o->GetComponent<eng::TextLabel>();
    t->font = eng::Font::Get(eng::FontKind::Icons);
    t->richText = false;
    return o;
}

static eng::GameObject* ButtonLookObject(eng::GameObject* parent, const std::string& name, eng::Vec2 size,
                                         eng::Color face, const ButtonLook& look, int order) {
    eng::GameObject* o = parent->CreateChild(name);
    o->layer = parent->layer;
    const int px = 256;
    // The texture is 256 pixels high and follows the button's proportions, so the corners are not
    // stretched: 2 × 0.5 units gives 1024 × 256. The lower limit on the height avoids dividing by
    // zero.
    const int w = look.round ? px : int(px * size.x / std::max(size.y, 0.01f));
    eng::TexturePtr tex = look.round ? CircleTexture(px, face) : RoundedRectTexture(w, px, px * 0.28f, face);
    // The tint is white because the face colour is already in the texture.
    auto* r = o->AddComponent<eng::SpriteRenderer>(tex, size, eng::Color::White());
    r->sortingOrder = order;
    const float iconSize = std::min(size.x, size.y) * (look.caption.empty() ? 0.55f : 0.45f);
    if (look.icon) {
        // With a caption the icon moves up to make room. On a 1 × 1 button it is 0.45 high and
        // centred at 0.1, reaching down to -0.125, while the caption's box is 0.3 high around -0.3
        // and ends at -0.15.
        const float iy = look.caption.empty() ? 0.0f : size.y * 0.1f;
        Icon(o, "ikonica", look.icon, {0, iy, -0.01f}, iconSize, look.iconColor, order + 2);
    }
    if (!look.caption.empty()) {
        const float cy = look.icon ? -size.y * 0.3f : 0.0f;
        eng::GameObject* natpis = Label(o, "natpis", look.caption, {0, cy, -0.01f}, look.captionSize, look.iconColor, order + 2);
        if (look.captionText >= 0) {
            // Under an icon the caption has the lower part of the face; alone, most of it.
            const eng::Vec2 okvir = look.icon ? eng::Vec2{size.x * (look.round ? 0.78f : 0.9f), size.y * 0.3f}
                                              : eng::Vec2{size.x * 0.9f, size.y * 0.8f};
            // Words that do not fit side by side go on a second line, where the face is tall
            // enough for one.
            natpis->GetComponent<eng::TextLabel>()->wrapWidth = okvir.x;
            // Runs once for each look, so one button adds two entries, described as
            // "normalno/natpis" and "pritisnuto/natpis".
            Lokalizuj(natpis, look.captionText, okvir);
        }
    }
    return o;
}

eng::GameObject* Button(eng::GameObject* parent, const std::string& name, eng::Vec3 pos, eng::Vec2 size,
                        const ButtonLook& look, int order) {
    eng::GameObject* b = parent->CreateChild(name);
    b->layer = parent->layer;
    b->localPosition = pos;
    // The collider sits on the button itself, not on a look, so the touch area stays the same
    // whichever look is on.
    b->AddComponent<eng::BoxCollider>(eng::Vec3{size.x, size.y, 0});
    ButtonLookObject(b, "normalno", size, look.face, look, order);
    // The pressed face and icon shrink to 96 %, but captionSize is an absolute height and stays
    // the same in both looks.
    eng::GameObject* pressed = ButtonLookObject(b, "pritisnuto", size * 0.96f, look.pressedFace, look, order);
    pressed->SetActive(false);
    return b;
}

void DefinisiSlojeve() {
    for (const char* sloj : {kSlojCestica, kSlojTekstova, kSlojDijaloga}) eng::SortingLayers::Id(sloj);
}

// Walks the objects present at the time of the call, inactive ones included, so build the subtree
// first. Each call adds another component to every drawing object; call it once per subtree.
void NaSloj(eng::GameObject* koren, const std::string& sloj) {
    if (!koren) return;
    const eng::Renderable* crta = nullptr;
    for (const auto& c : koren->components())
        if ((crta = dynamic_cast<const eng::Renderable*>(c.get()))) break;
    // The component is added after the loop has ended, because adding one while walking
    // components() could invalidate the iteration.
    if (crta) {
        const int red = crta->sortingOrder;
        auto* redosled = koren->AddComponent<TextSortingLayer>();
        redosled->NameOfSortingLayer = sloj;
        redosled->SortingLayerOrder = red;
    }
    for (const auto& dete : koren->children()) NaSloj(dete.get(), sloj);
}

eng::GameObject* TouchBlocker(eng::GameObject* parent, const std::string& name, float worldW, float worldH, float z) {
    eng::GameObject* o = parent->CreateChild(name);
    o->layer = parent->layer;
    o->localPosition = {0, 0, z};
    // Twice the given size, centred on the parent: a width of 6 covers from -6 to 6, so the
    // blocker reaches past the screen's edges.
    o->AddComponent<eng::BoxCollider>(eng::Vec3{worldW * 2, worldH * 2, 0});
    o->SetActive(false);
    return o;
}

}  // namespace ui
