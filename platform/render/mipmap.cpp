// Mip levels: 2 × 2 box averages, made in horizontal bands on the pool.
#include "platform/render/mipmap.h"

#include <algorithm>
#include <cmath>

namespace eng::raster {

void HalveImage(const Image& src, Image& dst, ThreadPool* pool) {
    const int w = std::max(1, src.width / 2), h = std::max(1, src.height / 2);
    dst.Resize(w, h);
    auto rows = [&](int part, int parts) {
        const int y0 = int(int64_t(h) * part / parts), y1 = int(int64_t(h) * (part + 1) / parts);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* a = src.row(std::min(2 * y, src.height - 1));
            const uint8_t* b = src.row(std::min(2 * y + 1, src.height - 1));
            uint8_t* out = dst.row(y);
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(std::min(2 * x, src.width - 1)) * 4;
                const size_t j = size_t(std::min(2 * x + 1, src.width - 1)) * 4;
                for (int c = 0; c < 4; ++c)
                    out[size_t(x) * 4 + size_t(c)] = uint8_t((a[i + c] + a[j + c] + b[i + c] + b[j + c] + 2) >> 2);
            }
        }
    };
    // Bands of at least 64 rows keep the pool's overhead small for small levels.
    const int parts = pool ? std::clamp(h / 64, 1, pool->size() * 2) : 1;
    if (parts > 1) pool->ParallelFor(parts, rows);
    else rows(0, 1);
}

int MipLevelFor(double texelsPerPixel, int levels) {
    if (!(texelsPerPixel > 1.0) || levels <= 1) return 0;
    // Nearest level: level L has texels of 2^L base texels.
    const int l = int(std::floor(std::log2(texelsPerPixel) + 0.5));
    return std::clamp(l, 0, levels - 1);
}

int MipChain::LevelCount(int width, int height) {
    int n = 1;
    while (width > 1 || height > 1) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++n;
    }
    return n;
}

const Image& MipChain::Level(const Image& base, int level, ThreadPool* pool) {
    // Room for every level at once: a level handed out earlier in a frame never moves.
    if (levels_.empty()) levels_.reserve(size_t(LevelCount(base.width, base.height)));
    while (int(levels_.size()) < level) {
        const Image& from = levels_.empty() ? base : levels_.back();
        Image next;
        HalveImage(from, next, pool);
        levels_.push_back(std::move(next));
    }
    return levels_[size_t(level - 1)];
}

}  // namespace eng::raster
