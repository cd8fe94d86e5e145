// velmora: the camera application with live photo effects.
//
// Start-up: options, device profile and script are read and checked first (a bad one
// stops here, before anything is written); then the data folder, the log file, the
// preference store, the device layer, the cameras and sound; then the scene is built and
// runs in a window, headless under a script, or as the built-in demo when there is no
// display.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/demo.h"
#include "app/device_language.h"
#include "app/hand_over.h"
#include "app/options.h"
#include "app/scene_context.h"
#include "camera/kontrola_kamere.h"
#include "core/komunikacija.h"
#include "settings/notifikacije.h"
#include "settings/saglasnost.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/base/thread_pool.h"
#include "platform/camera/capture.h"
#include "platform/device/desktop_share.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/device/single_instance.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/time.h"
#include "platform/files/files.h"
#include "platform/frontend/headless.h"
#if __has_include("platform/frontend/window.h")
#include "platform/frontend/window.h"
#define VELMORA_HAS_WINDOW 1
#endif
#include "platform/prefs/prefs.h"

namespace {

std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/velmora";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/velmora";
    return "./velmora-data";
}

// Feeds the camera sources once per frame, before the frame's callbacks.
class CameraHook : public eng::FrameHook {
public:
    void BeforeFrame() override { eng::CameraSystem::UpdateAll(); }
};

eng::CameraSystemOptions CameraOptions(const Options& o, const eng::DeviceProfile& profile) {
    eng::CameraSystemOptions c;
    if (o.camera == "synthetic") c.choice = eng::CameraChoice::Synthetic;
    else if (o.camera == "v4l2") c.choice = eng::CameraChoice::V4l2;
    else if (o.camera.rfind("image:", 0) == 0) {
        c.choice = eng::CameraChoice::Image;
        c.imagePath = o.camera.substr(6);
    }
    c.profileCameras = profile.cameras;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    auto parsed = ParseOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "velmora: %s\n", parsed.error().c_str());
        return 2;
    }
    Options opt = parsed.value();
    if (opt.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("velmora %s (version code %d)\n", VELMORA_VERSION_NAME, VELMORA_VERSION_CODE);
        return 0;
    }

    // Everything that can be wrong with the input is checked before anything is written.
    eng::DeviceProfile profile;
    if (!opt.deviceProfile.empty()) {
        auto p = eng::DeviceProfile::LoadFile(opt.deviceProfile);
        if (!p) {
            std::fprintf(stderr, "velmora: %s\n", p.error().c_str());
            return 2;
        }
        profile = p.value();
    }
    std::vector<eng::ScriptCommand> script;
    if (!opt.scriptPath.empty()) {
        auto s = eng::LoadScript(opt.scriptPath);
        if (!s) {
            std::fprintf(stderr, "velmora: %s\n", s.error().c_str());
            return 2;
        }
        script = s.value();
        opt.headless = true;
    }
    std::string openPath;
    if (!opt.openPath.empty()) {
        std::error_code ec;
        auto checked = eng::CheckHandedPath(std::filesystem::absolute(opt.openPath, ec).string());
        if (ec || !checked) {
            std::fprintf(stderr, "velmora: --open: %s\n", ec ? ec.message().c_str() : checked.error().c_str());
            return 2;
        }
        openPath = checked.value();
    }
    eng::LogLevel level = eng::LogLevel::Info;
    eng::Log::ParseLevel(opt.logLevel, level);
    eng::Log::SetStderrLevel(level);

    #ifdef VELMORA_HAS_WINDOW
    // Without DISPLAY or WAYLAND_DISPLAY there is nothing to probe.
    const bool displayNamed = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const bool window = !opt.headless && !opt.demo && displayNamed && eng::DisplayAvailable();
#else
    const bool window = false;
#endif
    if (!opt.headless && !opt.demo && !window) {
        std::printf("velmora: no display found; running the built-in demo headless instead\n");
        opt.demo = true;
    }
    const bool headless = !window;
    if (headless && !std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);

    // Data folder, log file, preference store.
    // The demo keeps away from the user's folders: a temporary data folder unless one is
    // given, and an album inside it.
    std::string dataDir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
    if (opt.demo && opt.dataDir.empty()) {
        dataDir = MakeDemoDataDir();
        if (dataDir.empty()) {
            std::fprintf(stderr, "velmora: cannot create a temporary folder for the demo\n");
            return 1;
        }
    }
    if (eng::Status st = eng::Files::CreateDir(dataDir); !st || !eng::Files::DirExists(dataDir)) {
        std::fprintf(stderr, "velmora: cannot create the data directory %s: %s\n", dataDir.c_str(),
                     st ? "not a directory" : st.error().c_str());
        return 1;
    }
    std::error_code ec;
    const std::string absData = std::filesystem::absolute(dataDir, ec).lexically_normal().string();
    eng::Files::SetPersistentDataPath(ec ? dataDir : absData);
    const std::string data = eng::Files::PersistentDataPath();

    // One run per data folder: a later start hands its picture to the running one.
    auto lock = eng::InstanceLock::Acquire(data);
    if (lock && !lock.value()) {
        if (eng::Status st = eng::HandOver(data, openPath); st) {
            std::printf("velmora: Velmora is already running on %s; %s\n", data.c_str(),
                        openPath.empty() ? "its window was asked to come to the front"
                                         : ("the picture was handed to it: " + openPath).c_str());
            return 0;
        } else if (lock = eng::InstanceLock::Acquire(data); lock && !lock.value()) {
            std::fprintf(stderr, "velmora: Velmora is already running on %s and %s\n", data.c_str(),
                         st.error().c_str());
            return 1;
        }
    }
    std::unique_ptr<eng::InstanceLock> instance = lock ? std::move(lock.value()) : nullptr;

    if (!eng::Log::OpenFile(data + "/velmora.log"))
        std::fprintf(stderr, "velmora: cannot write the log file in %s\n", data.c_str());
    eng::Log::Info("Velmora " + std::string(VELMORA_VERSION_NAME) + " starting; data in " + data);
    if (!lock) eng::Log::Warning("Velmora: " + lock.error() + "; a second run on this folder is not kept out");
    // A store that cannot be used says why in the log itself; the run goes on in memory.
    (void)eng::Prefs::Open(data + "/prefs.sqlite");
    if (!opt.assetsDir.empty()) eng::Resources::SetAssetsDir(opt.assetsDir);

    // Device layer, cameras, sound.
    eng::DesktopDeviceOptions dev;
    dev.profile = profile;
    dev.headless = headless;
    dev.dataDir = data;
    dev.clock = [] { return eng::Time::Seconds(); };
    Saglasnost::pitanjaNaPrvomPokretanju = profile.firstStartQuestions.value_or(!headless);
    if (profile.clockStart) {
        // The profile's clock: its start moment plus the run's own time, for every "now"
        // the application stores or compares (first start, rating wait, picture names,
        // the reminders' evenings).
        const auto start = std::chrono::system_clock::from_time_t(std::time_t(*profile.clockStart));
        auto sada = [start] {
            return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double>(eng::Time::Seconds()));
        };
        Komunikacija::Sada = sada;
        kontrolaKamere::Sada = sada;
        Notifikacije::Sada = sada;
    }
    if (opt.demo) dev.picturesDir = DemoAlbumDir(data);
    eng::Device::Install(eng::MakeDesktopDevice(dev));
    eng::ConfigureDesktopShare({headless, data});
    eng::DesktopNotificationOptions notes;
    notes.dataDir = data;
    notes.headless = headless;
    eng::Notifications::Install(eng::MakeDesktopNotifications(notes));
    eng::CameraSystem::Configure(CameraOptions(opt, profile));
    eng::AudioDevice::Open();

    int status = 0;
    {
        eng::EngineConfig cfg;
        cfg.screenWidth = opt.screenWidth;
        cfg.screenHeight = opt.screenHeight;
        cfg.fixedClock = headless;
        cfg.fixedStep = 1.0 / opt.fps;
        eng::Engine engine(cfg);
        CameraHook cameraHook;
        engine.AddFrameHook(&cameraHook);
        SceneContext ctx(engine.scene(), opt.screenWidth, opt.screenHeight);
        BuildScene(ctx);
        // What the first screen does not show is made after the first frame; a diagnostic
        // switch makes all of it before, as a reference for the start-up benchmark.
        const char* eager = std::getenv("VELMORA_EAGER_ASSETS");
        if (eager && *eager && std::string(eager) != "0") eng::Resources::FinishAll();
        engine.scene().Load();
        engine.onPresent = [started, first = true](const eng::Image&) mutable {
            if (!first) return;
            first = false;
            const auto now = std::chrono::steady_clock::now();
            eng::Log::Info("Velmora: first frame at monotonic " +
                           std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count()) +
                           " ns, " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count()) +
                           " ms after main");
            eng::Resources::StartBackgroundLoading(std::clamp(eng::AvailableCpus() / 2, 1, 4));
        };
        IsporuciJezikUredjaja(engine.scene(), opt.language);
        if (!openPath.empty()) PredajKadScenaKrene(engine, openPath);
        if (instance) {
            eng::Status st = instance->Listen([&engine](const std::string& path) {
                if (!path.empty()) engine.Post([&engine, path] { PredajKadHubPostoji(engine, path); });
#ifdef VELMORA_HAS_WINDOW
                eng::RaiseWindow();
#endif
            });
            if (!st) eng::Log::Warning(st.error() + "; later starts cannot hand pictures over");
        }

        if (window) {
#ifdef VELMORA_HAS_WINDOW
            eng::WindowOptions wo;
            status = eng::RunWindow(engine, wo);
#endif
        } else if (opt.demo) {
            status = RunDemo(engine, data);
        } else {
            eng::HeadlessOptions ho;
            ho.extraFrames = opt.frames >= 0 ? opt.frames : (script.empty() ? 120 : 0);
            status = eng::RunHeadless(engine, script, ho);
        }
        if (instance) instance->StopListening();
        eng::Resources::StopBackgroundLoading();
        engine.Shutdown();
        engine.RemoveFrameHook(&cameraHook);
    }
    eng::CameraSystem::Shutdown();
    eng::AudioDevice::Close();
    eng::Prefs::Close();
    eng::Log::Info("Velmora stopped");
    eng::Log::CloseFile();
    return status;
}
