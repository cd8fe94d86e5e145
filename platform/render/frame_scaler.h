// Scales the engine's RGBA frame into a 32-bit window framebuffer: an area average (each
// destination pixel the mean of the source area it covers) where the picture shrinks,
// bilinear where it grows, in fixed point, with the channels written in the
// framebuffer's byte order. Rows can be redone alone: a frame of which only some rows
// changed costs only the destination rows those rows reach.
//
// The vector kernels (AVX2, where the processor has them and SetVectorSpans allows) and
// the portable code give the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace eng::raster {

// Byte i of a destination pixel (in memory order) takes source channel from[i]
// (0 red, 1 green, 2 blue, 3 alpha).
struct PixelOrder {
    std::array<uint8_t, 4> from{0, 1, 2, 3};
    bool operator==(const PixelOrder&) const = default;
};

// The order of a 32-bit pixel format given by its channel masks, in a machine of the
// given byte order: each of red, green and blue one whole byte, alpha one whole byte or
// absent (that byte then takes the source's alpha). Other formats: nullopt.
std::optional<PixelOrder> PixelOrderFromMasks(uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool littleEndian);

class FrameScaler {
public:
    // Prepares scaling a srcW × srcH picture to dstW × dstH in the given order (all
    // sizes at least 1). Keeps its tables while the sizes and order stay the same.
    void Configure(int srcW, int srcH, int dstW, int dstH, PixelOrder order);

    // The destination rows [first, end) that read any of the source rows [srcFirst,
    // srcEnd) (an empty range when none).
    void RowsReading(int srcFirst, int srcEnd, int& first, int& end) const;

    // Writes destination rows [first, end) of the picture: row y at dst + y · dstStride,
    // dstW pixels of 4 bytes. src is the srcW × srcH picture, rows srcStride bytes apart.
    void Scale(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int first, int end);

    int dstWidth() const { return dstW_; }
    int dstHeight() const { return dstH_; }

    // One axis: destination i reads taps source positions from start[i] on, with the
    // weights weight[i · taps + k] (summing to the axis' unit).
    struct Axis {
        int taps = 0;
        std::vector<int> start;
        std::vector<int> count;  // weights that can be non-zero
        std::vector<int16_t> weight;
    };

private:
    int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
    PixelOrder order_;
    Axis cols_, rows_;
    std::vector<int16_t> colVectors_;  // the column weights laid out for the vector kernel
    std::vector<uint16_t> line_;       // one row filtered vertically, 4 channels per pixel
    std::vector<const uint8_t*> rowPointers_;  // the source rows of one destination row
};

}  // namespace eng::raster
