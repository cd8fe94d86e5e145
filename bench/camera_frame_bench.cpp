// One frame of the live camera screen: the real scene (BuildScene) at 1080 × 1920 with
// the synthetic 1920 × 1080 camera, an effect with a vignette overlay attached, the name
// display already gone (steady state). A frame is everything Engine::Frame does: the
// camera's new picture, the per-frame calls, tasks, animations, rendering all cameras and
// the colour grading of the square view.
//
// Reported per thread setting (one thread, all threads): the median frame time, and, in
// the same run, the median of the grading kernel alone (eng::GradeImage) on the same
// 1080 × 1080 square with the same table (run between frames, once every eighth, so both
// are sampled through the same seconds), and the ratio frame / kernel; the median CPU
// time of a frame over all threads (the camera's own thread, which draws the next
// picture meanwhile, included; its share is reported apart as camera_thread_cpu_ms), and
// for all threads its ratio to the one-thread frame's CPU time (goal ≤ 1.2).
//
// At rest in the real window (SDL's offscreen video driver, the real clock, 10 s after a
// second to settle): CPU time per wall second on the start screen (goal ≤ 0.03 of one
// core) and on the live camera screen with the 30 fps synthetic camera, there also as a
// ratio to the CPU time of 30 one-thread frames (goal ≤ 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/scene_context.h"
#include "bench/real_scene.h"
#include "camera/kontrola_kamere.h"
#include "core/kontrola_pocetni_ekran.h"
#include "effects/kontrola_efekata.h"
#include "effects/zive_slicice.h"
#include "platform/base/log.h"
#include "platform/base/thread_pool.h"
#include "platform/camera/capture.h"
#include "platform/camera/sources.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/time.h"
#include "platform/files/files.h"
#include "platform/frontend/window.h"
#include "platform/grading/grading.h"
#include "platform/prefs/prefs.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench_scene::CameraHook;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds the synthetic camera's own thread (it draws the next picture while a frame
// runs, as a webcam's driver does) has used so far; 0 when there is none.
double CameraThreadCpuSeconds() {
    double total = 0;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(t.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "velmora-camera") continue;
        std::ifstream stat(t.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // Fields after the name in parentheses: state is the 3rd, utime the 14th, stime the 15th.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i)
            if (i >= 14) ticks += std::stod(field);
        total += ticks / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

// CPU seconds of a one-thread frame of the live camera screen, once measured.
double& OneThreadFrameCpu() {
    static double cpu = 0;
    return cpu;
}

using bench_scene::Median;

// The live camera screen (or the start screen), open and steady, in its own engine and
// data folder; `realClock` drives it as the window does.
struct KameraScena {
    explicit KameraScena(int threads, bool otvoriKameru = true, bool realClock = false) {
        bench_scene::PripremiOkruzenje(folder);

        eng::EngineConfig cfg;
        cfg.screenWidth = 1080;
        cfg.screenHeight = 1920;
        cfg.renderThreads = threads;
        cfg.fixedClock = !realClock;
        cfg.fixedStep = 1.0 / eng::camera::kSyntheticFramesPerSecond;  // a new picture every frame
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddFrameHook(&hook);
        ctx = std::make_unique<SceneContext>(SceneContext{engine->scene(), 1080, 1920});
        BuildScene(*ctx);
        engine->scene().Load();
        const double korak = cfg.fixedStep;
        engine->Frame(korak);
        eng::GameObject* pocetni = engine->scene().Find("PocetniEkran/kontrolaPocetniEkran");
        if (pocetni && otvoriKameru) pocetni->GetComponent<kontrolaPocetniEkran>()->UkljuciKameru("");
        for (int i = 0; i < 120; ++i) engine->Frame(korak);  // camera running, effect name gone

        eng::GameObject* holder = engine->scene().Find("KameraEkran/HolderKamera");
        kamera = holder ? holder->GetComponent<kontrolaKamere>() : nullptr;
        auto* fx = engine->scene().Find("KameraEkran/kontrola_efekata");
        efekti = fx ? fx->GetComponent<kontrolaEfekata>() : nullptr;
    }
    ~KameraScena() {
        engine->RemoveFrameHook(&hook);
        engine.reset();
        eng::CameraSystem::Shutdown();
        eng::Prefs::Close();
    }
    // What the live view needs to be real: a 1920 × 1080 capture, grading on, an overlay.
    std::string Problem() const {
        if (!kamera || !kamera->TeksturaKamera) return "the camera screen did not open";
        if (kamera->TeksturaKamera->width() != 1920 || kamera->TeksturaKamera->height() != 1080)
            return "the capture is not 1920 x 1080";
        if (!efekti || efekti->brojac != 1) return "effect 2 is not attached";
        if (!efekti->vinjete[1] || !efekti->vinjete[1]->activeInHierarchy()) return "the overlay is off";
        auto* g = kamera->KameraSaEfektima->gameObject()->GetComponent<eng::ColorGrading>();
        if (!g || !g->postEffectActive()) return "the grading is off";
        return "";
    }

    testsupport::TempDir temp{"bench"};  // removed after everything below it
    std::string folder = temp.path();
    CameraHook hook;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<SceneContext> ctx;
    kontrolaKamere* kamera = nullptr;
    kontrolaEfekata* efekti = nullptr;
};

// The grading kernel alone on the live view's square of a rendered frame, with the same
// table: each Run() grades a fresh copy of the square and returns the seconds it took.
struct GradingReference {
    GradingReference(const KameraScena& s, int threads) {
        const eng::IntRect p = kontrolaKamere::PravougaonikSnimka(*s.kamera->KameraSaEfektima);
        square = s.engine->frame().BlockFromBottomLeft(p.x, p.y, p.width, p.height);
        eng::TexturePtr tex = eng::Resources::LoadTexture(kontrolaEfekata::PutanjaFiltera(1));
        auto l = tex ? eng::Lut3D::FromStrip(tex->image) : eng::Result<eng::Lut3D>(eng::Fail("no table"));
        if (l.ok()) lut = std::make_unique<eng::Lut3D>(std::move(l.value()));
        if (threads != 1) pool = std::make_unique<eng::ThreadPool>(threads);
    }
    bool ok() const { return lut && !square.empty(); }
    double Run() {
        work = square;
        const auto a = Clock::now();
        eng::GradeImage(work, {0, 0, work.width, work.height}, *lut, pool.get());
        const double t = std::chrono::duration<double>(Clock::now() - a).count();
        benchmark::DoNotOptimize(work.pixels.data());
        return t;
    }
    eng::Image square, work;
    std::unique_ptr<eng::Lut3D> lut;
    std::unique_ptr<eng::ThreadPool> pool;
};

// range(0): render threads (0 = all cores).
void BM_CameraFrame(benchmark::State& state) {
    const int threads = int(state.range(0));
    KameraScena s(threads);
    if (const std::string p = s.Problem(); !p.empty()) {
        state.SkipWithError(p.c_str());
        return;
    }
    // The kernel runs between frames, once every eighth frame, so that frames and kernel
    // are sampled through the same seconds (a shared machine's load comes and goes).
    GradingReference reference(s, threads == 0 ? 0 : threads);
    if (!reference.ok()) {
        state.SkipWithError("no grading table");
        return;
    }
    std::vector<double> frames, cpu, grades;
    const double camera0 = CameraThreadCpuSeconds();
    for (auto _ : state) {
        const auto a = Clock::now();
        const double c = ProcessCpuSeconds();
        s.engine->Frame();
        cpu.push_back(ProcessCpuSeconds() - c);
        const double dt = std::chrono::duration<double>(Clock::now() - a).count();
        state.SetIterationTime(dt);
        frames.push_back(dt);
        if (frames.size() % 8 == 0) grades.push_back(reference.Run());
    }
    // The camera's thread draws one picture a frame, whatever runs between frames.
    const double cameraCpu = frames.empty() ? 0 : (CameraThreadCpuSeconds() - camera0) / double(frames.size());
    while (grades.size() < 41) grades.push_back(reference.Run());
    const double frame = Median(frames);
    const double frameCpu = Median(cpu);
    // The frame's CPU is the whole process's (the camera's thread included); the camera
    // thread's own share is reported beside it, as a mean per frame.
    state.counters["cpu_frame_ms"] = frameCpu * 1e3;
    state.counters["camera_thread_cpu_ms"] = cameraCpu * 1e3;
    if (threads == 1) OneThreadFrameCpu() = frameCpu;
    else if (OneThreadFrameCpu() > 0) state.counters["cpu_over_one_thread"] = frameCpu / OneThreadFrameCpu();
    const double grade = Median(grades);
    state.counters["frame_median_ms"] = frame * 1e3;
    state.counters["grade_median_ms"] = grade * 1e3;
    state.counters["frame_over_grade"] = grade > 0 ? frame / grade : 0;
    state.counters["threads"] = threads == 0 ? double(eng::ThreadPool::Shared().size()) : threads;
}
BENCHMARK(BM_CameraFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// range(0): 0 = the start screen, 1 = the live camera screen, 2 = the start screen with
// its sparks switched off (what the decoration costs). One 10-second run of the real
// window loop under the offscreen video driver.
void BM_WindowAtRest(benchmark::State& state) {
    const bool kamera = state.range(0) == 1;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (kamera && OneThreadFrameCpu() == 0) {
        KameraScena one(1);
        std::vector<double> cpu;
        for (int i = 0; i < 60; ++i) {
            const double c = ProcessCpuSeconds();
            one.engine->Frame();
            cpu.push_back(ProcessCpuSeconds() - c);
        }
        OneThreadFrameCpu() = Median(cpu);
    }
    KameraScena s(0, kamera, true);
    if (const std::string p = kamera ? s.Problem() : ""; !p.empty()) {
        state.SkipWithError(p.c_str());
        return;
    }
    if (state.range(0) == 2) {
        eng::GameObject* iskre = s.engine->scene().Find("PocetniEkran/iskre");
        if (!iskre) {
            state.SkipWithError("the start screen has no sparks");
            return;
        }
        iskre->SetActive(false);
    }
    for (auto _ : state) {
        // What the clock, the process and the engine show at one moment.
        struct Mark { double cpu = 0; Clock::time_point wall; int64_t run = 0, drawn = 0; };
        Mark m0, m1;
        eng::Engine& e = *s.engine;
        auto mark = [&e](Mark& m) {
            m = {ProcessCpuSeconds(), Clock::now(), e.framesRun(), e.framesDrawn()};
        };
        // Measured on the logic thread between frames, from a second after the window
        // opened until ten seconds later.
        std::thread clock([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            e.Post([&] { mark(m0); });
            std::this_thread::sleep_for(std::chrono::seconds(10));
            e.Post([&] {
                mark(m1);
                e.RequestQuit();
            });
        });
        const int status = eng::RunWindow(e, {});
        clock.join();
        if (status != 0) {
            state.SkipWithError("no window under the offscreen driver");
            return;
        }
        const double wall = std::chrono::duration<double>(m1.wall - m0.wall).count();
        state.SetIterationTime(wall);
        const double perWall = wall > 0 ? (m1.cpu - m0.cpu) / wall : 0;
        state.counters["cpu_per_wall_s"] = perWall;
        state.counters["frames_per_s"] = wall > 0 ? double(m1.run - m0.run) / wall : 0;
        state.counters["drawn_per_s"] = wall > 0 ? double(m1.drawn - m0.drawn) / wall : 0;
        if (kamera && OneThreadFrameCpu() > 0)
            state.counters["over_30_one_thread_frames"] = perWall / (30 * OneThreadFrameCpu());
    }
}
BENCHMARK(BM_WindowAtRest)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The same frame with and without the strip's live thumbnails, in the same scene and run:
// frames alternate in blocks of 24 with the thumbnails on and off, and each setting's mean
// frame time is reported (a block spans refreshes, so the mean carries their cost), with
// the ratio and how often the first thumbnail was redrawn per second of camera time.
// range(0): render threads (0 = all cores).
void BM_CameraFrameLiveThumbnails(benchmark::State& state) {
    const int threads = int(state.range(0));
    KameraScena s(threads);
    if (const std::string p = s.Problem(); !p.empty()) {
        state.SkipWithError(p.c_str());
        return;
    }
    eng::GameObject* traka = s.engine->scene().Find("KameraEkran/Slajder_i_kliker");
    auto* zive = traka ? traka->GetComponent<ZiveSlicice>() : nullptr;
    if (!zive || !zive->izvor_slike) {
        state.SkipWithError("the strip has no live thumbnails");
        return;
    }
    constexpr int kBlock = 24;
    const int first = 38;  // "Blist", position 1, in view
    double with = 0, without = 0, liveSeconds = 0;
    int frames = 0;
    const int redrawnBefore = zive->Osvezavanja(first);
    for (auto _ : state) {
        double total = 0;
        for (bool live : {true, false}) {
            zive->SetEnabled(live);
            const double t0 = eng::Time::Seconds();
            for (int i = 0; i < kBlock; ++i) {
                const auto a = Clock::now();
                s.engine->Frame();
                const double dt = std::chrono::duration<double>(Clock::now() - a).count();
                (live ? with : without) += dt;
                total += dt;
            }
            if (live) liveSeconds += eng::Time::Seconds() - t0;
        }
        frames += kBlock;
        state.SetIterationTime(total);
    }
    zive->SetEnabled(true);
    const double on = frames ? with / frames : 0, off = frames ? without / frames : 0;
    state.counters["frame_with_thumbnails_ms"] = on * 1e3;
    state.counters["frame_without_thumbnails_ms"] = off * 1e3;
    state.counters["with_over_without"] = off > 0 ? on / off : 0;
    state.counters["thumbnail_refreshes_per_s"] = liveSeconds > 0 ? (zive->Osvezavanja(first) - redrawnBefore) / liveSeconds : 0;
    state.counters["threads"] = threads == 0 ? double(std::max(1u, std::thread::hardware_concurrency())) : threads;
}
BENCHMARK(BM_CameraFrameLiveThumbnails)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
