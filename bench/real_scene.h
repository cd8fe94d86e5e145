// The application's whole scene (BuildScene) for a benchmark, at 1080 × 1920, in its own
// data folder with a headless device and the synthetic cameras, on the start screen
// after its first frame. The stored effect is "Instant" (graded, with an overlay). Also
// the median the benchmarks report.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/scene_context.h"
#include "platform/base/log.h"
#include "platform/camera/capture.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/engine.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "tests/support/temp_dir.h"

namespace bench_scene {

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What a benchmark scene runs in: quiet logging, `folder` as the data folder with the
// stored effect "Instant" (graded, with an overlay), a headless device and reminders,
// the synthetic cameras.
inline void PripremiOkruzenje(const std::string& folder) {
    eng::Log::SetStderrLevel(eng::LogLevel::Error);
    eng::Files::SetPersistentDataPath(folder);
    (void)eng::Prefs::Open("");
    eng::Prefs::SetInt("indeks_kliknutog_dugmeta", 2);  // "Instant": graded, with overlay 1
    eng::DesktopDeviceOptions d;
    d.headless = true;
    d.dataDir = folder;
    d.picturesDir = folder + "/pictures";
    eng::Device::Install(eng::MakeDesktopDevice(d));
    eng::Notifications::Install(eng::MakeDesktopNotifications({folder, true}));
    eng::CameraSystemOptions c;
    c.choice = eng::CameraChoice::Synthetic;
    eng::CameraSystem::Configure(c);
}

class CameraHook : public eng::FrameHook {
public:
    void BeforeFrame() override { eng::CameraSystem::UpdateAll(); }
};

struct RealScene {
    // `realClock`: frames follow the wall clock and wait for nothing, as in the window.
    explicit RealScene(int threads, bool realClock = false) {
        PripremiOkruzenje(folder);

        eng::EngineConfig cfg;
        cfg.fixedClock = !realClock;
        cfg.screenWidth = 1080;
        cfg.screenHeight = 1920;
        cfg.renderThreads = threads;
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddFrameHook(&hook);
        ctx = std::make_unique<SceneContext>(SceneContext{engine->scene(), 1080, 1920});
        BuildScene(*ctx);
        engine->scene().Load();
        engine->Frame();
    }
    ~RealScene() {
        engine->RemoveFrameHook(&hook);
        engine.reset();
        eng::CameraSystem::Shutdown();
        eng::Prefs::Close();
    }
    RealScene(const RealScene&) = delete;
    RealScene& operator=(const RealScene&) = delete;

    testsupport::TempDir temp{"bench"};  // removed after everything below it
    std::string folder = temp.path();
    CameraHook hook;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<SceneContext> ctx;
};

}  // namespace bench_scene
