// Imaging benchmarks against libpng at its default settings, measured in the same run.
//
// Capture: the costly part of taking a picture on a 1080x1920 screen. The screen capture
// is on disk as an uncompressed PNG (PngLevel::Stored); then: read it, decode, cut out the
// 1080x1077 square, encode, write the final file. Ours: Files::ReadAll, DecodeImage,
// PngLevel::Fast, Files::WriteAll. Reference: the same steps with libpng decoding and
// libpng's default encoder (zlib level 6, adaptive filters); both write through
// Files::WriteAll so the codecs are what differs.
// Encode: the square alone, every level against libpng's default.
// Page turn: decoding a saved 1080x1077 picture (PngLevel::Fast), ours against libpng.
// Wallpapers: real photographs and flat graphics (Debian's mate-backgrounds and the sample
// photographs, both installed by scripts/install-deps) encoded by the compact writer
// velmora-fx uses, on one thread and on all, against libpng's default writing the same
// colour type (RGB when opaque).
//
// Counters: "bytes" (file size), "time_ratio" (libpng's time / ours) and "size_ratio"
// (our file / libpng's file). A summary with the ratios, and a table of each wallpaper's
// own, is printed at the end.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/imaging/reference_codecs.h"
#include "platform/base/image.h"
#include "platform/base/thread_pool.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "platform/imaging/png_compact.h"
#include "tests/support/temp_dir.h"

namespace {

using eng::Image;
using eng::PngLevel;
using Clock = std::chrono::steady_clock;

constexpr int kScreenW = 1080, kScreenH = 1920;
constexpr int kSquare = 1077;                         // the square view, 3 rows short of the width
constexpr int kSquareBottom = (kScreenH - kSquare) / 2;  // rows below the square

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A camera-like frame: smooth light falling across the scene, two soft-edged round
// objects, a hard-edged block and sensor noise of up to +-3 per channel. Deterministic.
Image PhotoFrame(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / float(w), v = float(y) / float(h);
            float r = 120 + 80 * std::sin(u * 3.1f + v * 1.7f);
            float g = 110 + 70 * std::cos(u * 2.3f - v * 2.9f);
            float b = 100 + 60 * std::sin(v * 4.1f + 0.5f);
            auto blend = [&](float t, float R, float G, float B) {
                r = r * (1 - t) + R * t;
                g = g * (1 - t) + G * t;
                b = b * (1 - t) + B * t;
            };
            blend(Clamp01((0.18f - std::hypot(u - 0.35f, (v - 0.4f) * 1.78f)) * 60.f), 230, 180, 60);
            blend(Clamp01((0.12f - std::hypot(u - 0.7f, (v - 0.62f) * 1.78f)) * 40.f), 40, 90, 200);
            if (u > 0.1f && u < 0.3f && v > 0.7f && v < 0.8f) blend(0.5f, 40, 200, 80);
            const uint32_t n = Hash(uint32_t(y * w + x) * 2654435761U);
            auto channel = [&](float c, int k) {
                const int noisy = int(c) + int((n >> (8 * k)) % 7) - 3;
                return uint8_t(noisy < 0 ? 0 : noisy > 255 ? 255 : noisy);
            };
            uint8_t* p = img.at(x, y);
            p[0] = channel(r, 0);
            p[1] = channel(g, 1);
            p[2] = channel(b, 2);
            p[3] = 255;
        }
    return img;
}

// ---- libpng, default settings: the reference (shared with the codec tests) ----------

using imaging_test::LibpngDecodeRgba;
using imaging_test::LibpngEncodeDefault;

// ---- fixtures shared by the benchmarks ----------------------------------------------

struct Workspace {
    testsupport::TempDir temp{"imaging-bench"};
    std::string dir = temp.path();
    std::string tempFile;  // the screen capture, uncompressed
    Image frame;
    Image square;
    Workspace() {
        frame = PhotoFrame(kScreenW, kScreenH);
        square = frame.BlockFromBottomLeft(0, kSquareBottom, kScreenW, kSquare);
        tempFile = dir + "/Photo1240131235907.png";
        if (!eng::WritePngFile(tempFile, frame, PngLevel::Stored).ok()) dir.clear();
    }
};

Workspace& Work() {
    static Workspace w;
    return w;
}

// Per-iteration time and output size of each measured variant, for the ratios.
struct Measured {
    double ms = 0;
    double bytes = 0;
};
// A plain global, constructed before the summary below and so destroyed after it.
std::map<std::string, Measured> g_results;
std::map<std::string, Measured>& Results() { return g_results; }

void Record(benchmark::State& state, const std::string& key, Clock::time_point t0, double bytes) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                      double(state.iterations() ? state.iterations() : 1);
    Results()[key] = {ms, bytes};
    state.counters["bytes"] = bytes;
}

void AddRatios(benchmark::State& state, const std::string& ours, const std::string& ref, bool sizes = true) {
    auto& r = Results();
    if (!r.count(ref) || !r.count(ours) || r[ours].ms <= 0 || r[ref].bytes <= 0) return;
    state.counters["time_ratio"] = r[ref].ms / r[ours].ms;
    if (sizes) state.counters["size_ratio"] = r[ours].bytes / r[ref].bytes;
}

// ---- capture: read, decode, crop, encode, write ---------------------------------------

void BM_CaptureCostlyPart_Libpng(benchmark::State& state) {
    Workspace& w = Work();
    if (w.dir.empty()) return state.SkipWithError("no temporary capture file");
    const std::string final = w.dir + "/Photo0240131235907-libpng.png";
    std::vector<uint8_t> png;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto bytes = eng::Files::ReadAll(w.tempFile);
        Image screen;
        if (!bytes || !LibpngDecodeRgba(*bytes, screen)) return state.SkipWithError("libpng decode failed");
        const Image square = screen.BlockFromBottomLeft(0, kSquareBottom, kScreenW, kSquare);
        if (!LibpngEncodeDefault(square, png)) return state.SkipWithError("libpng encode failed");
        if (!eng::Files::WriteAll(final, png).ok()) return state.SkipWithError("write failed");
    }
    Record(state, "capture/libpng", t0, double(png.size()));
}
BENCHMARK(BM_CaptureCostlyPart_Libpng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureCostlyPart_Velmora(benchmark::State& state) {
    Workspace& w = Work();
    if (w.dir.empty()) return state.SkipWithError("no temporary capture file");
    const std::string final = w.dir + "/Photo0240131235907.png";
    size_t size = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto screen = eng::LoadImageFile(w.tempFile);
        if (!screen) return state.SkipWithError(screen.error().c_str());
        const Image square = screen->BlockFromBottomLeft(0, kSquareBottom, kScreenW, kSquare);
        auto png = eng::EncodePng(square, PngLevel::Fast);
        if (!png) return state.SkipWithError(png.error().c_str());
        if (!eng::Files::WriteAll(final, *png).ok()) return state.SkipWithError("write failed");
        size = png->size();
    }
    Record(state, "capture/ours", t0, double(size));
    AddRatios(state, "capture/ours", "capture/libpng");
}
BENCHMARK(BM_CaptureCostlyPart_Velmora)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- encoding the square alone ---------------------------------------------------------

void BM_EncodeSquare_Libpng(benchmark::State& state) {
    const Image& square = Work().square;
    std::vector<uint8_t> png;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        if (!LibpngEncodeDefault(square, png)) return state.SkipWithError("libpng encode failed");
        benchmark::DoNotOptimize(png.data());
    }
    Record(state, "encode/libpng", t0, double(png.size()));
}
BENCHMARK(BM_EncodeSquare_Libpng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeSquare(benchmark::State& state) {
    const Image& square = Work().square;
    const PngLevel level = PngLevel(state.range(0));
    const std::string key = std::string("encode/") + (level == PngLevel::Stored ? "stored"
                                                      : level == PngLevel::Fast ? "fast"
                                                                                : "default");
    state.SetLabel(key.substr(7));
    size_t size = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto png = eng::EncodePng(square, level);
        if (!png) return state.SkipWithError(png.error().c_str());
        size = png->size();
        benchmark::DoNotOptimize(png->data());
    }
    Record(state, key, t0, double(size));
    AddRatios(state, key, "encode/libpng");
}
BENCHMARK(BM_EncodeSquare)
    ->Arg(int(PngLevel::Stored))
    ->Arg(int(PngLevel::Fast))
    ->Arg(int(PngLevel::Default))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- gallery page turn: decoding a saved picture ---------------------------------------

const std::vector<uint8_t>& SavedPicture() {
    static const std::vector<uint8_t> png = [] {
        auto r = eng::EncodePng(Work().square, PngLevel::Fast);
        return r ? std::move(r).value() : std::vector<uint8_t>{};
    }();
    return png;
}

void BM_PageTurnDecode_Libpng(benchmark::State& state) {
    const auto& png = SavedPicture();
    Image img;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        if (!LibpngDecodeRgba(png, img)) return state.SkipWithError("libpng decode failed");
        benchmark::DoNotOptimize(img.pixels.data());
    }
    Record(state, "decode/libpng", t0, double(png.size()));
}
BENCHMARK(BM_PageTurnDecode_Libpng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageTurnDecode_Velmora(benchmark::State& state) {
    const auto& png = SavedPicture();
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto img = eng::DecodeImage(png);
        if (!img) return state.SkipWithError(img.error().c_str());
        benchmark::DoNotOptimize(img->pixels.data());
    }
    Record(state, "decode/ours", t0, double(png.size()));
    AddRatios(state, "decode/ours", "decode/libpng", false);  // the same file
}
BENCHMARK(BM_PageTurnDecode_Velmora)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- real photographs and graphics ---------------------------------------------------

struct Wallpaper {
    std::string name;
    Image img;
    bool opaque;  // libpng then writes RGB, as the compact writer does
};

bool AllOpaque(const Image& img) {
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        if (img.pixels[i] != 255) return false;
    return true;
}

// The sample photographs scripts/install-deps unpacks (a portrait, rooms, a pet, a street).
const std::string kTestPhotos = "/usr/local/share/velmora/test-photos/";

// The pictures of one kind that are installed (photographs: 0, graphics: 1).
const std::vector<Wallpaper>& Wallpapers(int kind) {
    static std::vector<Wallpaper> sets[2];
    static const bool loaded = [] {
        const std::string dir = "/usr/share/backgrounds/mate/";
        const std::vector<std::string> names[2] = {
            {"nature/LadyBird.jpg", "nature/Storm.jpg", "nature/Garden.jpg", "nature/RainDrops.jpg", "nature/Wood.jpg",
             "nature/Aqua.jpg", "abstract/Elephants.jpg", kTestPhotos + "astronaut.png", kTestPhotos + "coffee.png",
             kTestPhotos + "chelsea.png", kTestPhotos + "motorcycle_left.png"},
            {"desktop/Stripes.png", "abstract/Flow.png", "abstract/Gulp.png", "desktop/Ubuntu-Mate-Cold-no-logo.png",
             "desktop/Float-into-MATE.png", "abstract/Silk.png", "desktop/GreenTraditional.jpg"}};
        for (int k = 0; k < 2; ++k)
            for (const auto& f : names[k]) {
                auto img = eng::LoadImageFile(f[0] == '/' ? f : dir + f);
                if (!img) continue;
                const bool opaque = AllOpaque(img.value());
                sets[k].push_back({f.substr(f.find_last_of('/', f.find_last_of('/') - 1) + 1), std::move(img.value()), opaque});
            }
        return true;
    }();
    (void)loaded;
    return sets[kind];
}

const char* KindName(int kind) { return kind == 0 ? "photos" : "graphics"; }

// Each picture's own figures, per encoder ("libpng", "compact-1t", "compact-all"): the
// time of every encode, the median printed, and the file size.
struct PictureRuns {
    std::vector<double> ms;
    size_t bytes = 0;
    void Add(Clock::time_point t0, size_t size) {
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        bytes = size;
    }
    double Median() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};
std::map<std::string, std::map<std::string, PictureRuns>> g_pictures[2];  // kind, name, encoder
PictureRuns& PerPicture(int kind, const std::string& name, const std::string& encoder) {
    return g_pictures[kind][name][encoder];
}

void BM_EncodeWallpapers_Libpng(benchmark::State& state) {
    const int kind = int(state.range(0));
    const auto& set = Wallpapers(kind);
    if (set.empty()) return state.SkipWithError("mate-backgrounds is not installed");
    state.SetLabel(KindName(kind));
    std::vector<uint8_t> png;
    double bytes = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        bytes = 0;
        for (const auto& w : set) {
            const auto s0 = Clock::now();
            if (!LibpngEncodeDefault(w.img, png, w.opaque)) return state.SkipWithError("libpng encode failed");
            PerPicture(kind, w.name, "libpng").Add(s0, png.size());
            bytes += double(png.size());
        }
    }
    Record(state, std::string("wallpapers/libpng/") + KindName(kind), t0, bytes);
}
BENCHMARK(BM_EncodeWallpapers_Libpng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: kind, threads (0: all).
void BM_EncodeWallpapers_Compact(benchmark::State& state) {
    const int kind = int(state.range(0));
    const auto& set = Wallpapers(kind);
    if (set.empty()) return state.SkipWithError("mate-backgrounds is not installed");
    eng::ThreadPool pool(int(state.range(1)));
    const std::string key = std::string("wallpapers/compact-") + (state.range(1) == 1 ? "1t/" : "all/") + KindName(kind);
    state.SetLabel(key.substr(11));
    double bytes = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        bytes = 0;
        for (const auto& w : set) {
            const auto s0 = Clock::now();
            auto png = eng::EncodePngCompact(w.img, &pool);
            if (!png) return state.SkipWithError(png.error().c_str());
            size_t size = 0;
            for (const auto& p : *png) size += p.size();
            PerPicture(kind, w.name, key.substr(11, key.find('/', 11) - 11)).Add(s0, size);
            bytes += double(size);
        }
    }
    Record(state, key, t0, bytes);
    AddRatios(state, key, std::string("wallpapers/libpng/") + KindName(kind));
}
BENCHMARK(BM_EncodeWallpapers_Compact)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Printed when the program ends, after the benchmark table.
struct Summary {
    ~Summary() {
        auto& r = Results();
        auto line = [&](const char* what, const std::string& ours, const std::string& ref, bool sizes) {
            if (!r.count(ours) || !r.count(ref)) return;
            std::printf("  %-22s %8.2f ms vs libpng %8.2f ms: %5.1fx faster", what, r[ours].ms, r[ref].ms,
                        r[ref].ms / r[ours].ms);
            if (sizes) std::printf(", file %.3fx libpng's (%.0f vs %.0f bytes)", r[ours].bytes / r[ref].bytes,
                                   r[ours].bytes, r[ref].bytes);
            std::printf("\n");
        };
        if (r.empty()) return;
        std::printf("imaging summary (1080x1920 screen, 1080x1077 picture):\n");
        line("capture costly part", "capture/ours", "capture/libpng", true);
        line("encode Fast", "encode/fast", "encode/libpng", true);
        line("encode Default", "encode/default", "encode/libpng", true);
        line("encode Stored", "encode/stored", "encode/libpng", true);
        line("page-turn decode", "decode/ours", "decode/libpng", false);
        for (const char* kind : {"photos", "graphics"}) {
            const std::string ref = std::string("wallpapers/libpng/") + kind;
            line((std::string("wallpaper ") + kind + " 1 thread").c_str(), std::string("wallpapers/compact-1t/") + kind, ref, true);
            line((std::string("wallpaper ") + kind + " all").c_str(), std::string("wallpapers/compact-all/") + kind, ref, true);
        }
        for (int kind = 0; kind < 2; ++kind) {
            if (g_pictures[kind].empty()) continue;
            std::printf("%s, each against libpng's default (median ms; size ratio, speed ratio on one thread):\n",
                        KindName(kind));
            for (auto& [name, runs] : g_pictures[kind]) {
                const PictureRuns& ref = runs["libpng"];
                const PictureRuns& one = runs["compact-1t"];
                if (ref.ms.empty() || one.ms.empty() || one.Median() <= 0) continue;
                std::printf("  %-38s libpng %9zu B %8.1f ms | ours %9zu B %7.1f ms | size %.3fx, %5.1fx faster\n",
                            name.c_str(), ref.bytes, ref.Median(), one.bytes, one.Median(),
                            double(one.bytes) / double(ref.bytes), ref.Median() / one.Median());
            }
        }
        std::fflush(stdout);
    }
} g_summary;

}  // namespace

BENCHMARK_MAIN();
