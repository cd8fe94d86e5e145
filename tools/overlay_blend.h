// Blending of a vignette overlay over a picture, the way velmora-fx does it. The overlays
// are square, drawn for the app's square view; on a picture of another shape the overlay
// is scaled to the picture's shorter side and its halves are pinned to the picture's
// edges, the middle line stretched across the rest, so a frame stays a frame on all four
// sides and a vignette darkens every edge and every corner alike. Sampling is bilinear
// with premultiplied alpha (transparent texels do not bleed their colour).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/image.h"

namespace overlay_blend {

// Overlay texel coordinate (centre-based, clamped) of picture pixel `i` along an axis of
// `length` pixels, for an overlay axis of `side` texels scaled by `scale`.
inline float OverlayCoordinate(int i, int length, int side, float scale) {
    const float centre = float(i) + 0.5f, half = float(side) * scale / 2;
    float t;
    if (centre <= half) t = centre / scale;                                     // near edge: as drawn
    else if (centre >= float(length) - half) t = float(side) - (float(length) - centre) / scale;  // far edge
    else t = float(side) / 2;                                                   // the middle line
    return std::clamp(t - 0.5f, 0.0f, float(side - 1));
}

// Blends the overlay over the rows [y0, y1) of the picture (rows may be split between
// threads).
inline void BlendOverlay(eng::Image& img, const eng::Image& overlay, int y0, int y1) {
    if (overlay.empty() || img.empty()) return;
    const float scale = std::min(float(img.width) / float(overlay.width), float(img.height) / float(overlay.height));
    for (int y = y0; y < y1; ++y) {
        const float sy = OverlayCoordinate(y, img.height, overlay.height, scale);
        const int iy = std::min(int(sy), overlay.height - 2 < 0 ? 0 : overlay.height - 2);
        const float fy = overlay.height > 1 ? sy - float(iy) : 0;
        const int iy1 = std::min(iy + 1, overlay.height - 1);
        uint8_t* p = img.row(y);
        for (int x = 0; x < img.width; ++x, p += 4) {
            const float sx = OverlayCoordinate(x, img.width, overlay.width, scale);
            const int ix = std::min(int(sx), overlay.width - 2 < 0 ? 0 : overlay.width - 2);
            const float fx = overlay.width > 1 ? sx - float(ix) : 0;
            const int ix1 = std::min(ix + 1, overlay.width - 1);
            const uint8_t* a = overlay.at(ix, iy);
            const uint8_t* b = overlay.at(ix1, iy);
            const uint8_t* c = overlay.at(ix, iy1);
            const uint8_t* d = overlay.at(ix1, iy1);
            const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
            // Premultiplied sampling, so transparent texels do not bleed their colour.
            const float al = (a[3] * w00 + b[3] * w10 + c[3] * w01 + d[3] * w11) / 255.0f;
            if (al <= 0) continue;
            for (int ch = 0; ch < 3; ++ch) {
                const float pre = (a[ch] * a[3] * w00 + b[ch] * b[3] * w10 + c[ch] * c[3] * w01 + d[ch] * d[3] * w11) / 255.0f;
                const float v = float(p[ch]) * (1 - al) + pre;
                p[ch] = uint8_t(std::clamp(int(v + 0.5f), 0, 255));
            }
        }
    }
}

}  // namespace overlay_blend
