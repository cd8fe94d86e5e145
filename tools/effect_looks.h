// The looks of the 60 effects and the designs of the 38 vignette overlays, as
// parameters of a few colour operations, so the asset generator, velmora-fx and the
// tests build exactly the same tables in memory. Header-only and free of the engine:
// the generators link nothing but the PNG libraries.
//
// A look is applied to a colour in this order: channel mixer, white balance / exposure
// gains, contrast around a pivot, S-curve (per channel for cross-processing), midtone
// bend, saturation, hue rotation, toned monochrome, split toning, lift (faded blacks) and
// ceiling (dulled whites), skin-tone protection, and last a soft toe and shoulder. Every step works on
// unclamped values and only the toe and shoulder bring them into 0..1, smoothly, so a
// table has no kinks where a hard clamp would start: gradients stay free of bands and
// pushed colours roll off the way film does instead of clipping.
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

// What a look is allowed to do, as docs/effects.md describes it.
enum Trait : unsigned {
    kMonochrome = 1,      // black and white, toned or not: hues are not kept
    kCreativeColour = 2,  // deliberately moves hues, skin tones included
    kHighContrast = 4,    // crushes blacks and burns whites on purpose
};

struct Look {
    unsigned traits = 0;
    float mix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // out.r = mix[0..2] · in, …
    float gain[3] = {1, 1, 1};                    // white balance and exposure
    float contrast = 1;                           // linear, around the pivot
    float pivot = 0.5f;
    float curve = 0;                              // S-curve (> 0) or flattening (< 0)
    float chanCurve[3] = {0, 0, 0};               // added to `curve` per channel
    float mid[3] = {0, 0, 0};                     // midtone bend: > 0 brightens (at 0.5 by this)
    float saturation = 1;
    float hue = 0;                                // rotation in degrees
    float mono = 0;                               // 0..1 towards a toned monochrome
    float monoTint[3] = {1, 1, 1};                // colour of that monochrome (white: neutral)
    float shadows[3] = {0, 0, 0};                 // split toning: added in the shadows
    float highlights[3] = {0, 0, 0};              // and in the highlights
    float lift[3] = {0, 0, 0};                    // black becomes this
    float ceiling[3] = {1, 1, 1};                 // white becomes this
    float skin = 0.7f;                            // 0..1: how far skin tones keep their hue
};

// By effect index (effect number − 1). docs/effects.md says in one line what each is.
inline const std::array<Look, tabele_efekata::ukupan_broj_efekata>& Looks() {
    static const std::array<Look, tabele_efekata::ukupan_broj_efekata> looks = {{
        // 1 Supermen: comic-book punch, cold blue shadows, warm highlights
        {.traits = kHighContrast, .contrast = 1.3f, .curve = 0.2f, .mid = {0.04f, 0.04f, 0.04f}, .saturation = 1.25f, .shadows = {-0.08f, 0.0f, 0.14f}, .highlights = {0.07f, 0.03f, -0.05f}},
        // 2 Instant: instant print: green shadows, yellow-cream highlights
        {.gain = {1.03f, 1.0f, 0.94f}, .contrast = 0.95f, .mid = {-0.02f, 0, -0.03f}, .saturation = 0.8f, .shadows = {-0.04f, 0.08f, 0.03f}, .lift = {0.07f, 0.08f, 0.06f}, .ceiling = {0.98f, 0.95f, 0.84f}, .skin = 0.9f},
        // 3 Mavis: soft pink-lavender pastel
        {.contrast = 0.85f, .mid = {0.14f, 0.09f, 0.13f}, .saturation = 0.75f, .highlights = {0.03f, -0.01f, 0.02f}, .lift = {0.12f, 0.07f, 0.11f}, .skin = 0.9f},
        // 4 Transit: cool teal, muted
        {.gain = {0.9f, 1.0f, 1.05f}, .contrast = 1.15f, .mid = {-0.02f, 0, 0}, .saturation = 0.65f, .shadows = {-0.08f, 0.05f, 0.08f}, .highlights = {-0.02f, 0.02f, 0}, .skin = 0.95f},
        // 5 Toast: browned toast, warm and dark
        {.gain = {1.08f, 0.96f, 0.82f}, .contrast = 1.0f, .mid = {-0.04f, -0.07f, -0.1f}, .saturation = 0.7f, .mono = 0.35f, .monoTint = {1.12f, 0.9f, 0.68f}, .lift = {0.08f, 0.05f, 0.02f}},
        // 6 Romantic: warm rose, soft and low
        {.contrast = 0.9f, .curve = -0.15f, .mid = {0.02f, -0.04f, -0.03f}, .saturation = 0.9f, .highlights = {0.1f, 0.02f, 0.04f}, .lift = {0.07f, 0.03f, 0.05f}},
        // 7 Framed: slide film: warm reds, deep blacks, rich colour
        {.gain = {1.05f, 1.0f, 0.93f}, .contrast = 1.15f, .curve = 0.25f, .mid = {-0.02f, -0.03f, -0.03f}, .saturation = 1.2f, .ceiling = {0.96f, 0.96f, 0.96f}},
        // 8 Process: cross-processed slide, yellow-green highlights, blue blacks
        {.traits = kCreativeColour, .contrast = 1.05f, .chanCurve = {0.4f, 0.25f, -0.5f},
         .mid = {0.02f, 0.06f, -0.1f}, .saturation = 1.15f, .lift = {0, 0.02f, 0.14f}, .ceiling = {1, 1, 0.82f}},
        // 9 Hue: colours turned round the wheel
        {.traits = kCreativeColour, .saturation = 1.15f, .hue = 50.0f},
        // 10 Vintage: faded seventies print
        {.gain = {1.06f, 1.0f, 0.86f}, .curve = -0.1f, .saturation = 0.7f, .shadows = {0.03f, -0.02f, 0.02f}, .lift = {0.12f, 0.09f, 0.06f}, .ceiling = {0.96f, 0.91f, 0.76f}},
        // 11 Retro: sixties print, warm magenta-orange, flat
        {.gain = {1.08f, 0.98f, 0.86f}, .curve = -0.2f, .saturation = 0.9f, .shadows = {0.04f, -0.02f, 0.04f}, .highlights = {0.04f, 0.03f, -0.05f}, .lift = {0.04f, 0.02f, 0.02f}, .skin = 0.9f},
        // 12 InstaRetro: red highlights over lifted blue shadows
        {.contrast = 1.1f, .saturation = 0.85f, .shadows = {0, 0, 0.05f}, .highlights = {0.11f, 0, -0.05f}, .lift = {0.03f, 0.07f, 0.17f}, .skin = 0.9f},
        // 13 Starlight: cyanotype, blue monochrome
        {.traits = kMonochrome, .contrast = 1.1f, .mono = 1.0f, .monoTint = {0.75f, 0.92f, 1.15f},
         .shadows = {-0.04f, 0, 0.1f}, .lift = {0.02f, 0.06f, 0.16f}},
        // 14 Diamonds: bright, crisp and cool sparkle
        {.gain = {1.0f, 1.02f, 1.1f}, .contrast = 1.1f, .curve = 0.2f, .mid = {0.12f, 0.12f, 0.14f}, .saturation = 1.1f, .highlights = {-0.02f, 0, 0.03f}, .ceiling = {0.97f, 0.97f, 0.98f}},
        // 15 Rusty: rust orange, blues pulled down
        {.mix = {1, 0, 0, 0.1f, 0.9f, 0, 0.05f, 0.15f, 0.8f}, .gain = {1.15f, 0.92f, 0.75f}, .contrast = 1.1f, .mid = {-0.05f, -0.07f, -0.08f}, .saturation = 1.1f, .shadows = {0.05f, 0.01f, -0.03f}},
        // 16 VSCI: muted film, green shadows
        {.curve = -0.1f, .mid = {-0.03f, -0.02f, -0.02f}, .saturation = 0.7f, .shadows = {-0.04f, 0.05f, 0.03f}, .highlights = {0.03f, 0.02f, -0.02f}, .lift = {0.03f, 0.04f, 0.04f}, .skin = 0.9f},
        // 17 Vinty: pink fade, yellow highlights
        {.contrast = 0.85f, .mid = {0.06f, 0.01f, 0.03f}, .saturation = 0.6f, .highlights = {0.06f, 0.06f, -0.1f}, .lift = {0.2f, 0.1f, 0.14f}},
        // 18 Hipi: purple shadows, yellow highlights
        {.saturation = 1.15f, .shadows = {0.08f, -0.03f, 0.1f}, .highlights = {0.06f, 0.06f, -0.08f},
         .lift = {0.06f, 0.03f, 0.07f}},
        // 19 Matrix: green cast
        {.traits = kCreativeColour, .mix = {0.7f, 0.3f, 0, 0.05f, 0.95f, 0, 0, 0.3f, 0.7f}, .gain = {0.8f, 1.1f, 0.8f},
         .contrast = 1.2f, .saturation = 0.85f, .shadows = {-0.02f, 0.06f, 0.02f}},
        // 20 Haze: golden sun haze, lifted and soft
        {.contrast = 0.8f, .mid = {0.05f, 0.04f, 0.02f}, .saturation = 0.85f, .highlights = {0.04f, 0.02f, -0.03f}, .lift = {0.2f, 0.16f, 0.1f}},
        // 21 Transfer: two-colour dye transfer, red against cyan
        {.traits = kCreativeColour, .mix = {1, 0, 0, 0.1f, 0.55f, 0.35f, 0.05f, 0.45f, 0.5f}, .contrast = 1.1f, .saturation = 1.1f, .ceiling = {0.97f, 0.97f, 0.97f}},
        // 22 Electric: neon cyan and magenta
        {.traits = kCreativeColour, .contrast = 1.2f, .saturation = 1.6f, .hue = -15.0f,
         .shadows = {0.1f, -0.04f, 0.14f}, .highlights = {-0.06f, 0.06f, 0.1f}},
        // 23 Milky: milky white, very soft and bright
        {.contrast = 0.7f, .mid = {0.1f, 0.1f, 0.1f}, .saturation = 0.85f, .lift = {0.26f, 0.26f, 0.26f}, .ceiling = {0.99f, 0.99f, 0.98f}},
        // 24 PoP: pop-art colour
        {.traits = kHighContrast, .contrast = 1.3f, .curve = 0.2f, .saturation = 1.9f},
        // 25 Joy: bright, cheerful, warm and rosy
        {.gain = {1.08f, 1.0f, 0.92f}, .contrast = 0.95f, .mid = {0.16f, 0.13f, 0.1f}, .saturation = 1.35f, .highlights = {0.04f, -0.01f, 0.02f}, .ceiling = {0.98f, 0.98f, 0.98f}},
        // 26 Sepia: sepia-toned monochrome
        {.traits = kMonochrome, .mono = 1.0f, .monoTint = {1.1f, 0.88f, 0.64f}, .shadows = {0.02f, -0.01f, -0.03f},
         .lift = {0.06f, 0.03f, 0.01f}, .ceiling = {1, 0.97f, 0.9f}},
        // 27 Paparazzi: on-camera flash, hard, pale and cool
        {.traits = kHighContrast, .gain = {1.04f, 1.04f, 1.08f}, .contrast = 1.35f, .curve = 0.35f, .saturation = 0.7f, .highlights = {-0.02f, 0, 0.04f}},
        // 28 Sunlight: golden hour glow
        {.gain = {1.1f, 1.04f, 0.86f}, .curve = -0.1f, .mid = {0.1f, 0.08f, 0.02f}, .saturation = 1.1f, .highlights = {0.06f, 0.04f, -0.04f}, .lift = {0.04f, 0.03f, 0}},
        // 29 Noir: hard black and white
        {.traits = kMonochrome | kHighContrast, .mix = {0.5f, 0.4f, 0.1f, 0.5f, 0.4f, 0.1f, 0.5f, 0.4f, 0.1f},
         .contrast = 1.5f, .curve = 0.35f, .mono = 1.0f},
        // 30 2078: teal and orange, futuristic
        {.contrast = 1.15f, .saturation = 1.25f, .shadows = {-0.16f, 0.06f, 0.19f}, .highlights = {0.14f, 0.04f, -0.11f}},
        // 31 Seine: Parisian pastel: blue-green shadows, rosy cream highlights
        {.gain = {0.97f, 1.0f, 1.02f}, .contrast = 0.9f, .mid = {0.05f, 0.06f, 0.06f}, .saturation = 0.8f, .shadows = {-0.04f, 0.04f, 0.07f}, .highlights = {0.05f, 0.01f, -0.03f}, .lift = {0.04f, 0.07f, 0.08f}, .skin = 0.9f},
        // 32 Coco: chocolate, warm and dark
        {.gain = {1.04f, 0.9f, 0.78f}, .contrast = 1.1f, .mid = {-0.06f, -0.08f, -0.08f}, .saturation = 0.85f,
         .shadows = {0.03f, 0, -0.02f}},
        // 33 Creme: creamy, bright and warm
        {.contrast = 0.9f, .mid = {0.12f, 0.11f, 0.07f}, .saturation = 0.8f, .lift = {0.09f, 0.08f, 0.05f}, .ceiling = {1, 0.96f, 0.82f}},
        // 34 Supreme: rich and deep, gold over dark blue
        {.gain = {1.05f, 1.0f, 0.92f}, .contrast = 1.15f, .curve = 0.2f, .mid = {-0.16f, -0.16f, -0.13f}, .saturation = 1.55f, .shadows = {-0.03f, 0, 0.07f}, .lift = {0.02f, 0.02f, 0.03f}, .ceiling = {0.97f, 0.97f, 0.97f}},
        // 35 Highness: high key: bright, soft, pale
        {.gain = {1.08f, 1.08f, 1.08f}, .contrast = 0.75f, .mid = {0.24f, 0.24f, 0.23f}, .saturation = 0.85f, .lift = {0.04f, 0.04f, 0.04f}},
        // 36 Lightsome: light and airy, cool
        {.gain = {0.96f, 1.02f, 1.08f}, .contrast = 0.85f, .mid = {0.16f, 0.18f, 0.2f}, .saturation = 0.85f, .lift = {0.06f, 0.07f, 0.09f}, .skin = 0.9f},
        // 37 Vivid: strong colour
        {.contrast = 1.05f, .saturation = 1.8f, .ceiling = {0.98f, 0.98f, 0.98f}},
        // 38 Chic: muted and elegant, nearly neutral
        {.gain = {0.98f, 1.0f, 1.01f}, .contrast = 1.2f, .mid = {-0.02f, -0.02f, -0.01f}, .saturation = 0.45f, .highlights = {0.02f, 0.01f, -0.01f}, .lift = {0.03f, 0.03f, 0.04f}, .ceiling = {0.97f, 0.97f, 0.97f}},
        // 39 Blist: brilliant: bright, glossy and warm
        {.gain = {1.03f, 1.0f, 0.96f}, .curve = 0.35f, .mid = {0.1f, 0.09f, 0.08f}, .saturation = 1.3f, .highlights = {0.05f, 0.02f, 0}, .ceiling = {0.98f, 0.98f, 0.98f}},
        // 40 Misty: blue fog
        {.contrast = 0.65f, .mid = {0.02f, 0.03f, 0.05f}, .saturation = 0.5f, .lift = {0.16f, 0.18f, 0.23f}, .skin = 0.9f},
        // 41 Stock: warm consumer negative film
        {.gain = {1.06f, 1.02f, 0.88f}, .curve = 0.2f, .mid = {0, -0.01f, -0.04f}, .saturation = 1.2f, .shadows = {0, 0, 0.04f}, .lift = {0.04f, 0.03f, 0.05f}},
        // 42 Love: pink-red
        {.gain = {1.12f, 0.94f, 1.0f}, .mid = {0.04f, 0, 0.02f}, .saturation = 1.1f,
         .highlights = {0.06f, -0.01f, 0.04f}},
        // 43 Lomo: compact-camera lomography, saturated, warm with blue shadows
        {.traits = kHighContrast, .contrast = 1.25f, .curve = 0.4f, .chanCurve = {0.2f, 0.1f, -0.3f}, .mid = {0.08f, 0.05f, -0.1f}, .saturation = 1.5f, .shadows = {-0.02f, 0.02f, 0.1f}},
        // 44 July: summer, lush greens
        {.gain = {0.98f, 1.07f, 0.88f}, .curve = 0.15f, .mid = {0.02f, 0.03f, 0}, .saturation = 1.35f, .hue = -6.0f},
        // 45 Fridge: cold
        {.gain = {0.84f, 0.97f, 1.18f}, .mid = {-0.05f, -0.03f, 0.01f}, .saturation = 0.75f, .highlights = {-0.03f, 0.02f, 0.05f}, .skin = 0.95f},
        // 46 Glam: soft glamour, rosy glow
        {.contrast = 0.85f, .curve = -0.1f, .mid = {0.08f, 0.05f, 0.04f}, .saturation = 1.0f, .shadows = {0.03f, 0, 0.03f}, .highlights = {0.08f, 0.04f, 0}, .lift = {0.06f, 0.03f, 0.05f}, .ceiling = {0.98f, 0.98f, 0.97f}},
        // 47 XXPro: hard cross-process
        {.traits = kCreativeColour | kHighContrast, .contrast = 1.25f, .chanCurve = {0.5f, 0.3f, -0.6f},
         .mid = {0.06f, 0.08f, -0.16f}, .saturation = 1.2f, .lift = {0, 0, 0.16f}, .ceiling = {1, 1, 0.75f}},
        // 48 Pola: instant-camera print, cyan shadows, cream whites, faded
        {.contrast = 0.85f, .mid = {0.04f, 0.04f, 0.03f}, .saturation = 0.8f, .shadows = {-0.04f, 0.05f, 0.07f}, .lift = {0.17f, 0.16f, 0.16f}, .ceiling = {0.96f, 0.93f, 0.82f}},
        // 49 Hudson: icy blue, bright
        {.gain = {0.86f, 1.0f, 1.16f}, .contrast = 1.1f, .mid = {0.08f, 0.09f, 0.1f}, .saturation = 0.95f, .highlights = {-0.02f, 0.03f, 0.04f}, .ceiling = {0.97f, 0.98f, 0.98f}, .skin = 0.95f},
        // 50 Amar: yellow, a little dark
        {.gain = {1.04f, 1.03f, 0.76f}, .contrast = 1.1f, .mid = {-0.03f, -0.03f, -0.04f}, .saturation = 0.85f, .ceiling = {0.98f, 0.98f, 0.96f}},
        // 51 Earlynews: yellowed newsprint
        {.traits = kMonochrome, .contrast = 0.8f, .curve = -0.1f, .mono = 1.0f, .monoTint = {1.0f, 0.96f, 0.82f},
         .lift = {0.1f, 0.1f, 0.08f}, .ceiling = {0.93f, 0.91f, 0.8f}},
        // 52 Quozi: muted olive-yellow, dark
        {.gain = {1.0f, 1.05f, 0.8f}, .contrast = 1.1f, .mid = {-0.06f, -0.05f, -0.06f}, .saturation = 0.55f, .lift = {0.04f, 0.04f, 0.02f}},
        // 53 Lomo: purple lomography film, greens turn purple
        {.traits = kCreativeColour, .mix = {0.85f, 0.25f, 0, 0, 0.35f, 0.65f, 0.2f, 0.6f, 0.2f},
         .contrast = 1.1f, .saturation = 1.4f},
        // 54 Lord: low key, dark and moody
        {.contrast = 1.2f, .curve = 0.1f, .mid = {-0.14f, -0.13f, -0.1f}, .saturation = 0.8f, .shadows = {-0.02f, 0, 0.05f}, .lift = {0.03f, 0.03f, 0.04f}},
        // 55 Secret: secret purple
        {.traits = kCreativeColour, .gain = {1.0f, 0.88f, 1.08f}, .mid = {-0.02f, -0.06f, 0.02f}, .saturation = 0.9f,
         .shadows = {0.06f, -0.03f, 0.09f}},
        // 56 Sutro: dark purple-brown
        {.gain = {1.02f, 0.88f, 0.92f}, .contrast = 1.1f, .mid = {-0.1f, -0.12f, -0.1f}, .saturation = 0.7f,
         .shadows = {0.06f, 0, 0.05f}},
        // 57 Bubble: candy pastel
        {.mid = {0.1f, 0.1f, 0.12f}, .saturation = 1.15f, .hue = 8.0f, .shadows = {0, 0.04f, 0.03f},
         .highlights = {0.05f, 0, 0.03f}, .lift = {0.06f, 0.05f, 0.08f}},
        // 58 Brand: clean commercial: matte blacks, punchy midtones, muted colour
        {.contrast = 1.3f, .curve = 0.3f, .mid = {0.06f, 0.06f, 0.05f}, .saturation = 0.8f, .shadows = {-0.03f, 0, 0.04f}, .highlights = {0.04f, 0.02f, -0.03f}, .lift = {0.12f, 0.12f, 0.12f}, .ceiling = {0.97f, 0.97f, 0.96f}},
        // 59 Mellow: soft and warm
        {.gain = {1.06f, 1.0f, 0.9f}, .contrast = 0.8f, .mid = {0.02f, 0.01f, -0.01f}, .saturation = 0.8f, .lift = {0.08f, 0.06f, 0.03f}},
        // 60 Kelvin: tungsten warm
        {.gain = {1.22f, 1.0f, 0.7f}, .mid = {0.02f, 0, -0.04f}, .saturation = 1.1f},
    }};
    return looks;
}

inline float Luma(const float c[3]) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// Width of the soft toe and shoulder: values within this distance of 0 or 1 start to
// bend, values pushed this far beyond them reach 0 or 1 with a flat tangent.
inline constexpr float kKnee = 0.08f;

// Brings any value into 0..1 with a continuous slope: identity inside
// [kKnee, 1 − kKnee], a quadratic toe and shoulder across the ends.
inline float ToeShoulder(float x) {
    constexpr float k = kKnee;
    if (x <= -k) return 0;
    if (x < k) return (x + k) * (x + k) / (4 * k);
    if (x <= 1 - k) return x;
    if (x < 1 + k) return x - (x - (1 - k)) * (x - (1 - k)) / (4 * k);
    return 1;
}

// The S-curve blended in by `amount` (smoothstep inside 0..1, continued along its end
// tangents outside, so values beyond the range keep their order).
inline float Curve(float v, float amount) {
    if (amount == 0) return v;
    const float u = std::clamp(v, 0.0f, 1.0f);
    const float s = u * u * (3 - 2 * u);
    return u + amount * (s - u) + (v - u) * (1 - amount);
}

// Colours near the skin-tone line get back some of their original hue, the way a
// colourist keys skin out of a grade: the graded luminance and colourfulness stay, only
// the direction of the colour turns back. The key is soft (a Gaussian around the skin
// hue, faded in with the colourfulness), so the table stays smooth.
inline void ProtectSkin(float amount, const float in[3], float c[3]) {
    if (amount <= 0) return;
    // YIQ: skin tones of every depth lie close to the +I axis.
    auto toIq = [](const float p[3], float& i, float& q) {
        i = 0.596f * p[0] - 0.274f * p[1] - 0.322f * p[2];
        q = 0.211f * p[0] - 0.523f * p[1] + 0.312f * p[2];
    };
    float i0, q0, i1, q1;
    toIq(in, i0, q0);
    toIq(c, i1, q1);
    const float m0 = std::hypot(i0, q0);
    if (m0 < 1e-4f) return;
    // Closeness to the skin hue (about −5° from +I) as a power of the cosine, which
    // falls off smoothly all round the wheel; faded in with the colourfulness.
    constexpr float kCos = 0.99595f, kSin = -0.08987f;
    const float closeness = std::max(0.0f, 0.5f + 0.5f * (i0 * kCos + q0 * kSin) / m0);
    const float t = std::clamp(m0 / 0.1f, 0.0f, 1.0f);
    const float c2 = closeness * closeness, c4 = c2 * c2;
    const float w = amount * c4 * c2 * t * t * (3 - 2 * t);
    if (w <= 0) return;
    // A soft maximum: a grade that greys skin out still leaves it some colour.
    const float m1 = std::hypot(i1, q1), m = 0.5f * (m1 + std::hypot(m1, 0.5f * m0));
    const float it = i0 / m0 * m, qt = q0 / m0 * m;
    const float y = Luma(c);
    const float target[3] = {y + 0.956f * it + 0.621f * qt, y - 0.272f * it - 0.647f * qt,
                             y - 1.106f * it + 1.703f * qt};
    for (int k = 0; k < 3; ++k) c[k] += w * (target[k] - c[k]);
}

// Applies a look to one colour (channels 0..1).
inline void ApplyLook(const Look& L, const float in[3], float out[3]) {
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = L.mix[i * 3 + 0] * in[0] + L.mix[i * 3 + 1] * in[1] + L.mix[i * 3 + 2] * in[2];
    for (int i = 0; i < 3; ++i) {
        float v = c[i] * L.gain[i];
        v = (v - L.pivot) * L.contrast + L.pivot;
        v = Curve(v, L.curve + L.chanCurve[i]);
        const float u = std::clamp(v, 0.0f, 1.0f);
        c[i] = v + 4 * L.mid[i] * u * (1 - u);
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
        const float m = Luma(c);
        for (int i = 0; i < 3; ++i) c[i] += (m * L.monoTint[i] - c[i]) * L.mono;
    }
    y = std::clamp(Luma(c), 0.0f, 1.0f);
    const float shadowW = (1 - y) * (1 - y), highW = y * y;
    for (int i = 0; i < 3; ++i) {
        const float v = c[i] + L.shadows[i] * shadowW + L.highlights[i] * highW;
        c[i] = L.lift[i] + v * (L.ceiling[i] - L.lift[i]);
    }
    if (!(L.traits & (kMonochrome | kCreativeColour))) ProtectSkin(L.skin, in, c);
    for (int i = 0; i < 3; ++i) out[i] = ToeShoulder(c[i]);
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
        {.inner = 0.5f, .outer = 1.45f, .color = {0.88f, 0.68f, 0.82f}, .alpha = 0.45f, .falloff = 2.0f},  // 2 Mavis: pale rose glow
        {.inner = 0.5f, .outer = 1.3f, .aspect = 1.3f, .color = {0.0f, 0.12f, 0.16f}, .alpha = 0.6f},  // 3 oval teal
        {.inner = 0.45f, .outer = 1.35f, .color = {0.3f, 0.15f, 0.05f}, .alpha = 0.65f},  // 4 Toast: warm brown
        {.inner = 0.5f, .outer = 1.5f, .color = {0.7f, 0.3f, 0.4f}, .alpha = 0.45f, .falloff = 2.2f},  // 5 rose soft
        {.kind = K::Frame, .inner = 0.9f, .outer = 0.93f, .power = 8.0f, .color = {0.96f, 0.95f, 0.92f}, .alpha = 1.0f},  // 6 Framed
        {.inner = 0.5f, .outer = 1.3f, .power = 3.0f, .color = {0.05f, 0.05f, 0.2f}, .alpha = 0.6f},   // 7 Process: blue, squarish
        {.inner = 0.6f, .outer = 1.4f, .color = {0.3f, 0.0f, 0.35f}, .alpha = 0.5f},      // 8 Hue: violet
        {.kind = K::CornerBurns, .inner = 0.7f, .outer = 1.5f, .color = {0.9f, 0.45f, 0.1f}, .alpha = 0.6f},  // 9 Vintage: burns
        {.inner = 0.45f, .outer = 1.3f, .aspect = 0.8f, .color = {0.3f, 0.12f, 0.1f}, .alpha = 0.6f},  // 10 Retro: tall warm-brown oval
        {.kind = K::LightLeak, .inner = 0.3f, .outer = 1.0f, .color = {1.0f, 0.35f, 0.2f}, .alpha = 0.5f, .angle = 0},  // 11 leak
        {.inner = 0.6f, .outer = 1.35f, .color = {0.04f, 0.1f, 0.3f}, .alpha = 0.6f},     // 12 Starlight: Prussian blue
        {.inner = 0.6f, .outer = 1.45f, .color = {0.9f, 0.95f, 1.0f}, .alpha = 0.4f, .falloff = 2.2f},  // 13 Diamonds: cool white glow
        {.kind = K::CornerBurns, .inner = 0.6f, .outer = 1.4f, .color = {0.7f, 0.25f, 0.05f}, .alpha = 0.7f},  // 14 Rusty
        {.inner = 0.55f, .outer = 1.35f, .power = 2.5f, .alpha = 0.5f},                   // 15 VSCI: soft dark
        {.inner = 0.5f, .outer = 1.4f, .color = {0.45f, 0.3f, 0.35f}, .alpha = 0.5f},     // 16 Vinty: dusty rose
        {.kind = K::LightLeak, .inner = 0.25f, .outer = 1.0f, .color = {0.95f, 0.85f, 0.2f}, .alpha = 0.45f, .angle = 135},  // 17 Hipi
        {.inner = 0.5f, .outer = 1.3f, .color = {0.0f, 0.25f, 0.05f}, .alpha = 0.7f},     // 18 Matrix: green
        {.inner = 0.4f, .outer = 1.5f, .color = {1.0f, 0.92f, 0.78f}, .alpha = 0.5f, .falloff = 2.0f},  // 19 Haze: warm white
        {.inner = 0.55f, .outer = 1.35f, .aspect = 1.4f, .color = {0.0f, 0.18f, 0.2f}, .alpha = 0.55f},  // 20 Transfer: wide teal oval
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
