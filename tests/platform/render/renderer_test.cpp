// The scene renderer on tiny framebuffers with exact expected pixels: viewports and
// camera order, draw order, blending, texture wrap and filtering, rotation, mirroring,
// post effects and magnified rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderers.h"
#include "platform/render/raster.h"
#include "platform/render/renderer.h"

namespace eng {
namespace {

using Px = std::array<int, 4>;

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

// A w × h screen whose camera, when made with MakeCamera(size = h/2), shows one world
// unit per pixel with world (0, 0) at the screen's centre.
class RenderTest : public ::testing::Test {
protected:
    void Make(int w, int h, int threads = 3) {
        EngineConfig c;
        c.screenWidth = w;
        c.screenHeight = h;
        c.renderThreads = threads;
        engine.reset();  // one engine at a time
        engine = std::make_unique<Engine>(c);
    }
    Scene& scene() { return engine->scene(); }

    Camera* MakeCamera(Rect viewport, float size, Color bg, float depth = 0, ClearMode clear = ClearMode::SolidColor) {
        GameObject* o = scene().CreateObject("Camera" + std::to_string(++count));
        o->localPosition = {0, 0, -10};
        auto* cam = o->AddComponent<Camera>();
        cam->viewport = viewport;
        cam->orthographicSize = size;
        cam->background = bg;
        cam->depth = depth;
        cam->clear = clear;
        return cam;
    }
    SpriteRenderer* MakeSprite(Vec3 pos, Vec2 size, Color color, TexturePtr tex = nullptr) {
        GameObject* o = scene().CreateObject("Sprite" + std::to_string(++count));
        o->localPosition = pos;
        return o->AddComponent<SpriteRenderer>(std::move(tex), size, color);
    }
    MeshRenderer* MakeQuad(Vec3 pos, Vec3 scale, MaterialPtr mat) {
        GameObject* o = scene().CreateObject("Quad" + std::to_string(++count));
        o->localPosition = pos;
        o->localScale = scale;
        return o->AddComponent<MeshRenderer>(std::move(mat));
    }
    Image Render(int magnification = 1) {
        Image img;
        engine->RenderTo(img, magnification);
        return img;
    }
    // Pixel at column x and row y counted from the bottom.
    static Px At(const Image& img, int x, int y) {
        const uint8_t* p = img.at(x, img.RowFromBottom(y));
        return {p[0], p[1], p[2], p[3]};
    }
    static Px Rgba(Color c) {
        return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)),
                int(std::lround(c.a * 255))};
    }
    static TexturePtr Tex(int w, int h, std::initializer_list<Px> texelsTopFirst, WrapMode wrap = WrapMode::Clamp,
                          FilterMode filter = FilterMode::Point) {
        auto t = std::make_shared<Texture>(w, h);
        size_t i = 0;
        for (const Px& p : texelsTopFirst)
            for (int k = 0; k < 4; ++k) t->image.pixels[i++] = uint8_t(p[size_t(k)]);
        t->wrap = wrap;
        t->filter = filter;
        return t;
    }

    std::unique_ptr<Engine> engine;
    int count = 0;
};

// Rows (from the bottom) and columns a viewport covers: every edge rounded down.
TEST_F(RenderTest, ViewportEdgesRoundDown) {
    struct Case { Rect vp; int x0, x1, y0, y1; };
    const Case cases[] = {
        {{0, 0, 0.5f, 1}, 0, 5, 0, 10},
        {{0, 0.25f, 1, 0.5f}, 0, 10, 2, 7},        // 2.5 .. 7.5
        {{0.15f, 0.35f, 0.5f, 0.3f}, 1, 6, 3, 6},  // 1.5 .. 6.5, 3.5 .. 6.5
    };
    for (const Case& c : cases) {
        Make(10, 10);
        MakeCamera(c.vp, 5, kRed);
        const Image img = Render();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                EXPECT_EQ(At(img, x, y), inside ? Rgba(kRed) : Rgba(Color::Black())) << x << "," << y;
            }
    }
}

TEST_F(RenderTest, TwoCamerasEachDrawTheirViewportWithTheirOwnMapping) {
    Make(8, 8);
    MakeCamera({0, 0, 0.5f, 1}, 4, kRed);
    Camera* right = MakeCamera({0.5f, 0, 0.5f, 1}, 4, kBlue);
    right->gameObject()->localPosition = {10, 0, -10};
    right->cullingMask = 1u << 2;
    // Seen by the left camera only (layer 0): centred at its view's centre, column 2.
    MakeSprite({0, 0, 0}, {2, 2}, kGreen);
    // Seen by the right camera only (layer 2), centred on it: columns 5 and 6.
    SpriteRenderer* s = MakeSprite({10, 0, 0}, {2, 2}, kWhite);
    s->gameObject()->layer = 2;
    const Image img = Render();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            Px want = x < 4 ? Rgba(kRed) : Rgba(kBlue);
            if (y >= 3 && y < 5 && x >= 1 && x < 3) want = Rgba(kGreen);
            if (y >= 3 && y < 5 && x >= 5 && x < 7) want = Rgba(kWhite);
            EXPECT_EQ(At(img, x, y), want) << x << "," << y;
        }
}

TEST_F(RenderTest, CamerasDrawInDepthOrderAndNothingKeepsWhatIsBelow) {
    for (bool redFirst : {true, false}) {
        Make(8, 8);
        MakeCamera({0, 0, 1, 1}, 4, kRed, redFirst ? 0 : 2);
        MakeCamera({0, 0, 1, 1}, 4, kGreen, 1);
        EXPECT_EQ(At(Render(), 3, 3), redFirst ? Rgba(kGreen) : Rgba(kRed));
    }
    Make(8, 8);
    MakeCamera({0, 0, 1, 1}, 4, kRed, 0)->cullingMask = ~(1u << 5);
    Camera* top = MakeCamera({0, 0, 1, 1}, 4, kGreen, 1, ClearMode::Nothing);
    top->cullingMask = 1u << 5;
    MakeSprite({0, 0, 0}, {2, 2}, kBlue)->gameObject()->layer = 5;
    const Image img = Render();
    EXPECT_EQ(At(img, 0, 0), Rgba(kRed));
    EXPECT_EQ(At(img, 3, 3), Rgba(kBlue));
}

TEST_F(RenderTest, DrawOrderLayerThenOrderThenFartherFirstThenTree) {
    const int front = SortingLayers::Id("RenderTestFront");
    EXPECT_EQ(SortingLayers::Id("RenderTestFront"), front);
    EXPECT_GT(SortingLayers::Order(front), SortingLayers::Order(SortingLayers::Id("Default")));
    struct Side { int layer; int order; float z; };
    struct Case { const char* what; Side a, b; bool aOnTop; };
    // a is created first (earlier in tree order).
    const Case cases[] = {
        {"tree order", {0, 0, 0}, {0, 0, 0}, false},
        {"sorting layer beats order", {front, -5, 0}, {0, 5, 0}, true},
        {"order beats z", {0, 1, 5}, {0, 0, -5}, true},
        {"farther (larger z) first", {0, 0, -1}, {0, 0, 1}, true},
        {"farther first, other way", {0, 0, 1}, {0, 0, -1}, false},
    };
    for (const Case& c : cases) {
        Make(8, 8);
        MakeCamera({0, 0, 1, 1}, 4, Color::Black());
        SpriteRenderer* a = MakeSprite({0, 0, c.a.z}, {4, 4}, kRed);
        SpriteRenderer* b = MakeSprite({0, 0, c.b.z}, {4, 4}, kGreen);
        a->sortingLayer = c.a.layer;
        a->sortingOrder = c.a.order;
        b->sortingLayer = c.b.layer;
        b->sortingOrder = c.b.order;
        EXPECT_EQ(At(Render(), 4, 4), c.aOnTop ? Rgba(kRed) : Rgba(kGreen)) << c.what;
    }
}

TEST_F(RenderTest, HiddenInactiveAndCulledDrawablesAreSkipped) {
    Make(8, 8);
    Camera* cam = MakeCamera({0, 0, 1, 1}, 4, Color::Black());
    MakeSprite({-2, 0, 0}, {2, 2}, kRed)->visible = false;
    MakeSprite({2, 0, 0}, {2, 2}, kRed)->gameObject()->SetActive(false);
    MakeSprite({0, 2, 0}, {2, 2}, kRed)->SetEnabled(false);
    MakeSprite({0, -2, 0}, {2, 2}, kRed)->gameObject()->layer = 7;
    cam->cullingMask = ~(1u << 7);
    const Image img = Render();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(At(img, x, y), Rgba(Color::Black())) << x << "," << y;
}

// Straight-alpha source over: colour = src·a + dst·(1 − a), alpha = a + dst·(1 − a).
TEST_F(RenderTest, AlphaBlendingValues) {
    struct Case { Color bg; Color color; float alpha; TexturePtr tex; Color want; };
    const Case cases[] = {
        {kWhite, {1, 0, 0, 0.5f}, 1, nullptr, {1, 0.5f, 0.5f, 1}},
        {kWhite, {1, 0, 0, 1}, 0.5f, nullptr, {1, 0.5f, 0.5f, 1}},
        {Color::Black(), {0, 0, 1, 0.5f}, 0.5f, nullptr, {0, 0, 0.25f, 1}},
        {{0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 0.25f}, 1, nullptr, {0.4f, 0.55f, 0.7f, 1}},
        // Texel alpha × tint alpha, texel colour × tint colour.
        {Color::Black(), {1, 1, 1, 1}, 1, Tex(1, 1, {{0, 0, 255, 128}}), {0, 0, 128 / 255.0f, 1}},
        {kWhite, {1, 0.5f, 1, 0.5f}, 1, Tex(1, 1, {{255, 255, 0, 255}}), {1, 0.75f, 0.5f, 1}},
        {{0, 0, 0, 0}, {1, 0, 0, 0.5f}, 1, nullptr, {0.5f, 0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        Make(4, 4);
        MakeCamera({0, 0, 1, 1}, 2, c.bg);
        SpriteRenderer* s = MakeSprite({0, 0, 0}, {4, 4}, c.color, c.tex);
        s->alpha = c.alpha;
        const Px got = At(Render(), 1, 2);
        const Px want = Rgba(c.want);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1) << "channel " << k;
    }
}

// Bilinear filtering happens on premultiplied texels: a transparent texel's colour
// never shows.
TEST_F(RenderTest, FilteringDoesNotBleedTransparentColour) {
    Make(8, 1);
    MakeCamera({0, 0, 1, 1}, 0.5f, kWhite);
    auto tex = Tex(2, 1, {{255, 0, 0, 255}, {0, 255, 0, 0}}, WrapMode::Clamp, FilterMode::Bilinear);
    MakeSprite({0, 0, 0}, {8, 1}, kWhite, tex);
    const Image img = Render();
    int prevGreen = -1;
    for (int x = 0; x < 8; ++x) {
        const Px p = At(img, x, 0);
        EXPECT_EQ(p[0], 255) << x;
        EXPECT_EQ(p[1], p[2]) << "green bled in at " << x;
        EXPECT_GE(p[1], prevGreen) << "coverage must fall off monotonically";
        prevGreen = p[1];
    }
    EXPECT_EQ(At(img, 0, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(At(img, 7, 0), (Px{255, 255, 255, 255}));
}

TEST_F(RenderTest, WrapModesOfMaterialTextures) {
    const Px A{255, 0, 0, 255}, B{0, 0, 255, 255};
    struct Case { WrapMode wrap; std::array<Px, 8> want; };
    const Case cases[] = {
        {WrapMode::Mirror, {A, A, B, B, B, B, A, A}},
        {WrapMode::Repeat, {A, A, B, B, A, A, B, B}},
        {WrapMode::Clamp, {A, A, B, B, B, B, B, B}},
    };
    for (const Case& c : cases) {
        Make(8, 2);
        MakeCamera({0, 0, 1, 1}, 1, Color::Black());
        auto mat = std::make_shared<Material>();
        mat->mainTexture = Tex(2, 1, {A, B}, c.wrap);
        mat->textureScale = {2, 1};
        MakeQuad({0, 0, 0}, {8, 2, 1}, mat);
        const Image img = Render();
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 2; ++y) EXPECT_EQ(At(img, x, y), c.want[size_t(x)]) << int(c.wrap) << " x=" << x;
    }
}

TEST_F(RenderTest, TextureOffsetShiftsThePicture) {
    const Px A{255, 0, 0, 255}, B{0, 0, 255, 255};
    Make(4, 1);
    MakeCamera({0, 0, 1, 1}, 0.5f, Color::Black());
    auto mat = std::make_shared<Material>();
    mat->mainTexture = Tex(2, 1, {A, B}, WrapMode::Repeat);
    mat->textureOffset = {0.5f, 0};
    MakeQuad({0, 0, 0}, {4, 1, 1}, mat);
    const Image img = Render();
    EXPECT_EQ(At(img, 0, 0), B);
    EXPECT_EQ(At(img, 1, 0), B);
    EXPECT_EQ(At(img, 2, 0), A);
    EXPECT_EQ(At(img, 3, 0), A);
}

TEST_F(RenderTest, RotatedQuadCoversPixelsInsideIt) {
    Make(8, 8);
    MakeCamera({0, 0, 1, 1}, 4, Color::Black());
    // A square of diagonal 4.4 turned by 45°: the pixels whose centres satisfy
    // |dx| + |dy| < 2.2 around the screen centre (no centre lies near an edge).
    SpriteRenderer* s = MakeSprite({0, 0, 0}, {4.4f / std::sqrt(2.0f), 4.4f / std::sqrt(2.0f)}, kWhite);
    s->gameObject()->localRotation = 45;
    const Image img = Render();
    int covered = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = std::fabs(x + 0.5 - 4) + std::fabs(y + 0.5 - 4) < 2.2;
            covered += inside;
            EXPECT_EQ(At(img, x, y), inside ? Rgba(kWhite) : Rgba(Color::Black())) << x << "," << y;
        }
    EXPECT_EQ(covered, 12);
}

// A 2 × 2 picture turned counter-clockwise by 90°: its top-left texel ends bottom-left.
TEST_F(RenderTest, QuarterTurnMovesTexelsCounterClockwise) {
    const Px TL{255, 0, 0, 255}, TR{0, 255, 0, 255}, BL{0, 0, 255, 255}, BR{255, 255, 255, 255};
    Make(4, 4);
    MakeCamera({0, 0, 1, 1}, 2, Color::Black());
    auto mat = std::make_shared<Material>();
    mat->mainTexture = Tex(2, 2, {TL, TR, BL, BR});
    MakeQuad({0, 0, 0}, {4, 4, 1}, mat)->gameObject()->localRotation = 90;
    const Image img = Render();
    EXPECT_EQ(At(img, 0, 0), TL);  // bottom-left
    EXPECT_EQ(At(img, 3, 0), BL);  // bottom-right
    EXPECT_EQ(At(img, 0, 3), TR);  // top-left
    EXPECT_EQ(At(img, 3, 3), BR);  // top-right
}

TEST_F(RenderTest, NegativeScaleAndFlipXMirrorThePicture) {
    const Px L{255, 0, 0, 255}, R{0, 255, 0, 255};
    for (int variant = 0; variant < 3; ++variant) {
        Make(4, 2);
        MakeCamera({0, 0, 1, 1}, 1, Color::Black());
        auto tex = Tex(2, 1, {L, R});
        bool mirrored = false;
        if (variant == 0) {  // mesh with negative x scale
            auto mat = std::make_shared<Material>();
            mat->mainTexture = tex;
            MakeQuad({0, 0, 0}, {-4, 2, 1}, mat);
            mirrored = true;
        } else {  // sprite, flipped or not
            SpriteRenderer* s = MakeSprite({0, 0, 0}, {4, 2}, kWhite, tex);
            s->flipX = variant == 2;
            mirrored = s->flipX;
        }
        const Image img = Render();
        EXPECT_EQ(At(img, 0, 1), mirrored ? R : L) << variant;
        EXPECT_EQ(At(img, 3, 0), mirrored ? L : R) << variant;
    }
}

TEST_F(RenderTest, UnscaledTextureIsCopiedExactly) {
    Make(4, 4);
    MakeCamera({0, 0, 1, 1}, 2, Color::Black());
    std::array<Px, 16> texels;
    for (size_t i = 0; i < 16; ++i) texels[i] = {int(i * 16), 255 - int(i * 8), int(i * 3), i == 5 ? 100 : 255};
    auto t = std::make_shared<Texture>(4, 4);
    for (size_t i = 0; i < 16; ++i)
        for (size_t k = 0; k < 4; ++k) t->image.pixels[i * 4 + k] = uint8_t(texels[i][k]);
    MakeSprite({0, 0, 0}, {4, 4}, kWhite, t);
    for (FilterMode f : {FilterMode::Bilinear, FilterMode::Point}) {
        t->filter = f;
        for (bool opaque : {false, true}) {
            t->image.pixels[5 * 4 + 3] = opaque ? 255 : 100;
            t->MarkChanged();
            const Image img = Render();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    Px want = texels[size_t(r * 4 + c)];
                    if (r * 4 + c == 5) {
                        if (!opaque) {  // blended over black
                            want = {int(std::lround(want[0] * 100 / 255.0)), int(std::lround(want[1] * 100 / 255.0)),
                                    int(std::lround(want[2] * 100 / 255.0)), 255};
                        } else {
                            want[3] = 255;
                        }
                    }
                    const uint8_t* p = img.at(c, r);
                    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(p[k], want[k], 1) << r << "," << c;
                }
        }
    }
}

// Colour maps run in the renderer's bands, on several threads at once: what the effects
// below record is guarded.
class InvertEffect : public Component, public PostEffect {
public:
    bool active = true;
    std::mutex mu;
    IntRect lastRect{-1, -1, -1, -1};
    void ApplyPostEffect(Image& frame, IntRect rect, ThreadPool&) override {
        {
            std::lock_guard<std::mutex> lock(mu);
            lastRect = rect;
        }
        for (int r = rect.y; r < rect.y + rect.height; ++r)
            for (int c = rect.x; c < rect.x + rect.width; ++c)
                for (int k = 0; k < 3; ++k) frame.at(c, r)[k] = uint8_t(255 - frame.at(c, r)[k]);
    }
    bool postEffectActive() const override { return active; }
};

// An inverting effect that says what its result depends on.
class KeyedInvert : public InvertEffect {
public:
    uint64_t key = 1;
    bool pointwise = false;
    std::atomic<int> rowsApplied{0};  // rows it ran over in the last frame
    std::atomic<int> pixelsApplied{0};
    bool PostEffectKey(uint64_t& k) const override {
        k = key;
        return true;
    }
    bool PostEffectPointwise() const override { return pointwise; }
    void ApplyPostEffect(Image& frame, IntRect rect, ThreadPool& pool) override {
        rowsApplied += rect.height;
        pixelsApplied += rect.width * rect.height;
        InvertEffect::ApplyPostEffect(frame, rect, pool);
    }
};

// A colour map that records which threads ran it.
// With `meet` set, the first thread to arrive waits (up to two seconds) for a second one,
// so that a loop split over threads shows it however fast the first one is.
class ThreadRecorder : public InvertEffect {
public:
    std::set<std::thread::id> ids;
    bool meet = false;
    bool PostEffectKey(uint64_t& k) const override {
        k = 1;
        return true;
    }
    bool PostEffectPointwise() const override { return true; }
    void ApplyPostEffect(Image& frame, IntRect rect, ThreadPool& pool) override {
        {
            std::unique_lock<std::mutex> lock(mu);
            ids.insert(std::this_thread::get_id());
            arrived.notify_all();
            if (meet) arrived.wait_for(lock, std::chrono::seconds(2), [&] { return ids.size() > 1; });
        }
        InvertEffect::ApplyPostEffect(frame, rect, pool);
    }
    size_t Threads() {
        std::lock_guard<std::mutex> lock(mu);
        return ids.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mu);
        ids.clear();
    }

private:
    std::condition_variable arrived;
};

// An effect runs over its camera's viewport only, after its camera and before the later
// ones, whether it works on the whole picture or is a colour map finished band by band
// (then the cameras around it are drawn by the same bands).
TEST_F(RenderTest, PostEffectRunsOnlyOverItsCamerasViewport) {
    for (bool pointwise : {false, true}) {
        SCOPED_TRACE(pointwise ? "a colour map" : "a whole-picture effect");
        Make(8, 64);
        MakeCamera({0, 0, 1, 1}, 32, kRed, 0);
        Camera* top = MakeCamera({0, 0.5f, 1, 0.5f}, 16, kGreen, 1);
        auto* fx = top->gameObject()->AddComponent<KeyedInvert>();
        fx->pointwise = pointwise;
        // A later camera draws over the effect camera's lower rows: the effect ran before.
        MakeCamera({0, 0.5f, 0.25f, 0.25f}, 8, kBlue, 2);
        Image img = Render();
        if (!pointwise) {
            EXPECT_EQ(fx->lastRect, (IntRect{0, 0, 8, 32}));  // top half, rows counted top-first
        }
        EXPECT_EQ(fx->rowsApplied, 32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 8; ++x) {
                Px want = y < 32 ? Rgba(kRed) : Px{255, 0, 255, 255};  // inverted green
                if (x < 2 && y >= 32 && y < 48) want = Rgba(kBlue);
                ASSERT_EQ(At(img, x, y), want) << x << "," << y;
            }
        fx->active = false;
        img = Render();
        EXPECT_EQ(At(img, 5, 50), Rgba(kGreen));
        fx->active = true;
        fx->SetEnabled(false);
        img = Render();
        EXPECT_EQ(At(img, 5, 50), Rgba(kGreen));
    }
}

// Factor 2 draws at twice the resolution: a quad whose edges fall on half pixels
// covers different pixels than a 2× enlargement of the 1× picture would.
TEST_F(RenderTest, MagnifiedRenderDrawsAtHigherResolution) {
    Make(8, 8);
    MakeCamera({0, 0, 1, 1}, 4, Color::Black());
    // x and y from 4.5 to 5.5: at 1× the pixel whose centre is on the left (x = 4) and
    // on the top edge (y = 5) is covered, at 2× the four pixels 9..10 × 9..10.
    MakeSprite({1, 1, 0}, {1, 1}, kWhite);
    const Image one = Render(1);
    const Image two = Render(2);
    ASSERT_EQ(two.width, 16);
    ASSERT_EQ(two.height, 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(At(one, x, y), (x == 4 && y == 5) ? Rgba(kWhite) : Rgba(Color::Black())) << x << "," << y;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool in = x >= 9 && x < 11 && y >= 9 && y < 11;
            EXPECT_EQ(At(two, x, y), in ? Rgba(kWhite) : Rgba(Color::Black())) << x << "," << y;
        }
    // The plain frame stays at 1×.
    engine->Frame();
    EXPECT_EQ(engine->frame().width, 8);
}

// Bands split the frame between workers; the picture must not depend on how many. The
// frame is large enough for the renderer to take several threads (it takes one per about
// a millisecond of drawing), and the second camera's colour map is finished band by band.
TEST_F(RenderTest, ThreadCountDoesNotChangeThePicture) {
    Image pictures[2];
    const int threads[2] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        Make(1110, 1590, threads[i]);
        MakeCamera({0, 0, 1, 1}, 26.5f, {0.1f, 0.2f, 0.3f, 1});
        Camera* inner = MakeCamera({0.1f, 0.3f, 0.7f, 0.5f}, 5, kBlue, 1);
        inner->gameObject()->AddComponent<KeyedInvert>()->pointwise = true;
        auto tex = std::make_shared<Texture>(5, 7);
        for (size_t k = 0; k < tex->image.pixels.size(); ++k) tex->image.pixels[k] = uint8_t(k * 37 % 256);
        tex->wrap = WrapMode::Mirror;
        for (int s = 0; s < 6; ++s) {
            SpriteRenderer* sp = MakeSprite({s * 3.0f - 8, s * 4.0f - 10, float(s)}, {14, 9}, {1, 0.8f, 0.6f, 0.7f}, tex);
            sp->gameObject()->localRotation = s * 23.0f;
        }
        MakeSprite({0, 0, -1}, {40, 53}, {0.3f, 0.6f, 0.2f, 0.5f});  // a translucent layer over the whole frame
        pictures[i] = Render();
    }
    EXPECT_EQ(pictures[0].pixels, pictures[1].pixels);
}

// The work a thread is given decides how many threads a frame takes; the picture stays
// the same. A caller with a whole display period to spare asks for one thread.
TEST_F(RenderTest, WorkPerThreadDecidesHowManyThreadsDraw) {
    Make(1110, 1590, 4);
    MakeCamera({0, 0, 1, 1}, 26.5f, {0.1f, 0.2f, 0.3f, 1});
    Camera* inner = MakeCamera({0, 0, 1, 1}, 5, kBlue, 1);
    auto* fx = inner->gameObject()->AddComponent<ThreadRecorder>();
    MakeSprite({0, 0, -1}, {40, 53}, {0.3f, 0.6f, 0.2f, 0.5f});
    fx->meet = true;
    const Image spread = Render();
    EXPECT_GT(fx->Threads(), 1u) << "a frame of this size is split at the default";
    engine->renderer()->SetWorkPerThread(1000);
    fx->Clear();
    fx->meet = false;
    const Image one = Render();
    EXPECT_EQ(fx->Threads(), 1u);
    EXPECT_EQ(one.pixels, spread.pixels);
    engine->renderer()->SetWorkPerThread(std::nan(""));  // not a number: back to the default
    fx->Clear();
    fx->meet = true;
    Render();
    EXPECT_GT(fx->Threads(), 1u);
}

// A picture at a scale of one but for float noise (1 − 6e-8) is copied texel for texel,
// upright and turned, as at exactly one: a step that is not quite one texel must not
// make the far rows blend two texels each.
TEST_F(RenderTest, AScaleOfOneWithinFloatNoiseCopiesTexels) {
    for (float turn : {0.0f, 90.0f}) {
        Image pictures[2];
        for (int i = 0; i < 2; ++i) {
            Make(16, 600, 1);
            MakeCamera({0, 0, 1, 1}, 300, kRed);
            const bool turned = turn != 0;
            auto tex = std::make_shared<Texture>(turned ? 600 : 16, turned ? 16 : 600);
            for (size_t k = 0; k < tex->image.pixels.size(); ++k)
                tex->image.pixels[k] = k % 4 == 3 ? 255 : uint8_t(k * 2654435761u >> 13);
            tex->filter = FilterMode::Bilinear;
            SpriteRenderer* sp = MakeSprite({0, 0, 0}, turned ? Vec2{600, 16} : Vec2{16, 600}, kWhite, tex);
            sp->gameObject()->localRotation = turn;
            if (i == 1) sp->gameObject()->localScale = {1 - 6e-8f, 1 - 6e-8f, 1};
            pictures[i] = Render();
        }
        EXPECT_EQ(pictures[0].pixels, pictures[1].pixels) << "turned by " << turn;
    }
}

// An opaque quad over the whole viewport hides what is below it; what is above it is
// still blended over it. A first camera that does not clear shows black.
TEST_F(RenderTest, CoveringQuadHidesWhatIsBelow) {
    Make(4, 4);
    Camera* cam = MakeCamera({0, 0, 1, 1}, 2, kRed);
    MakeSprite({0, 0, 1}, {2, 2}, kBlue);
    MakeSprite({0, 0, 0}, {4, 4}, kGreen);
    MakeSprite({0, 0, -1}, {4, 4}, {1, 1, 1, 0.5f});
    Image img = Render();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(img, x, y), (Px{128, 255, 128, 255})) << x << "," << y;
    cam->clear = ClearMode::Nothing;
    scene().root()->children().back()->SetActive(false);
    scene().root()->children()[2]->SetActive(false);
    img = Render();
    EXPECT_EQ(At(img, 0, 0), Rgba(Color::Black()));
    EXPECT_EQ(At(img, 2, 2), Rgba(kBlue));
}

TEST_F(RenderTest, NoCameraGivesBlackFrameAndStatsCountDraws) {
    Make(4, 4);
    MakeSprite({0, 0, 0}, {2, 2}, kWhite);
    Image img = Render();
    EXPECT_EQ(At(img, 2, 2), Rgba(Color::Black()));
    MakeCamera({0, 0, 1, 1}, 2, kRed);
    img = Render();
    EXPECT_EQ(engine->renderer()->lastStats().drawCalls, 1);
    EXPECT_EQ(At(img, 2, 2), Rgba(kWhite));
}

// Copies one row of the frame into another: reads pixels outside what it writes.
class CopyRowEffect : public Component, public PostEffect {
public:
    int from = 0, to = 0;  // top-first rows
    void ApplyPostEffect(Image& frame, IntRect, ThreadPool&) override {
        for (int c = 0; c < frame.width; ++c)
            for (int k = 0; k < 4; ++k) frame.at(c, to)[k] = frame.at(c, from)[k];
    }
    bool postEffectActive() const override { return true; }
};

// What a later camera or a later opaque item paints over in full need not be drawn, but
// the frame must not show it: every pixel as if everything were drawn in order.
TEST_F(RenderTest, PaintedOverAreasShowOnlyWhatIsOnTop) {
    for (bool effect : {false, true}) {
        // 32 pixels per unit: the background items are large enough to be cut.
        Make(128, 384, 3);
        // Back camera: yellow full-screen sprite, an opaque white bar over its top three
        // rows with a translucent blue square on it, a green band in the middle and a
        // translucent blue bottom row.
        Camera* back = MakeCamera({0, 0, 1, 1}, 6, kRed);
        MakeSprite({0, 0, 0}, {4, 12}, Color{1, 1, 0, 1});
        MakeSprite({0, 4.5f, -1}, {4, 3}, kWhite)->sortingOrder = 1;
        MakeSprite({0, 4.5f, -2}, {2, 1}, Color{0, 0, 1, 0.5f})->sortingOrder = 2;
        MakeSprite({0, 0, -1}, {4, 4}, kGreen)->sortingOrder = 1;  // rows 4..7 from the bottom
        MakeSprite({0, -5.5f, -1}, {4, 1}, Color{0, 0, 1, 0.5f})->sortingOrder = 1;  // translucent bottom row
        if (effect) {
            // Reads a middle row (top-first row 200, green) into the top row before the
            // front camera covers the middle.
            auto* fx = back->gameObject()->AddComponent<CopyRowEffect>();
            fx->from = 200;
            fx->to = 0;
        }
        // Front camera: an opaque quad over rows 3..8 from the bottom.
        Camera* front = MakeCamera({0, 0.25f, 1, 0.5f}, 3, kRed, 1);
        front->gameObject()->localPosition = {50, 0, -10};
        front->cullingMask = 1u << 3;
        SpriteRenderer* cover = MakeSprite({50, 0, 0}, {4, 6}, kBlue);
        cover->gameObject()->layer = 3;
        back->cullingMask = ~(1u << 3);
        const Image img = Render();
        const Px yellow{255, 255, 0, 255}, white = Rgba(kWhite), tinted{127, 127, 255, 255};
        for (int py = 0; py < 384; ++py)
            for (int px = 0; px < 128; ++px) {
                const int x = px / 32, y = py / 32;  // in units
                Px want = yellow;
                if (y >= 9) want = (y == 10 && x >= 1 && x < 3) ? tinted : white;
                if (y >= 3 && y < 9) want = Rgba(kBlue);
                if (y == 0) want = Px{127, 127, 128, 255};
                if (effect && py == 383) want = Rgba(kGreen);
                ASSERT_EQ(At(img, px, py), want) << "effect " << effect << " at " << px << "," << py;
            }
    }
}

// A large translucent picture that does not change is filtered once and later frames
// blend the kept copy: every frame shows the bytes a fresh renderer draws, and a new
// texture version is filtered again.
TEST_F(RenderTest, UnchangedLargeQuadIsBlendedFromItsFilteredCopy) {
    auto tex = std::make_shared<Texture>(64, 48);
    auto paint = [&](int seed) {
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* p = tex->image.at(x, y);
                const int dx = x - 32, dy = y - 24;
                const int a = dx * dx + dy * dy < 300 ? 0 : (x * 7 + y * 13 + seed * 31) % 256;
                for (int k = 0; k < 3; ++k) p[k] = uint8_t((x * (k + 3) + y * 5 + seed) % 256);
                p[3] = uint8_t(a);
            }
        tex->MarkChanged();
    };
    auto build = [&](int threads) {
        Make(300, 280, threads);
        MakeCamera({0, 0, 1, 1}, 140, {0.2f, 0.3f, 0.4f, 1});
        auto ground = std::make_shared<Texture>(5, 3);
        for (size_t k = 0; k < ground->image.pixels.size(); ++k) ground->image.pixels[k] = uint8_t(k * 53 % 256 | 3);
        ground->filter = FilterMode::Bilinear;
        MakeSprite({0, 0, 1}, {300, 280}, kWhite, ground);
        tex->filter = FilterMode::Bilinear;
        tex->wrap = WrapMode::Mirror;
        MakeSprite({3.3f, -1.7f, 0}, {283.5f, 261.25f}, {1, 0.9f, 0.7f, 0.8f}, tex);
    };
    auto fresh = [&] {
        build(1);
        return Render();
    };
    paint(1);
    const Image first = fresh();
    paint(2);
    const Image second = fresh();
    ASSERT_NE(first.pixels, second.pixels);

    paint(1);
    build(2);
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(Render().pixels, first.pixels) << "frame " << frame;
        // Filtered on the second sighting (the ground and the picture), blended from the
        // copies from then on.
        EXPECT_EQ(engine->renderer()->lastStats().cachedQuads, frame >= 1 ? 2 : 0) << "frame " << frame;
    }
    paint(2);
    EXPECT_EQ(Render().pixels, second.pixels);
    EXPECT_EQ(engine->renderer()->lastStats().cachedQuads, 1);
    EXPECT_EQ(Render().pixels, second.pixels);
    EXPECT_EQ(engine->renderer()->lastStats().cachedQuads, 2);
    // A texture that changes every frame is never copied.
    for (int frame = 0; frame < 3; ++frame) {
        paint(3 + frame);
        Render();
        EXPECT_EQ(engine->renderer()->lastStats().cachedQuads, 1);
    }
}

// An overlay of one colour over alpha that falls off from its middle, as a vignette is,
// is kept as that colour and its alpha once it stays unchanged, and the frames blended
// from the plane show the bytes of the first, drawn without a copy. The picture of many
// colours under it keeps its full copy.
TEST_F(RenderTest, OneColourOverlayIsKeptAsItsColourAndAlpha) {
    auto overlay = std::make_shared<Texture>(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            uint8_t* p = overlay->image.at(x, y);
            const double d = std::hypot(x - 63.5, (y - 63.5) * 1.2);
            p[0] = 64, p[1] = 46, p[2] = 26;
            p[3] = uint8_t(std::clamp(int(std::lround((d - 20) * 0.6)), 0, 128));
        }
    overlay->filter = FilterMode::Bilinear;
    auto ground = std::make_shared<Texture>(5, 3);
    for (size_t k = 0; k < ground->image.pixels.size(); ++k) ground->image.pixels[k] = uint8_t(k * 53 % 256 | 3);
    ground->filter = FilterMode::Bilinear;
    Make(300, 280, 2);
    MakeCamera({0, 0, 1, 1}, 140, {0.2f, 0.3f, 0.4f, 1});
    MakeSprite({0, 0, 1}, {300, 280}, kWhite, ground);
    MakeSprite({2.3f, -1.6f, 0}, {260.5f, 251.25f}, kWhite, overlay);
    const Image first = Render();
    for (int frame = 1; frame < 4; ++frame) {
        EXPECT_EQ(Render().pixels, first.pixels) << "frame " << frame;
        EXPECT_EQ(engine->renderer()->lastStats().cachedQuads, 2);
        EXPECT_EQ(engine->renderer()->lastStats().cachedPlanes, 1);
    }
}

// The opaque middle of a translucent picture (a thumbnail with rounded corners over a
// button face, a band and a background) is painted over what is below it in full: the
// items below leave those columns out where drawing them in pieces gives the same bytes,
// and every frame, drawn anew or only where it changed, is the frame drawn with nothing
// left out. A picture with a translucent tint or drawn from a smaller level leaves
// nothing out.
TEST_F(RenderTest, WhatAnOpaqueMiddlePaintsOverIsLeftOutWithTheSameFrame) {
    auto rounded = [](int n, int seed) {
        auto t = std::make_shared<Texture>(n, n);
        const int r = n / 5;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int cx = std::clamp(x, r, n - 1 - r), cy = std::clamp(y, r, n - 1 - r);
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                uint8_t* p = t->image.at(x, y);
                for (int k = 0; k < 3; ++k) p[k] = uint8_t((x * (k + 5) + y * (9 - k) + seed * 37) % 256);
                const bool corner = x != cx && y != cy;
                p[3] = uint8_t(!corner ? 255 : d2 > r * r ? 0 : d2 > (r - 2) * (r - 2) ? 140 : 230);
            }
        t->filter = FilterMode::Bilinear;
        return t;
    };
    struct Top {
        const char* what;
        bool flip;
        float alpha;
        float side;
        bool leavesOut;
    };
    const Top tops[] = {
        {"magnified", false, 1, 83.3f, true},
        {"mirrored", true, 1, 83.3f, true},
        {"translucent tint", false, 0.9f, 83.3f, false},
        {"minified", false, 1, 17.5f, false},
    };
    for (const Top& top : tops) {
        SCOPED_TRACE(top.what);
        std::vector<std::vector<uint8_t>> frames[2];
        for (int skip = 0; skip < 2; ++skip) {
            Make(160, 140, 2);
            engine->renderer()->SetSkipPaintedOver(skip == 1);
            MakeCamera({0, 0, 1, 1}, 70, kRed);
            MakeSprite({0, 0, 3}, {160, 140}, Color{0.2f, 0.25f, 0.3f, 1});     // covers the screen
            MakeSprite({0, -4, 2}, {160, 70}, Color{0.1f, 0.6f, 0.2f, 0.6f});   // a translucent band
            // The face is a little translucent: only the top picture paints anything over.
            MakeSprite({1.5f, -2.5f, 1}, {101.5f, 101.5f}, Color{1, 1, 1, 0.95f}, rounded(64, 1));
            TexturePtr pic = rounded(40, 2);
            SpriteRenderer* s = MakeSprite({3.3f, -1.7f, 0}, {top.side, top.side}, Color{1, 1, 1, top.alpha}, pic);
            s->flipX = top.flip;
            long long leftOut = 0;
            for (int f = 0; f < 6; ++f) {
                if (f == 3) {
                    pic->image = rounded(40, 3)->image;  // a new picture: only its area is drawn
                    pic->MarkChanged();
                }
                if (f == 4) s->gameObject()->localPosition.x += 1.5f;
                engine->Frame();
                frames[skip].push_back(engine->frame().pixels);
                leftOut += engine->renderer()->lastStats().pixelsLeftOut;
            }
            EXPECT_EQ(leftOut > 0, skip == 1 && top.leavesOut);
        }
        for (size_t f = 0; f < frames[0].size(); ++f) EXPECT_EQ(frames[1][f], frames[0][f]) << "frame " << f;
    }
    // A later camera's opaque bar (with a colour map on the camera between them) leaves
    // out what the first camera draws under it.
    std::vector<uint8_t> pictures[2];
    for (int skip = 0; skip < 2; ++skip) {
        Make(120, 90, 2);
        engine->renderer()->SetSkipPaintedOver(skip == 1);
        MakeCamera({0, 0, 1, 1}, 45, kRed);
        MakeSprite({0, 0, 0}, {120, 90}, Color{0.2f, 0.6f, 0.3f, 0.7f});
        Camera* middle = MakeCamera({0.25f, 0, 0.5f, 0.5f}, 22.5f, kBlue, 1, ClearMode::Nothing);
        middle->gameObject()->AddComponent<KeyedInvert>()->pointwise = true;
        middle->cullingMask = 0;
        Camera* front = MakeCamera({0, 0, 1, 1}, 45, kRed, 2, ClearMode::Nothing);
        front->cullingMask = 1u << 4;
        front->gameObject()->localPosition = {500, 0, -10};
        SpriteRenderer* bar = MakeSprite({500, -20, 0}, {120, 30}, kWhite);
        bar->gameObject()->layer = 4;
        engine->Frame();
        pictures[skip] = engine->frame().pixels;
        EXPECT_EQ(engine->renderer()->lastStats().pixelsLeftOut > 0, skip == 1);
    }
    EXPECT_EQ(pictures[1], pictures[0]);
}

// Upright quads of an icon's size are blended from a filtered copy once they are drawn
// unchanged in a second frame; a picture that has changed whenever it is drawn (a live
// thumbnail, whose rows are drawn again only when it changes) is never copied. Every
// frame is the picture a fresh render gives.
TEST_F(RenderTest, QuadsDrawnUnchangedAgainAreBlendedFromTheirCopy) {
    auto paint = [](Texture& t, int seed) {
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                uint8_t* p = t.image.at(x, y);
                for (int k = 0; k < 3; ++k) p[k] = uint8_t((x * (k + 5) + y * 3 + seed * 17) % 256);
                p[3] = uint8_t((x + y) % 3 == 0 ? 0 : (x * 11 + y * 7 + seed) % 256);
            }
        t.MarkChanged();
    };
    Make(200, 200);
    MakeCamera({0, 0, 1, 1}, 100, kBlue);
    auto icon = std::make_shared<Texture>(16, 16);
    auto live = std::make_shared<Texture>(12, 12);
    icon->filter = live->filter = FilterMode::Bilinear;
    paint(*icon, 1);
    paint(*live, 1);
    MakeSprite({-45, 45, 0}, {100, 100}, kWhite, icon);                    // rows 5..104
    SpriteRenderer* marker = MakeSprite({-45, 45, 0}, {4, 4}, kRed);      // moves over the icon
    MakeSprite({0, -55, 0}, {110, 90}, {1, 1, 1, 0.8f}, live);            // rows 110..199
    for (int frame = 0; frame < 8; ++frame) {
        marker->gameObject()->localPosition.x += 3;
        if (frame % 2 == 0) paint(*live, frame + 2);
        engine->Frame();
        EXPECT_EQ(engine->renderer()->lastStats().cachedQuads, frame >= 1 ? 1 : 0) << "frame " << frame;
        EXPECT_EQ(engine->frame().pixels, Render().pixels) << "frame " << frame;
    }
}

// A texture whose producer says it is opaque is taken as such without a scan: its
// texels are stored as they stand, alpha included.
TEST_F(RenderTest, OpaqueHintIsTakenWithoutScanning) {
    for (const bool hint : {false, true}) {
        Make(2, 1);
        MakeCamera({0, 0, 1, 1}, 0.5f, kBlue);
        auto tex = Tex(2, 1, {{200, 100, 50, 255}, {80, 60, 40, 128}});
        tex->opaqueHint = hint;
        MakeSprite({0, 0, 0}, {2, 1}, kWhite, tex);
        const Image img = Render();
        EXPECT_EQ(At(img, 0, 0), (Px{200, 100, 50, 255}));
        // Blended: 80·128/255 over blue; taken as opaque: the texel itself.
        EXPECT_EQ(At(img, 1, 0), hint ? (Px{80, 60, 40, 128}) : (Px{40, 30, 147, 255})) << hint;
    }
}

TEST(ClipTest, WithoutLeavesARectangleOrTheWhole) {
    using raster::Clip;
    const Clip a{0, 10, 0, 20};
    struct Case { Clip cut, want; };
    const Case cases[] = {
        {{0, 10, 15, 30}, {0, 10, 0, 15}},   // covers the bottom rows
        {{-5, 12, -1, 4}, {0, 10, 4, 20}},   // covers the top rows
        {{-1, 3, 0, 20}, {3, 10, 0, 20}},    // covers the left columns
        {{7, 10, -3, 25}, {0, 7, 0, 20}},    // covers the right columns
        {{2, 5, 2, 5}, a},                   // a hole: not a rectangle, unchanged
        {{0, 10, 5, 8}, a},                  // a band across the middle: unchanged
        {{20, 30, 0, 20}, a},                // apart
        {{-1, 11, -1, 21}, {}},              // covers it all
    };
    for (const Case& c : cases) {
        const Clip got = a.Without(c.cut);
        EXPECT_TRUE(got == c.want || (got.empty() && c.want.empty()))
            << c.cut.x0 << " " << c.cut.x1 << " " << c.cut.r0 << " " << c.cut.r1 << " -> " << got.x0 << " " << got.x1
            << " " << got.r0 << " " << got.r1;
    }
}

// The engine's own frame is kept when nothing it is made of changed, and drawn again
// after any change that alters the picture; a kept frame is the picture a fresh render
// gives.
// A colour-map effect, run over each band as soon as it is drawn, gives the pictures of
// the same effect run once over the whole viewport.
TEST_F(RenderTest, UnchangedFrameIsKeptAndEveryChangeIsDrawn) {
  std::vector<std::vector<uint8_t>> pictures;  // of the first run, frame by frame
  size_t shown = 0;
  for (bool pointwise : {false, true}) {
    SCOPED_TRACE(pointwise ? "a colour-map effect" : "an effect that reads neighbours");
    Make(40, 30);
    Camera* cam = MakeCamera({0, 0, 1, 1}, 15, kBlue);
    auto* fx = cam->gameObject()->AddComponent<KeyedInvert>();
    fx->pointwise = pointwise;
    SpriteRenderer* box = MakeSprite({-5, 0, 0}, {8, 6}, kRed);
    auto tex = Tex(2, 2, {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 128}});
    SpriteRenderer* pic = MakeSprite({8, 4, 0}, {10, 10}, kWhite, tex);
    GameObject* textObject = scene().CreateObject("Label");
    auto* label = textObject->AddComponent<TextLabel>("ab", 8.0f);
    shown = 0;
    auto settle = [&](const std::string& what) {
        engine->Frame();
        EXPECT_TRUE(engine->frameChanged()) << what;
        EXPECT_EQ(engine->frame().pixels, Render().pixels) << what;
        if (!pointwise) {
            pictures.push_back(engine->frame().pixels);
        } else if (shown < pictures.size()) {
            EXPECT_EQ(engine->frame().pixels, pictures[shown++]) << what;
        }
        engine->Frame();
        EXPECT_FALSE(engine->frameChanged()) << what << ": nothing changed since";
        EXPECT_EQ(engine->frame().pixels, Render().pixels) << what;
    };
    settle("first frames");
    struct Change { const char* what; std::function<void()> apply; };
    const Change changes[] = {
        {"moved", [&] { box->gameObject()->localPosition.x += 1; }},
        {"recoloured", [&] { box->color = kGreen; }},
        {"faded", [&] { pic->alpha = 0.5f; }},
        {"texels", [&] { tex->image.pixels[0] = 250; tex->MarkChanged(); }},
        {"other texture", [&] { pic->sprite = Tex(1, 1, {{1, 2, 3, 255}}); }},
        {"text", [&] { label->text = "ac"; }},
        {"text colour", [&] { label->color = kRed; }},
        {"switched off", [&] { box->gameObject()->SetActive(false); }},
        {"hidden", [&] { pic->visible = false; }},
        {"background", [&] { cam->background = kWhite; }},
        {"viewport", [&] { cam->viewport = {0, 0, 0.5f, 1}; }},
        {"effect key", [&] { fx->key = 2; }},
        {"effect off", [&] { fx->active = false; }},
    };
    for (const Change& c : changes) {
        c.apply();
        settle(c.what);
    }
    // An effect that cannot say what it depends on draws every frame.
    cam->gameObject()->AddComponent<InvertEffect>();
    for (int i = 0; i < 3; ++i) {
        engine->Frame();
        EXPECT_TRUE(engine->frameChanged()) << "frame " << i;
    }
  }
  EXPECT_EQ(shown, pictures.size());
}

// A change redraws only the rows the changed item painted before and paints now (the
// post effect too, when it is a colour map), and the frame is still the picture a fresh
// render gives; a pass that gains or loses an item, or changes its effect, is drawn over
// its viewport, and an effect that reads neighbours makes every change a full frame.
TEST_F(RenderTest, AChangeRedrawsOnlyTheRowsItTouches) {
    for (bool pointwise : {true, false}) {
        SCOPED_TRACE(pointwise ? "a colour-map effect" : "an effect that reads neighbours");
        Make(40, 60);
        Camera* cam = MakeCamera({0, 0, 1, 1}, 30, kBlue);
        auto* fx = cam->gameObject()->AddComponent<KeyedInvert>();
        fx->pointwise = pointwise;
        SpriteRenderer* top = MakeSprite({-5, 20, 0}, {8, 6}, kRed);      // rows 7..12
        SpriteRenderer* bottom = MakeSprite({5, -20, 0}, {8, 4}, kGreen);  // rows 48..51
        auto tex = Tex(2, 2, {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 128}},
                       WrapMode::Clamp, FilterMode::Bilinear);
        SpriteRenderer* pic = MakeSprite({0, 0, 0}, {10, 10}, kWhite, tex);  // rows 25..34
        SpriteRenderer* late = MakeSprite({0, 10, 0}, {4, 4}, kWhite);
        late->gameObject()->SetActive(false);
        engine->Frame();
        engine->Frame();
        ASSERT_FALSE(engine->frameChanged());
        struct Change { const char* what; std::function<void()> apply; int rows; };
        const Change changes[] = {
            {"moved sideways", [&] { top->gameObject()->localPosition.x += 3; }, 6},
            {"moved down", [&] { top->gameObject()->localPosition.y -= 2; }, 8},
            {"recoloured", [&] { bottom->color = kBlue; }, 4},
            {"texels", [&] { tex->image.pixels[0] = 250; tex->MarkChanged(); }, 10},
            {"two apart", [&] { bottom->color = kWhite; pic->alpha = 0.5f; }, 14},
            {"one more item", [&] { late->gameObject()->SetActive(true); }, 60},
            {"effect key", [&] { fx->key = 7; }, 60},
        };
        for (const Change& c : changes) {
            const std::vector<uint8_t> before = engine->frame().pixels;
            c.apply();
            fx->rowsApplied = 0;
            engine->Frame();
            EXPECT_TRUE(engine->frameChanged()) << c.what;
            const int want = pointwise ? c.rows : 60;
            const SceneRenderer::Stats stats = engine->renderer()->lastStats();  // Render() below draws again
            EXPECT_EQ(stats.drawnRows, want) << c.what;
            EXPECT_EQ(fx->rowsApplied, want) << c.what;
            EXPECT_EQ(engine->frame().pixels, Render().pixels) << c.what;
            // Every row that differs from the frame before lies in the changed rows the
            // window uploads; they are no more than the rows drawn would span.
            const Image& now = engine->frame();
            for (int r = 0; r < now.height; ++r) {
                const bool differs = !std::equal(now.row(r), now.row(r) + now.stride(), before.data() + size_t(r) * now.stride());
                if (differs) {
                    EXPECT_TRUE(r >= stats.firstChangedRow && r < stats.endChangedRow) << c.what << ", row " << r;
                }
            }
            if (std::string(c.what) != "two apart") {
                EXPECT_EQ(stats.endChangedRow - stats.firstChangedRow, want) << c.what;
            }
        }
    }
}

// Within the rows a change touches, only the columns that changed are drawn again (the
// colour map too): an item beside it in the same rows is left as it stands, two changes
// side by side are drawn each on its own (not the gap between them), and the frame is
// still the picture a fresh render gives.
TEST_F(RenderTest, AChangeRedrawsOnlyTheColumnsItTouches) {
    Make(60, 40);
    Camera* cam = MakeCamera({0, 0, 1, 1}, 20, kBlue);
    auto* fx = cam->gameObject()->AddComponent<KeyedInvert>();
    fx->pointwise = true;
    auto tex = Tex(2, 2, {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 128}},
                   WrapMode::Clamp, FilterMode::Bilinear);
    SpriteRenderer* left = MakeSprite({-18, 0, 0}, {10, 10}, kWhite, tex);     // columns 7..16, rows 15..24
    SpriteRenderer* right = MakeSprite({15, 2, 0}, {12, 8}, kRed);             // columns 39..50, rows 14..21
    SpriteRenderer* under = MakeSprite({10, 0, 0}, {40, 4}, {0, 1, 0, 0.5f});  // columns 20..59, rows 18..21
    // A stretched picture (13 texels over 28 pixels: its texel steps are no whole
    // fractions of a pixel) under a translucent dot: the dot's change redraws the
    // picture's full width, each row started where it starts, or some weights come out a
    // bit apart from the rest of the row.
    auto stripes = std::make_shared<Texture>(13, 1);
    for (int i = 0; i < 13; ++i) {
        uint8_t* t = stripes->image.at(i, 0);
        t[0] = uint8_t(19 * i + 10);
        t[1] = uint8_t(200 - 15 * i);
        t[2] = uint8_t(7 * i);
        t[3] = uint8_t(i % 2 ? 90 : 255);
    }
    stripes->filter = FilterMode::Bilinear;
    MakeSprite({0, -14, 0}, {28, 6}, kWhite, stripes);                          // columns 16..43, rows 31..36
    SpriteRenderer* dot = MakeSprite({3, -14, 0}, {2, 2}, {1, 0, 0, 0.5f});    // columns 32..33, rows 33..34
    SpriteRenderer* dot2 = MakeSprite({-8, -14, 0}, {2, 2}, {0, 0, 1, 0.5f});  // columns 21..22, rows 33..34
    // Three plain colours: the last two meet, and the area around them meets the first.
    SpriteRenderer* p1 = MakeSprite({-20, 11, 0}, {10, 6}, kGreen);             // columns 5..14, rows 6..11
    SpriteRenderer* p2 = MakeSprite({15, 14.5f, 0}, {10, 7}, kGreen);          // columns 40..49, rows 2..8
    SpriteRenderer* p3 = MakeSprite({-3, 18.5f, 0}, {30, 3}, kGreen);          // columns 12..41, rows 0..2
    engine->Frame();
    engine->Frame();
    ASSERT_FALSE(engine->frameChanged());
    // rows: of the frame; applied: rows the colour map went over, one area after another.
    struct Change { const char* what; std::function<void()> apply; int rows, applied, pixels; };
    const Change changes[] = {
        {"left recoloured", [&] { left->color = {1, 0.5f, 0.5f, 1}; }, 10, 10, 10 * 10},
        {"right moved sideways", [&] { right->gameObject()->localPosition.x -= 2; }, 8, 8, 14 * 8},
        {"both", [&] { left->alpha = 0.5f; right->color = kWhite; }, 11, 10 + 8, 10 * 10 + 12 * 8},
        {"under", [&] { under->color = {1, 1, 0, 0.5f}; }, 4, 4, 40 * 4},
        {"over a stretched picture", [&] { dot->color = {1, 1, 1, 0.5f}; }, 2, 2, 28 * 2},
        // Apart, each grows to the picture's width; grown into each other, they are one.
        {"two over a stretched picture", [&] { dot->color = kRed; dot2->color = kRed; }, 2, 2, 28 * 2},
        // Joining the last two makes an area that meets the first: all three are one.
        {"three joined in turn", [&] { p1->color = kRed; p2->color = kRed; p3->color = kRed; }, 12, 12, 45 * 12},
    };
    for (const Change& c : changes) {
        c.apply();
        fx->rowsApplied = 0;
        fx->pixelsApplied = 0;
        engine->Frame();
        EXPECT_TRUE(engine->frameChanged()) << c.what;
        EXPECT_EQ(engine->renderer()->lastStats().drawnRows, c.rows) << c.what;
        EXPECT_EQ(fx->rowsApplied, c.applied) << c.what;
        EXPECT_EQ(fx->pixelsApplied, c.pixels) << c.what;
        EXPECT_EQ(engine->frame().pixels, Render().pixels) << c.what;
    }
}

}  // namespace
}  // namespace eng
