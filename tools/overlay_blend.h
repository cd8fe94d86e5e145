// Blending of a vignette overlay over a picture, the way velmora-fx does it: the overlay
// is scaled to cover the picture, centred, sampled bilinearly with premultiplied alpha
// (transparent texels do not bleed their colour) and laid over the picture.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/image.h"

namespace overlay_blend {

// Blends the overlay over the rows [y0, y1) of the picture (rows may be split between
// threads).
inline void BlendOverlay(eng::Image& img, const eng::Image& overlay, int y0, int y1) {
    if (overlay.empty()) return;
    const float scale = std::max(float(img.width) / float(overlay.width), float(img.height) / float(overlay.height));
    const float ow = float(overlay.width) * scale, oh = float(overlay.height) * scale;
    const float offX = (ow - float(img.width)) / 2, offY = (oh - float(img.height)) / 2;
    for (int y = y0; y < y1; ++y) {
        const float sy = std::clamp((float(y) + 0.5f + offY) / scale - 0.5f, 0.0f, float(overlay.height - 1));
        const int iy = std::min(int(sy), overlay.height - 2 < 0 ? 0 : overlay.height - 2);
        const float fy = overlay.height > 1 ? sy - float(iy) : 0;
        const int iy1 = std::min(iy + 1, overlay.height - 1);
        uint8_t* p = img.row(y);
        for (int x = 0; x < img.width; ++x, p += 4) {
            const float sx = std::clamp((float(x) + 0.5f + offX) / scale - 0.5f, 0.0f, float(overlay.width - 1));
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
