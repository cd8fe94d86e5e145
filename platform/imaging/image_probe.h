// The size of a PNG or JPEG picture read from its header, without decoding it: for
// deciding how much memory decoding will take before taking it.
#pragma once

#include <cstdint>
#include <span>

namespace eng {

struct PictureSize {
    int width = 0, height = 0;
};

// False when the bytes are neither, or the header is cut off before the size.
bool ProbePictureSize(std::span<const uint8_t> bytes, PictureSize& size);

}  // namespace eng
