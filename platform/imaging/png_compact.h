// The compact PNG writer for saved files of any size (velmora-fx): RGB when every pixel
// is opaque, a row filter chosen per row, and a deflate made for filtered photographs
// (libdeflate where a band's rows repeat at longer distances, as graphics do).
// Large pictures are cut into bands of rows that are filtered and compressed on all the
// pool's threads; the bands join into one valid zlib stream.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/image.h"
#include "platform/base/result.h"

namespace eng {

class ThreadPool;

// The file as consecutive pieces (signature and header, compressed bands, end): written
// one after the other they are the PNG file, so no copy of the whole file is needed.
using BytePieces = std::vector<std::vector<uint8_t>>;

// `pool` may be null (one thread). `bandBytes` is the filtered size of one band; 0 picks
// it from the picture and the pool.
Result<BytePieces> EncodePngCompact(const Image& image, ThreadPool* pool = nullptr, size_t bandBytes = 0);

// The pieces joined into one buffer.
std::vector<uint8_t> JoinPieces(const BytePieces& pieces);

}  // namespace eng
