// The engine: owns the scene, the clock, the screen and the queue of platform callbacks,
// and runs frames. One engine exists at a time (Engine::Get()); tests make their own.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/image.h"
#include "platform/engine/scene.h"
#include "platform/imaging/codec.h"

namespace eng {

class SceneRenderer;

class Screen {
public:
    static int width();
    static int height();
};

struct EngineConfig {
    int screenWidth = 1080;
    int screenHeight = 1920;
    double fixedStep = 1.0 / 60.0;  // seconds per frame for the fixed clock
    bool fixedClock = true;         // headless and tests; the window uses real time
    int renderThreads = 0;          // 0 = the shared pool (the CPUs the process may use)
    bool render = true;             // false: no frame is drawn (logic-only tests)
};

// Something updated once per frame before the start phase (camera captures, etc.).
class FrameHook {
public:
    virtual ~FrameHook() = default;
    virtual void BeforeFrame() = 0;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The current engine; calling it while none exists logs and stops the program.
    static Engine& Get();
    static bool Exists();

    const EngineConfig& config() const { return config_; }
    Scene& scene() { return *scene_; }
    int screenWidth() const { return config_.screenWidth; }
    int screenHeight() const { return config_.screenHeight; }

    // Runs one frame (see Scene for its phases). `realDelta` is the measured frame time
    // for a real-time clock; the fixed clock ignores it. While paused (in the background)
    // a frame only delivers the posted callbacks, which may bring the application back.
    void Frame(double realDelta = 0);
    int64_t frameCount() const;

    // Application pause/resume (leaving and returning to the app) and quit.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    void RequestQuit();
    bool quitRequested() const { return quit_; }
    // Calls OnQuit on active components, then destroys every object (OnDisable,
    // OnDestroy); once.
    void Shutdown();

    // Thread-safe: runs fn on the logic thread at the start of the next frame.
    void Post(std::function<void()> fn);

    // Captures the whole screen as it looks at the end of this frame into a PNG file,
    // rendered at `superSize` times the screen's width and height. The file is written
    // after the frame is rendered (atomically: it appears complete or not at all).
    // Stored (uncompressed) PNG is the fastest to write and read back.
    // `done`, when given, hears how it went (on the logic thread, in the frame that wrote it).
    void CaptureScreenshot(const std::string& path, int superSize = 1, PngLevel level = PngLevel::Stored,
                           std::function<void(const Status&)> done = {});
    int pendingCaptures() const { return int(captures_.size()); }
    // Last rendered frame at 1×.
    const Image& frame() const { return frame_; }
    // Whether the last Frame() drew new pixels. False when the scene would have looked
    // exactly as before (the frame was kept) or nothing was rendered; a frontend then
    // has nothing new to show.
    bool frameChanged() const { return frameChanged_; }
    // Frames run and frames that drew new pixels since the engine was made.
    int64_t framesRun() const { return framesRun_; }
    int64_t framesDrawn() const { return framesDrawn_; }
    // Renders the current scene into `out` at `magnification` without advancing time.
    void RenderTo(Image& out, int magnification = 1);
    SceneRenderer* renderer() { return renderer_.get(); }

    void AddFrameHook(FrameHook* hook);
    void RemoveFrameHook(FrameHook* hook);

    // Set by the frontend: the scene's frame was just presented (window).
    std::function<void(const Image&)> onPresent;

private:
    struct CaptureRequest {
        std::string path;
        int superSize;
        PngLevel level;
        std::function<void(const Status&)> done;
    };
    void ServeCaptures();
    EngineConfig config_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<SceneRenderer> renderer_;
    Image frame_;
    Image captureBuffer_;
    std::vector<CaptureRequest> captures_;
    std::vector<FrameHook*> hooks_;
    std::mutex postMu_;
    std::vector<std::function<void()>> posted_, running_;
    bool paused_ = false, quit_ = false, shutDown_ = false, frameChanged_ = false;
    int64_t framesRun_ = 0, framesDrawn_ = 0;
};

}  // namespace eng
