// Window geometry: letterboxing, window-to-screen mapping, the mouse pinch, and display
// detection under the offscreen driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/frontend/window.h"

namespace eng {
namespace {

TEST(Window, LetterboxKeepsProportionsAndCentres) {
    struct Case { int pw, ph, aw, ah; IntRect want; };
    const Case cases[] = {
        {1080, 1920, 540, 960, {0, 0, 540, 960}},        // exact fit
        {1080, 1920, 1000, 960, {230, 0, 540, 960}},     // bars left and right
        {1080, 1920, 540, 1200, {0, 120, 540, 960}},     // bars above and below
        {1080, 1920, 2160, 3840, {0, 0, 2160, 3840}},    // HiDPI drawable: twice the size
    };
    for (const Case& c : cases) EXPECT_EQ(FitLetterbox(c.pw, c.ph, c.aw, c.ah), c.want) << c.aw << "x" << c.ah;
}

TEST(Window, DrawablePointsMapToBottomLeftScreenPixels) {
    const IntRect pic{230, 0, 540, 960};  // a 1080 x 1920 screen shown at half size
    struct Case { Vec2 drawable, screen; };
    const Case cases[] = {
        {{230, 960}, {0, 0}},         // bottom-left corner of the picture
        {{770, 0}, {1080, 1920}},     // top-right corner
        {{500, 480}, {540, 960}},     // centre
        {{100, 1000}, {0, 0}},        // in the left bar, below: clamped
    };
    for (const Case& c : cases) {
        const Vec2 s = DrawableToScreen(pic, 1080, 1920, c.drawable);
        EXPECT_FLOAT_EQ(s.x, c.screen.x);
        EXPECT_FLOAT_EQ(s.y, c.screen.y);
    }
}

TEST(Window, PinchMirrorsTheMouseAroundTheDragStart) {
    EXPECT_EQ(PinchMirror({500, 800}, {600, 900}), (Vec2{400, 700}));
    EXPECT_EQ(PinchMirror({500, 800}, {500, 800}), (Vec2{500, 800}));
    EXPECT_NE(std::strstr(PinchGestureHelp(), "Ctrl"), nullptr);
}

TEST(Window, OffscreenDriverIsNoDisplay) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_FALSE(DisplayAvailable());
}

}  // namespace
}  // namespace eng
