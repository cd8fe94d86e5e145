// Applying a language: reading and checking its resource, setting every entry of the
// whole scene (case rules, Arabic shaping) and laying every catalogued label out with the
// renderer's layout (HarfBuzz shaping, font chain), on one thread, for English, Arabic,
// Thai and Japanese. "Cold" also drops every cached glyph bitmap first, so the glyphs are
// rasterised again, as on the first frame after a switch. The reference is one frame at
// 60 Hz: counter "of_frame" = time ÷ 16.7 ms (at most 1 is the goal).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/text_fit.h"
#include "localization/spisak_tekstova.h"
#include "platform/base/log.h"
#include "platform/prefs/prefs.h"
#include "platform/text/glyph_cache.h"
#include "tests/support/temp_dir.h"

namespace {

struct Scena {
    testsupport::TempDir temp{"lang-bench"};
    std::filesystem::path folder = temp.path();
    std::unique_ptr<ScenaZaTekstove> scena;
    Spisak_Tekstova* spisak = nullptr;
    Scena() {
        eng::Log::SetStderrLevel(eng::LogLevel::Off);
        scena = std::make_unique<ScenaZaTekstove>(1080, 1920, folder.string());
        spisak = scena->spisak;
    }
    ~Scena() {
        scena.reset();
        eng::Prefs::Close();
    }
};

Scena& S() {
    static Scena s;
    return s;
}

void Primena(benchmark::State& state, const char* jezik, bool hladno) {
    Scena& s = S();
    size_t mere = 0;
    for (auto _ : state) {
        if (hladno) {
            state.PauseTiming();
            eng::text::TrimGlyphCaches(0);
            state.ResumeTiming();
        }
        s.spisak->Promeni_Jezik(jezik);
        mere = IzmeriTekstove(*s.spisak, 1080, 1920).size();
        benchmark::DoNotOptimize(mere);
    }
    if (!s.spisak->poslednja_primena_uspela) state.SkipWithError("the language was not applied");
    state.counters["labels"] = double(mere);
    state.counters["of_frame"] = benchmark::Counter(double(state.iterations()) * 0.0167,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(Primena, Engleski, "Engleski", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Primena, Arapski, "Arapski", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Primena, Tajlandski, "Tajlandski", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Primena, Japanski, "Japanski", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Primena, Engleski_cold, "Engleski", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Primena, Arapski_cold, "Arapski", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Primena, Tajlandski_cold, "Tajlandski", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Primena, Japanski_cold, "Japanski", true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
