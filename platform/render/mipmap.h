// The minifying filter of the renderer: a chain of pictures, each half the size of the one
// before (every texel the average of a 2 × 2 block), so that a picture drawn much smaller
// than it is (a 4000-pixel photo in a 1080-pixel square) is filtered from a level near its
// drawn size instead of sampling a few of its texels and aliasing. The levels are made
// when first needed and kept with the texture while its pixels stay the same.
#pragma once

#include <vector>

#include "platform/base/image.h"
#include "platform/base/thread_pool.h"

namespace eng::raster {

// dst = src at half its width and height (at least 1 × 1); each texel the rounded mean of
// the 2 × 2 block it covers (a last odd row or column is averaged with itself).
void HalveImage(const Image& src, Image& dst, ThreadPool* pool = nullptr);

// The level to sample for a footprint of `texelsPerPixel` texels of level 0 per drawn
// pixel: the nearest level whose texels are about a pixel (0 when not minified).
int MipLevelFor(double texelsPerPixel, int levels);

class MipChain {
public:
    // Level `level` (1 = half size) of `base`; levels up to it are made now if missing.
    // `base` must be the same picture on every call until Clear. `level` must be below
    // LevelCount; a level once made keeps its address until Clear.
    const Image& Level(const Image& base, int level, ThreadPool* pool = nullptr);
    // How many levels `base` has, level 0 included (down to 1 × 1).
    static int LevelCount(int width, int height);
    void Clear() { levels_.clear(); }
    bool empty() const { return levels_.empty(); }

private:
    std::vector<Image> levels_;  // levels_[i] is level i + 1
};

}  // namespace eng::raster
