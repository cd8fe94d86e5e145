// The orientation a camera records in a JPEG's EXIF data, and turning decoded pixels
// upright by it. Phones and cameras store the sensor's rows as they come and note how the
// picture must be turned to be seen upright; every decode applies it, so a portrait photo
// is upright wherever it is shown.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/image.h"

namespace eng {

// The EXIF orientation of a JPEG file's bytes, 1..8 (1 = as stored); 1 when the file has
// no EXIF data, no orientation tag or a value outside 1..8.
int JpegOrientation(std::span<const uint8_t> bytes);

// Turns `img` upright for an EXIF orientation value:
//   1 as stored, 2 mirrored left-right, 3 turned 180°, 4 mirrored top-bottom,
//   5 mirrored along the main diagonal, 6 turned 90° clockwise, 7 mirrored along the
//   other diagonal, 8 turned 90° counter-clockwise.
// Values 2–4 work in place; 5–8 swap width and height and need one buffer of the
// picture's size (false when it cannot be had; `img` is then unchanged).
bool ApplyOrientation(Image& img, int orientation);

}  // namespace eng
