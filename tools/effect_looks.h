// The looks of the 60 effects and the designs of the 38 vignette overlays, as
// parameters of a few colour operations, so the asset generator, velmora-fx and the
// tests build exactly the same tables in memory. Header-only and free of the engine:
// the generators link nothing but the PNG libraries.
//
// A look is applied to a colour in this order: channel mixer, white balance / exposure
// gains, contrast around mid-grey, S-curve, per-channel gamma, saturation, hue rotation,
// toned monochrome, split toning, then lift (faded blacks) and ceiling (dulled whites).
// Tables have 32 steps per channel and are stored b-major, then g, then r, 3 bytes per
// entry: the order of eng::Lut3D's data.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/effect_tables.h"

namespace effect_looks {

inline constexpr int kLutSize = 32;

struct Look {
    float mix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // out.r = mix[0..2] · in, …
    float gain[3] = {1, 1, 1};                    // white balance and exposure
    float contrast = 1;                           // linear, around 0.5
    float curve = 0;                              // S-curve (> 0) or flattening (< 0)
    float gamma[3] = {1, 1, 1};                   // > 1 brightens the midtones
    float saturation = 1;
    float hue = 0;                                // rotation in degrees
    float mono = 0;                               // 0..1 towards a toned monochrome
    float monoTint[3] = {1, 1, 1};                // colour of that monochrome (white: neutral)
    float shadows[3] = {0, 0, 0};                 // split toning: added in the shadows
    float highlights[3] = {0, 0, 0};              // and in the highlights
    float lift[3] = {0, 0, 0};                    // black becomes this
    float ceiling[3] = {1, 1, 1};                 // white becomes this
};

// By effect index (effect number − 1).
inline const std::array<Look, tabele_efekata::ukupan_broj_efekata>& Looks() {
    static const std::array<Look, tabele_efekata::ukupan_broj_efekata> looks = {{
        // 1 Supermen: bold and punchy, cool shadows, warm highlights
        {.contrast = 1.2f, .curve = 0.2f, .saturation = 1.3f, .shadows = {-0.03f, 0, 0.06f},
         .highlights = {0.05f, 0.01f, -0.03f}},
        // 2 Instant: instant film, faded and warm, greenish shadows
        {.gain = {1.04f, 1.0f, 0.92f}, .curve = -0.1f, .saturation = 0.85f, .shadows = {0, 0.04f, 0.02f},
         .lift = {0.08f, 0.08f, 0.06f}, .ceiling = {0.97f, 0.95f, 0.86f}},
        // 3 Mavis: soft pink
        {.gain = {1.05f, 0.97f, 1.0f}, .contrast = 0.95f, .gamma = {1.08f, 1.0f, 1.04f}, .saturation = 0.9f,
         .lift = {0.06f, 0.02f, 0.05f}},
        // 4 Transit: cool teal, muted
        {.gain = {0.92f, 1.0f, 1.04f}, .contrast = 1.1f, .saturation = 0.8f, .shadows = {-0.04f, 0.03f, 0.05f}},
        // 5 Toast: warm brown
        {.gain = {1.1f, 0.95f, 0.8f}, .gamma = {1.05f, 1.0f, 0.9f}, .mono = 0.3f, .monoTint = {1.1f, 0.85f, 0.6f},
         .lift = {0.07f, 0.04f, 0.02f}},
        // 6 Romantic: rosy and soft
        {.contrast = 0.92f, .saturation = 0.9f, .highlights = {0.06f, 0.0f, 0.03f}, .lift = {0.06f, 0.02f, 0.04f}},
        // 7 Framed: classic slide film
        {.gain = {1.03f, 1.0f, 0.97f}, .contrast = 1.25f, .saturation = 1.2f},
        // 8 Process: cross-processed, yellow-green highlights, blue blacks
        {.gamma = {1.2f, 1.1f, 0.7f}, .saturation = 1.05f, .highlights = {0.02f, 0.04f, -0.04f},
         .lift = {0.0f, 0.02f, 0.12f}},
        // 9 Hue: colours turned round the wheel
        {.saturation = 1.1f, .hue = 35.0f},
        // 10 Vintage: faded and warm
        {.gain = {1.06f, 1.0f, 0.9f}, .saturation = 0.75f, .lift = {0.12f, 0.08f, 0.04f},
         .ceiling = {0.95f, 0.92f, 0.8f}},
        // 11 Retro: seventies yellow-orange, green shadows, flat
        {.gain = {1.08f, 1.02f, 0.82f}, .curve = -0.2f, .saturation = 0.9f, .shadows = {0, 0.05f, 0.0f}},
        // 12 InstaRetro: red highlights, blue lifted shadows
        {.contrast = 1.1f, .saturation = 0.9f, .highlights = {0.07f, 0.0f, -0.02f}, .lift = {0.02f, 0.04f, 0.1f}},
        // 13 Starlight: bright and cool, cyan highlights
        {.gain = {0.96f, 1.0f, 1.08f}, .gamma = {1.2f, 1.2f, 1.2f}, .highlights = {-0.03f, 0.02f, 0.04f}},
        // 14 Diamonds: crisp, bright, cool
        {.gain = {0.98f, 1.0f, 1.08f}, .contrast = 1.15f, .curve = 0.3f, .gamma = {1.05f, 1.05f, 1.05f},
         .saturation = 1.1f},
        // 15 Rusty: orange
        {.mix = {1, 0, 0, 0.1f, 0.9f, 0, 0, 0.05f, 0.95f}, .gain = {1.15f, 0.95f, 0.75f}, .saturation = 1.1f,
         .shadows = {0.04f, 0.01f, -0.02f}},
        // 16 VSCI: muted film, cyan-green shadows
        {.curve = -0.2f, .saturation = 0.7f, .shadows = {-0.02f, 0.03f, 0.03f}, .lift = {0.05f, 0.05f, 0.05f}},
        // 17 Vinty: pinkish fade, yellow highlights
        {.saturation = 0.8f, .highlights = {0.03f, 0.03f, -0.04f}, .lift = {0.1f, 0.05f, 0.08f}},
        // 18 Hipi: purple shadows, yellow highlights, faded
        {.contrast = 0.95f, .shadows = {0.06f, -0.02f, 0.08f}, .highlights = {0.05f, 0.05f, -0.06f},
         .lift = {0.06f, 0.04f, 0.06f}},
        // 19 Matrix: green-tinted
        {.mix = {0.8f, 0.2f, 0, 0.05f, 0.95f, 0, 0, 0.2f, 0.8f}, .gain = {0.8f, 1.1f, 0.8f}, .contrast = 1.15f,
         .saturation = 0.9f, .shadows = {-0.02f, 0.05f, -0.02f}},
        // 20 Haze: hazy, lifted, bluish
        {.contrast = 0.8f, .saturation = 0.85f, .lift = {0.1f, 0.1f, 0.12f}},
        // 21 Transfer: warm magenta shadows, muted
        {.curve = 0.1f, .saturation = 0.85f, .shadows = {0.06f, 0.0f, 0.05f}, .highlights = {0.02f, 0.02f, 0}},
        // 22 Electric: saturated cyan and magenta
        {.contrast = 1.2f, .saturation = 1.6f, .hue = -12.0f, .shadows = {0.08f, -0.04f, 0.1f},
         .highlights = {-0.06f, 0.05f, 0.08f}},
        // 23 Milky: lifted and soft
        {.contrast = 0.8f, .saturation = 0.8f, .lift = {0.2f, 0.2f, 0.2f}, .ceiling = {0.97f, 0.97f, 0.97f}},
        // 24 PoP: pop-art colours
        {.contrast = 1.3f, .saturation = 1.8f},
        // 25 Joy: bright and cheerful, warm
        {.gain = {1.04f, 1.01f, 0.96f}, .gamma = {1.25f, 1.25f, 1.2f}, .saturation = 1.25f},
        // 26 Sepia: sepia-toned
        {.contrast = 1.05f, .mono = 1.0f, .monoTint = {1.07f, 0.74f, 0.43f}, .lift = {0.04f, 0.02f, 0.0f}},
        // 27 Paparazzi: flash, hard contrast, cool highlights
        {.contrast = 1.2f, .curve = 0.5f, .saturation = 0.9f, .highlights = {-0.02f, 0.0f, 0.05f}},
        // 28 Sunlight: golden
        {.gain = {1.12f, 1.03f, 0.85f}, .gamma = {1.1f, 1.1f, 1.0f}, .highlights = {0.04f, 0.03f, -0.03f}},
        // 29 Noir: monochrome, high contrast
        {.contrast = 1.5f, .curve = 0.3f, .mono = 1.0f},
        // 30 2078: teal and orange, futuristic
        {.contrast = 1.15f, .saturation = 1.15f, .shadows = {-0.08f, 0.04f, 0.1f}, .highlights = {0.1f, 0.03f, -0.08f}},
        // 31 Seine: pastel blue-green
        {.gain = {0.95f, 1.0f, 1.05f}, .saturation = 0.85f, .lift = {0.04f, 0.06f, 0.07f}},
        // 32 Coco: chocolate, warm and dark
        {.gain = {1.05f, 0.9f, 0.8f}, .contrast = 1.1f, .gamma = {0.9f, 0.9f, 0.9f}, .saturation = 0.9f},
        // 33 Creme: creamy
        {.saturation = 0.85f, .lift = {0.08f, 0.07f, 0.04f}, .ceiling = {1.0f, 0.97f, 0.88f}},
        // 34 Supreme: rich
        {.gain = {1.03f, 1.0f, 0.98f}, .contrast = 1.15f, .curve = 0.2f, .saturation = 1.3f},
        // 35 Highness: high key
        {.contrast = 0.9f, .gamma = {1.4f, 1.4f, 1.4f}, .saturation = 0.9f},
        // 36 Lightsome: light and airy, slightly cool
        {.gain = {0.98f, 1.0f, 1.03f}, .gamma = {1.3f, 1.3f, 1.3f}, .lift = {0.05f, 0.05f, 0.05f}},
        // 37 Vivid: strong colour
        {.contrast = 1.1f, .saturation = 1.5f},
        // 38 Chic: elegant and muted, cool
        {.gain = {0.97f, 1.0f, 1.03f}, .contrast = 1.1f, .saturation = 0.6f, .lift = {0.03f, 0.03f, 0.04f}},
        // 39 Blist: brilliant, warm highlights
        {.curve = 0.2f, .gamma = {1.15f, 1.15f, 1.15f}, .saturation = 1.2f, .highlights = {0.04f, 0.02f, -0.02f}},
        // 40 Misty: low contrast, bluish
        {.contrast = 0.7f, .saturation = 0.7f, .lift = {0.1f, 0.12f, 0.16f}},
        // 41 Stock: a subtle film stock
        {.curve = 0.15f, .saturation = 0.95f, .shadows = {0.0f, 0.0f, 0.02f}, .lift = {0.02f, 0.02f, 0.02f}},
        // 42 Love: pink-red
        {.gain = {1.1f, 0.95f, 1.0f}, .saturation = 1.1f, .highlights = {0.05f, -0.01f, 0.03f}},
        // 43 Lomo: lomography, saturated, cross-processed
        {.contrast = 1.1f, .curve = 0.4f, .gamma = {1.1f, 1.0f, 0.85f}, .saturation = 1.35f},
        // 44 July: summer, warm green
        {.gain = {1.05f, 1.05f, 0.9f}, .saturation = 1.2f},
        // 45 Fridge: cold
        {.gain = {0.85f, 0.97f, 1.15f}, .saturation = 0.8f, .highlights = {-0.03f, 0.02f, 0.04f}},
        // 46 Glam: soft glamour, pink-gold highlights
        {.contrast = 0.95f, .saturation = 1.05f, .highlights = {0.05f, 0.03f, 0.0f}, .lift = {0.04f, 0.01f, 0.04f}},
        // 47 XXPro: strong cross process
        {.contrast = 1.2f, .gamma = {1.3f, 1.15f, 0.6f}, .lift = {0.0f, 0.0f, 0.1f}},
        // 48 Pola: polaroid
        {.saturation = 0.8f, .shadows = {-0.02f, 0.03f, 0.02f}, .lift = {0.1f, 0.08f, 0.06f},
         .ceiling = {0.96f, 0.95f, 0.88f}},
        // 49 Hudson: cool, cyan highlights
        {.gain = {0.9f, 1.0f, 1.12f}, .contrast = 1.1f, .highlights = {-0.02f, 0.02f, 0.03f}},
        // 50 Amar: bright, slightly yellow
        {.gain = {1.02f, 1.02f, 0.95f}, .contrast = 1.1f, .gamma = {1.2f, 1.2f, 1.2f}},
        // 51 Earlynews: early newsprint, nearly monochrome, yellowed
        {.contrast = 0.85f, .mono = 0.85f, .monoTint = {1.0f, 0.96f, 0.82f}, .lift = {0.08f, 0.08f, 0.06f}},
        // 52 Quozi: muted warm green
        {.gain = {1.05f, 1.05f, 0.85f}, .saturation = 0.7f, .lift = {0.05f, 0.05f, 0.02f}},
        // 53 Lomo: a second lomography, yellow-green cast, blue shadows
        {.gain = {1.02f, 1.05f, 0.88f}, .contrast = 1.3f, .saturation = 1.2f, .shadows = {-0.03f, 0.0f, 0.06f}},
        // 54 Lord: dark and moody, blue shadows
        {.contrast = 1.2f, .gamma = {0.8f, 0.8f, 0.8f}, .saturation = 0.8f, .shadows = {-0.02f, 0.0f, 0.05f}},
        // 55 Secret: mysterious purple
        {.gain = {1.0f, 0.92f, 1.05f}, .gamma = {0.9f, 0.9f, 0.9f}, .shadows = {0.05f, -0.02f, 0.07f}},
        // 56 Sutro: dark purple-brown
        {.gain = {1.0f, 0.85f, 0.9f}, .contrast = 1.1f, .gamma = {0.8f, 0.8f, 0.8f}, .saturation = 0.75f,
         .shadows = {0.05f, 0.0f, 0.04f}},
        // 57 Bubble: bubbly pastel
        {.gamma = {1.2f, 1.2f, 1.2f}, .saturation = 1.15f, .hue = 10.0f, .lift = {0.04f, 0.03f, 0.05f}},
        // 58 Brand: crisp, cool shadows and warm highlights
        {.curve = 0.3f, .saturation = 1.1f, .shadows = {-0.02f, 0.0f, 0.04f}, .highlights = {0.03f, 0.01f, -0.02f}},
        // 59 Mellow: soft and warm
        {.contrast = 0.85f, .gamma = {1.1f, 1.1f, 1.1f}, .saturation = 0.9f, .lift = {0.06f, 0.04f, 0.02f}},
        // 60 Kelvin: warm
        {.gain = {1.2f, 1.0f, 0.75f}, .saturation = 1.1f},
    }};
    return looks;
}

inline float Luma(const float c[3]) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// Applies a look to one colour (channels 0..1).
inline void ApplyLook(const Look& L, const float in[3], float out[3]) {
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = L.mix[i * 3 + 0] * in[0] + L.mix[i * 3 + 1] * in[1] + L.mix[i * 3 + 2] * in[2];
    for (int i = 0; i < 3; ++i) {
        float v = std::clamp(c[i] * L.gain[i], 0.0f, 1.0f);
        v = std::clamp((v - 0.5f) * L.contrast + 0.5f, 0.0f, 1.0f);
        float s = v * v * (3 - 2 * v);  // smoothstep: the S-curve
        v = std::clamp(v + L.curve * (s - v), 0.0f, 1.0f);
        c[i] = std::pow(v, 1.0f / L.gamma[i]);
    }
    float y = Luma(c);
    for (int i = 0; i < 3; ++i) c[i] = y + (c[i] - y) * L.saturation;
    if (L.hue != 0) {
        // Rotation about the grey axis.
        const float a = L.hue * 3.14159265f / 180.0f;
        const float cs = std::cos(a), sn = std::sin(a);
        const float k = (1 - cs) / 3, q = sn / std::sqrt(3.0f);
        const float r = c[0], g = c[1], b = c[2];
        c[0] = (cs + k) * r + (k - q) * g + (k + q) * b;
        c[1] = (k + q) * r + (cs + k) * g + (k - q) * b;
        c[2] = (k - q) * r + (k + q) * g + (cs + k) * b;
    }
    if (L.mono > 0) {
        float m = std::clamp(Luma(c), 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i) c[i] += (m * L.monoTint[i] - c[i]) * L.mono;
    }
    y = std::clamp(Luma(c), 0.0f, 1.0f);
    const float shadowW = (1 - y) * (1 - y), highW = y * y;
    for (int i = 0; i < 3; ++i) {
        float v = std::clamp(c[i] + L.shadows[i] * shadowW + L.highlights[i] * highW, 0.0f, 1.0f);
        out[i] = std::clamp(L.lift[i] + v * (L.ceiling[i] - L.lift[i]), 0.0f, 1.0f);
    }
}

// The table of a look: n³ entries, b-major, then g, then r, RGB bytes.
inline std::vector<uint8_t> BuildTable(const Look& look, int n = kLutSize) {
    std::vector<uint8_t> rgb(size_t(n) * n * n * 3);
    size_t o = 0;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const float in[3] = {float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1)};
                float out[3];
                ApplyLook(look, in, out);
                for (int c = 0; c < 3; ++c) rgb[o++] = uint8_t(std::lround(out[c] * 255.0f));
            }
    return rgb;
}

// Table of effect index k (0..59).
inline std::vector<uint8_t> BuildEffectTable(int k) { return BuildTable(Looks()[size_t(k)]); }

// The 1024 × 32 strip image (RGBA, top row first) of a table of 32 steps: tile t holds
// blue t, column i in the tile red i, row j from the bottom green j.
inline std::vector<uint8_t> TableToStrip(const std::vector<uint8_t>& rgb, int n = kLutSize) {
    const int w = n * n;
    std::vector<uint8_t> px(size_t(w) * n * 4);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const uint8_t* e = &rgb[((size_t(b) * n + g) * n + r) * 3];
                uint8_t* p = &px[(size_t(n - 1 - g) * w + size_t(b) * n + r) * 4];
                p[0] = e[0];
                p[1] = e[1];
                p[2] = e[2];
                p[3] = 255;
            }
    return px;
}

// ---------------------------------------------------------------------------------------
// Vignette overlays: transparent in the middle, tinted or darkened towards the edges.

enum class VignetteKind {
    Radial,       // superellipse falloff from the centre
    CornerBurns,  // warm film-burn blotches in the corners
    Frame,        // a hard-edged border with rounded inner corners
    LightLeak,    // a coloured glow coming in from one side
    Bars,         // darkening from the top and the bottom
};

struct Vignette {
    VignetteKind kind = VignetteKind::Radial;
    float inner = 0.55f;    // distance (1 = middle of an edge) where the overlay starts
    float outer = 1.35f;    // where it reaches full strength
    float power = 2.0f;     // superellipse exponent: 2 round, larger squarer
    float aspect = 1.0f;    // > 1 a wider oval, < 1 a taller one
    float color[3] = {0, 0, 0};
    float alpha = 0.7f;     // strength at the edge
    float falloff = 1.6f;   // exponent of the ramp: larger is softer near the centre
    float angle = 0;        // light leak: direction in degrees (0 from the left)
};

// By vignette index (0..37).
inline const std::array<Vignette, tabele_efekata::broj_vinjeta>& Vignettes() {
    using K = VignetteKind;
    static const std::array<Vignette, tabele_efekata::broj_vinjeta> v = {{
        {.inner = 0.6f, .outer = 1.4f, .alpha = 0.75f},                                   // 0 Supermen: round, dark
        {.inner = 0.5f, .outer = 1.45f, .color = {0.25f, 0.18f, 0.1f}, .alpha = 0.5f},    // 1 Instant: soft brown
        {.inner = 0.55f, .outer = 1.4f, .color = {0.55f, 0.25f, 0.4f}, .alpha = 0.45f},   // 2 Mavis: rose
        {.inner = 0.5f, .outer = 1.3f, .aspect = 1.3f, .color = {0.0f, 0.12f, 0.16f}, .alpha = 0.6f},  // 3 oval teal
        {.inner = 0.45f, .outer = 1.35f, .color = {0.3f, 0.15f, 0.05f}, .alpha = 0.65f},  // 4 Toast: warm brown
        {.inner = 0.5f, .outer = 1.5f, .color = {0.7f, 0.3f, 0.4f}, .alpha = 0.45f, .falloff = 2.2f},  // 5 rose soft
        {.kind = K::Frame, .inner = 0.9f, .outer = 0.93f, .power = 8.0f, .color = {0.96f, 0.95f, 0.92f}, .alpha = 1.0f},  // 6 Framed
        {.inner = 0.5f, .outer = 1.3f, .power = 3.0f, .color = {0.05f, 0.05f, 0.2f}, .alpha = 0.6f},   // 7 Process: blue, squarish
        {.inner = 0.6f, .outer = 1.4f, .color = {0.3f, 0.0f, 0.35f}, .alpha = 0.5f},      // 8 Hue: violet
        {.kind = K::CornerBurns, .inner = 0.7f, .outer = 1.5f, .color = {0.9f, 0.45f, 0.1f}, .alpha = 0.6f},  // 9 Vintage: burns
        {.inner = 0.45f, .outer = 1.3f, .aspect = 0.8f, .color = {0.2f, 0.15f, 0.0f}, .alpha = 0.6f},  // 10 Retro: tall oval olive
        {.kind = K::LightLeak, .inner = 0.3f, .outer = 1.0f, .color = {1.0f, 0.35f, 0.2f}, .alpha = 0.5f, .angle = 0},  // 11 leak
        {.inner = 0.65f, .outer = 1.35f, .color = {0.1f, 0.2f, 0.45f}, .alpha = 0.55f},   // 12 Starlight: deep blue
        {.inner = 0.7f, .outer = 1.45f, .alpha = 0.45f, .falloff = 2.4f},                 // 13 Diamonds: light round
        {.kind = K::CornerBurns, .inner = 0.6f, .outer = 1.4f, .color = {0.7f, 0.25f, 0.05f}, .alpha = 0.7f},  // 14 Rusty
        {.inner = 0.55f, .outer = 1.35f, .power = 2.5f, .alpha = 0.5f},                   // 15 VSCI: soft dark
        {.inner = 0.5f, .outer = 1.4f, .color = {0.45f, 0.3f, 0.35f}, .alpha = 0.5f},     // 16 Vinty: dusty rose
        {.kind = K::LightLeak, .inner = 0.25f, .outer = 1.0f, .color = {0.95f, 0.85f, 0.2f}, .alpha = 0.45f, .angle = 135},  // 17 Hipi
        {.inner = 0.5f, .outer = 1.3f, .color = {0.0f, 0.25f, 0.05f}, .alpha = 0.7f},     // 18 Matrix: green
        {.inner = 0.4f, .outer = 1.5f, .color = {0.85f, 0.88f, 0.95f}, .alpha = 0.5f, .falloff = 2.0f},  // 19 Haze: white-blue
        {.inner = 0.55f, .outer = 1.35f, .aspect = 1.4f, .color = {0.25f, 0.05f, 0.2f}, .alpha = 0.55f},  // 20 wide oval
        {.inner = 0.5f, .outer = 1.25f, .power = 4.0f, .color = {0.35f, 0.0f, 0.45f}, .alpha = 0.6f},  // 21 Electric: magenta, square
        {.inner = 0.45f, .outer = 1.5f, .color = {1.0f, 1.0f, 0.98f}, .alpha = 0.55f, .falloff = 1.8f},  // 22 Milky: white glow
        {.inner = 0.6f, .outer = 1.2f, .power = 6.0f, .alpha = 0.8f, .falloff = 1.0f},    // 23 PoP: hard squarish black
        {.inner = 0.6f, .outer = 1.45f, .color = {0.9f, 0.6f, 0.2f}, .alpha = 0.4f},      // 24 Joy: golden
        {.inner = 0.45f, .outer = 1.35f, .color = {0.25f, 0.15f, 0.05f}, .alpha = 0.7f},  // 25 Sepia: brown
        {.inner = 0.7f, .outer = 1.25f, .alpha = 0.85f, .falloff = 1.2f},                 // 26 Paparazzi: hard round
        {.kind = K::LightLeak, .inner = 0.2f, .outer = 1.0f, .color = {1.0f, 0.8f, 0.35f}, .alpha = 0.45f, .angle = 45},  // 27 Sunlight
        {.inner = 0.4f, .outer = 1.3f, .alpha = 0.9f},                                    // 28 Noir: strong black
        {.inner = 0.5f, .outer = 1.3f, .aspect = 1.2f, .color = {0.0f, 0.2f, 0.25f}, .alpha = 0.6f},  // 29 2078: teal oval
        {.kind = K::Bars, .inner = 0.6f, .outer = 1.0f, .color = {0.1f, 0.15f, 0.25f}, .alpha = 0.6f},  // 30 Seine: bars
        {.inner = 0.5f, .outer = 1.4f, .color = {0.2f, 0.1f, 0.05f}, .alpha = 0.6f, .falloff = 1.3f},  // 31 Coco
        {.inner = 0.5f, .outer = 1.5f, .color = {0.9f, 0.85f, 0.7f}, .alpha = 0.45f},     // 32 Creme: cream glow
        {.inner = 0.45f, .outer = 1.5f, .color = {1.0f, 1.0f, 1.0f}, .alpha = 0.45f, .falloff = 2.2f},  // 33 Lightsome
        {.inner = 0.55f, .outer = 1.35f, .aspect = 0.85f, .alpha = 0.55f},                // 34 Chic: tall soft oval
        {.inner = 0.35f, .outer = 1.45f, .color = {0.75f, 0.82f, 0.92f}, .alpha = 0.6f},  // 35 Misty: fog
        {.inner = 0.45f, .outer = 1.35f, .color = {0.85f, 0.1f, 0.3f}, .alpha = 0.5f},    // 36 Love: red-pink
        {.inner = 0.35f, .outer = 1.15f, .alpha = 0.9f, .falloff = 1.3f},                 // 37 Lomo: heavy lomo
    }};
    return v;
}

inline float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Overlay alpha (0..1) at (u, v) in −1..1 (v up).
inline float VignetteAlpha(const Vignette& V, float u, float v) {
    switch (V.kind) {
    case VignetteKind::Radial: {
        float x = std::fabs(u) / V.aspect, y = std::fabs(v);
        float d = std::pow(std::pow(x, V.power) + std::pow(y, V.power), 1.0f / V.power);
        return V.alpha * std::pow(Smooth(V.inner, V.outer, d), V.falloff);
    }
    case VignetteKind::CornerBurns: {
        // Blotches centred beyond the corners, each a little different.
        const float cx[4] = {-1.1f, 1.1f, -1.1f, 1.1f}, cy[4] = {-1.1f, -1.1f, 1.1f, 1.1f};
        const float rad[4] = {1.0f, 0.8f, 0.85f, 1.05f};
        float a = 0;
        for (int i = 0; i < 4; ++i) {
            float dx = u - cx[i], dy = v - cy[i];
            float d = std::sqrt(dx * dx + dy * dy) / rad[i];
            a = std::max(a, 1 - Smooth(V.inner * 0.6f, V.outer * 0.6f, d));
        }
        return V.alpha * a;
    }
    case VignetteKind::Frame: {
        float d = std::pow(std::pow(std::fabs(u), V.power) + std::pow(std::fabs(v), V.power), 1.0f / V.power);
        return V.alpha * Smooth(V.inner, V.outer, d);
    }
    case VignetteKind::LightLeak: {
        const float a = V.angle * 3.14159265f / 180.0f;
        // Distance from the edge the light comes in at.
        float s = -(u * std::cos(a) + v * std::sin(a));
        float t = (s + 1) / 2;  // 1 at the source edge, 0.5 in the middle
        return V.alpha * std::pow(Smooth(1 - V.outer * 0.5f, 1 - V.inner * 0.2f, t), 1.5f);
    }
    case VignetteKind::Bars: {
        return V.alpha * Smooth(V.inner, V.outer, std::fabs(v));
    }
    }
    return 0;
}

// RGBA pixels (top row first) of vignette `index` at size × size.
inline std::vector<uint8_t> BuildVignette(int index, int size = 512) {
    const Vignette& V = Vignettes()[size_t(index)];
    std::vector<uint8_t> px(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (float(x) + 0.5f) / float(size) * 2 - 1;
            float v = 1 - (float(y) + 0.5f) / float(size) * 2;
            float a = std::clamp(VignetteAlpha(V, u, v), 0.0f, 1.0f);
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(V.color[c] * 255.0f));
            p[3] = uint8_t(std::lround(a * 255.0f));
        }
    return px;
}

}  // namespace effect_looks
