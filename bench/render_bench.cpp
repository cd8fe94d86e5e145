// Renderer benchmark on a synthetic 1080 × 1920 camera screen: a full-screen background
// sprite, a camera picture quad turned by 90° seen through a second camera with a square
// viewport, a vignette overlay, 60 sprite buttons with 60 labels and a few captions.
// Reports the median frame time on one thread and on all threads, and the heap
// allocations per frame in the steady state (counted by the global operator new of
// this program; it must stay 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderers.h"
#include "platform/render/renderer.h"
#include "platform/text/font.h"
#include "tests/support/allocation_count.h"

namespace {

using namespace eng;

constexpr int kW = 1080, kH = 1920;

// Fills the pixels directly with opaque colour ramps across and down, four bytes each, so no image
// file is needed. The ramps stop just short of 255: at w = 720 the last column gets 719 * 255 /
// 720 = 254.
TexturePtr Picture(int w, int h, bool alpha) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = t->image.at(x, y);
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = uint8_t((x ^ y) & 255);
            p[3] = 255;
            if (alpha) {  // a soft round button
                const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
                const float d = std::sqrt(dx * dx + dy * dy);
                // d is the distance from the centre as a fraction of the side. Alpha stays 255 up
                // to d = 0.375 and falls to 0 at d = 0.5. The clamp has to come before the cast:
                // the centre gives about 1020 and the corners a negative number, neither of which
                // fits a byte.
                p[3] = uint8_t(std::clamp((0.5f - d) * 8 * 255, 0.0f, 255.0f));
            }
        }
    return t;
}

// Black throughout, with alpha growing with the squared distance from the centre. For n = 512 it
// is 0 in the middle, 127 at the middle of an edge and 254 in the corners.
TexturePtr Vignette(int n) {
    auto t = std::make_shared<Texture>(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = t->image.at(x, y);
            const float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
            p[0] = p[1] = p[2] = 0;
            p[3] = uint8_t(std::clamp((dx * dx + dy * dy) * 2 * 255, 0.0f, 255.0f));
        }
    return t;
}

// Builds the whole scene once in the constructor. Its engine only holds the scene, and
// RenderFrames passes that scene to a renderer of its own.
struct CameraScreen {
    CameraScreen() : engine(Config()) {
        Scene& s = engine.scene();
        GameObject* main = s.CreateObject("Main Camera");
        main->localPosition = {0, 0, -10};
        auto* cam = main->AddComponent<Camera>();
        cam->isMain = true;
        // Only bit 0 is set, so this camera leaves out the quad and the vignette on layer 8.
        cam->cullingMask = 1u;

        GameObject* bg = s.CreateObject("Background");
        bg->localPosition = {0, 0, 5};
        // 5.625 by 10 has the shape of the screen, since 10 * 1080 / 1920 = 5.625.
        bg->AddComponent<SpriteRenderer>(Picture(720, 1280, false), Vec2{5.625f, 10});

        // One texture shared by all 60 buttons.
        auto buttonTex = Picture(128, 128, true);
        for (int i = 0; i < 60; ++i) {
            GameObject* b = s.CreateObject("Effect" + std::to_string(i));
            // Six columns by ten rows, filled from the bottom left: button 0 is at (-2.35, -4.4),
            // button 59 at (2.35, 4.15). The row needs the integer division i / 6.
            b->localPosition = {-2.35f + float(i % 6) * 0.94f, -4.4f + float(i / 6) * 0.95f, 0};
            b->AddComponent<SpriteRenderer>(buttonTex, Vec2{0.8f, 0.8f})->sortingOrder = 1;
            GameObject* l = s.CreateObject("Label", b);
            l->localPosition = {0, -0.3f, 0};
            l->AddComponent<TextLabel>("Efekat " + std::to_string(i + 1), 0.18f)->sortingOrder = 2;
        }
        const char* captions[] = {"<color=yellow>CAMERA</color>", "60 EFFECTS", "Lomo"};
        for (int i = 0; i < 3; ++i) {
            GameObject* c = s.CreateObject("Caption");
            c->localPosition = {0, 4.6f - float(i) * 0.5f, 0};
            c->AddComponent<TextLabel>(captions[i], 0.4f)->sortingOrder = 3;
        }
        GameObject* icon = s.CreateObject("Icon");
        icon->localPosition = {2.3f, 4.6f, 0};
        auto* il = icon->AddComponent<TextLabel>(icons::kSettings, 0.5f);
        il->font = Font::Get(FontKind::Icons);

        // The effect camera and what it looks at, on layer 8 far from the UI.
        GameObject* fx = s.CreateObject("KameraSaEfektima");
        fx->localPosition = {100, 0, -10};
        auto* fc = fx->AddComponent<Camera>();
        fc->depth = 1;
        fc->cullingMask = 1u << 8;
        // Square in pixels: the full width is 1080, and 0.5625 * 1920 is 1080 too.
        fc->viewport = {0, 0.3675f, 1, 0.5625f};
        GameObject* quad = s.CreateObject("SlikaPrava");
        quad->layer = 8;
        quad->localPosition = {100, 0, 1};
        // The long side is 10 * 1280 / 720, about 17.8, matching the 1280 × 720 picture below. The
        // quarter turn then stands it upright.
        quad->localScale = {-10.0f * 1280 / 720, 10, 1};  // a front camera, mirrored
        quad->localRotation = 90;
        auto mat = std::make_shared<Material>();
        mat->mainTexture = Picture(1280, 720, false);
        quad->AddComponent<MeshRenderer>(mat);
        GameObject* vig = s.CreateObject("Vinjeta");
        vig->layer = 8;
        vig->localPosition = {100, 0, 0};
        vig->AddComponent<SpriteRenderer>(Vignette(512), Vec2{10, 10});
    }
    // Static because it runs in the constructor's initialiser list, before engine exists.
    static EngineConfig Config() {
        EngineConfig c;
        c.screenWidth = kW;
        c.screenHeight = kH;
        c.render = false;  // the benchmark drives its own renderers
        return c;
    }
    Engine engine;
};

// Warms up, then times each Render call itself, next to the library's own timing, to get a median.
// A threads value of 0 stands for all threads.
void RenderFrames(benchmark::State& state, int threads, int magnification) {
    CameraScreen screen;
    SceneRenderer renderer(threads);
    Image frame;
    for (int i = 0; i < 3; ++i) renderer.Render(screen.engine.scene(), frame, kW, kH, magnification);  // warm caches
    std::vector<double> times;
    // Reserved before the allocation count is read, so storing a time never allocates inside the
    // loop. The capacity check there drops further samples instead of letting the vector grow.
    times.reserve(100000);
    const long long before = allocations::count.load();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        renderer.Render(screen.engine.scene(), frame, kW, kH, magnification);
        const auto t1 = std::chrono::steady_clock::now();
        if (times.size() < times.capacity()) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    // Read before the counters are filled in, as adding those may allocate and would be charged to
    // the frames.
    const long long allocs = allocations::count.load() - before;
    std::sort(times.begin(), times.end());
    // With an even number of samples this is the upper of the two middle ones: of 4 times, the
    // third smallest.
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    // A fractional average, so a rare allocation still shows: 5 in 200 frames give 0.025. The max
    // avoids dividing by zero.
    state.counters["allocs_per_frame"] = double(allocs) / double(std::max<int64_t>(1, state.iterations()));
    // The pool's real size, since the argument may be 0.
    state.counters["threads"] = renderer.pool().size();
    state.counters["draws"] = renderer.lastStats().drawCalls;
    state.counters["glyphs"] = renderer.lastStats().textGlyphs;
}

void BM_CameraScreenOneThread(benchmark::State& state) { RenderFrames(state, 1, 1); }
void BM_CameraScreenAllThreads(benchmark::State& state) { RenderFrames(state, 0, 1); }
void BM_CameraScreenAllThreadsMagnified2(benchmark::State& state) { RenderFrames(state, 0, 2); }

BENCHMARK(BM_CameraScreenOneThread)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CameraScreenAllThreads)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CameraScreenAllThreadsMagnified2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
