// The compact PNG writer for saved files of any size (velmora-fx): RGB when every pixel
// is opaque, and for each band of rows the filtering and deflate that a sample shows
// pack best: a deflate made for filtered photographs, or libdeflate where the rows
// repeat at longer distances, as graphics do.
// Large pictures are cut into bands of rows that are filtered and compressed on all the
// pool's threads; the bands join into one valid zlib stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

// The same file handed to `sink` piece by piece as the bands are encoded, a few at a
// time, so that it is written while the rest is encoded and never held whole. A sink's
// error stops the encode and is returned.
Status EncodePngCompactTo(const Image& image, ThreadPool* pool, const std::function<Status(BytePieces&)>& sink);

// The same writer for callers that make the picture's rows band by band (velmora-fx
// grades bands while the rest is still being decoded): bands are encoded as their rows
// are ready, on any threads, and joined at the end.
class PngBandWriter {
public:
    // `opaque`: the file is RGB, and every pixel must be opaque. `img` must outlive the
    // writer; `threads` and `bandBytes` size the bands as for EncodePngCompact.
    PngBandWriter(const Image& img, bool opaque, int threads, size_t bandBytes = 0);
    ~PngBandWriter();
    PngBandWriter(const PngBandWriter&) = delete;
    PngBandWriter& operator=(const PngBandWriter&) = delete;

    int bands() const { return count_; }
    // The first row of band b; BandBegin(bands()) is the picture's height.
    int BandBegin(int b) const;
    // Filters and compresses band b. Its rows and the row above it must be final.
    // Different bands may be encoded at the same time.
    void EncodeBand(int b);
    // The file's leading pieces that are final, for writing the file while later bands
    // are still being encoded: the header and the bands before `encoded` not handed out
    // yet, each once. Bands [0, encoded) must have been encoded; calls must not overlap.
    // False when one of them failed (out of memory) or is too large for a chunk.
    bool TakeReady(int encoded, BytePieces& out);
    // The rest of the file, once every band is encoded; an error when one failed.
    Result<BytePieces> Finish();

private:
    struct Bands;
    const Image& img_;
    int channels_;
    int count_ = 1;
    std::unique_ptr<Bands> bands_;
};

// The pieces joined into one buffer.
std::vector<uint8_t> JoinPieces(const BytePieces& pieces);

}  // namespace eng
