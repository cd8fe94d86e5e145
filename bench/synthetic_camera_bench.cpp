// Cost of the synthetic camera: one delivered frame at phone sizes, and opening a
// capture up to its first frame (with and without the background cache).
#include <benchmark/benchmark.h>

#include "platform/camera/capture.h"

namespace {

void Configure() {
    eng::CameraSystemOptions o;
    o.choice = eng::CameraChoice::Synthetic;
    eng::CameraSystem::Configure(o);
}

void BM_SyntheticFrame(benchmark::State& state) {
    Configure();
    const char* device = state.range(2) ? "Front camera" : "Rear camera";
    auto cap = eng::CameraSystem::Open(device, int(state.range(0)), int(state.range(1))).value();
    cap->Play();
    cap->Update();  // background drawn here, outside the timing
    for (auto _ : state) {
        cap->Update();
        benchmark::DoNotOptimize(cap->texture()->image.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(cap->width()) * cap->height());
    eng::CameraSystem::Shutdown();
}
BENCHMARK(BM_SyntheticFrame)->Args({1920, 1080, 0})->Args({1920, 1080, 1})->Args({640, 480, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening and the first frame with the still background drawn afresh: the three sizes
// in turn outrun the background cache, so each iteration draws three backgrounds.
void BM_SyntheticColdOpen3Sizes(benchmark::State& state) {
    Configure();
    const int sizes[3][2] = {{1920, 1080}, {1280, 720}, {640, 480}};
    for (auto _ : state) {
        for (const auto& s : sizes) {
            auto cap = eng::CameraSystem::Open("Rear camera", s[0], s[1]).value();
            cap->Play();
            cap->Update();
            benchmark::DoNotOptimize(cap->texture()->image.pixels.data());
        }
    }
    eng::CameraSystem::Shutdown();
}
BENCHMARK(BM_SyntheticColdOpen3Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reopening at the same size (a camera switch): the cached background is reused.
void BM_SyntheticWarmOpen(benchmark::State& state) {
    Configure();
    for (auto _ : state) {
        auto cap = eng::CameraSystem::Open("Front camera", 1920, 1080).value();
        cap->Play();
        cap->Update();
        benchmark::DoNotOptimize(cap->texture()->image.pixels.data());
    }
    eng::CameraSystem::Shutdown();
}
BENCHMARK(BM_SyntheticWarmOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
