// The desktop window: shows the emulated phone screen, feeds mouse, touch and keys to
// the engine as touches and keys, and paces the frames.
//
// The window is portrait and resizable; the screen picture is scaled to fit it with
// black bars (letterboxing), sharp on HiDPI displays (it works in drawable pixels).
// The left mouse button is the primary touch (finger 0); real touch screens give
// fingers 0..n. Two-finger gestures with a mouse: see PinchGestureHelp().
#pragma once

#include <string>

#include "platform/base/math.h"

namespace eng {

class Engine;

struct WindowOptions {
    std::string title = "Velmora";
    // At start the window takes at most this share of the desktop's usable area.
    float desktopFraction = 0.9f;
    // Stops after this many frames (0: until the engine is asked to quit).
    int maxFrames = 0;
};

// Runs the engine in a window until engine.quitRequested() (closing the window asks
// for it). Minimising pauses the engine, restoring resumes it. Frames are paced by the
// real clock at Time::TargetFrameRate(). Returns 0, or 1 when no window could be made.
int RunWindow(Engine& engine, const WindowOptions& opts);

// Thread-safe: asks the running window to come to the front (restored when minimised).
void RaiseWindow();

// True when SDL's video subsystem starts with a real video driver and at least one
// display ("offscreen" and "dummy" do not count).
bool DisplayAvailable();

// How to make a two-finger pinch with a mouse (for the README and --help).
const char* PinchGestureHelp();

// Where a picture of pictureW × pictureH lands inside an area of areaW × areaH: as
// large as fits with its proportions kept, centred (top-left origin).
IntRect FitLetterbox(int pictureW, int pictureH, int areaW, int areaH);

// A point of the drawable (pixels, top-left origin) as a point of the emulated screen
// (pixels, bottom-left origin), given where the screen picture is drawn.
Vec2 DrawableToScreen(const IntRect& picture, int screenW, int screenH, Vec2 drawable);

// The second finger of the mouse pinch: the mouse position mirrored around the point
// where the drag started.
inline Vec2 PinchMirror(Vec2 anchor, Vec2 mouse) { return {2 * anchor.x - mouse.x, 2 * anchor.y - mouse.y}; }

}  // namespace eng
