// What the window shows without an accelerated renderer: the offscreen driver saves each
// framebuffer the window hands over, and those pictures must hold the engine's frame with
// its colours in place (top and bottom not swapped, red and blue not swapped), filling
// the window, and after a resize letterboxed with black bars.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/frontend/window.h"
#include "tests/support/temp_dir.h"

namespace eng {
namespace {

struct Rgb { int r, g, b; };

Rgb PixelOf(SDL_Surface* s, int x, int y) {
    Uint8 r = 0, g = 0, b = 0;
    const auto* p = static_cast<const Uint8*>(s->pixels) + size_t(y) * size_t(s->pitch) + size_t(x) * s->format->BytesPerPixel;
    Uint32 v = 0;
    std::copy(p, p + s->format->BytesPerPixel, reinterpret_cast<Uint8*>(&v));
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
}

Rgb FramePixel(const Image& f, int x, int y) {
    const uint8_t* p = f.at(x, y);
    return {p[0], p[1], p[2]};
}

void ExpectSame(Rgb got, Rgb want, const std::string& where) {
    EXPECT_EQ(got.r, want.r) << where;
    EXPECT_EQ(got.g, want.g) << where;
    EXPECT_EQ(got.b, want.b) << where;
}

TEST(WindowFramebuffer, ShowsTheFrameInPlaceAndLetterboxedAfterAResize) {
    testsupport::TempDir dir("framebuffer");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());  // the driver saves the pictures here
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES", "1", 1);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");

    EngineConfig cfg;
    cfg.screenWidth = 90;
    cfg.screenHeight = 160;
    cfg.fixedClock = false;
    Engine engine(cfg);
    // The lower half reddish, the upper half bluish.
    Camera* lower = engine.scene().CreateObject("Lower")->AddComponent<Camera>();
    lower->viewport = {0, 0, 1, 0.5f};
    lower->background = {0.8f, 0.3f, 0.1f, 1};
    Camera* upper = engine.scene().CreateObject("Upper")->AddComponent<Camera>();
    upper->viewport = {0, 0.5f, 1, 0.5f};
    upper->background = {0.1f, 0.5f, 0.9f, 1};
    // At the third frame the window (the only one) is made wider than the screen's shape.
    struct Resize : FrameHook {
        int frames = 0;
        void BeforeFrame() override {
            if (++frames != 3) return;
            for (Uint32 id = 1; id < 256; ++id)
                if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_SetWindowSize(w, 300, 200);
        }
    } resize;
    engine.AddFrameHook(&resize);
    WindowOptions o;
    o.maxFrames = 6;
    const int status = RunWindow(engine, o);
    engine.RemoveFrameHook(&resize);
    SDL_Quit();
    unsetenv("SDL_VIDEO_OFFSCREEN_SAVE_FRAMES");

    std::vector<std::string> saved;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".bmp") saved.push_back(e.path().string());
    std::sort(saved.begin(), saved.end());
    std::filesystem::current_path(before);
    ASSERT_EQ(status, 0);
    ASSERT_GE(saved.size(), 2u) << "the first frame and the one after the resize";

    const Image& frame = engine.frame();
    const Rgb top = FramePixel(frame, 45, 40), bottom = FramePixel(frame, 45, 120);
    ASSERT_NE(top.b, bottom.b) << "the two halves differ";

    SDL_Surface* first = SDL_LoadBMP(saved.front().c_str());
    ASSERT_NE(first, nullptr) << SDL_GetError();
    ExpectSame(PixelOf(first, first->w / 2, first->h / 4), top, "first picture, upper quarter");
    ExpectSame(PixelOf(first, first->w / 2, first->h * 3 / 4), bottom, "first picture, lower quarter");
    SDL_FreeSurface(first);

    SDL_Surface* last = SDL_LoadBMP(saved.back().c_str());
    ASSERT_NE(last, nullptr) << SDL_GetError();
    ASSERT_EQ(last->w, 300);
    ASSERT_EQ(last->h, 200);
    const IntRect p = FitLetterbox(90, 160, 300, 200);
    ExpectSame(PixelOf(last, p.x + p.width / 2, p.height / 4), top, "after the resize, upper quarter");
    ExpectSame(PixelOf(last, p.x + p.width / 2, p.height * 3 / 4), bottom, "after the resize, lower quarter");
    for (int y : {0, 100, 199}) {
        ExpectSame(PixelOf(last, 0, y), {0, 0, 0}, "left bar");
        ExpectSame(PixelOf(last, p.x - 1, y), {0, 0, 0}, "left bar, next to the picture");
        ExpectSame(PixelOf(last, p.x + p.width, y), {0, 0, 0}, "right bar, next to the picture");
        ExpectSame(PixelOf(last, 299, y), {0, 0, 0}, "right bar");
    }
    SDL_FreeSurface(last);
}

}  // namespace
}  // namespace eng
