// Cost of the mixer: one SDL-sized block (1024 frames) with a number of voices playing,
// at 44.1 kHz and with a clip that needs resampling.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/audio.h"

namespace {

void BM_MixBlock(benchmark::State& state) {
    auto clip = std::make_shared<eng::AudioClip>();
    clip->name = "bench";
    clip->sampleRate = state.range(1) ? 22050 : 44100;
    clip->samples.resize(44100 * 5);
    for (size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = int16_t((i * 97) % 20000 - 10000);
    std::vector<uint64_t> voices;
    for (int i = 0; i < state.range(0); ++i) voices.push_back(eng::Audio::StartVoice(clip, 0.5f));
    std::vector<int16_t> out(1024 * 2);
    for (auto _ : state) {
        eng::Audio::Mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
        if (!eng::Audio::VoicePlaying(voices[0])) {
            state.PauseTiming();
            for (auto v : voices) eng::Audio::StopVoice(v);
            for (auto& v : voices) v = eng::Audio::StartVoice(clip, 0.5f);
            state.ResumeTiming();
        }
    }
    for (auto v : voices) eng::Audio::StopVoice(v);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixBlock)->Args({1, 0})->Args({4, 0})->Args({16, 0})->Args({4, 1});

}  // namespace

BENCHMARK_MAIN();
