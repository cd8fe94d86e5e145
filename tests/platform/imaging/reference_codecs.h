// Test helpers: libpng and libjpeg used directly as the reference the codec is held
// against, and deterministic test pictures.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/base/image.h"

namespace imaging_test {

inline uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(Hash(uint32_t(i) * 2654435761U + seed));
    return v;
}

// Smooth colour fields with a hard-edged block and per-pixel noise; alpha varies
// when `opaque` is false.
inline eng::Image PhotoLike(int w, int h, bool opaque, uint32_t seed = 1) {
    eng::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            const uint32_t n = Hash(uint32_t(y * w + x) + seed * 7919U);
            const bool block = x > w / 4 && x < w / 2 && y > h / 3 && y < h * 2 / 3;
            p[0] = uint8_t((block ? 200 : (x * 255) / (w > 1 ? w - 1 : 1)) + (n & 3));
            p[1] = uint8_t((block ? 40 : (y * 255) / (h > 1 ? h - 1 : 1)) + ((n >> 8) & 3));
            p[2] = uint8_t(((x + y) * 3) + ((n >> 16) & 3));
            p[3] = opaque ? 255 : uint8_t(n >> 24);
        }
    return img;
}

// ---- libpng ----------------------------------------------------------------------

inline void PngQuiet(png_structp, png_const_charp) {}

struct PngMemReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

inline void PngReadFromMemory(png_structp png, png_bytep out, png_size_t len) {
    auto* r = static_cast<PngMemReader*>(png_get_io_ptr(png));
    if (r->pos + len > r->size) png_error(png, "end of data");
    std::memcpy(out, r->data + r->pos, len);
    r->pos += len;
}

inline void PngWriteToMemory(png_structp png, png_bytep data, png_size_t len) {
    auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    v->insert(v->end(), data, data + len);
}
inline void PngFlushNothing(png_structp) {}

// libpng's decoding to 8-bit RGBA: palette and low bit depths expanded, tRNS turned into
// alpha, 16-bit samples cut to their high byte, grey copied to R, G and B, opaque alpha
// added where the file has none. No gamma handling.
inline bool LibpngDecodeRgba(std::span<const uint8_t> bytes, eng::Image& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuiet, PngQuiet);
    png_infop info = png_create_info_struct(png);
    PngMemReader reader{bytes.data(), bytes.size(), 0};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, PngReadFromMemory);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int w = int(png_get_image_width(png, info)), h = int(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "not RGBA8 after transforms");
    out.Resize(w, h);
    rows.resize(size_t(h));
    for (int y = 0; y < h; ++y) rows[size_t(y)] = out.row(y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// libpng's encoding of an RGBA8 picture at its default settings (compression level and
// row filters): the reference the fast encoder is measured against. With `rgb` the
// picture is written as RGB (libpng drops the alpha bytes itself), as for opaque
// pictures.
inline bool LibpngEncodeDefault(const eng::Image& img, std::vector<uint8_t>& out, bool rgb = false) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuiet, PngQuiet);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<size_t>(img.height));
    for (int y = 0; y < img.height; ++y) rows[size_t(y)] = const_cast<png_bytep>(img.row(y));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngWriteToMemory, PngFlushNothing);
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct PngSource {
    int colourType;  // PNG_COLOR_TYPE_*
    int depth;
    bool trns;
    bool interlaced;
};

inline int PngChannels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // palette
    }
}

// A PNG file written by libpng with random samples of the given kind. With `trns` the
// first pixel's colour (grey, RGB) is marked transparent, or palette entries get alphas.
inline std::vector<uint8_t> LibpngEncodeRandom(const PngSource& s, int w, int h, uint32_t seed) {
    const size_t rowBytes = (size_t(w) * size_t(PngChannels(s.colourType)) * size_t(s.depth) + 7) / 8;
    std::vector<uint8_t> samples = RandomBytes(rowBytes * size_t(h), seed);
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[size_t(y)] = samples.data() + size_t(y) * rowBytes;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuiet, PngQuiet);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWriteToMemory, PngFlushNothing);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), s.depth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    png_byte alphas[256];
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
        const int n = 1 << s.depth;
        for (int i = 0; i < n; ++i) {
            const uint32_t v = Hash(uint32_t(i) + seed);
            palette[i] = png_color{png_byte(v), png_byte(v >> 8), png_byte(v >> 16)};
            alphas[i] = png_byte(v >> 24);
        }
        png_set_PLTE(png, info, palette, n);
        if (s.trns) png_set_tRNS(png, info, alphas, n / 2 + 1, nullptr);
    } else if (s.trns) {
        png_color_16 key{};
        const int mask = (1 << s.depth) - 1;
        auto sample = [&](int c) -> png_uint_16 {  // channel c of the first pixel
            if (s.depth == 16) return png_uint_16((samples[size_t(c) * 2] << 8) | samples[size_t(c) * 2 + 1]);
            if (s.depth == 8) return samples[size_t(c)];
            return png_uint_16((samples[0] >> (8 - s.depth)) & mask);
        };
        if (s.colourType == PNG_COLOR_TYPE_GRAY) key.gray = sample(0);
        else { key.red = sample(0); key.green = sample(1); key.blue = sample(2); }
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- libjpeg ---------------------------------------------------------------------

// `components` 1 (grey), 3 (RGB) or 4 (CMYK, Adobe-inverted as libjpeg writes it).
inline std::vector<uint8_t> LibjpegEncode(const std::vector<uint8_t>& samples, int w, int h,
                                          int components, int quality, bool progressive) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(c.next_scanline) * size_t(w) * size_t(components));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(buf, buf + size);
    jpeg_destroy_compress(&c);
    std::free(buf);
    return out;
}

}  // namespace imaging_test
