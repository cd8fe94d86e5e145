// Gallery benchmarks.
//
// Entry: from switching "Galerija" on through the first shown picture (the frame whose end
// shows it), in an engine holding the application's whole scene (BuildScene), with 10 and
// with 10,000 small valid pictures (8x8 PNG, "Photo0" names) in the picture folder. The
// engine draws nothing, so the figure is the gallery's own work: one directory listing
// and the decode of the newest picture. The summary prints the 10,000 : 10 ratio, which
// shows how the listing cost grows with the folder.
//
// Page turn: the gallery's decode of a saved 1080x1077 picture (PngLevel::Fast) into the
// incoming picture's material (file read, decode, new texture), against libpng reading
// and decoding the same file, interleaved in the same loop. Counter "vs_libpng" = our time
// divided by libpng's (below 1: faster than libpng).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/imaging/reference_codecs.h"
#include "app/scene_context.h"
#include "core/podesavanja.h"
#include "gallery/kontrola_galerije.h"
#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "platform/prefs/prefs.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// A plain global, constructed before the summary below and so destroyed after it.
std::map<std::string, double> g_rezultati;
std::map<std::string, double>& Rezultati() { return g_rezultati; }

// A temporary data folder, removed at the end.
struct Folder {
    testsupport::TempDir temp{"gallery-bench"};
    std::filesystem::path put = temp.path();
};

// The application's scene on a 1080x1920 screen, loaded, with the data in `dir`.
struct Aplikacija {
    std::unique_ptr<eng::Engine> engine;
    eng::GameObject* galerija = nullptr;
    kontrolaGalerije* k = nullptr;

    explicit Aplikacija(const std::filesystem::path& dir) {
        eng::Log::SetStderrLevel(eng::LogLevel::Off);
        eng::Files::SetPersistentDataPath(dir.string());
        (void)eng::Prefs::Open("");
        Podesavanja::VratiPocetneVrednosti();
        eng::DesktopDeviceOptions opt;
        opt.headless = true;
        opt.dataDir = dir.string();
        opt.picturesDir = (dir / "pics").string();
        eng::Device::Install(eng::MakeDesktopDevice(opt));
        eng::Notifications::Install(eng::MakeDesktopNotifications({dir.string(), true}));
        eng::EngineConfig cfg;
        cfg.render = false;
        engine = std::make_unique<eng::Engine>(cfg);
        SceneContext ctx{engine->scene(), cfg.screenWidth, cfg.screenHeight};
        BuildScene(ctx);
        engine->scene().Load();
        engine->Frame();
        galerija = engine->scene().Find("Galerija");
        if (eng::GameObject* o = engine->scene().Find("Galerija/kontrola_share_menija"))
            k = o->GetComponent<kontrolaGalerije>();
    }
    ~Aplikacija() {
        engine.reset();
        eng::Prefs::Close();
    }
};

// The folder with `broj` pictures, made once per size (the benchmark runs its function
// more than once).
const Folder* FolderSaSlikama(int broj) {
    static std::map<int, std::unique_ptr<Folder>> folderi;
    auto& f = folderi[broj];
    if (f) return f.get();
    f = std::make_unique<Folder>();
    if (f->put.empty()) return nullptr;
    const std::string slike = (f->put / "Velmora").string();
    std::filesystem::create_directories(slike);
    eng::Image mala(8, 8);
    mala.Fill(120, 90, 60, 255);
    auto png = eng::EncodePng(mala, eng::PngLevel::Fast);
    if (!png) return nullptr;
    for (int i = 0; i < broj; ++i) {
        char ime[64];
        std::snprintf(ime, sizeof ime, "/Photo0%012lld.png", 240101000000LL + i);
        if (!eng::Files::WriteAll(slike + ime, png.value())) return nullptr;
    }
    return f.get();
}

void BM_GalleryEntry(benchmark::State& state) {
    const int broj = int(state.range(0));
    const Folder* fp = FolderSaSlikama(broj);
    if (!fp) return state.SkipWithError("cannot make the picture folder");
    const Folder& f = *fp;
    Aplikacija app(f.put);
    if (!app.galerija || !app.k) return state.SkipWithError("no gallery in the scene");
    const std::string najnovija =
        app.k->FolderSlika() + "/Photo0" + std::to_string(240101000000LL + broj - 1) + ".png";
    double ukupno = 0;

    for (auto _ : state) {
        app.k->mat_slike->mainTexture.reset();
        const auto t0 = Clock::now();
        app.galerija->SetActive(true);
        int okviri = 0;
        while (!app.k->mat_slike->mainTexture && okviri < 10) {
            app.engine->Frame();
            ++okviri;
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        ukupno += s;
        if (app.k->fajlovi_.size() != size_t(broj) || app.k->fajlovi_.back() != najnovija)
            return state.SkipWithError("the newest picture was not shown");
        // Off again for the next entry (before the save task would copy to the album).
        app.galerija->SetActive(false);
    }
    state.counters["pictures"] = broj;
    if (state.iterations()) Rezultati()["entry/" + std::to_string(broj)] = ukupno / double(state.iterations()) * 1e3;
}

// ---- libpng, for the page-turn reference -------------------------------------------

// Reads the file and decodes it to RGBA8 with libpng (the codec tests' reference).
bool LibpngProcitaj(const std::string& put, eng::Image& out) {
    auto bajtovi = eng::Files::ReadAll(put);
    return bajtovi && imaging_test::LibpngDecodeRgba(*bajtovi, out);
}

// A camera-like 1080x1077 picture: smooth gradients, two soft discs and a little noise.
eng::Image Fotografija() {
    eng::Image img(1080, 1077);
    uint32_t seme = 12345;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const float u = float(x) / img.width, v = float(y) / img.height;
            float r = 120 + 80 * std::sin(u * 3.1f + v * 1.7f), g = 110 + 70 * std::cos(u * 2.3f - v * 2.9f),
                  b = 100 + 60 * std::sin(v * 4.1f + 0.5f);
            const float d1 = std::hypot(u - 0.35f, v - 0.4f), d2 = std::hypot(u - 0.7f, v - 0.62f);
            if (d1 < 0.18f) r = r * 0.3f + 160, g = g * 0.3f + 125;
            if (d2 < 0.12f) b = b * 0.3f + 140;
            seme = seme * 1664525u + 1013904223u;
            const int n = int((seme >> 24) % 7) - 3;
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(std::clamp(int(r) + n, 0, 255));
            p[1] = uint8_t(std::clamp(int(g) + n, 0, 255));
            p[2] = uint8_t(std::clamp(int(b) + n, 0, 255));
            p[3] = 255;
        }
    return img;
}

void BM_PageTurnDecode(benchmark::State& state) {
    Folder f;
    if (f.put.empty()) return state.SkipWithError("no temporary folder");
    std::filesystem::create_directories(f.put / "Velmora");
    const std::string put = (f.put / "Velmora" / "Photo0240101000000.png").string();
    if (!eng::WritePngFile(put, Fotografija(), eng::PngLevel::Fast)) return state.SkipWithError("cannot write");
    Aplikacija app(f.put);
    if (!app.k) return state.SkipWithError("no gallery in the scene");

    double nase = 0, libpng = 0;
    eng::Image ref;
    for (auto _ : state) {
        app.k->mat_slike_pom->mainTexture.reset();
        auto t0 = Clock::now();
        app.k->Prikazi_Sliku(put, app.k->mat_slike_pom);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        nase += s;
        if (!app.k->mat_slike_pom->mainTexture || app.k->mat_slike_pom->mainTexture->width() != 1080)
            return state.SkipWithError("the picture was not decoded");

        t0 = Clock::now();
        if (!LibpngProcitaj(put, ref)) return state.SkipWithError("libpng failed");
        libpng += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(ref.pixels.data());
    }
    const double n = double(state.iterations());
    state.counters["libpng_ms"] = libpng / n * 1e3;
    state.counters["vs_libpng"] = nase / libpng;
    Rezultati()["turn/ours"] = nase / n * 1e3;
    Rezultati()["turn/libpng"] = libpng / n * 1e3;
}

// Printed when the program ends, after the benchmark table.
struct Sazetak {
    ~Sazetak() {
        auto& r = Rezultati();
        if (r.count("entry/10") && r.count("entry/10000"))
            std::printf("gallery entry: %.3f ms with 10 pictures, %.3f ms with 10,000 (%.1fx)\n", r["entry/10"],
                        r["entry/10000"], r["entry/10000"] / r["entry/10"]);
        if (r.count("turn/ours") && r.count("turn/libpng"))
            std::printf("page-turn decode of 1080x1077: %.2f ms, libpng %.2f ms (%.2fx libpng's time)\n",
                        r["turn/ours"], r["turn/libpng"], r["turn/ours"] / r["turn/libpng"]);
        std::fflush(stdout);
    }
} g_sazetak;

}  // namespace

BENCHMARK(BM_GalleryEntry)->Arg(10)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTurnDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
