// A picture file dropped on the window reaches the application as the device library's
// "IzIntentaNekeDrugeAplikacije" callback with the file's path (the offscreen driver
// stands in for a display).
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/callbacks.h"
#include "platform/engine/engine.h"
#include "platform/frontend/window.h"

namespace eng {
namespace {

using Callbacks = std::vector<std::pair<std::string, std::string>>;

DeviceCallbackReceiver Recorder(Callbacks& got) {
    return [&got](const std::string& name, const std::string& arg) {
        got.emplace_back(name, arg);
        return true;
    };
}

// Runs a small engine in a window for `frames` frames with a drop of `path` queued
// before the first; `before` runs on the engine first (to post callbacks).
void RunWithDrop(const char* path, int frames, const std::function<void(Engine&)>& before = nullptr) {
    EngineConfig cfg;
    cfg.screenWidth = 90;
    cfg.screenHeight = 160;
    cfg.fixedClock = false;
    Engine engine(cfg);
    if (before) before(engine);
    // The software renderer: no graphics driver is loaded for the test.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(path);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    WindowOptions o;
    o.maxFrames = frames;
    EXPECT_EQ(RunWindow(engine, o), 0);
    SDL_Quit();
    SetDeviceCallbackReceiver(nullptr);
}

TEST(WindowDrop, ADroppedFileIsHandedOverByItsPath) {
    Callbacks got;
    SetDeviceCallbackReceiver(Recorder(got));
    RunWithDrop("/home/me/Pictures/a photo.jpg", 3);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "IzIntentaNekeDrugeAplikacije");
    EXPECT_EQ(got[0].second, "/home/me/Pictures/a photo.jpg");
}

// A file dropped before the application takes callbacks (its screens still wait behind
// the start-up questions) is kept and handed over once it does, in the next frame.
TEST(WindowDrop, AFileDroppedBeforeAnythingTakesCallbacksIsHandedOverLater) {
    SetDeviceCallbackReceiver(nullptr);
    Callbacks got;
    RunWithDrop("/home/me/Pictures/early.png", 6, [&](Engine& engine) {
        // The receiver comes in the third frame.
        engine.Post([&] { engine.Post([&] { engine.Post([&] { SetDeviceCallbackReceiver(Recorder(got)); }); }); });
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "IzIntentaNekeDrugeAplikacije");
    EXPECT_EQ(got[0].second, "/home/me/Pictures/early.png");
}

}  // namespace
}  // namespace eng
