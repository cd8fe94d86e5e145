// The engine: one frame in a fixed order (described above Engine::Frame), the clock,
// captures.
#include "platform/engine/engine.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/render/renderer.h"

namespace eng {

namespace {
Engine* g_engine = nullptr;
}

int Screen::width() { return g_engine ? g_engine->screenWidth() : 1080; }
int Screen::height() { return g_engine ? g_engine->screenHeight() : 1920; }

Engine::Engine(EngineConfig config) : config_(config) {
    if (g_engine) Log::Error("Engine: a second engine was created; the newest one is current");
    g_engine = this;
    Time::Reset(float(config_.fixedStep));
    Input::Reset();
    scene_ = std::make_unique<Scene>();
    if (config_.render) renderer_ = std::make_unique<SceneRenderer>(config_.renderThreads);
}

Engine::~Engine() {
    scene_.reset();
    renderer_.reset();
    if (g_engine == this) g_engine = nullptr;
}

Engine& Engine::Get() {
    // Code that needs the engine runs inside one; a caller without one is a mistake to
    // find at once, not to paper over with an engine nobody configured.
    if (!g_engine) Log::Fatal("Engine: Engine::Get() called while no engine exists");
    return *g_engine;
}

bool Engine::Exists() { return g_engine != nullptr; }

int64_t Engine::frameCount() const { return Time::Frame(); }

void Engine::Post(std::function<void()> fn) {
    std::lock_guard l(postMu_);
    posted_.push_back(std::move(fn));
}

void Engine::AddFrameHook(FrameHook* hook) { hooks_.push_back(hook); }
void Engine::RemoveFrameHook(FrameHook* hook) { hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end()); }

// One frame. This is the one description of its order; the other documents point here.
//
//  - Platform callbacks queued since the last frame run first (permission answers, picker
//    results, device messages posted from other threads), then the frame hooks (camera
//    sources take their newest frame), then input is latched: everything this frame
//    reacts to is in place before any component runs, and stays fixed for the frame.
//  - OnStart of components that have not started, before any OnUpdate, so a component's
//    first OnUpdate finds every component that started with it set up.
//  - OnUpdate, in tree order (parents before children).
//  - Timed tasks whose wait is over, in the order they were started. After OnUpdate, so
//    a task sees what this frame's updates decided; a task started during the phase
//    first resumes in a later frame.
//  - Animation: the clips playing at the start of the phase advance by the frame's time
//    and fire their events. After updates and tasks, so a clip started in them moves in
//    the same frame; before the late update, so OnLateUpdate sees the final poses.
//  - OnLateUpdate, for what follows everything that moved this frame.
//  - Render, then the screen captures requested so far (a capture asked for in this
//    frame gets this frame's pixels, exactly what the user sees), then the frame goes to
//    the window.
//  - Tasks waiting for the end of the frame, after the picture exists, so one that waits
//    to look at the screen or at a capture finds this frame's; a wait for the end of the
//    frame begun here waits for the next frame's end.
//  - Objects destroyed during the frame go (OnDisable, OnDestroy): late, because code
//    that destroyed something may still expect it for the rest of the frame.
//  - The clock advances last (a fixed step headless, real time in the window), so every
//    phase of the frame saw the same time.
// EngineTest.OneFrameRunsItsPhasesInOrder records this order.
void Engine::Frame(double realDelta) {
    Scene& s = *scene_;
    if (!s.loaded()) s.Load();

    {
        std::lock_guard l(postMu_);
        running_.swap(posted_);
    }
    for (auto& fn : running_) fn();
    running_.clear();
    // In the background an application gets no input, updates, tasks or frames; only the
    // callbacks above (a system screen's answer, the return to the foreground) arrive.
    if (paused_) {
        frameChanged_ = false;
        return;
    }
    for (FrameHook* h : hooks_) h->BeforeFrame();
    Input::Latch();

    s.RunStartPhase();
    s.RunUpdatePhase();
    s.RunTaskPhase(Scene::TaskPhase::AfterUpdate);
    s.RunAnimationPhase(Time::Delta());
    s.RunLateUpdatePhase();

    if (renderer_) {
        renderer_->Render(s, frame_, config_.screenWidth, config_.screenHeight, 1, true);
        frameChanged_ = !renderer_->lastStats().unchanged;
        framesDrawn_ += frameChanged_ ? 1 : 0;
        ServeCaptures();
        if (onPresent) onPresent(frame_);
    } else {
        frameChanged_ = false;
        if (!captures_.empty()) {
            std::vector<CaptureRequest> skipped;
            skipped.swap(captures_);
            for (auto& c : skipped) {
                Log::Error("Engine: screen capture " + c.path + " skipped: rendering is off");
                if (c.done) c.done(Fail("Engine: screen capture skipped: rendering is off"));
            }
        }
    }

    s.RunTaskPhase(Scene::TaskPhase::EndOfFrame);
    s.RunDestroyPhase();
    ++framesRun_;
    Time::Advance(config_.fixedClock ? config_.fixedStep : realDelta);
}

void Engine::CaptureScreenshot(const std::string& path, int superSize, PngLevel level,
                               std::function<void(const Status&)> done) {
    if (superSize < 1) superSize = 1;
    if (superSize > 8) superSize = 8;
    captures_.push_back({path, superSize, level, std::move(done)});
}

void Engine::RenderTo(Image& out, int magnification) {
    if (!renderer_) {
        Log::Error("Engine: rendering is off");
        return;
    }
    renderer_->Render(*scene_, out, config_.screenWidth, config_.screenHeight, magnification);
}

void Engine::ServeCaptures() {
    std::vector<CaptureRequest> reqs;
    reqs.swap(captures_);
    for (auto& r : reqs) {
        const Image* img = &frame_;
        if (r.superSize != 1) {
            renderer_->Render(*scene_, captureBuffer_, config_.screenWidth, config_.screenHeight, r.superSize);
            img = &captureBuffer_;
        }
        Status st = WritePngFile(r.path, *img, r.level);
        if (!st) Log::Error("Engine: screen capture to " + r.path + " failed: " + st.error());
        if (r.done) r.done(st);
    }
}

void Engine::SetPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    Input::SetBackground(paused);
    scene_->BroadcastPause(paused);
}

void Engine::RequestQuit() { quit_ = true; }

void Engine::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    scene_->BroadcastQuit();
    // Components finish as they would when their objects go: switch-off and destroy
    // steps run (the hub schedules the reminders there).
    scene_->DestroyAll();
}

}  // namespace eng
