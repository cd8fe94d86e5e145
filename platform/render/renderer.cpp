// The scene renderer: walks the scene once per frame, then for each camera in depth
// order prepares its draw list on the calling thread (quad mappings, text layout and
// glyph bitmaps), sorts it, and draws it in horizontal bands on the worker pool; each
// band clears its part of the viewport and draws every item clipped to itself, in
// order. The camera's post effects then run over its viewport.
//
// Viewport pixels: the normalised viewport (x, y, w, h) of a W × H frame covers columns
// floor(x·W) .. floor((x + w)·W) − 1 and rows (from the bottom) floor(y·H) ..
// floor((y + h)·H) − 1, i.e. each edge is rounded down. Inside, the world → screen
// mapping uses the exact (unrounded) rectangle, as the camera's screen conversions do.
// Magnification m renders a (W·m) × (H·m) frame: every mapping is scaled, so the
// picture is drawn at the higher resolution rather than enlarged afterwards.
//
// Draw order within a camera: sorting layer order, order in layer, farther first
// (larger world z, since cameras look along +z), then tree order. Text labels are drawn
// upright and unmirrored whatever the rotation or sign of their object's scale.
//
// Before the first camera the whole frame is cleared to opaque black. Everything the
// renderer keeps between frames (lists, scratch buffers, texture facts, glyphs) is
// reused, so a steady scene renders without heap allocation.
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/renderers.h"
#include "platform/engine/scene.h"
#include "platform/render/raster.h"
#include "platform/text/font.h"
#include "platform/text/text_layout.h"

namespace eng {
namespace {

uint8_t To8(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return uint8_t(std::lround(v * 255.0f));
}

// Colour × alpha as premultiplied 8-bit RGBA.
void Premultiplied(Color c, float alpha, uint8_t out[4]) {
    const uint8_t a = To8(c.a * alpha);
    out[0] = uint8_t(raster::Div255(uint32_t(To8(c.r)) * a));
    out[1] = uint8_t(raster::Div255(uint32_t(To8(c.g)) * a));
    out[2] = uint8_t(raster::Div255(uint32_t(To8(c.b)) * a));
    out[3] = a;
}

// Float noise of rotations by multiples of 90° (cos 90° ≈ −4e-8) would make axis-aligned
// quads look slightly skewed to the fast paths; such terms are zero.
void CleanMatrix(Affine2D& m) {
    const float scale = std::max({std::fabs(m.a), std::fabs(m.b), std::fabs(m.c), std::fabs(m.d)});
    for (float* v : {&m.a, &m.b, &m.c, &m.d})
        if (std::fabs(*v) < scale * 1e-6f) *v = 0;
}

struct DrawItem {
    int layerOrder = 0, order = 0;
    float z = 0;
    int tree = 0;
    bool text = false;
    raster::Quad quad;          // quads; for text only quad.bounds is used
    int glyphBegin = 0, glyphEnd = 0;
};

struct TextureFacts {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    int width = 0, height = 0;
    bool opaque = false;
    Image premultiplied;  // for textures that are not opaque
};

}  // namespace

struct SceneRenderer::Impl {
    explicit Impl(int threads) : pool(threads) {
        bandFn = [this](int part, int parts) { DrawBand(part, parts); };
    }

    ThreadPool pool;
    Stats stats;
    int64_t frames = 0;

    struct CameraEntry { Camera* camera; int tree; };
    struct RenderableEntry { Renderable* renderable; GameObject* object; int tree; };
    std::vector<CameraEntry> cameras;
    std::vector<RenderableEntry> renderables;
    std::vector<DrawItem> items;
    std::vector<raster::GlyphBlit> glyphs;
    std::vector<text::PlacedGlyph> placed;
    text::TextLayouter layouter;
    std::unordered_map<const Texture*, TextureFacts> textures;
    FontPtr normalFont;

    // The pass being drawn by the bands.
    Image* frame = nullptr;
    raster::Clip viewport;
    bool clearViewport = false, clearFrame = false;
    size_t firstItem = 0;
    bool viewportFilled = false;  // the clear or a covering quad paints the whole viewport
    uint8_t clearColor[4] = {0, 0, 0, 255};
    std::function<void(int, int)> bandFn;

    void Collect(const GameObject* parent, int& tree) {
        for (const auto& child : parent->children()) {
            GameObject* o = child.get();
            if (!o->activeSelf() || o->pendingDestroy()) continue;
            const int index = tree++;
            for (const auto& c : o->components()) {
                if (!c->enabled()) continue;
                if (auto* cam = dynamic_cast<Camera*>(c.get())) cameras.push_back({cam, index});
                else if (auto* r = dynamic_cast<Renderable*>(c.get())) renderables.push_back({r, o, index});
            }
            Collect(o, tree);
        }
    }

    // The pixels to sample for a texture: its own when opaque, else a premultiplied copy
    // kept until the texture changes.
    const Image* Prepared(const TexturePtr& t, bool& opaque) {
        TextureFacts& f = textures[t.get()];
        const bool sameOwner = !f.owner.owner_before(t) && !t.owner_before(f.owner) && !f.owner.expired();
        if (!sameOwner || f.version != t->version() || f.width != t->width() || f.height != t->height()) {
            f.owner = t;
            f.version = t->version();
            f.width = t->width();
            f.height = t->height();
            f.opaque = raster::IsOpaque(t->image);
            if (f.opaque) f.premultiplied = Image();
            else raster::Premultiply(t->image, f.premultiplied);
        }
        opaque = f.opaque;
        return f.opaque ? &t->image : &f.premultiplied;
    }

    void PruneTextures() {
        for (auto it = textures.begin(); it != textures.end();)
            it = it->second.owner.expired() ? textures.erase(it) : std::next(it);
    }

    struct View {
        double ax, ay;   // screen position of the camera's centre (bottom-left origin)
        double k;        // pixels per world unit
        double cx, cy;   // camera world position
        double frameH;
    };

    // Screen position, top-first rows, of a world point.
    static void ToScreen(const View& v, double wx, double wy, double& X, double& Y) {
        X = v.ax + (wx - v.cx) * v.k;
        Y = v.frameH - (v.ay + (wy - v.cy) * v.k);
    }

    // Fills the mapping and bounds of a quad of w × h local units centred on the object.
    // False when it covers nothing in the viewport.
    bool MapQuad(const View& view, const Affine2D& m, float w, float h, raster::Quad& q) const {
        double XO, YO;
        ToScreen(view, m.tx, m.ty, XO, YO);
        const Vec2 A = m.ApplyVector({w, 0}), B = m.ApplyVector({0, h});
        const double ax = view.k * A.x, ay = -view.k * A.y, bx = view.k * B.x, by = -view.k * B.y;
        const double det = ax * by - bx * ay;
        if (!(std::fabs(det) > 1e-9)) return false;
        q.u.fx = by / det;
        q.u.fy = -bx / det;
        q.u.f0 = 0.5 - (q.u.fx * XO + q.u.fy * YO);
        q.v.fx = -ay / det;
        q.v.fy = ax / det;
        q.v.f0 = 0.5 - (q.v.fx * XO + q.v.fy * YO);
        const double hx = (std::fabs(ax) + std::fabs(bx)) / 2, hy = (std::fabs(ay) + std::fabs(by)) / 2;
        const double bx0 = std::ceil(XO - hx - 0.5), bx1 = std::ceil(XO + hx - 0.5);
        const double by0 = std::ceil(YO - hy - 0.5), by1 = std::ceil(YO + hy - 0.5);
        raster::Clip b;
        b.x0 = int(std::clamp(bx0, -1e6, 1e6));
        b.x1 = int(std::clamp(bx1, -1e6, 1e6));
        b.r0 = int(std::clamp(by0, -1e6, 1e6));
        b.r1 = int(std::clamp(by1, -1e6, 1e6));
        q.bounds = b.Intersect(viewport);
        return !q.bounds.empty();
    }

    // Texel mapping: u' = su·u + ou, v' = sv·v + ov, with v' = 0 at the picture's bottom row.
    static void MapTexels(raster::Quad& q, int tw, int th, double su, double ou, double sv, double ov) {
        q.tx = {tw * su * q.u.fx, tw * su * q.u.fy, tw * (su * q.u.f0 + ou) - 0.5};
        q.ty = {-th * sv * q.v.fx, -th * sv * q.v.fy, th * (1 - sv * q.v.f0 - ov) - 0.5};
    }

    void AddQuad(const View& view, const RenderableEntry& e, const Affine2D& m) {
        DrawItem item;
        raster::Quad& q = item.quad;
        if (auto* s = dynamic_cast<SpriteRenderer*>(e.renderable)) {
            if (!MapQuad(view, m, s->size.x, s->size.y, q)) return;
            Premultiplied(s->color, s->alpha, q.tint);
            if (s->sprite) {
                if (s->sprite->image.empty()) return;  // nothing to show yet
                q.texture = Prepared(s->sprite, q.opaqueTexture);
                q.wrap = s->sprite->wrap;
                q.bilinear = s->sprite->filter == FilterMode::Bilinear;
                MapTexels(q, q.texture->width, q.texture->height, s->flipX ? -1 : 1, s->flipX ? 1 : 0, 1, 0);
            }
        } else if (auto* mr = dynamic_cast<MeshRenderer*>(e.renderable)) {
            if (!mr->material) return;
            const Material& mat = *mr->material;
            if (!MapQuad(view, m, 1, 1, q)) return;
            Premultiplied(mat.color, mr->alpha, q.tint);
            if (mat.mainTexture) {
                if (mat.mainTexture->image.empty()) return;
                q.texture = Prepared(mat.mainTexture, q.opaqueTexture);
                q.wrap = mat.mainTexture->wrap;
                q.bilinear = mat.mainTexture->filter == FilterMode::Bilinear;
                MapTexels(q, q.texture->width, q.texture->height, mat.textureScale.x, mat.textureOffset.x,
                          mat.textureScale.y, mat.textureOffset.y);
            }
        } else {
            return;
        }
        if (q.tint[3] == 0) return;
        Push(item, e, m);
    }

    void AddText(const View& view, const RenderableEntry& e, const Affine2D& m, const TextLabel& label) {
        if (label.text.empty()) return;
        const double scaleY = std::hypot(m.c, m.d), scaleX = std::hypot(m.a, m.b);
        text::LayoutStyle style;
        style.lineHeight = float(label.characterSize * scaleY * view.k);
        if (!(style.lineHeight >= 1)) return;
        style.lineSpacing = label.lineSpacing;
        style.wrapWidth = label.wrapWidth > 0 ? float(label.wrapWidth * scaleX * view.k) : 0;
        style.anchor = label.anchor;
        style.alignment = label.alignment;
        style.richText = label.richText;
        style.color = label.color;
        style.color.a *= label.alpha;
        if (!(style.color.a > 0)) return;
        const double sx = view.ax + (m.tx - view.cx) * view.k, sy = view.ay + (m.ty - view.cy) * view.k;
        placed.clear();
        Font* font = label.font ? label.font.get() : normalFont.get();
        layouter.Layout(font, label.text, style, float(sx), float(sy), placed);
        DrawItem item;
        item.text = true;
        item.glyphBegin = int(glyphs.size());
        raster::Clip box{1 << 30, -(1 << 30), 1 << 30, -(1 << 30)};
        const int frameH = int(view.frameH);
        for (const text::PlacedGlyph& p : placed) {
            raster::GlyphBlit g;
            g.x = p.x;
            g.row = frameH - 1 - p.yTop;
            g.width = p.glyph->width;
            g.height = p.glyph->height;
            g.pitch = p.glyph->pitch;
            g.coverage = p.glyph->coverage.data();
            Premultiplied(p.color, 1, g.color);
            if (g.color[3] == 0) continue;
            const raster::Clip gb = raster::Clip{g.x, g.x + g.width, g.row, g.row + g.height}.Intersect(viewport);
            if (gb.empty()) continue;
            box = {std::min(box.x0, gb.x0), std::max(box.x1, gb.x1), std::min(box.r0, gb.r0), std::max(box.r1, gb.r1)};
            glyphs.push_back(g);
        }
        item.glyphEnd = int(glyphs.size());
        if (item.glyphEnd == item.glyphBegin) return;
        item.quad.bounds = box;
        Push(item, e, m);
    }

    void Push(DrawItem& item, const RenderableEntry& e, const Affine2D& m) {
        item.layerOrder = SortingLayers::Order(e.renderable->sortingLayer);
        item.order = e.renderable->sortingOrder;
        item.z = m.tz;
        item.tree = e.tree;
        items.push_back(item);
    }

    void DrawBand(int part, int parts) {
        Image& f = *frame;
        const raster::Clip band{0, f.width, int(int64_t(f.height) * part / parts),
                                int(int64_t(f.height) * (part + 1) / parts)};
        const raster::Clip clip = viewport.Intersect(band);
        if (clearFrame) {
            // The first camera's viewport is drawn over in full; only the rest is cleared.
            static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};
            if (clip.empty() || !viewportFilled) {
                raster::Fill(f, band, kBlack);
            } else {
                raster::Fill(f, {band.x0, band.x1, band.r0, clip.r0}, kBlack);
                raster::Fill(f, {band.x0, band.x1, clip.r1, band.r1}, kBlack);
                raster::Fill(f, {band.x0, clip.x0, clip.r0, clip.r1}, kBlack);
                raster::Fill(f, {clip.x1, band.x1, clip.r0, clip.r1}, kBlack);
            }
        }
        if (clip.empty()) return;
        if (clearViewport) raster::Fill(f, clip, clearColor);
        for (size_t i = firstItem; i < items.size(); ++i) {
            const DrawItem& item = items[i];
            if (item.quad.bounds.Intersect(clip).empty()) continue;
            if (item.text) {
                for (int g = item.glyphBegin; g < item.glyphEnd; ++g) raster::DrawGlyph(f, clip, glyphs[size_t(g)]);
            } else {
                raster::DrawQuad(f, clip, item.quad);
            }
        }
    }

    void RunBands(Image& f) {
        frame = &f;
        const int parts = pool.size() <= 1 ? 1 : std::max(1, std::min(f.height / 8, pool.size() * 4));
        pool.ParallelFor(parts, bandFn);
        clearFrame = false;
    }

    void DrawCamera(Camera& cam, Image& f) {
        const double W = f.width, H = f.height;
        const Rect vp = cam.viewport;
        const double px = vp.x * W, py = vp.y * H, pw = vp.width * W, ph = vp.height * H;
        const int x0 = int(std::clamp(std::floor(px), 0.0, W)), x1 = int(std::clamp(std::floor(px + pw), 0.0, W));
        const int y0 = int(std::clamp(std::floor(py), 0.0, H)), y1 = int(std::clamp(std::floor(py + ph), 0.0, H));
        if (x0 >= x1 || y0 >= y1 || !(cam.orthographicSize > 0)) return;
        viewport = {x0, x1, f.height - y1, f.height - y0};

        const Vec3 cp = cam.gameObject()->worldPosition();
        const View view{px + pw / 2, py + ph / 2, ph / (2.0 * cam.orthographicSize), cp.x, cp.y, H};

        items.clear();
        glyphs.clear();
        for (const RenderableEntry& e : renderables) {
            Renderable& r = *e.renderable;
            if (!r.visible || !((cam.cullingMask >> (e.object->layer & 31)) & 1u)) continue;
            Affine2D m = e.object->WorldMatrix();
            CleanMatrix(m);
            if (auto* label = dynamic_cast<TextLabel*>(&r)) AddText(view, e, m, *label);
            else AddQuad(view, e, m);
        }
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.layerOrder != b.layerOrder) return a.layerOrder < b.layerOrder;
            if (a.order != b.order) return a.order < b.order;
            if (a.z != b.z) return a.z > b.z;
            return a.tree < b.tree;
        });

        // Drawing starts at the last opaque, upright quad that covers the whole viewport:
        // nothing below it (the clear included) can show.
        firstItem = 0;
        bool covered = false;
        for (size_t i = items.size(); i-- > 0;) {
            const DrawItem& it = items[i];
            const raster::Quad& q = it.quad;
            const bool upright = (q.u.fy == 0 && q.v.fx == 0) || (q.u.fx == 0 && q.v.fy == 0);
            const bool opaque = q.tint[3] == 255 && (!q.texture || q.opaqueTexture);
            if (!it.text && upright && opaque && q.bounds == viewport) {
                firstItem = i;
                covered = true;
                break;
            }
        }
        clearViewport = cam.clear == ClearMode::SolidColor && !covered;
        viewportFilled = covered || clearViewport;
        clearColor[0] = To8(cam.background.r);
        clearColor[1] = To8(cam.background.g);
        clearColor[2] = To8(cam.background.b);
        clearColor[3] = To8(cam.background.a);
        RunBands(f);
        stats.drawCalls += int(items.size());
        stats.textGlyphs += int(glyphs.size());

        const IntRect rect{x0, f.height - y1, x1 - x0, y1 - y0};
        for (const auto& c : cam.gameObject()->components()) {
            if (!c->enabled()) continue;
            if (auto* pe = dynamic_cast<PostEffect*>(c.get()); pe && pe->postEffectActive())
                pe->ApplyPostEffect(f, rect, pool);
        }
    }

    void Render(const Scene& scene, Image& f, int w, int h, int mag) {
        stats = {};
        mag = std::max(1, mag);
        f.Resize(std::max(0, w) * mag, std::max(0, h) * mag);
        if (f.empty()) return;
        if (!normalFont) normalFont = Font::Get(FontKind::Normal);
        // Glyph pointers from the previous frame are no longer referenced here.
        text::TrimGlyphCaches();
        if (++frames % 600 == 0) PruneTextures();

        cameras.clear();
        renderables.clear();
        int tree = 0;
        if (scene.root()) Collect(scene.root(), tree);
        std::sort(cameras.begin(), cameras.end(), [](const CameraEntry& a, const CameraEntry& b) {
            if (a.camera->depth != b.camera->depth) return a.camera->depth < b.camera->depth;
            return a.tree < b.tree;
        });

        clearFrame = true;
        for (const CameraEntry& c : cameras) DrawCamera(*c.camera, f);
        if (clearFrame) {  // no camera drew anything
            viewport = {};
            items.clear();
            firstItem = 0;
            RunBands(f);
        }
        frame = nullptr;
    }
};

SceneRenderer::SceneRenderer(int threads) : impl_(std::make_unique<Impl>(threads)) {}
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Render(const Scene& scene, Image& frame, int screenWidth, int screenHeight, int magnification) {
    impl_->Render(scene, frame, screenWidth, screenHeight, magnification);
}

ThreadPool& SceneRenderer::pool() { return impl_->pool; }
const SceneRenderer::Stats& SceneRenderer::lastStats() const { return impl_->stats; }

}  // namespace eng
