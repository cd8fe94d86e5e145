// A deflate encoder made for PNG's filtered rows of photographs. Their filtered bytes are
// small differences with few long matches: a Huffman code per block of symbols packs them
// well, and runs (of one byte or of one pixel) are the only matches worth looking for, so
// the encoder checks just those two distances, with no hash tables. A block whose codes
// would not pay for themselves is stored.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eng {

// The largest output DeflateRows can write for `size` input bytes.
size_t RowDeflateBound(size_t size);

// Compresses `size` bytes of filtered rows (`pixelBytes` bytes per pixel) into `out`
// (RowDeflateBound(size) bytes) as raw deflate and returns the number of bytes written.
// When `last` is false the stream's blocks are not final and it ends on a byte boundary
// with an empty stored block, so another stream can follow it. Matches never reach
// before `data`.
size_t DeflateRows(const uint8_t* data, size_t size, int pixelBytes, bool last, uint8_t* out);

}  // namespace eng
