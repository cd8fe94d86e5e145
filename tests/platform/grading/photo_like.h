// Deterministic photograph-like test pictures: a sky gradient, rolling hills with
// grass texture, a few shaded round objects, a skin-toned patch and sensor noise. Colours
// are spread smoothly and locally correlated the way a real photo's are, so lookups into
// a colour table show the access pattern of real pictures (random pixels do not).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/image.h"

namespace photo_like {

inline uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Smooth value noise in 0..1 at scale `cell` pixels.
inline float ValueNoise(float x, float y, float cell, uint32_t seed) {
    x /= cell;
    y /= cell;
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - float(xi), fy = y - float(yi);
    auto at = [&](int a, int b) {
        return float(Hash(uint32_t(a) * 73856093u ^ uint32_t(b) * 19349663u ^ seed) & 0xffff) / 65535.0f;
    };
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float top = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * sx;
    float bot = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * sx;
    return top + (bot - top) * sy;
}

inline eng::Image Make(int w, int h, uint32_t seed = 1) {
    eng::Image img(w, h);
    const float W = float(w), H = float(h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float u = float(x) / W, v = float(y) / H;
            float r, g, b;
            // Hill line, wavy.
            float hill = 0.55f + 0.08f * std::sin(u * 7.0f + float(seed)) +
                         0.05f * ValueNoise(float(x), 0, W / 6, seed + 7);
            if (v < hill) {
                // Sky: deep blue at the top to a hazy warm horizon, with clouds.
                float t = v / hill;
                r = 0.25f + 0.6f * t;
                g = 0.45f + 0.4f * t;
                b = 0.85f + 0.1f * t;
                float cloud = ValueNoise(float(x), float(y), W / 8, seed + 1) * 0.7f +
                              ValueNoise(float(x), float(y), W / 30, seed + 2) * 0.3f;
                cloud = std::clamp((cloud - 0.55f) * 3.0f, 0.0f, 1.0f);
                r += (0.95f - r) * cloud;
                g += (0.95f - g) * cloud;
                b += (0.97f - b) * cloud;
            } else {
                // Grass and soil, darker towards the bottom, fine texture.
                float t = (v - hill) / (1 - hill);
                float tex = ValueNoise(float(x), float(y), 3.0f, seed + 3) * 0.5f +
                            ValueNoise(float(x), float(y), 17.0f, seed + 4) * 0.5f;
                float soil = ValueNoise(float(x), float(y), W / 10, seed + 5);
                r = 0.20f + 0.25f * soil + 0.15f * tex;
                g = 0.35f + 0.25f * tex - 0.15f * t;
                b = 0.10f + 0.10f * soil;
                r *= 1.0f - 0.4f * t;
                g *= 1.0f - 0.4f * t;
                b *= 1.0f - 0.4f * t;
            }
            // A few lit spheres (red ball, orange fruit, skin-toned face-like disc).
            const float balls[3][6] = {
                {0.30f, 0.70f, 0.10f, 0.85f, 0.15f, 0.12f},
                {0.62f, 0.78f, 0.08f, 0.95f, 0.55f, 0.10f},
                {0.48f, 0.42f, 0.14f, 0.90f, 0.70f, 0.58f},
            };
            for (const auto& ball : balls) {
                float dx = (u - ball[0]) * W / H, dy = v - ball[1];
                float d = std::sqrt(dx * dx + dy * dy) / ball[2];
                if (d < 1) {
                    float shade = 0.35f + 0.65f * std::sqrt(1 - d * d) * (1 - 0.5f * (dx + dy) / ball[2]);
                    shade = std::clamp(shade, 0.05f, 1.2f);
                    r = ball[3] * shade;
                    g = ball[4] * shade;
                    b = ball[5] * shade;
                }
            }
            // Sensor noise, a little stronger in the dark.
            float n = (float(Hash(uint32_t(y * w + x) ^ (seed * 0x9e3779b9u)) & 0xff) / 255.0f - 0.5f) * 0.035f;
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(std::clamp(int((r + n) * 255 + 0.5f), 0, 255));
            p[1] = uint8_t(std::clamp(int((g + n) * 255 + 0.5f), 0, 255));
            p[2] = uint8_t(std::clamp(int((b + n) * 255 + 0.5f), 0, 255));
            p[3] = 255;
        }
    }
    return img;
}

}  // namespace photo_like
