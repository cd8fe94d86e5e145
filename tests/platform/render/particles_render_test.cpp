// Particles as the renderer draws them, on tiny framebuffers with exact pixels: place,
// size, the object's turn, fading, sorting layers, birth order; and a steady cloud that
// the simulation and the renderer keep up without a heap allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/particles.h"
#include "platform/engine/renderers.h"
#include "platform/render/renderer.h"

namespace {
std::atomic<long long> g_allocations{0};
}

// Every heap allocation of this test program is counted (the replaced operators pair
// malloc with free themselves; GCC cannot see that once they are inlined).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t al = std::max(std::size_t(a), sizeof(void*));
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace eng {
namespace {

using Px = std::array<int, 4>;
constexpr Px kBlack{0, 0, 0, 255}, kRedPx{255, 0, 0, 255}, kGreenPx{0, 255, 0, 255}, kBluePx{0, 0, 255, 255};

// An 8 × 8 screen whose camera shows one world unit per pixel, world (0, 0) at the
// corner of pixels (3, 3) and (4, 4) (columns from the left, rows from the bottom).
class ParticlesRender : public ::testing::Test {
protected:
    void SetUp() override {
        EngineConfig c;
        c.screenWidth = 8;
        c.screenHeight = 8;
        c.renderThreads = 2;
        engine = std::make_unique<Engine>(c);
        GameObject* cam = engine->scene().CreateObject("Camera");
        cam->localPosition = {0, 0, -10};
        cam->AddComponent<Camera>()->orthographicSize = 4;
    }
    // A system that only emits when told to: particles of size 2, red, standing still.
    ParticleSystem* System(Vec3 pos) {
        GameObject* o = engine->scene().CreateObject("Iskre");
        o->localPosition = pos;
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->rate = 0;
        ps->speed = 0;
        ps->size = 2;
        ps->lifetime = 10;
        ps->startColor = {1, 0, 0, 1};
        return ps;
    }
    Image Render() {
        Image img;
        engine->RenderTo(img);
        return img;
    }
    static Px At(const Image& img, int x, int y) {
        const uint8_t* p = img.at(x, img.RowFromBottom(y));
        return {p[0], p[1], p[2], p[3]};
    }
    // The pixels of `img` that are not black, as a sorted list of "x,y".
    static std::string Lit(const Image& img) {
        std::string out;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (At(img, x, y) != kBlack) out += std::to_string(x) + "," + std::to_string(y) + " ";
        return out;
    }
    std::unique_ptr<Engine> engine;
};

TEST_F(ParticlesRender, EachParticleIsAQuadOfItsSizeAtItsPlace) {
    ParticleSystem* ps = System({0, 0, 0});
    ps->speed = 2;
    ps->direction = 0;  // to the right
    engine->scene().Load();
    EXPECT_EQ(Lit(Render()), "") << "nothing before the first particle";

    ps->Emit(1);
    Image img = Render();
    EXPECT_EQ(Lit(img), "3,3 4,3 3,4 4,4 ");
    EXPECT_EQ(At(img, 3, 3), kRedPx);

    ps->Simulate(0.5f);  // one unit to the right
    EXPECT_EQ(Lit(Render()), "4,3 5,3 4,4 5,4 ");

    // The object carries the cloud: moved up two and turned a quarter to the left, the
    // particle one unit right of the centre is now one unit above it.
    ps->gameObject()->localPosition = {0, 2, 0};
    ps->gameObject()->localRotation = 90;
    EXPECT_EQ(Lit(Render()), "3,6 4,6 3,7 4,7 ");
}

TEST_F(ParticlesRender, ParticlesFadeInAndOutOverTheirLife) {
    ParticleSystem* ps = System({0, 0, 0});
    ps->lifetime = 1;
    ps->fadeIn = 0.25f;
    ps->fadeOut = 0.5f;
    engine->scene().Load();
    ps->Emit(1);
    EXPECT_EQ(Lit(Render()), "") << "born invisible";
    struct Step { float dt; int red; };
    const Step steps[] = {{0.125f, 128}, {0.125f, 255}, {0.25f, 255}, {0.25f, 128}, {0.125f, 64}};
    for (const Step& s : steps) {
        ps->Simulate(s.dt);
        const Image img = Render();
        EXPECT_EQ(At(img, 3, 3), (Px{s.red, 0, 0, 255})) << "age " << ps->particle(0).age;
    }
    ps->Simulate(0.125f);  // the end of its life
    EXPECT_EQ(ps->aliveCount(), 0);
    EXPECT_EQ(Lit(Render()), "");
}

TEST_F(ParticlesRender, SortingLayerAndBirthOrderDecideWhatIsOnTop) {
    // Layers draw in the order they were first named: the particles' layer, then the top one.
    const int middle = SortingLayers::Id("ParticlesTestMiddle");
    const int top = SortingLayers::Id("ParticlesTestTop");
    GameObject* ispod = engine->scene().CreateObject("ispod");
    auto* plavo = ispod->AddComponent<SpriteRenderer>(nullptr, Vec2{2, 2}, Color{0, 0, 1, 1});
    GameObject* iznad = engine->scene().CreateObject("iznad");
    iznad->localPosition = {-1, 0, 0};
    iznad->AddComponent<SpriteRenderer>(nullptr, Vec2{2, 2}, Color{0, 1, 0, 1})->sortingLayer = top;
    ParticleSystem* ps = System({0, 0, 5});  // farther than both squares: only the layers decide
    ps->sortingLayer = middle;
    engine->scene().Load();
    ps->Emit(1);
    Image img = Render();
    EXPECT_EQ(At(img, 2, 3), kGreenPx);
    EXPECT_EQ(At(img, 3, 3), kGreenPx) << "the later layer is on top of the particle";
    EXPECT_EQ(At(img, 4, 3), kRedPx) << "the particle is on top of the default layer";

    // Two particles at one place: the younger is drawn over the older.
    ps->startColor = {1, 1, 1, 1};
    ps->Emit(1);
    img = Render();
    EXPECT_EQ(At(img, 4, 4), (Px{255, 255, 255, 255}));

    // In the default layer below the blue square's order, the particles go under it.
    ps->sortingLayer = 0;
    ps->sortingOrder = -1;
    img = Render();
    EXPECT_EQ(At(img, 4, 4), kBluePx);
    plavo->visible = false;
    EXPECT_EQ(At(Render(), 4, 4), (Px{255, 255, 255, 255}));
}

// A textured, fading, moving cloud that keeps being renewed: once the pool and the
// renderer's lists have their size, a frame of simulation and drawing allocates nothing.
TEST(ParticlesSteadyState, SimulatingAndDrawingAllocateNothing) {
    EngineConfig c;
    c.screenWidth = 270;
    c.screenHeight = 480;
    c.render = false;
    Engine engine(c);
    GameObject* cam = engine.scene().CreateObject("Camera");
    cam->localPosition = {0, 0, -10};
    cam->AddComponent<Camera>();
    GameObject* o = engine.scene().CreateObject("Iskre");
    o->localPosition = {0, 1, 0};
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->rate = 40;
    ps->lifetime = 1.5f;
    ps->maxParticles = 48;
    ps->speed = 0.4f;
    ps->speedVariation = 0.5f;
    ps->size = 0.3f;
    ps->sizeVariation = 0.4f;
    ps->outward = true;
    ps->emitRadius = 1;
    ps->fadeIn = 0.2f;
    ps->fadeOut = 0.5f;
    ps->prewarm = true;
    auto tex = std::make_shared<Texture>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = tex->image.at(x, y);
            p[0] = 255, p[1] = 170, p[2] = 60;
            p[3] = uint8_t(std::max(0, 255 - 30 * (std::abs(2 * x - 15) + std::abs(2 * y - 15)) / 2));
        }
    ps->sprite = tex;
    engine.scene().Load();
    SceneRenderer renderer(2);
    Image frame;
    auto frameOf = [&] {
        ps->Simulate(1.0f / 60);
        o->localRotation += 0.1f;
        renderer.Render(engine.scene(), frame, c.screenWidth, c.screenHeight);
    };
    for (int i = 0; i < 240; ++i) frameOf();  // the lists reach their size
    const long long before = g_allocations.load();
    int most = 0;
    for (int i = 0; i < 300; ++i) {
        frameOf();
        most = std::max(most, ps->aliveCount());
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GE(most, 40) << "the cloud is really there";
    EXPECT_LE(most, 48);
    EXPECT_GE(renderer.lastStats().drawCalls, 30);
}

}  // namespace
}  // namespace eng
