// JPEG encoding with libjpeg-turbo, for saved files in JPEG form (velmora-fx -o x.jpg).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/image.h"
#include "platform/base/result.h"

namespace eng {

inline constexpr int kDefaultJpegQuality = 92;

// Baseline JPEG of the picture's colour (alpha is dropped), quality 1..100, with
// optimised Huffman tables. Above quality 90 the colour is kept at full resolution.
Result<std::vector<uint8_t>> EncodeJpeg(const Image& image, int quality = kDefaultJpegQuality);

}  // namespace eng
