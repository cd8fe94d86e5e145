// PNG and JPEG decoding, PNG encoding.
//
// Decoding refuses zero sizes and pictures above kMaxPixels (100 megapixels) before any
// pixel memory is taken; truncated or corrupt data gives an error, never a crash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/image.h"
#include "platform/base/result.h"

namespace eng {

inline constexpr int64_t kMaxPixels = 100'000'000;

enum class PngLevel {
    Stored,   // no compression: fastest, for short-lived files (the capture's temporary file)
    Fast,     // fast deflate with a good row filter: the saved pictures
    Default,  // zlib-like default level
};

enum class ImageFormat { Unknown, Png, Jpeg };
ImageFormat SniffFormat(std::span<const uint8_t> bytes);

// PNG or JPEG (by signature) to RGBA8.
Result<Image> DecodeImage(std::span<const uint8_t> bytes);
Result<Image> LoadImageFile(const std::string& path);
// PNG, 8 bits per channel, RGBA.
Result<std::vector<uint8_t>> EncodePng(const Image& image, PngLevel level = PngLevel::Fast);
// Encodes and writes atomically (Files::WriteAll).
Status WritePngFile(const std::string& path, const Image& image, PngLevel level = PngLevel::Fast);

}  // namespace eng
