// A picture file dropped on the window reaches the application as the device library's
// "IzIntentaNekeDrugeAplikacije" callback with the file's path (the offscreen driver
// stands in for a display).
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/device/callbacks.h"
#include "platform/engine/engine.h"
#include "platform/frontend/window.h"

namespace eng {
namespace {

TEST(WindowDrop, ADroppedFileIsHandedOverByItsPath) {
    std::vector<std::pair<std::string, std::string>> got;
    SetDeviceCallbackReceiver([&](const std::string& name, const std::string& arg) {
        got.emplace_back(name, arg);
        return true;
    });
    EngineConfig cfg;
    cfg.screenWidth = 90;
    cfg.screenHeight = 160;
    cfg.fixedClock = false;
    Engine engine(cfg);
    // The software renderer: no graphics driver is loaded for the test.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup("/home/me/Pictures/a photo.jpg");
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    WindowOptions o;
    o.maxFrames = 3;
    EXPECT_EQ(RunWindow(engine, o), 0);
    SDL_Quit();
    SetDeviceCallbackReceiver(nullptr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "IzIntentaNekeDrugeAplikacije");
    EXPECT_EQ(got[0].second, "/home/me/Pictures/a photo.jpg");
}

// A file dropped before the application takes callbacks (its screens still wait behind
// the start-up questions) is kept and handed over once it does, in the next frame.
TEST(WindowDrop, AFileDroppedBeforeAnythingTakesCallbacksIsHandedOverLater) {
    SetDeviceCallbackReceiver(nullptr);
    std::vector<std::pair<std::string, std::string>> got;
    EngineConfig cfg;
    cfg.screenWidth = 90;
    cfg.screenHeight = 160;
    cfg.fixedClock = false;
    Engine engine(cfg);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup("/home/me/Pictures/early.png");
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    // The receiver comes in the third frame.
    engine.Post([&] {
        engine.Post([&] {
            engine.Post([&] {
                SetDeviceCallbackReceiver([&](const std::string& name, const std::string& arg) {
                    got.emplace_back(name, arg);
                    return true;
                });
            });
        });
    });
    WindowOptions o;
    o.maxFrames = 6;
    EXPECT_EQ(RunWindow(engine, o), 0);
    SDL_Quit();
    SetDeviceCallbackReceiver(nullptr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "IzIntentaNekeDrugeAplikacije");
    EXPECT_EQ(got[0].second, "/home/me/Pictures/early.png");
}

}  // namespace
}  // namespace eng
