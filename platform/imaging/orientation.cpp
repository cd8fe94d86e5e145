// EXIF orientation through libexif, and the eight ways of turning pixels upright.
#include "platform/imaging/orientation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <libexif/exif-data.h>

namespace eng {

namespace {

// Only the marker segments before the first scan can carry EXIF data: libexif is given
// the head of the file, so a large picture's scan data is never walked.
size_t HeaderLength(std::span<const uint8_t> b) {
    size_t pos = 2;
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF) return pos;
        const uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return pos;  // start of scan, end of image
        const size_t len = size_t(b[pos + 2]) << 8 | b[pos + 3];
        if (len < 2) return pos;
        pos += 2 + len;
    }
    return std::min(pos, b.size());
}

// Copies the pixel at (sx, sy) of `src` to (dx, dy) of `dst` for every destination pixel,
// in square tiles so that both the rows read and the rows written stay in the cache.
template <typename Map>
void Remap(const Image& src, Image& dst, Map map) {
    constexpr int kTile = 64;
    const auto* s = reinterpret_cast<const uint32_t*>(src.pixels.data());
    auto* d = reinterpret_cast<uint32_t*>(dst.pixels.data());
    const size_t sw = size_t(src.width), dw = size_t(dst.width);
    for (int ty = 0; ty < dst.height; ty += kTile) {
        const int yEnd = std::min(dst.height, ty + kTile);
        for (int tx = 0; tx < dst.width; tx += kTile) {
            const int xEnd = std::min(dst.width, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                uint32_t* row = d + size_t(y) * dw;
                for (int x = tx; x < xEnd; ++x) {
                    const auto [sx, sy] = map(x, y);
                    row[x] = s[size_t(sy) * sw + size_t(sx)];
                }
            }
        }
    }
}

void MirrorRows(Image& img) {
    auto* p = reinterpret_cast<uint32_t*>(img.pixels.data());
    for (int y = 0; y < img.height; ++y) std::reverse(p + size_t(y) * img.width, p + size_t(y + 1) * img.width);
}

void MirrorColumns(Image& img) {
    const size_t stride = img.stride();
    std::unique_ptr<uint8_t[]> tmp(new uint8_t[stride]);
    for (int a = 0, b = img.height - 1; a < b; ++a, --b) {
        uint8_t* ra = img.pixels.data() + size_t(a) * stride;
        uint8_t* rb = img.pixels.data() + size_t(b) * stride;
        std::memcpy(tmp.get(), ra, stride);
        std::memcpy(ra, rb, stride);
        std::memcpy(rb, tmp.get(), stride);
    }
}

}  // namespace

int JpegOrientation(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
    const size_t head = HeaderLength(bytes);
    std::unique_ptr<ExifData, void (*)(ExifData*)> data(
        exif_data_new_from_data(bytes.data(), static_cast<unsigned int>(head)), exif_data_unref);
    if (!data) return 1;
    ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!e || e->format != EXIF_FORMAT_SHORT || e->components < 1 || !e->data) return 1;
    const int v = exif_get_short(e->data, exif_data_get_byte_order(data.get()));
    return v >= 1 && v <= 8 ? v : 1;
}

bool ApplyOrientation(Image& img, int orientation) {
    if (img.empty() || orientation <= 1 || orientation > 8) return true;
    const int W = img.width, H = img.height;
    switch (orientation) {
        case 2: MirrorRows(img); return true;
        case 3:
            MirrorRows(img);
            MirrorColumns(img);
            return true;
        case 4: MirrorColumns(img); return true;
        default: break;
    }
    Image out;
    try {
        out.Resize(H, W);
    } catch (const std::exception&) {
        return false;
    }
    switch (orientation) {
        case 5: Remap(img, out, [](int x, int y) { return std::pair{y, x}; }); break;
        case 6: Remap(img, out, [H](int x, int y) { return std::pair{y, H - 1 - x}; }); break;
        case 7: Remap(img, out, [W, H](int x, int y) { return std::pair{W - 1 - y, H - 1 - x}; }); break;
        default: Remap(img, out, [W](int x, int y) { return std::pair{W - 1 - y, x}; }); break;
    }
    img = std::move(out);
    return true;
}

}  // namespace eng
