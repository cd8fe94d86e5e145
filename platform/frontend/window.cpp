// SDL2 window frontend.
//
// Each loop turn: wait for window events until the next frame is due, run one engine
// frame with the measured real time, and, when that frame drew new pixels, upload it
// into a streaming texture (RGBA bytes are SDL_PIXELFORMAT_ABGR8888 on little-endian
// machines) and present it letterboxed. Frames are paced to the display: one per
// refresh of the monitor the window is on (vertical sync where the driver has it, and a
// deadline of our own in any case), never faster than the engine's target frame rate.
// Where no graphics card would do the scaling (OpenGL is only a software rasterizer, or
// there is no accelerated renderer at all), the window's plain framebuffer is written
// directly instead: the frame is scaled into it (an area average, in the framebuffer's
// byte order), only the rows that changed, and only those rows are handed to the window
// system. The letterbox bars are drawn when the whole framebuffer is (the first frame, a
// resize, an expose). A framebuffer of another pixel layout gets SDL's software renderer.
// A frame that would look as the last one is not presented at all, so a still screen
// costs only the engine's logic; the window is drawn again when the system asks
// (exposed, resized).
//
// Input mapping:
//   left mouse button            finger 0 (the primary touch); touch screens' own mouse
//                                emulation is ignored so a finger is not seen twice
//   touch screen fingers         fingers 0..9, in the order they touch down
//   Ctrl + left-button drag      a two-finger pinch: finger 0 follows the mouse, finger 1
//                                is its mirror image around the point where the drag
//                                started (drag away from the start to spread, towards it
//                                to pinch)
//   Escape, Android back (AC_BACK)  Key::Escape
//   space, Enter, Backspace, arrow keys, letters   the matching Key
//   a file dropped on the window  the device library's "IzIntentaNekeDrugeAplikacije"
//                                with its path, as when another application hands over a
//                                picture
// Window positions are converted to drawable pixels (HiDPI), then to the emulated
// screen with the origin at its bottom-left corner. A press outside the screen picture
// is ignored; a drag that leaves it is clamped to the screen's edge.
#include "platform/frontend/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/device/callbacks.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/render/frame_scaler.h"
#include "platform/render/renderer.h"

namespace eng {
namespace {

std::atomic<bool> g_raiseRequested{false};

constexpr const char* kPinchHelp =
    "Pinch with a mouse: hold Ctrl and drag with the left mouse button. Finger 0 follows the "
    "mouse and finger 1 is its mirror image around the point where the drag started, so "
    "dragging away from that point spreads two fingers apart (zoom in) and dragging towards "
    "it pinches them together (zoom out). Releasing the button lifts both fingers.";

bool MapKey(SDL_Keycode k, Key& out) {
    switch (k) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: out = Key::Escape; return true;
        case SDLK_SPACE: out = Key::Space; return true;
        case SDLK_RETURN: case SDLK_KP_ENTER: out = Key::Enter; return true;
        case SDLK_BACKSPACE: out = Key::Backspace; return true;
        case SDLK_LEFT: out = Key::Left; return true;
        case SDLK_RIGHT: out = Key::Right; return true;
        case SDLK_UP: out = Key::Up; return true;
        case SDLK_DOWN: out = Key::Down; return true;
        default: break;
    }
    if (k >= SDLK_a && k <= SDLK_z) {
        out = Key(int(Key::A) + int(k - SDLK_a));
        return true;
    }
    return false;
}

// True when `renderer` draws through OpenGL that a software rasterizer implements (no
// graphics card does the work; the CPU does, on threads of its own).
bool RasterizesOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string n(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (n.find(soft) != std::string::npos) return true;
    return false;
}

bool IsSoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The byte order of a framebuffer the scaler can write (32-bit, one byte per channel).
bool FramebufferOrder(const SDL_Surface* s, raster::PixelOrder& order) {
    if (!s || !s->format || s->format->BytesPerPixel != 4) return false;
    const SDL_PixelFormat& f = *s->format;
    const auto o = raster::PixelOrderFromMasks(f.Rmask, f.Gmask, f.Bmask, f.Amask, SDL_BYTEORDER == SDL_LIL_ENDIAN);
    if (o) order = *o;
    return o.has_value();
}

class Window {
public:
    Window(Engine& engine, const WindowOptions& opts) : engine_(engine), opts_(opts) {}
    ~Window() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open() {
        // Touches arrive as finger events; the mouse events SDL would synthesise from
        // them (and the reverse) would double every touch.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        // The window's framebuffer is written only where no graphics card draws: it is a
        // plain one then, not a texture SDL would present through OpenGL (a renderer that
        // draws into the framebuffer asks for it as it starts).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("Window: SDL video could not start: ") + SDL_GetError());
            return false;
        }
        videoStarted_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        headless_ = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        const int sw = engine_.screenWidth(), sh = engine_.screenHeight();
        SDL_Rect usable{0, 0, 1280, 720};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        const float f = std::clamp(opts_.desktopFraction, 0.1f, 1.0f);
        const double scale = std::min(usable.w * f / double(sw), usable.h * f / double(sh));
        const int ww = std::max(120, int(sw * scale)), wh = std::max(200, int(sh * scale));
        // Made hidden and shown once its renderer is there: a renderer that needs another
        // kind of window makes SDL hide the window and show it again, and that must not
        // reach the application as a trip to the background and back at every start.
        window_ = SDL_CreateWindow(opts_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
        if (!window_) {
            Log::Error(std::string("Window: cannot create the window: ") + SDL_GetError());
            return false;
        }
        SDL_SetWindowMinimumSize(window_, 120, 200);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_ || RasterizesOnTheCpu(renderer_) || IsSoftwareRenderer(renderer_)) {
            // No graphics card would do the scaling. OpenGL without one (Mesa's software
            // rasterizers, as under the headless driver, in a virtual machine or a remote
            // desktop) costs several milliseconds of CPU and a dozen threads per frame;
            // the frame is scaled straight into the window's plain framebuffer instead.
            // A window OpenGL drew in is made again without it.
            if (renderer_) SDL_DestroyRenderer(renderer_);
            SDL_DestroyWindow(window_);
            renderer_ = nullptr;
            window_ = SDL_CreateWindow(opts_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!window_) {
                Log::Error(std::string("Window: cannot create the window: ") + SDL_GetError());
                return false;
            }
            SDL_SetWindowMinimumSize(window_, 120, 200);
        }
        if (!renderer_) useSurface_ = FramebufferOrder(SDL_GetWindowSurface(window_), order_);
        if (!renderer_ && !useSurface_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        // A window system without plain framebuffers: OpenGL on the CPU after all.
        if (!renderer_ && !useSurface_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_ && !useSurface_) {
            Log::Error(std::string("Window: cannot create a renderer: ") + SDL_GetError());
            return false;
        }
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_WINDOWEVENT);
        SDL_ShowWindow(window_);
        SDL_RendererInfo info;
        bool vsync = false;
        if (useSurface_) {
            Log::Info(std::string("Window: ") + std::to_string(ww) + "x" + std::to_string(wh) + " using " +
                      SDL_GetCurrentVideoDriver() + "/framebuffer, paced");
        } else if (SDL_GetRendererInfo(renderer_, &info) == 0) {
            vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            Log::Info(std::string("Window: ") + std::to_string(ww) + "x" + std::to_string(wh) + " using " +
                      SDL_GetCurrentVideoDriver() + "/" + info.name + (vsync ? ", vertical sync" : ", paced"));
        }
        return true;
    }

    int Run() {
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        auto due = last;
        int frames = 0;
        while (!engine_.quitRequested()) {
            if (g_raiseRequested.exchange(false)) {
                SDL_RestoreWindow(window_);
                SDL_RaiseWindow(window_);
            }
            SDL_Event e;
            if (engine_.paused()) {
                // Minimised: no frames run; wait for the window to come back.
                if (SDL_WaitEventTimeout(&e, 100)) Handle(e);
            }
            // Until the next frame is due, sleep in the event queue: input wakes the loop
            // at once, and it is handled before the frame runs. The headless drivers have
            // no input and SDL would poll their queue every millisecond: there the loop
            // sleeps until the frame is due.
            for (;;) {
                while (SDL_PollEvent(&e)) Handle(e);
                const double wait = std::chrono::duration<double, std::milli>(due - Clock::now()).count();
                if (wait < 1 || engine_.quitRequested() || engine_.paused()) break;
                if (headless_) {
                    std::this_thread::sleep_until(due);
                    continue;
                }
                if (SDL_WaitEventTimeout(&e, int(wait))) Handle(e);
            }
            if (engine_.quitRequested()) break;
            const auto start = Clock::now();
            if (engine_.paused()) {
                // Still delivers what a system screen answers (a picker's choice, the
                // return to the foreground).
                engine_.Frame(0);
                last = due = start;
                continue;
            }
            const double dt = std::chrono::duration<double>(start - last).count();
            last = start;
            if (!droppedEarly_.empty() && HasDeviceCallbackReceiver()) {
                for (const std::string& path : droppedEarly_) DeliverDeviceCallback("IzIntentaNekeDrugeAplikacije", path);
                droppedEarly_.clear();
            }
            // A frame has a whole display period to be drawn in: the renderer spreads it
            // over more threads only where one thread would need more than a quarter of
            // it (each thread that joins costs a wake-up and a cold cache).
            const double period = FramePeriod();
            if (SceneRenderer* r = engine_.renderer()) r->SetWorkPerThread(period * 1e3 / 4);
            engine_.Frame(dt);
            int first = 0, end = 0;
            if (engine_.frameChanged()) {
                const SceneRenderer* r = engine_.renderer();
                first = r ? r->lastStats().firstChangedRow : 0;
                end = r ? r->lastStats().endChangedRow : engine_.frame().height;
            }
            if (settle_ > 0) {
                --settle_;
                redraw_ = true;
            }
            if (useSurface_) {
                if (engine_.frameChanged() || redraw_) PresentToFramebuffer(engine_.frame(), first, end);
            } else {
                if (engine_.frameChanged()) Upload(engine_.frame(), first, end);
                if (engine_.frameChanged() || redraw_) Present();
            }
            if (opts_.maxFrames > 0 && ++frames >= opts_.maxFrames) break;

            // The next frame is due one period after this one was; a loop that fell behind
            // starts counting again from now rather than running frames back to back.
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
            if (due < Clock::now()) due = Clock::now();
        }
        return 0;
    }

private:
    // Seconds between frames: the refresh period of the window's display, or the engine's
    // target frame rate when that is slower.
    double FramePeriod() const {
        SDL_DisplayMode mode;
        int hz = 0;
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
        if (hz <= 0) hz = 60;
        const int fps = Time::TargetFrameRate();
        return 1.0 / double(fps > 0 ? std::min(fps, hz) : hz);
    }

    // Rows [first, end) of the frame changed since the last upload (the rest of the
    // texture holds them already); a new texture takes the whole frame.
    void Upload(const Image& frame, int first, int end) {
        if (frame.empty()) return;
        if (!texture_ || texW_ != frame.width || texH_ != frame.height) {
            first = 0;
            end = frame.height;
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                         frame.width, frame.height);
            texW_ = frame.width;
            texH_ = frame.height;
            if (!texture_) {
                Log::Error(std::string("Window: cannot create the screen texture: ") + SDL_GetError());
                return;
            }
        }
        first = std::clamp(first, 0, frame.height);
        end = std::clamp(end, first, frame.height);
        if (first == end) return;
        // Straight from the frame: no staging copy of our own.
        const SDL_Rect rows{0, first, frame.width, end - first};
        if (SDL_UpdateTexture(texture_, &rows, frame.pixels.data() + size_t(first) * frame.stride(), int(frame.stride())) != 0)
            Log::Warning(std::string("Window: cannot update the screen texture: ") + SDL_GetError());
    }

    // The frame into the window's framebuffer: rows [first, end) of it changed since the
    // last call (everything is drawn when the framebuffer is new or must be redrawn).
    void PresentToFramebuffer(const Image& frame, int first, int end) {
        if (frame.empty()) return;
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) {
            if (!framebufferWarned_) Log::Warning(std::string("Window: no framebuffer: ") + SDL_GetError());
            framebufferWarned_ = true;
            return;
        }
        const bool full = redraw_ || s->w != surfW_ || s->h != surfH_ || s->pixels != surfPixels_ ||
                          frame.width != frameW_ || frame.height != frameH_;
        redraw_ = false;
        if (full) {
            if (!FramebufferOrder(s, order_)) {
                // A framebuffer of another layout: SDL's software renderer converts.
                useSurface_ = false;
                renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
                if (!renderer_) {
                    Log::Error(std::string("Window: cannot create a renderer: ") + SDL_GetError());
                    engine_.RequestQuit();
                    return;
                }
                Upload(frame, 0, frame.height);
                Present();
                return;
            }
            surfW_ = s->w;
            surfH_ = s->h;
            surfPixels_ = s->pixels;
            frameW_ = frame.width;
            frameH_ = frame.height;
            picture_ = FitLetterbox(frame.width, frame.height, s->w, s->h);
            scaler_.Configure(frame.width, frame.height, picture_.width, picture_.height, order_);
            FillBars(s);
            first = 0;
            end = picture_.height;
        } else {
            scaler_.RowsReading(std::clamp(first, 0, frame.height), std::clamp(end, 0, frame.height), first, end);
            if (first >= end) return;
        }
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
        uint8_t* origin = static_cast<uint8_t*>(s->pixels) + size_t(picture_.y) * size_t(s->pitch) + size_t(picture_.x) * 4;
        scaler_.Scale(frame.pixels.data(), frame.stride(), origin, size_t(s->pitch), first, end);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        const SDL_Rect rows{picture_.x, picture_.y + first, picture_.width, end - first};
        if ((full ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &rows, 1)) != 0 &&
            !framebufferWarned_) {
            Log::Warning(std::string("Window: cannot show the framebuffer: ") + SDL_GetError());
            framebufferWarned_ = true;
        }
    }

    // Black around the picture.
    void FillBars(SDL_Surface* s) const {
        const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
        const IntRect& p = picture_;
        const SDL_Rect bars[] = {
            {0, 0, s->w, p.y},                                        // above
            {0, p.y + p.height, s->w, s->h - p.y - p.height},         // below
            {0, p.y, p.x, p.height},                                  // left
            {p.x + p.width, p.y, s->w - p.x - p.width, p.height},     // right
        };
        for (const SDL_Rect& r : bars)
            if (r.w > 0 && r.h > 0) SDL_FillRect(s, &r, black);
    }

    void Present() {
        if (!texture_) return;
        redraw_ = false;
        int dw = 0, dh = 0;
        SDL_GetRendererOutputSize(renderer_, &dw, &dh);
        picture_ = FitLetterbox(texW_, texH_, dw, dh);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect dst{picture_.x, picture_.y, picture_.width, picture_.height};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }

    // The size of what is drawn in, in pixels.
    void DrawableSize(int& dw, int& dh) const {
        if (renderer_) {
            SDL_GetRendererOutputSize(renderer_, &dw, &dh);
            return;
        }
#if SDL_VERSION_ATLEAST(2, 26, 0)
        SDL_GetWindowSizeInPixels(window_, &dw, &dh);
#else
        SDL_GetWindowSize(window_, &dw, &dh);
#endif
    }

    // Window coordinates (points) → drawable pixels.
    Vec2 ToDrawable(float wx, float wy) const {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        DrawableSize(dw, dh);
        return {wx * float(dw) / float(std::max(1, ww)), wy * float(dh) / float(std::max(1, wh))};
    }
    bool InsidePicture(Vec2 d) const {
        return d.x >= picture_.x && d.y >= picture_.y && d.x < picture_.x + picture_.width &&
               d.y < picture_.y + picture_.height;
    }
    Vec2 ToScreen(Vec2 drawable) const {
        return DrawableToScreen(picture_, engine_.screenWidth(), engine_.screenHeight(), drawable);
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                engine_.RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                // What the window system draws with the window may change with any of its
                // events (on Wayland the title bar is the application's own, laid over it,
                // and shows only once the window's picture is presented after it): the
                // kept frame is presented again in the next frames, even when the scene
                // does not change.
                if (e.window.event != SDL_WINDOWEVENT_CLOSE && e.window.event != SDL_WINDOWEVENT_HIDDEN &&
                    e.window.event != SDL_WINDOWEVENT_MINIMIZED)
                    settle_ = kSettleFrames;
                // Minimised (or unmapped, which is all some window managers report) is
                // the application leaving the foreground; shown again, it comes back.
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: engine_.RequestQuit(); break;
                    case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_ = true; break;
                    case SDL_WINDOWEVENT_MINIMIZED: case SDL_WINDOWEVENT_HIDDEN: engine_.SetPaused(true); break;
                    case SDL_WINDOWEVENT_RESTORED: case SDL_WINDOWEVENT_MAXIMIZED: case SDL_WINDOWEVENT_SHOWN:
                        engine_.SetPaused(false);
                        redraw_ = true;
                        break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN: {
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                const Vec2 d = ToDrawable(float(e.button.x), float(e.button.y));
                if (!InsidePicture(d)) break;
                mouseDown_ = true;
                SDL_CaptureMouse(SDL_TRUE);  // keep the drag when it leaves the window
                const Vec2 p = ToScreen(d);
                Input::FeedPress(0, p);
                pinch_ = (SDL_GetModState() & KMOD_CTRL) != 0;
                if (pinch_) {
                    pinchAnchor_ = p;
                    Input::FeedPress(1, p);
                }
                break;
            }
            case SDL_MOUSEMOTION: {
                if (!mouseDown_ || e.motion.which == SDL_TOUCH_MOUSEID) break;
                const Vec2 p = ToScreen(ToDrawable(float(e.motion.x), float(e.motion.y)));
                Input::FeedMove(0, p);
                if (pinch_) Input::FeedMove(1, Clamp(PinchMirror(pinchAnchor_, p)));
                break;
            }
            case SDL_MOUSEBUTTONUP:
                if (!mouseDown_ || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = false;
                SDL_CaptureMouse(SDL_FALSE);
                Input::FeedRelease(0);
                if (pinch_) Input::FeedRelease(1);
                pinch_ = false;
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    const std::string path = e.drop.file;
                    SDL_free(e.drop.file);
                    Log::Info("Window: " + path + " dropped on the window");
                    if (HasDeviceCallbackReceiver()) {
                        DeliverDeviceCallback("IzIntentaNekeDrugeAplikacije", path);
                    } else if (droppedEarly_.size() < kMaxDroppedEarly) {
                        // Before the application takes callbacks (its screens wait behind
                        // the start-up questions): kept for it.
                        droppedEarly_.push_back(path);
                    }
                }
                break;
            case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP:
                HandleFinger(e.tfinger);
                break;
            case SDL_KEYDOWN: case SDL_KEYUP: {
                // The system's key repeat (at the pace the desktop is set to) is passed on
                // as such, not as new presses.
                Key k;
                if (!MapKey(e.key.keysym.sym, k)) break;
                if (e.key.repeat) {
                    if (e.type == SDL_KEYDOWN) Input::FeedKeyRepeat(k);
                } else {
                    Input::FeedKey(k, e.type == SDL_KEYDOWN);
                }
                break;
            }
            default:
                break;
        }
    }

    void HandleFinger(const SDL_TouchFingerEvent& f) {
        int dw = 1, dh = 1;
        DrawableSize(dw, dh);
        const Vec2 d{f.x * float(dw), f.y * float(dh)};
        int slot = -1;
        for (size_t i = 0; i < fingers_.size(); ++i)
            if (fingerUsed_[i] && fingers_[i] == f.fingerId) slot = int(i);
        if (f.type == SDL_FINGERDOWN) {
            if (slot >= 0 || !InsidePicture(d)) return;
            for (size_t i = 0; i < fingers_.size() && slot < 0; ++i)
                if (!fingerUsed_[i]) slot = int(i);
            if (slot < 0) return;  // more fingers than the engine tracks
            fingerUsed_[size_t(slot)] = true;
            fingers_[size_t(slot)] = f.fingerId;
            Input::FeedPress(slot, ToScreen(d));
        } else if (slot >= 0 && f.type == SDL_FINGERMOTION) {
            Input::FeedMove(slot, ToScreen(d));
        } else if (slot >= 0) {
            fingerUsed_[size_t(slot)] = false;
            Input::FeedRelease(slot);
        }
    }

    Vec2 Clamp(Vec2 p) const {
        return {std::clamp(p.x, 0.0f, float(engine_.screenWidth())), std::clamp(p.y, 0.0f, float(engine_.screenHeight()))};
    }

    Engine& engine_;
    WindowOptions opts_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    // Without a renderer: the frame is scaled into the window's framebuffer, which holds
    // the picture of the last frame for this framebuffer and frame size.
    bool useSurface_ = false;
    raster::PixelOrder order_;
    raster::FrameScaler scaler_;
    int surfW_ = 0, surfH_ = 0, frameW_ = 0, frameH_ = 0;
    const void* surfPixels_ = nullptr;
    bool framebufferWarned_ = false;  // said once, not at every frame
    bool videoStarted_ = false;
    bool headless_ = false;  // a video driver without a display (no input comes)
    bool redraw_ = true;  // the window needs the kept frame presented again
    static constexpr int kSettleFrames = 2;
    static constexpr size_t kMaxDroppedEarly = 16;
    std::vector<std::string> droppedEarly_;  // files dropped before anything took callbacks
    int settle_ = kSettleFrames;  // frames that present the kept frame again after a window event
    IntRect picture_{0, 0, 1, 1};
    bool mouseDown_ = false, pinch_ = false;
    Vec2 pinchAnchor_;
    std::array<SDL_FingerID, 10> fingers_{};
    std::array<bool, 10> fingerUsed_{};
};

}  // namespace

const char* PinchGestureHelp() { return kPinchHelp; }

IntRect FitLetterbox(int pictureW, int pictureH, int areaW, int areaH) {
    if (pictureW <= 0 || pictureH <= 0 || areaW <= 0 || areaH <= 0) return {0, 0, std::max(areaW, 0), std::max(areaH, 0)};
    const double scale = std::min(double(areaW) / pictureW, double(areaH) / pictureH);
    const int w = std::clamp(int(std::lround(pictureW * scale)), 1, areaW);
    const int h = std::clamp(int(std::lround(pictureH * scale)), 1, areaH);
    return {(areaW - w) / 2, (areaH - h) / 2, w, h};
}

Vec2 DrawableToScreen(const IntRect& picture, int screenW, int screenH, Vec2 d) {
    const float sx = picture.width > 0 ? float(screenW) / float(picture.width) : 1;
    const float sy = picture.height > 0 ? float(screenH) / float(picture.height) : 1;
    const float x = (d.x - float(picture.x)) * sx;
    const float y = float(screenH) - (d.y - float(picture.y)) * sy;
    return {std::clamp(x, 0.0f, float(screenW)), std::clamp(y, 0.0f, float(screenH))};
}

bool DisplayAvailable() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                      std::strcmp(driver, "evdev") != 0;
    const bool ok = real && SDL_GetNumVideoDisplays() > 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

void RaiseWindow() { g_raiseRequested = true; }

int RunWindow(Engine& engine, const WindowOptions& opts) {
    Window w(engine, opts);
    if (!w.Open()) return 1;
    return w.Run();
}

}  // namespace eng
