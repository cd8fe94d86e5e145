// The scene renderer: walks the scene once per frame, prepares every camera's draw list
// on the calling thread (quad mappings, text layout and glyph bitmaps) and sorts it,
// then, camera by camera in depth order, draws it in horizontal bands on the worker
// pool; each band clears its part of the viewport and draws every item clipped to
// itself, in order. The camera's post effects then run over its viewport.
//
// Overdraw: what is sure to be painted over in full is not drawn. A camera starts at its
// last opaque quad covering the whole viewport; a large item leaves out the part a later
// opaque rectangle of the same camera covers (when the rest stays a rectangle); within a
// band, the items whose pixels do not depend on where their span starts (solid colours,
// glyphs, kept copies) leave out the columns that the opaque middle rows of a later
// picture (of the camera, or of a later camera drawn by the same bands) paint over in
// full; and a camera leaves out the viewport of a later camera that covers its own,
// unless a post effect runs in between.
//
// Viewport pixels: the normalised viewport (x, y, w, h) of a W × H frame covers columns
// floor(x·W) .. floor((x + w)·W) − 1 and rows (from the bottom) floor(y·H) ..
// floor((y + h)·H) − 1, i.e. each edge is rounded down. Inside, the world → screen
// mapping is centred on that pixel rectangle (its scale is the exact one), so a picture
// of as many texels as the viewport has pixels lands texel on pixel and is copied, not
// resampled half a pixel off. The camera's own screen conversions use the unrounded
// rectangle; they differ by less than a pixel, and only for viewports that do not start
// on a whole pixel.
// Magnification m renders a (W·m) × (H·m) frame: every mapping is scaled, so the
// picture is drawn at the higher resolution rather than enlarged afterwards.
//
// Draw order within a camera: sorting layer order, order in layer, farther first
// (larger world z, since cameras look along +z), then tree order (the particles of one
// system oldest first). Text labels are drawn
// upright and unmirrored whatever the rotation or sign of their object's scale.
//
// Before the first camera the whole frame is cleared to opaque black. Everything the
// renderer keeps between frames (lists, scratch buffers, texture facts, glyphs) is
// reused, so a steady scene renders without heap allocation. Upright textured quads of
// some size that stay as they were (an overlay, icons, the frames of buttons) are
// filtered once, when drawn unchanged in a second frame, into a kept copy that later
// frames only blend, with the same bytes; a large copy in a single colour (an overlay of
// one colour over varying alpha) is kept as that colour and its alpha, a quarter of the
// bytes.
#include "platform/render/renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/base/log.h"
#include "platform/engine/camera.h"
#include "platform/engine/particles.h"
#include "platform/engine/renderers.h"
#include "platform/engine/scene.h"
#include "platform/render/mipmap.h"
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
    int sub = 0;                // the particle's place in its system (birth order)
    bool text = false;
    raster::Quad quad;          // quads; for text only quad.bounds is used
    int glyphBegin = 0, glyphEnd = 0;
    bool covers = false;        // sets every pixel of its bounds (an opaque rectangle)
    raster::Clip core;          // the pixels it sets whatever was there before (may be empty)
    int cached = -1;            // index of its filtered copy in the quad cache, or -1
    const TexturePtr* owner = nullptr;  // the texture it samples, while this frame is drawn
    raster::Clip visible;       // its bounds without what later covering items paint over
    uint64_t textureVersion = 0;  // of the texture sampled (0 for a solid quad)
};

struct TextureFacts {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    int width = 0, height = 0;
    bool opaque = false;
    bool unusable = false;  // no memory for its premultiplied copy
    Image premultiplied;  // for textures that are not opaque
    raster::MipChain mips;  // smaller levels of the texels drawn (made when first drawn small)
    std::vector<raster::ClearRun> clearRuns;  // of the premultiplied texels
    int opaqueRow0 = 0, opaqueRow1 = 0;  // the longest run of premultiplied rows opaque in every column
};

// What a large upright textured quad looks like once filtered: while its texture and
// mapping stay as they were, later frames only blend this copy.
struct QuadKey {
    const Texture* texture = nullptr;
    const Image* texels = nullptr;
    const uint8_t* texelData = nullptr;
    uint64_t version = 0;
    int width = 0, height = 0;
    raster::Affine u, v, tx, ty;
    raster::Clip bounds;
    WrapMode wrap = WrapMode::Clamp;
    bool bilinear = true, opaque = false;
    uint8_t tint[4] = {};
    bool operator==(const QuadKey& o) const {
        auto same = [](const raster::Affine& a, const raster::Affine& b) { return a.fx == b.fx && a.fy == b.fy && a.f0 == b.f0; };
        return texture == o.texture && texels == o.texels && texelData == o.texelData && version == o.version &&
               width == o.width && height == o.height && same(u, o.u) && same(v, o.v) && same(tx, o.tx) &&
               same(ty, o.ty) && bounds == o.bounds && wrap == o.wrap && bilinear == o.bilinear &&
               opaque == o.opaque && std::memcmp(tint, o.tint, 4) == 0;
    }
};

struct CachedQuad {
    QuadKey key;
    std::weak_ptr<Texture> owner;
    int64_t lastFrame = -1;
    Image filtered;                  // empty when kept as a plane
    raster::AlphaPlane plane;        // an overlay of one colour
    bool asPlane = false;
    std::vector<raster::ClearRun> clearRuns;
};

}  // namespace

struct SceneRenderer::Impl {
    // threads = 0 draws on the process-wide pool; a given count gets a pool of its own
    // (tests and benchmarks that compare thread counts).
    explicit Impl(int threads)
        : ownPool(threads > 0 ? std::make_unique<ThreadPool>(threads) : nullptr),
          pool(ownPool ? *ownPool : ThreadPool::Shared()) {
        std::fill(std::begin(candidateFrame), std::end(candidateFrame), int64_t(-1));
        bandFn = [this](int part, int parts) { DrawBand(part, parts); };
        scanFn = [this](int part, int parts) {
            const int h = scanImage->height;
            if (!raster::IsOpaque(*scanImage, int(int64_t(h) * part / parts), int(int64_t(h) * (part + 1) / parts)))
                scanFoundAlpha.store(true, std::memory_order_relaxed);
        };
    }

    std::unique_ptr<ThreadPool> ownPool;
    ThreadPool& pool;
    ThreadPool inlinePool{1};  // runs a post effect inside a band
    static constexpr int kFusedBandRows = 16;
    Stats stats;
    int64_t frames = 0;

    struct CameraEntry { Camera* camera; int tree; };
    struct RenderableEntry { Renderable* renderable; GameObject* object; int tree; };
    std::vector<CameraEntry> cameras;
    std::vector<RenderableEntry> renderables;
    std::vector<DrawItem> items;
    std::vector<size_t> cores;  // items with an opaque core, pass by pass
    std::vector<raster::GlyphBlit> glyphs;
    std::vector<text::PlacedGlyph> placed;
    text::TextLayouter layouter;
    std::unordered_map<const Texture*, TextureFacts> textures;
    FontPtr normalFont;

    // Filtered copies of upright quads of some size (an overlay, icons, the frames of
    // buttons). A quad is filtered into the cache only when it is drawn unchanged in a
    // second frame, so a picture that changes every frame (a camera), or whenever it is
    // drawn again (a live thumbnail), never costs a copy.
    static constexpr int kCachedQuads = 16;
    static constexpr int kCandidates = 32;
    static constexpr long long kMinCachedArea = 96LL * 96;
    static constexpr int64_t kMinPlanePixels = 200 * 200;
    CachedQuad cache[kCachedQuads];
    QuadKey candidates[kCandidates];
    int64_t candidateFrame[kCandidates] = {};
    int nextCandidate = 0;

    static bool SameOwner(const std::weak_ptr<Texture>& w, const TexturePtr& t) {
        return !w.owner_before(t) && !t.owner_before(w) && !w.expired();
    }

    // The cache entry holding the quad's filtered copy, or -1.
    int CachedFor(const TexturePtr& t, const raster::Quad& q) {
        if (q.bounds.Area() <= kMinCachedArea || q.u.fy != 0 || q.v.fx != 0) return -1;
        QuadKey k;
        k.texture = t.get();
        k.texels = q.texture;
        k.texelData = q.texture->pixels.data();
        k.version = t->version();
        k.width = q.texture->width;
        k.height = q.texture->height;
        k.u = q.u;
        k.v = q.v;
        k.tx = q.tx;
        k.ty = q.ty;
        k.bounds = q.bounds;
        k.wrap = q.wrap;
        k.bilinear = q.bilinear;
        k.opaque = q.opaqueTexture;
        std::memcpy(k.tint, q.tint, 4);
        for (int i = 0; i < kCachedQuads; ++i) {
            if (cache[i].lastFrame >= 0 && cache[i].key == k && SameOwner(cache[i].owner, t)) {
                cache[i].lastFrame = frames;
                return i;
            }
        }
        int seen = -1;
        for (int i = 0; i < kCandidates; ++i)
            if (candidateFrame[i] >= 0 && candidateFrame[i] < frames && candidates[i] == k) seen = i;
        if (seen < 0) {
            candidates[nextCandidate] = k;
            candidateFrame[nextCandidate] = frames;
            nextCandidate = (nextCandidate + 1) % kCandidates;
            return -1;
        }
        // Copies in use this frame or the last one stay: more large quads than slots
        // would otherwise be filtered again every frame.
        int slot = 0;
        for (int i = 1; i < kCachedQuads; ++i)
            if (cache[i].lastFrame < cache[slot].lastFrame) slot = i;
        if (cache[slot].lastFrame >= frames - 1) return -1;
        candidateFrame[seen] = -1;
        CachedQuad& c = cache[slot];
        c.key = k;
        c.owner = t;
        c.lastFrame = frames;
        raster::FilterQuad(q, c.filtered);
        raster::FindClearRuns(c.filtered, c.clearRuns);
        // Only a copy large enough for its bytes to matter is worth the search for its colour.
        c.asPlane = int64_t(c.filtered.width) * c.filtered.height >= kMinPlanePixels &&
                    raster::ToAlphaPlane(c.filtered, c.plane);
        // Only one of the two forms is kept.
        if (c.asPlane) c.filtered = Image();
        else c.plane = raster::AlphaPlane();
        return slot;
    }

    // One camera's drawing, prepared before any camera draws.
    struct Pass {
        Camera* camera = nullptr;
        raster::Clip viewport;
        IntRect rect;                 // the viewport for post effects (rows from the bottom)
        size_t firstItem = 0, endItem = 0;
        size_t firstCore = 0, endCore = 0;  // its items with an opaque core, in `cores`
        bool clearViewport = false;
        bool viewportFilled = false;  // the clear or a covering quad paints the whole viewport
        bool covered = false;         // a covering quad paints the whole viewport
        bool postEffects = false;
        // Its post effects in order, when they are all colour maps (at most kFusedEffects):
        // each band is then finished by them while its rows are still in the cache.
        static constexpr int kFusedEffects = 4;
        PostEffect* fused[kFusedEffects] = {};
        int fusedCount = 0;
        uint8_t clearColor[4] = {0, 0, 0, 255};
        raster::Clip hidden;          // painted over in full by a later pass
    };
    std::vector<Pass> passes;

    raster::Clip viewport;  // of the camera being prepared

    // The passes being drawn by the bands, one after another over each band's rows; the
    // first of them clears the frame when `clearFrame` is set.
    Image* frame = nullptr;
    const Pass* group = nullptr;
    size_t groupSize = 0;
    bool clearFrame = false;
    std::function<void(int, int)> bandFn;
    // Pixels of drawing one thread does in about a millisecond, and how many a loop over
    // the rows gives each thread it takes.
    static constexpr long long kPixelsPerMillisecond = 1 << 21;
    long long pixelsPerThread = kPixelsPerMillisecond;
    bool skipPaintedOver = true;
    std::atomic<long long> leftOut{0};  // pixels left out by the bands of this frame

    // Opacity scans of large textures run on the pool.
    const Image* scanImage = nullptr;
    std::atomic<bool> scanFoundAlpha{false};
    std::function<void(int, int)> scanFn;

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
    const Image* Prepared(const TexturePtr& t, bool& opaque, const raster::ClearRun*& clearRuns) {
        TextureFacts& f = textures[t.get()];
        const bool sameOwner = !f.owner.owner_before(t) && !t.owner_before(f.owner) && !f.owner.expired();
        if (!sameOwner || f.version != t->version() || f.width != t->width() || f.height != t->height()) {
            f.owner = t;
            f.version = t->version();
            f.width = t->width();
            f.height = t->height();
            // Camera frames say they are opaque; other textures are scanned once per version.
            f.opaque = t->opaqueHint || IsOpaque(t->image);
            f.mips.Clear();
            f.unusable = false;
            f.opaqueRow0 = f.opaqueRow1 = 0;
            if (f.opaque) {
                f.premultiplied = Image();
                f.clearRuns.clear();
            } else {
                // The copy is as large as the texture; without room for it the texture is
                // left out of the picture (logged once per version), never the process.
                try {
                    raster::Premultiply(t->image, f.premultiplied);
                    raster::FindClearRuns(f.premultiplied, f.clearRuns);
                    raster::FindOpaqueRows(f.premultiplied, f.opaqueRow0, f.opaqueRow1);
                } catch (const std::bad_alloc&) {
                    f.premultiplied = Image();
                    f.clearRuns = {};
                    f.unusable = true;
                    Log::Error("Renderer: out of memory for texture \"" + t->name + "\" (" +
                               std::to_string(t->width()) + " x " + std::to_string(t->height()) + "); it is not drawn");
                }
            }
        }
        if (f.unusable) return nullptr;
        opaque = f.opaque;
        clearRuns = f.opaque || f.clearRuns.empty() ? nullptr : f.clearRuns.data();
        return f.opaque ? &t->image : &f.premultiplied;
    }

    // What a quad of a translucent texture paints opaque (its texture's opaque rows, drawn
    // from the texture itself rather than a smaller level).
    raster::Clip OpaqueCoreOf(const TexturePtr& t, const raster::Quad& q) {
        const auto it = textures.find(t.get());
        if (it == textures.end() || q.texture != &it->second.premultiplied) return {};
        return raster::OpaqueCore(q, it->second.opaqueRow0, it->second.opaqueRow1);
    }

    // A camera picture changes every frame: its opacity is scanned by all threads.
    bool IsOpaque(const Image& img) {
        if (pool.size() <= 1 || int64_t(img.width) * img.height < (1 << 18)) return raster::IsOpaque(img);
        scanImage = &img;
        scanFoundAlpha.store(false, std::memory_order_relaxed);
        pool.ParallelFor(std::min(pool.size() * 2, std::max(1, img.height / 16)), scanFn);
        scanImage = nullptr;
        return !scanFoundAlpha.load(std::memory_order_relaxed);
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
    // A step of whole texels per pixel off by float noise (a scale of 1 − 5e-8 from the
    // world matrix) is taken as whole: else the texel fraction drifts across the picture,
    // and from the row where it passes a texel centre every pixel blends two texels
    // (255 : 1) instead of copying one.
    static void MapTexels(raster::Quad& q, int tw, int th, double su, double ou, double sv, double ov) {
        q.tx = {tw * su * q.u.fx, tw * su * q.u.fy, tw * (su * q.u.f0 + ou) - 0.5};
        q.ty = {-th * sv * q.v.fx, -th * sv * q.v.fy, th * (1 - sv * q.v.f0 - ov) - 0.5};
        for (double* step : {&q.tx.fx, &q.tx.fy, &q.ty.fx, &q.ty.fy}) {
            const double whole = std::round(*step);
            if (whole != 0 && std::fabs(*step - whole) < 1e-6 * std::fabs(whole)) *step = whole;
        }
    }

    // A texture drawn smaller than it is samples the mip level whose texels are about a
    // pixel: the texel mapping is moved onto that level (texel centres stay centres).
    void Minify(const TexturePtr& t, raster::Quad& q) {
        if (!q.bilinear || !q.texture) return;
        const double rho = std::max(std::hypot(q.tx.fx, q.ty.fx), std::hypot(q.tx.fy, q.ty.fy));
        const int w = q.texture->width, h = q.texture->height;
        const int level = raster::MipLevelFor(rho, raster::MipChain::LevelCount(w, h));
        if (level == 0) return;
        TextureFacts& f = textures[t.get()];
        const Image* lp = nullptr;
        try {
            lp = &f.mips.Level(*q.texture, level, &pool);
        } catch (const std::bad_alloc&) {
            return;  // no memory for a smaller level: the picture is filtered as it is
        }
        const Image& l = *lp;
        const double sx = double(l.width) / w, sy = double(l.height) / h;
        q.tx = {q.tx.fx * sx, q.tx.fy * sx, (q.tx.f0 + 0.5) * sx - 0.5};
        q.ty = {q.ty.fx * sy, q.ty.fy * sy, (q.ty.f0 + 0.5) * sy - 0.5};
        q.texture = &l;
        q.clearRuns = nullptr;  // the runs describe level 0's rows
    }

    void AddQuad(const View& view, const RenderableEntry& e, const Affine2D& m) {
        DrawItem item;
        raster::Quad& q = item.quad;
        if (auto* s = dynamic_cast<SpriteRenderer*>(e.renderable)) {
            if (!MapQuad(view, m, s->size.x, s->size.y, q)) return;
            Premultiplied(s->color, s->alpha, q.tint);
            if (s->sprite) {
                s->sprite->Ready();  // a texture made later is finished (or waited for) here
                if (s->sprite->image.empty()) return;  // nothing to show yet
                q.texture = Prepared(s->sprite, q.opaqueTexture, q.clearRuns);
                if (!q.texture) return;
                item.textureVersion = s->sprite->version();
                q.wrap = s->sprite->wrap;
                q.bilinear = s->sprite->filter == FilterMode::Bilinear;
                MapTexels(q, q.texture->width, q.texture->height, s->flipX ? -1 : 1, s->flipX ? 1 : 0, 1, 0);
                Minify(s->sprite, q);
                item.core = OpaqueCoreOf(s->sprite, q);
                item.owner = &s->sprite;
            }
        } else if (auto* mr = dynamic_cast<MeshRenderer*>(e.renderable)) {
            if (!mr->material) return;
            const Material& mat = *mr->material;
            if (!MapQuad(view, m, 1, 1, q)) return;
            Premultiplied(mat.color, mr->alpha, q.tint);
            if (mat.mainTexture) {
                mat.mainTexture->Ready();
                if (mat.mainTexture->image.empty()) return;
                q.texture = Prepared(mat.mainTexture, q.opaqueTexture, q.clearRuns);
                if (!q.texture) return;
                item.textureVersion = mat.mainTexture->version();
                q.wrap = mat.mainTexture->wrap;
                q.bilinear = mat.mainTexture->filter == FilterMode::Bilinear;
                MapTexels(q, q.texture->width, q.texture->height, mat.textureScale.x, mat.textureOffset.x,
                          mat.textureScale.y, mat.textureOffset.y);
                Minify(mat.mainTexture, q);
                item.core = OpaqueCoreOf(mat.mainTexture, q);
                item.owner = &mat.mainTexture;
            }
        } else {
            return;
        }
        if (q.tint[3] == 0) return;
        Push(item, e, m);
    }

    // Every live particle as a quad of its size at its place in the system's space, with
    // the system's sprite (or its colour alone), oldest first.
    void AddParticles(const View& view, const RenderableEntry& e, const Affine2D& m, const ParticleSystem& ps) {
        const int n = ps.aliveCount();
        if (n == 0) return;
        const Image* texels = nullptr;
        bool opaque = false;
        const raster::ClearRun* clearRuns = nullptr;
        if (ps.sprite) {
            ps.sprite->Ready();
            if (ps.sprite->image.empty()) return;
            texels = Prepared(ps.sprite, opaque, clearRuns);
            if (!texels) return;
        }
        for (int i = 0; i < n; ++i) {
            const ParticleSystem::Particle& p = ps.particle(i);
            if (!(p.size > 0)) continue;
            DrawItem item;
            raster::Quad& q = item.quad;
            Affine2D pm = m;
            pm.tx = m.a * p.position.x + m.c * p.position.y + m.tx;
            pm.ty = m.b * p.position.x + m.d * p.position.y + m.ty;
            if (!MapQuad(view, pm, p.size, p.size, q)) continue;
            Color c = p.color;
            c.a = ps.ParticleAlpha(p);
            Premultiplied(c, ps.alpha, q.tint);
            if (q.tint[3] == 0) continue;
            if (texels) {
                q.texture = texels;
                q.opaqueTexture = opaque;
                q.clearRuns = clearRuns;
                q.wrap = ps.sprite->wrap;
                q.bilinear = ps.sprite->filter == FilterMode::Bilinear;
                item.textureVersion = ps.sprite->version();
                MapTexels(q, texels->width, texels->height, 1, 0, 1, 0);
            }
            item.sub = i;
            Push(item, e, pm);
        }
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
        if (label.material) {
            const Color& t = label.material->color;
            style.color = {style.color.r * t.r, style.color.g * t.g, style.color.b * t.b, style.color.a * t.a};
        }
        style.color.a *= label.alpha;
        if (!(style.color.a > 0)) return;
        const double sx = view.ax + (m.tx - view.cx) * view.k, sy = view.ay + (m.ty - view.cy) * view.k;
        // A label whose anchor lies further beside the viewport than its text could reach is
        // not laid out (the labels of a long strip's buttons out of view): no character is
        // wider than two lines' height, and wrapping only makes a block narrower.
        const double reach = double(style.lineHeight) * (2.0 * double(label.text.size()) + 2.0);
        if (sx + reach < viewport.x0 || sx - reach > viewport.x1) return;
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

    // Part `part` of `parts` of the rows to draw: of the whole frame, or of the changed
    // areas' rows taken one after another (each over its own columns).
    // Parts start on multiples of eight rows: a picture turned a quarter is copied eight
    // rows at a time, a remainder row by row.
    static int64_t PartStart(int64_t rows, int part, int parts) {
        return part >= parts ? rows : std::min(rows, (rows * part / parts) & ~int64_t(7));
    }
    void DrawBand(int part, int parts) {
        Image& f = *frame;
        if (!partial) {
            DrawRows(f, {0, f.width, int(PartStart(f.height, part, parts)), int(PartStart(f.height, part + 1, parts))});
            return;
        }
        const int64_t a = PartStart(dirtyRows, part, parts), b = PartStart(dirtyRows, part + 1, parts);
        int64_t at = 0;
        for (const raster::Clip& d : dirty) {
            const int64_t s = std::max(a, at), e = std::min(b, at + (d.r1 - d.r0));
            if (s < e) DrawRows(f, {d.x0, d.x1, d.r0 + int(s - at), d.r0 + int(e - at)});
            at += d.r1 - d.r0;
        }
    }

    // The area `band` (whole rows, or the changed columns of them) of every pass of the
    // group in turn, each finished by its colour-map post effects (in the band's own
    // thread: a nested loop on the pool would run inline anyway) before the next pass
    // draws over them, while the rows are in the cache.
    void DrawRows(Image& f, const raster::Clip& band) {
        for (size_t g = 0; g < groupSize; ++g) {
            const Pass& p = group[g];
            DrawBandRows(f, p, clearFrame && g == 0, band);
            const int a = std::max(band.r0, p.rect.y), b = std::min(band.r1, p.rect.y + p.rect.height);
            const int x0 = std::max(band.x0, p.rect.x), x1 = std::min(band.x1, p.rect.x + p.rect.width);
            if (a >= b || x0 >= x1) continue;
            for (int i = 0; i < p.fusedCount; ++i) p.fused[i]->ApplyPostEffect(f, {x0, a, x1 - x0, b - a}, inlinePool);
        }
    }

    void DrawBandRows(Image& f, const Pass& p, bool clear, const raster::Clip& band) {
        // What a later pass paints over in full is left out: up to four rectangles remain.
        const raster::Clip h = p.hidden.Intersect(band);
        if (h.empty()) {
            DrawRect(f, p, clear, band);
            return;
        }
        DrawRect(f, p, clear, {band.x0, band.x1, band.r0, h.r0});
        DrawRect(f, p, clear, {band.x0, band.x1, h.r1, band.r1});
        DrawRect(f, p, clear, {band.x0, h.x0, h.r0, h.r1});
        DrawRect(f, p, clear, {h.x1, band.x1, h.r0, h.r1});
    }

    void DrawRect(Image& f, const Pass& p, bool clear, const raster::Clip& band) {
        if (band.empty()) return;
        const raster::Clip clip = p.viewport.Intersect(band);
        // The cores of this pass and of the later ones drawn by the same bands: their post
        // effects, if any, change each pixel in place, so a core sets its pixels whatever
        // the passes before it left there.
        const size_t coreEnd = group ? group[groupSize - 1].endCore : p.endCore;
        if (skipPaintedOver && !clip.empty()) {
            // Rows where an opaque core starts or ends within the band split it, so that each
            // part knows which cores span all of its rows.
            int cutRows[2 * kMaxCuts];
            int n = 0;
            for (size_t c = p.firstCore; c < coreEnd && n + 2 <= 2 * kMaxCuts; ++c) {
                const raster::Clip& k = items[cores[c]].core;
                if (k.x1 <= clip.x0 || k.x0 >= clip.x1 || k.r1 <= clip.r0 || k.r0 >= clip.r1) continue;
                for (int r : {k.r0, k.r1})
                    if (r > clip.r0 && r < clip.r1) cutRows[n++] = r;
            }
            if (n > 0) {
                std::sort(cutRows, cutRows + n);
                int r = band.r0;
                for (int k = 0; k <= n; ++k) {
                    const int e = k < n ? cutRows[k] : band.r1;
                    if (e > r) DrawRect(f, p, clear, {band.x0, band.x1, r, e});
                    r = std::max(r, e);
                }
                return;
            }
        }
        if (clear) {
            // The first camera's viewport is drawn over in full; only the rest is cleared.
            static constexpr uint8_t kBlack[4] = {0, 0, 0, 255};
            if (clip.empty() || !p.viewportFilled) {
                raster::Fill(f, band, kBlack);
            } else {
                raster::Fill(f, {band.x0, band.x1, band.r0, clip.r0}, kBlack);
                raster::Fill(f, {band.x0, band.x1, clip.r1, band.r1}, kBlack);
                raster::Fill(f, {band.x0, clip.x0, clip.r0, clip.r1}, kBlack);
                raster::Fill(f, {clip.x1, band.x1, clip.r0, clip.r1}, kBlack);
            }
        }
        if (clip.empty()) return;
        if (p.clearViewport) raster::Fill(f, clip, p.clearColor);
        // Columns that a later item (of this pass or a later one) sets in all these rows
        // whatever is below it (the opaque middle of a picture over a button face and a
        // band): items that come out the same when drawn in pieces leave them out.
        Cut cuts[kMaxCuts];
        int cutCount = 0;
        if (skipPaintedOver) {
            for (size_t c = p.firstCore; c < coreEnd && cutCount < kMaxCuts; ++c) {
                const size_t j = cores[c];
                const raster::Clip& k = items[j].core;
                if (k.empty() || k.r0 > clip.r0 || k.r1 < clip.r1) continue;
                const int x0 = std::max(k.x0, clip.x0), x1 = std::min(k.x1, clip.x1);
                if (x0 < x1) cuts[cutCount++] = {j, x0, x1};
            }
        }
        for (size_t i = p.firstItem; i < p.endItem; ++i) {
            const DrawItem& item = items[i];
            const raster::Clip c = item.visible.Intersect(clip);
            if (c.empty()) continue;
            const bool copy = !item.text && item.cached >= 0 && c.x0 == item.quad.bounds.x0;
            auto draw = [&](const raster::Clip& piece) {
                if (item.text) {
                    for (int g = item.glyphBegin; g < item.glyphEnd; ++g) raster::DrawGlyph(f, piece, glyphs[size_t(g)]);
                } else if (copy) {
                    const CachedQuad& cq = cache[item.cached];
                    if (cq.asPlane)
                        raster::BlendAlphaPlane(f, piece, cq.plane, cq.clearRuns.data(), cq.key.bounds.x0, cq.key.bounds.r0);
                    else
                        raster::BlendFiltered(f, piece, cq.filtered, cq.clearRuns.data(), cq.key.bounds.x0, cq.key.bounds.r0);
                } else {
                    raster::DrawQuad(f, piece, item.quad);
                }
            };
            // Glyphs, solid colours and kept copies give every pixel the same bytes however
            // the span is cut; a textured quad steps its texels from the first column drawn.
            const bool pieces = item.text || !item.quad.texture || copy;
            if (!pieces) {
                draw(c);
                continue;
            }
            const long long drawn = DrawAround(c, i, cuts, cutCount, draw);
            if (drawn < 0) draw(c);
            else if (drawn < c.Area()) leftOut.fetch_add(c.Area() - drawn, std::memory_order_relaxed);
        }
    }

    struct Cut {
        size_t item;
        int x0, x1;
    };
    static constexpr int kMaxCuts = 16;

    // Draws the columns of `c` that no cut of an item after `i` takes out, piece by piece,
    // and returns the pixels drawn; -1 (nothing drawn) when no such cut meets `c`.
    template <typename Draw>
    static long long DrawAround(const raster::Clip& c, size_t i, const Cut* cuts, int count, Draw& draw) {
        int x0[kMaxCuts], x1[kMaxCuts];
        int n = 0;
        for (int k = 0; k < count; ++k) {
            if (cuts[k].item <= i || cuts[k].x1 <= c.x0 || cuts[k].x0 >= c.x1) continue;
            // Kept in order of their left edge.
            int at = n++;
            for (; at > 0 && x0[at - 1] > cuts[k].x0; --at) {
                x0[at] = x0[at - 1];
                x1[at] = x1[at - 1];
            }
            x0[at] = cuts[k].x0;
            x1[at] = cuts[k].x1;
        }
        if (n == 0) return -1;
        long long drawn = 0;
        auto piece = [&](int a, int b) {
            const raster::Clip p{a, b, c.r0, c.r1};
            draw(p);
            drawn += p.Area();
        };
        int x = c.x0;
        for (int k = 0; k < n && x < c.x1; ++k) {
            if (x0[k] > x) piece(x, std::min(x0[k], c.x1));
            x = std::max(x, x1[k]);
        }
        if (x < c.x1) piece(x, c.x1);
        return drawn;
    }

    // Pixels of `c` that this frame draws.
    long long PixelsDrawn(const raster::Clip& c) const {
        if (!partial) return c.Area();
        long long n = 0;
        for (const raster::Clip& d : dirty) n += d.Intersect(c).Area();
        return n;
    }

    // A rough measure of a pass's work in the rows drawn, in pixels blended: its items,
    // its clears (plain stores) at an eighth, its colour maps at two each.
    long long PassPixels(const Image& f, const Pass& p, bool clear) const {
        long long fills = 0;
        if (clear) fills += PixelsDrawn({0, f.width, 0, f.height});
        if (p.clearViewport) fills += PixelsDrawn(p.viewport);
        long long pixels = fills / 8;
        for (size_t i = p.firstItem; i < p.endItem; ++i) {
            const raster::Clip& v = items[i].visible;
            pixels += PixelsDrawn(v);
        }
        if (p.fusedCount > 0) pixels += 2LL * p.fusedCount * PixelsDrawn(p.viewport);
        return pixels;
    }

    // Draws passes [first, first + count) with one loop over the rows. Every worker that
    // joins costs a wake-up and a cold cache (the colour tables fetched into it again), so
    // the loop takes one thread per pixelsPerThread of work (a millisecond unless the
    // caller allows more): a group with little to draw runs on the calling thread, and a
    // frame drawn at the display's pace does not spread a few milliseconds over every core.
    void RunBands(Image& f, const Pass* first, size_t count) {
        frame = &f;
        group = first;
        groupSize = count;
        bool fused = false;
        long long pixels = 0;
        for (size_t g = 0; g < count; ++g) {
            fused = fused || first[g].fusedCount > 0;
            pixels += PassPixels(f, first[g], clearFrame && g == 0);
        }
        const int threads = int(std::clamp<long long>(pixels / pixelsPerThread + 1, 1, pool.size()));
        const int rows = partial ? dirtyRows : f.height;
        int parts = threads <= 1 ? 1 : std::max(1, std::min(rows / 8, threads * 4));
        // Bands that a colour map finishes are kept small enough to stay in the cache.
        if (fused) parts = std::max(parts, (rows + kFusedBandRows - 1) / kFusedBandRows);
        pool.ParallelFor(parts, bandFn, threads);
        clearFrame = false;
        group = nullptr;
        groupSize = 0;
    }

    // Builds and sorts the camera's draw list; false when its viewport is empty.
    bool PrepareCamera(Camera& cam, const Image& f, Pass& pass) {
        const double W = f.width, H = f.height;
        const Rect vp = cam.viewport;
        const double px = vp.x * W, py = vp.y * H, pw = vp.width * W, ph = vp.height * H;
        const int x0 = int(std::clamp(std::floor(px), 0.0, W)), x1 = int(std::clamp(std::floor(px + pw), 0.0, W));
        const int y0 = int(std::clamp(std::floor(py), 0.0, H)), y1 = int(std::clamp(std::floor(py + ph), 0.0, H));
        if (x0 >= x1 || y0 >= y1 || !(cam.orthographicSize > 0)) return false;
        pass.camera = &cam;
        pass.viewport = {x0, x1, f.height - y1, f.height - y0};
        pass.rect = {x0, f.height - y1, x1 - x0, y1 - y0};
        viewport = pass.viewport;

        const Vec3 cp = cam.gameObject()->worldPosition();
        const View view{(x0 + x1) / 2.0, (y0 + y1) / 2.0, ph / (2.0 * cam.orthographicSize), cp.x, cp.y, H};

        const size_t begin = items.size();
        const size_t glyphsBefore = glyphs.size();
        for (const RenderableEntry& e : renderables) {
            Renderable& r = *e.renderable;
            if (!r.visible || !((cam.cullingMask >> (e.object->layer & 31)) & 1u)) continue;
            Affine2D m = e.object->WorldMatrix();
            CleanMatrix(m);
            if (auto* label = dynamic_cast<TextLabel*>(&r)) AddText(view, e, m, *label);
            else if (auto* ps = dynamic_cast<ParticleSystem*>(&r)) AddParticles(view, e, m, *ps);
            else AddQuad(view, e, m);
        }
        std::sort(items.begin() + std::ptrdiff_t(begin), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.layerOrder != b.layerOrder) return a.layerOrder < b.layerOrder;
            if (a.order != b.order) return a.order < b.order;
            if (a.z != b.z) return a.z > b.z;
            if (a.tree != b.tree) return a.tree < b.tree;
            return a.sub < b.sub;
        });
        pass.endItem = items.size();
        for (size_t i = begin; i < pass.endItem; ++i) {
            DrawItem& it = items[i];
            it.covers = !it.text && raster::CoversBounds(it.quad);
            it.visible = it.quad.bounds;
        }

        // Drawing starts at the last covering quad that fills the whole viewport: nothing
        // below it (the clear included) can show.
        pass.firstItem = begin;
        pass.covered = false;
        for (size_t i = pass.endItem; i-- > begin;) {
            if (items[i].covers && items[i].quad.bounds == pass.viewport) {
                pass.firstItem = i;
                pass.covered = true;
                break;
            }
        }
        // Large items leave out what later covering items paint over (when what is left
        // stays a rectangle): full-screen backgrounds under opaque bars.
        for (size_t i = pass.firstItem; i < pass.endItem; ++i) {
            DrawItem& it = items[i];
            if (it.text || it.visible.Area() < (1 << 14)) continue;
            for (size_t j = i + 1; j < pass.endItem && !it.visible.empty(); ++j)
                if (items[j].covers) it.visible = it.visible.Without(items[j].quad.bounds);
        }
        pass.firstCore = cores.size();
        for (size_t i = pass.firstItem; i < pass.endItem; ++i) {
            DrawItem& it = items[i];
            it.core = it.covers ? it.visible : it.core.Intersect(it.visible);
            if (!it.core.empty()) cores.push_back(i);
        }
        pass.endCore = cores.size();
        pass.clearViewport = cam.clear == ClearMode::SolidColor && !pass.covered;
        pass.viewportFilled = pass.covered || pass.clearViewport;
        pass.clearColor[0] = To8(cam.background.r);
        pass.clearColor[1] = To8(cam.background.g);
        pass.clearColor[2] = To8(cam.background.b);
        pass.clearColor[3] = To8(cam.background.a);
        pass.postEffects = false;
        pass.fusedCount = 0;
        bool fusable = true;
        for (const auto& c : cam.gameObject()->components()) {
            if (!c->enabled()) continue;
            auto* pe = dynamic_cast<PostEffect*>(c.get());
            if (!pe) continue;
            pe->PreparePostEffect();
            if (!pe->postEffectActive()) continue;
            pass.postEffects = true;
            fusable = fusable && pe->PostEffectPointwise() && pass.fusedCount < Pass::kFusedEffects;
            if (fusable) pass.fused[pass.fusedCount++] = pe;
        }
        if (!fusable) pass.fusedCount = 0;
        stats.drawCalls += int(pass.endItem - begin);
        stats.textGlyphs += int(glyphs.size() - glyphsBefore);
        return true;
    }

    // A pass need not draw what a later pass paints over in full, as long as no post
    // effect in between (its own included) reads those pixels.
    void FindHiddenAreas() {
        for (size_t p = 0; p < passes.size(); ++p) {
            passes[p].hidden = {};
            for (size_t q = p + 1; q < passes.size(); ++q) {
                if (passes[q - 1].postEffects) break;
                if (!passes[q].covered) continue;
                const raster::Clip h = passes[q].viewport;
                if (h.Area() > passes[p].hidden.Area()) passes[p].hidden = h;
            }
        }
    }

    // Whether a pass's post effects (if any) are finished band by band as it is drawn:
    // the next pass can then be drawn by the same bands.
    static bool FinishedInBands(const Pass& p) { return !p.postEffects || p.fusedCount > 0; }

    // Consecutive passes are drawn together, band by band, up to and including the first
    // whose post effects work on the whole picture (they run once its loop is over).
    void DrawPasses(Image& f) {
        for (size_t i = 0; i < passes.size();) {
            size_t j = i + 1;
            while (j < passes.size() && FinishedInBands(passes[j - 1])) ++j;
            RunBands(f, &passes[i], j - i);
            ApplyWholePostEffects(passes[j - 1], f);
            i = j;
        }
    }

    void ApplyWholePostEffects(const Pass& p, Image& f) {
        if (FinishedInBands(p)) return;
        for (const auto& c : p.camera->gameObject()->components()) {
            if (!c->enabled()) continue;
            auto* pe = dynamic_cast<PostEffect*>(c.get());
            if (!pe || !pe->postEffectActive()) continue;
            if (!partial) {
                pe->ApplyPostEffect(f, p.rect, pool);
                continue;
            }
            for (const raster::Clip& d : dirty) {
                const int a = std::max(d.r0, p.rect.y), b = std::min(d.r1, p.rect.y + p.rect.height);
                const int x0 = std::max(d.x0, p.rect.x), x1 = std::min(d.x1, p.rect.x + p.rect.width);
                if (a < b && x0 < x1) pe->ApplyPostEffect(f, {x0, a, x1 - x0, b - a}, pool);
            }
        }
    }

    // Everything a frame's pixels are made of, written out field by field: the passes,
    // every item they draw (mappings, colours, the version of each texture, the coverage
    // bytes of every glyph) and the keys of the post effects. Two frames with the same
    // description into the same buffer come out the same, so the second is not drawn.
    // The description is kept in parts (each pass's header, its post effects' keys, each
    // item with the area it paints), so a frame that differs from the last one only in
    // some items is drawn again only over the areas those items painted or paint now
    // (the rows they span, over the columns that changed in them).
    struct DescribedItem {
        uint32_t begin = 0, end = 0;
        raster::Clip area;  // what it paints
    };
    struct DescribedPass {
        uint32_t headBegin = 0, headEnd = 0, postEnd = 0;
        uint32_t firstItem = 0, items = 0;
        raster::Clip viewport;
    };
    struct Description {
        std::vector<uint8_t> bytes;
        uint32_t frameEnd = 0;  // the frame's size and pass count
        std::vector<DescribedPass> passes;
        std::vector<DescribedItem> items;
        // Every post effect is a colour map: a part of the frame may be drawn on its own.
        bool pointwise = true;
    };
    Description description, lastDescription;
    const uint8_t* lastTarget = nullptr;
    bool lastKnown = false;

    // The areas of the frame drawn this time, their rows in order and apart (each over
    // the columns that changed in them); the whole frame when `partial` is false.
    std::vector<raster::Clip> dirty;
    int dirtyRows = 0;
    bool partial = false;

    // Appended by resize and copy: GCC 12 at -O3 reports a false -Wstringop-overflow and
    // -Warray-bounds for vector::insert of a few bytes right after clear().
    template <typename T>
    void Put(T v) {
        static_assert(std::is_arithmetic_v<T>);
        PutBytes(reinterpret_cast<const uint8_t*>(&v), sizeof(T));
    }
    void Put(const raster::Clip& c) {
        for (int v : {c.x0, c.x1, c.r0, c.r1}) Put(v);
    }
    void Put(const raster::Affine& a) {
        for (double v : {a.fx, a.fy, a.f0}) Put(v);
    }
    void PutBytes(const uint8_t* p, size_t n) {
        if (n == 0) return;
        std::vector<uint8_t>& d = description.bytes;
        const size_t at = d.size();
        d.resize(at + n);
        std::memcpy(d.data() + at, p, n);
    }
    uint32_t Written() const { return uint32_t(description.bytes.size()); }

    void DescribeItem(const DrawItem& it) {
        Put(it.visible);
        Put(uint8_t(it.text));
        if (it.text) {
            Put(it.glyphEnd - it.glyphBegin);
            for (int g = it.glyphBegin; g < it.glyphEnd; ++g) {
                const raster::GlyphBlit& b = glyphs[size_t(g)];
                for (int v : {b.x, b.row, b.width, b.height}) Put(v);
                PutBytes(b.color, 4);
                for (int r = 0; r < b.height; ++r) PutBytes(b.coverage + size_t(r) * size_t(b.pitch), size_t(b.width));
            }
            return;
        }
        const raster::Quad& q = it.quad;
        for (const raster::Affine* a : {&q.u, &q.v, &q.tx, &q.ty}) Put(*a);
        Put(q.bounds);
        Put(it.textureVersion);
        Put(uint8_t(int(q.wrap) | q.bilinear << 4 | q.opaqueTexture << 5));
        PutBytes(q.tint, 4);
    }

    // False when a post effect cannot say what it depends on.
    bool Describe(const Image& f) {
        Description& d = description;
        d.bytes.clear();
        d.passes.clear();
        d.items.clear();
        d.pointwise = true;
        Put(f.width);
        Put(f.height);
        Put(passes.size());
        d.frameEnd = Written();
        for (const Pass& p : passes) {
            DescribedPass dp;
            dp.headBegin = Written();
            dp.viewport = p.viewport;
            Put(p.viewport);
            Put(p.hidden);
            Put(uint8_t(p.clearViewport | p.viewportFilled << 1 | p.postEffects << 2));
            PutBytes(p.clearColor, 4);
            dp.headEnd = Written();
            if (p.postEffects) {
                for (const auto& c : p.camera->gameObject()->components()) {
                    if (!c->enabled()) continue;
                    auto* pe = dynamic_cast<PostEffect*>(c.get());
                    if (!pe || !pe->postEffectActive()) continue;
                    uint64_t key = 0;
                    if (!pe->PostEffectKey(key)) return false;
                    d.pointwise = d.pointwise && pe->PostEffectPointwise();
                    Put(typeid(*pe).hash_code());
                    Put(key);
                }
            }
            dp.postEnd = Written();
            dp.firstItem = uint32_t(d.items.size());
            dp.items = uint32_t(p.endItem - p.firstItem);
            for (size_t i = p.firstItem; i < p.endItem; ++i) {
                DescribedItem di;
                di.begin = Written();
                DescribeItem(items[i]);
                di.end = Written();
                di.area = items[i].visible;
                d.items.push_back(di);
            }
            d.passes.push_back(dp);
        }
        return true;
    }

    static bool SameBytes(const Description& a, uint32_t ab, uint32_t ae, const Description& b, uint32_t bb,
                          uint32_t be) {
        return ae - ab == be - bb && std::memcmp(a.bytes.data() + ab, b.bytes.data() + bb, ae - ab) == 0;
    }

    // The areas in which this frame may differ from the last one drawn into the same
    // buffer, into `dirty`; false when the frame must be drawn in full (another size,
    // other passes, a pass with another viewport, hidden area or clear). A pass whose
    // post effects or number of items changed is drawn over its viewport; otherwise only
    // the areas of the items that changed, where they were and where they are now.
    bool FindChangedRows(const Description& now, const Description& last) {
        dirty.clear();
        if (!SameBytes(now, 0, now.frameEnd, last, 0, last.frameEnd) || now.passes.size() != last.passes.size())
            return false;
        auto add = [&](const raster::Clip& c) {
            if (!c.empty()) dirty.push_back(c);
        };
        for (size_t p = 0; p < now.passes.size(); ++p) {
            const DescribedPass& a = now.passes[p];
            const DescribedPass& b = last.passes[p];
            if (!SameBytes(now, a.headBegin, a.headEnd, last, b.headBegin, b.headEnd)) return false;
            if (a.items != b.items || !SameBytes(now, a.headEnd, a.postEnd, last, b.headEnd, b.postEnd)) {
                add(a.viewport);
                continue;
            }
            for (uint32_t i = 0; i < a.items; ++i) {
                const DescribedItem& x = now.items[a.firstItem + i];
                const DescribedItem& y = last.items[b.firstItem + i];
                if (SameBytes(now, x.begin, x.end, last, y.begin, y.end)) continue;
                add(x.area);
                add(y.area);
            }
        }
        // Areas that overlap are joined into the rectangle around them (so is one that
        // continues another over the same columns), so every pixel is drawn once; areas
        // side by side in the same rows (the thumbnails along a strip) stay apart, and the
        // gaps between them are not drawn. A textured quad's texel positions are stepped
        // from the first column drawn, so a row of it started anywhere else may differ in
        // the last bit of a weight: an area that takes in part of a textured quad takes in
        // all its columns, and areas that grow into each other are joined again.
        auto meet = [](const raster::Clip& a, const raster::Clip& b) {
            const bool rows = a.r0 < b.r1 && b.r0 < a.r1, columns = a.x0 < b.x1 && b.x0 < a.x1;
            return (rows && columns) || (a.x0 == b.x0 && a.x1 == b.x1 && (a.r1 == b.r0 || b.r1 == a.r0));
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = 0; i < dirty.size(); ++i)
                for (size_t j = i + 1; j < dirty.size();) {
                    if (!meet(dirty[i], dirty[j])) {
                        ++j;
                        continue;
                    }
                    const raster::Clip& c = dirty[j];
                    raster::Clip& d = dirty[i];
                    d = {std::min(d.x0, c.x0), std::max(d.x1, c.x1), std::min(d.r0, c.r0), std::max(d.r1, c.r1)};
                    dirty.erase(dirty.begin() + std::ptrdiff_t(j));
                    j = i + 1;
                    changed = true;  // the larger area may now meet one before it
                }
            for (raster::Clip& d : dirty) {
                for (const Pass& p : passes) {
                    for (size_t i = p.firstItem; i < p.endItem; ++i) {
                        const DrawItem& it = items[i];
                        if (it.text || !it.quad.texture || it.visible.Intersect(d).empty()) continue;
                        if (it.visible.x0 >= d.x0 && it.visible.x1 <= d.x1) continue;
                        d.x0 = std::min(d.x0, it.visible.x0);
                        d.x1 = std::max(d.x1, it.visible.x1);
                        changed = true;
                    }
                }
            }
        }
        std::sort(dirty.begin(), dirty.end(), [](const raster::Clip& a, const raster::Clip& b) {
            return a.r0 != b.r0 ? a.r0 < b.r0 : a.x0 < b.x0;
        });
        return true;
    }

    void Render(const Scene& scene, Image& f, int w, int h, int mag, bool keep) {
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

        items.clear();
        cores.clear();
        glyphs.clear();
        passes.clear();
        for (const CameraEntry& c : cameras) {
            passes.emplace_back();
            if (!PrepareCamera(*c.camera, f, passes.back())) passes.pop_back();
        }
        FindHiddenAreas();

        partial = false;
        if (keep) {
            const bool known = Describe(f);
            if (known && lastKnown && lastTarget == f.pixels.data() && FindChangedRows(description, lastDescription)) {
                if (dirty.empty()) {
                    stats.unchanged = true;
                    return;
                }
                partial = description.pointwise;
            }
            lastKnown = known;
            lastTarget = f.pixels.data();
            std::swap(description, lastDescription);
        }
        dirtyRows = 0;
        if (partial)
            for (const raster::Clip& d : dirty) dirtyRows += d.r1 - d.r0;
        stats.drawnRows = f.height;
        if (partial) {
            // Rows of the frame, counted once however many areas side by side take them in.
            stats.drawnRows = 0;
            int end = 0;
            for (const raster::Clip& d : dirty) {
                stats.drawnRows += std::max(0, d.r1 - std::max(d.r0, end));
                end = std::max(end, d.r1);
            }
        }
        stats.firstChangedRow = 0;
        stats.endChangedRow = f.height;
        if (partial) {
            stats.firstChangedRow = f.height;
            stats.endChangedRow = 0;
            for (const raster::Clip& d : dirty) {
                stats.firstChangedRow = std::min(stats.firstChangedRow, d.r0);
                stats.endChangedRow = std::max(stats.endChangedRow, d.r1);
            }
        }
        // The quads this frame draws that are blended from a filtered copy.
        for (const Pass& p : passes) {
            for (size_t i = p.firstItem; i < p.endItem; ++i) {
                DrawItem& it = items[i];
                if (!it.owner || it.quad.tint[3] == 0 || PixelsDrawn(it.visible) == 0) continue;
                if (p.hidden.Intersect(it.visible) == it.visible) continue;
                it.cached = CachedFor(*it.owner, it.quad);
                stats.cachedQuads += it.cached >= 0 ? 1 : 0;
                stats.cachedPlanes += it.cached >= 0 && cache[it.cached].asPlane ? 1 : 0;
            }
        }

        clearFrame = true;
        leftOut.store(0, std::memory_order_relaxed);
        DrawPasses(f);
        stats.pixelsLeftOut = leftOut.load(std::memory_order_relaxed);
        if (clearFrame) {  // no camera drew anything
            const Pass none;
            RunBands(f, &none, 1);
        }
        frame = nullptr;
    }
};

SceneRenderer::SceneRenderer(int threads) : impl_(std::make_unique<Impl>(threads)) {}
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Render(const Scene& scene, Image& frame, int screenWidth, int screenHeight, int magnification,
                           bool keepUnchanged) {
    impl_->Render(scene, frame, screenWidth, screenHeight, magnification, keepUnchanged);
}

ThreadPool& SceneRenderer::pool() { return impl_->pool; }
void SceneRenderer::SetWorkPerThread(double milliseconds) {
    const double ms = std::isfinite(milliseconds) ? std::clamp(milliseconds, 0.01, 1000.0) : 1.0;
    impl_->pixelsPerThread = std::max(1LL, std::llround(ms * double(Impl::kPixelsPerMillisecond)));
}
void SceneRenderer::SetSkipPaintedOver(bool skip) { impl_->skipPaintedOver = skip; }
const SceneRenderer::Stats& SceneRenderer::lastStats() const { return impl_->stats; }

}  // namespace eng
