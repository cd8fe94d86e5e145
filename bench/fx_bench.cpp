// velmora-fx on large pictures, measured in the same run:
//   - a 12-megapixel JPEG (a real photograph from mate-backgrounds, cropped to 4000x3000)
//     graded with effect 1 and its vignette and written as PNG: the tool with all threads
//     and with one, against the way it worked before (one thread grading the whole picture,
//     the capture path's RGBA PNG writer), done here in-process;
//   - the same 12 MP conversion with all threads against the tool's own single thread;
//   - peak memory of the tool on a 48-megapixel JPEG (8000x6000) in bytes per pixel, on
//     one thread and on all.
// Counters: "time_ratio" (ours / before: below 1 is faster) and "bytes_per_pixel".
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/base/image.h"
#include "platform/files/files.h"
#include "platform/grading/grading.h"
#include "platform/imaging/codec.h"
#include "platform/imaging/jpeg_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/overlay_blend.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kTool = std::string(VELMORA_BINARY_DIR) + "/tools/velmora-fx";
const std::string kPhoto = "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";

struct Work {
    testsupport::TempDir temp{"fx-bench"};
    std::string dir = temp.path(), jpeg12, jpeg48;
    bool ok = false;
    Work() {
        if (dir.empty()) return;
        auto photo = eng::LoadImageFile(kPhoto);
        if (!photo || photo->width < 4000 || photo->height < 3000) return;
        eng::Image crop(4000, 3000);
        for (int y = 0; y < 3000; ++y) std::memcpy(crop.row(y), photo->at(0, y), 4000 * 4);
        // 48 MP: the crop four times, as it is, mirrored, upside down and turned half
        // round, so every pixel is a photograph's own and the PNG is as large as a real
        // 48 MP photograph's (a crop doubled in each direction would pack four times
        // better and understate the memory its compressed bytes take).
        eng::Image big(8000, 6000);
        for (int y = 0; y < 6000; ++y)
            for (int x = 0; x < 8000; ++x) {
                const int cx = x < 4000 ? x : 7999 - x, cy = y < 3000 ? y : 5999 - y;
                std::memcpy(big.at(x, y), crop.at(cx, cy), 4);
            }
        jpeg12 = dir + "/photo12.jpg";
        jpeg48 = dir + "/photo48.jpg";
        auto a = eng::EncodeJpeg(crop), b = eng::EncodeJpeg(big);
        ok = a && b && eng::Files::WriteAll(jpeg12, *a).ok() && eng::Files::WriteAll(jpeg48, *b).ok();
    }
};

Work& W() {
    static Work w;
    return w;
}

std::map<std::string, double> g_ms;

// Runs the tool; its exit status, and its peak resident memory in bytes.
int RunTool(const std::vector<std::string>& args, long& maxRss) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kTool.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // fork, not posix_spawn: a child made with vfork carries this process's peak memory
    // through exec into its own figure; after fork it starts from the current one, which
    // is small once the pictures made for the benchmark are freed.
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execv(kTool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid) return -1;
    maxRss = ru.ru_maxrss * 1024L;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Finish(benchmark::State& state, const std::string& key, Clock::time_point t0) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                      double(state.iterations() ? state.iterations() : 1);
    g_ms[key] = ms;
    if (key != "before" && g_ms.count("before")) state.counters["time_ratio"] = ms / g_ms["before"];
}

// The earlier pipeline: one thread grades the whole picture, the overlay follows, and the
// capture path's writer (RGBA, one filter, fastest level) makes the file.
void BM_Fx12MP_Before(benchmark::State& state) {
    Work& w = W();
    if (!w.ok) return state.SkipWithError("no photograph (mate-backgrounds) or no temporary folder");
    auto strip = eng::LoadImageFile(std::string(VELMORA_ASSETS_DIR) + "/luts/lut_01.png");
    auto vignette = eng::LoadImageFile(std::string(VELMORA_ASSETS_DIR) + "/vignettes/vignette_00.png");
    if (!strip || !vignette) return state.SkipWithError("assets missing");
    auto lut = eng::Lut3D::FromStrip(*strip);
    if (!lut) return state.SkipWithError(lut.error().c_str());
    const std::string out = w.dir + "/before.png";
    const auto t0 = Clock::now();
    for (auto _ : state) {
        auto pic = eng::LoadImageFile(w.jpeg12);
        if (!pic) return state.SkipWithError(pic.error().c_str());
        eng::GradeImage(*pic, {0, 0, pic->width, pic->height}, *lut);
        overlay_blend::BlendOverlay(*pic, *vignette, 0, pic->height);
        if (!eng::WritePngFile(out, *pic, eng::PngLevel::Fast)) return state.SkipWithError("write failed");
    }
    Finish(state, "before", t0);
}
BENCHMARK(BM_Fx12MP_Before)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Arg: threads (0: all).
void BM_Fx12MP_Tool(benchmark::State& state) {
    Work& w = W();
    if (!w.ok) return state.SkipWithError("no photograph (mate-backgrounds) or no temporary folder");
    std::vector<std::string> args = {"--effect", "1", w.jpeg12, "-o", w.dir + "/tool.png"};
    if (state.range(0) > 0) args.insert(args.begin(), {"--threads", std::to_string(state.range(0))});
    long rss = 0;
    const auto t0 = Clock::now();
    for (auto _ : state)
        if (RunTool(args, rss) != 0) return state.SkipWithError("velmora-fx failed");
    Finish(state, state.range(0) == 1 ? "tool-1" : "tool-all", t0);
    state.counters["bytes_per_pixel"] = double(rss) / 12e6;
}
BENCHMARK(BM_Fx12MP_Tool)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Arg: threads (0: all).
void BM_Fx48MP_Memory(benchmark::State& state) {
    Work& w = W();
    if (!w.ok) return state.SkipWithError("no photograph (mate-backgrounds) or no temporary folder");
    std::vector<std::string> args = {"--effect", "1", w.jpeg48, "-o", w.dir + "/big.png"};
    if (state.range(0) > 0) args.insert(args.begin(), {"--threads", std::to_string(state.range(0))});
    long rss = 0;
    for (auto _ : state)
        if (RunTool(args, rss) != 0) return state.SkipWithError("velmora-fx failed");
    state.counters["bytes_per_pixel"] = double(rss) / 48e6;
    std::printf("velmora-fx on 48 MP, %s: peak %.0f MB, %.2f bytes per pixel\n",
                state.range(0) == 1 ? "one thread" : "all threads", double(rss) / 1e6, double(rss) / 48e6);
}
BENCHMARK(BM_Fx48MP_Memory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

struct Summary {
    ~Summary() {
        if (!g_ms.count("before")) return;
        std::printf("velmora-fx, 12 MP JPEG to PNG (effect 1 with its vignette):\n");
        for (const char* k : {"tool-1", "tool-all"})
            if (g_ms.count(k))
                std::printf("  %-9s %8.1f ms = %.2fx the earlier single-thread time (%.1f ms)\n", k, g_ms[k],
                            g_ms[k] / g_ms["before"], g_ms["before"]);
        if (g_ms.count("tool-1") && g_ms.count("tool-all"))
            std::printf("  all threads take %.2fx the tool's own single-thread time\n", g_ms["tool-all"] / g_ms["tool-1"]);
        std::fflush(stdout);
    }
} g_summary;

}  // namespace

BENCHMARK_MAIN();
