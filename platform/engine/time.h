// Game time, real time and frame count of the running engine.
#pragma once

#include <cstdint>

namespace eng {

class Time {
public:
    // Scaled game time in seconds since start-up (start of the current frame).
    static double Seconds();
    // Duration of the last frame in scaled seconds (the fixed step in headless runs).
    static float Delta();
    // Unscaled duration of the last frame.
    static float UnscaledDelta();
    // Real seconds since start-up (the fixed clock's time in headless runs).
    static double Realtime();
    static int64_t Frame();
    static float Scale();
    static void SetScale(float s);
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Clock driving: the engine advances it once per frame.
    // initialDelta: the frame time reported during the first frame.
    static void Reset(float initialDelta = 1.0f / 60.0f);
    static void Advance(double realDelta);
};

}  // namespace eng
