// PNG: the size is in IHDR, right after the signature. JPEG: the frame header (any SOF
// marker) follows the application segments; markers are walked by their lengths.
#include "platform/imaging/image_probe.h"

#include <cstring>

namespace eng {
namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
unsigned Be16(const uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }

bool IsFrameMarker(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

bool ProbePictureSize(std::span<const uint8_t> b, PictureSize& size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        const uint32_t w = Be32(b.data() + 16), h = Be32(b.data() + 20);
        if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
        size = {int(w), int(h)};
        return true;
    }
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    size_t pos = 2;
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF) return false;
        const uint8_t m = b[pos + 1];
        if (m == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a segment
            pos += 2;
            continue;
        }
        if (m == 0xDA || m == 0xD9) return false;  // scan data or the end before any frame
        const unsigned len = Be16(b.data() + pos + 2);
        if (len < 2) return false;
        if (IsFrameMarker(m)) {
            if (pos + 9 > b.size()) return false;
            const unsigned h = Be16(b.data() + pos + 5), w = Be16(b.data() + pos + 7);
            if (w == 0 || h == 0) return false;
            size = {int(w), int(h)};
            return true;
        }
        pos += 2 + len;
    }
    return false;
}

}  // namespace eng
