// Image: an RGBA8 pixel buffer, rows stored top row first (the order of PNG files
// and of the window). Screen-space code that counts rows from the bottom converts
// with RowFromBottom().
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace eng {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, RGBA

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}

    bool empty() const { return width <= 0 || height <= 0; }
    size_t stride() const { return size_t(width) * 4; }
    uint8_t* row(int y) { return pixels.data() + size_t(y) * stride(); }
    const uint8_t* row(int y) const { return pixels.data() + size_t(y) * stride(); }
    uint8_t* at(int x, int y) { return row(y) + size_t(x) * 4; }
    const uint8_t* at(int x, int y) const { return row(y) + size_t(x) * 4; }
    // Row index (top-first) of the row that is `yFromBottom` rows above the bottom.
    int RowFromBottom(int yFromBottom) const { return height - 1 - yFromBottom; }

    // Resizes and keeps no content (the buffer is reused when it is large enough).
    void Resize(int w, int h) {
        width = w;
        height = h;
        pixels.resize(size_t(w) * size_t(h) * 4);
    }
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            pixels[i] = r; pixels[i + 1] = g; pixels[i + 2] = b; pixels[i + 3] = a;
        }
    }
    // Copies the block whose bottom-left corner is (x, yFromBottom) in bottom-left
    // coordinates, width w and height h. Returns an empty image when the block does
    // not lie inside this image.
    Image BlockFromBottomLeft(int x, int yFromBottom, int w, int h) const {
        Image out;
        if (x < 0 || yFromBottom < 0 || w <= 0 || h <= 0 || x + w > width || yFromBottom + h > height)
            return out;
        out.Resize(w, h);
        for (int j = 0; j < h; ++j) {
            // output row j (top first) is source row counted from the bottom: yFromBottom + h - 1 - j
            const uint8_t* src = at(x, RowFromBottom(yFromBottom + h - 1 - j));
            std::memcpy(out.row(j), src, size_t(w) * 4);
        }
        return out;
    }
};

}  // namespace eng
