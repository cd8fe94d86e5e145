// The engine clock. One process-wide clock, advanced by the engine once per frame.
#include "platform/engine/time.h"

namespace eng {
namespace {
// Keeps the clock in process-wide variables that stay fixed between calls of Advance, so code
// running within one frame reads the same time. Reset puts it back to frame 0.
double g_seconds = 0;
double g_realtime = 0;
float g_delta = 0;
float g_unscaledDelta = 0;
int64_t g_frame = 0;
float g_scale = 1;
int g_targetFps = 60;
}  // namespace

double Time::Seconds() { return g_seconds; }
float Time::Delta() { return g_delta; }
float Time::UnscaledDelta() { return g_unscaledDelta; }
double Time::Realtime() { return g_realtime; }
int64_t Time::Frame() { return g_frame; }
float Time::Scale() { return g_scale; }
// Negative scales become 0, which halts scaled time while real time runs on.
void Time::SetScale(float s) { g_scale = s < 0 ? 0 : s; }
int Time::TargetFrameRate() { return g_targetFps; }
void Time::SetTargetFrameRate(int fps) { g_targetFps = fps; }

void Time::Reset(float initialDelta) {
    g_seconds = 0;
    g_realtime = 0;
    g_delta = initialDelta;
    g_unscaledDelta = initialDelta;
    g_frame = 0;
    g_scale = 1;
    g_targetFps = 60;
}

void Time::Advance(double realDelta) {
    g_unscaledDelta = float(realDelta);
    // At scale 0.5 a real step of 0.02 gives 0.01 here.
    g_delta = float(realDelta * g_scale);
    g_realtime += realDelta;
    g_seconds += realDelta * g_scale;
    ++g_frame;
}

}  // namespace eng
