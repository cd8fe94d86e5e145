// PNG and JPEG decoding to RGBA8 and the PNG encoder.
//
// Decoding: libspng for PNG, libjpeg-turbo for JPEG. Both check the picture's size from
// the header before any pixel memory is taken, and both turn corrupt or truncated data
// into an error value (libjpeg's fatal errors jump back here instead of exiting). The
// kind of PNG this program writes itself takes a faster path over libdeflate first and
// falls back to libspng on anything unusual.
//
// Encoding is our own small PNG writer over libdeflate: one IHDR, one IDAT and IEND.
// The capture path writes a full-screen temporary that is read back a moment later, so
// Stored skips compression entirely; saved pictures use a cheap row filter and
// libdeflate's fastest level, which costs a small fraction of a zlib default encode for
// nearly the same file size.
#include "platform/imaging/codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <libdeflate.h>
#include <spng.h>

#include "platform/files/files.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/jpeg_rows.h"

namespace eng {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string SizeText(uint64_t w, uint64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

[[gnu::noinline]] bool TakePixels(Image& img, int w, int h) {
    try {
        img.Resize(w, h);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// PNG decoding

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
};

// Written without branches on the data: on noisy pictures the comparisons are random
// and mispredicted branches would cost more than the arithmetic.
inline uint8_t PaethPredict(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return uint8_t(pa <= pb && pa <= pc ? a : bc);
}

// Undoes the row filters of 8-bit RGBA rows in place: `buf` holds the inflated rows,
// each behind its filter-type byte; row y ends up at y * stride, which moves every row
// (y + 1) bytes towards the start. Each byte is read before anything is written over it
// and the row above is never overwritten, so no second buffer is needed. False on an
// unknown filter type.
bool UnfilterRgba8InPlace(uint8_t* buf, size_t stride, uint32_t height) {
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* src = buf + y * (stride + 1);
        uint8_t type = *src++;
        uint8_t* dst = buf + y * stride;
        const uint8_t* up = y > 0 ? dst - stride : dst;  // only read for y > 0
        if (y == 0) {
            // Above the first row everything is 0: Up copies, Paeth predicts the left byte,
            // Average half of it.
            if (type == 2) type = 0;
            else if (type == 4) type = 1;
            else if (type == 3) {
                for (size_t i = 0; i < 4; ++i) dst[i] = src[i];
                for (size_t i = 4; i < stride; ++i) dst[i] = uint8_t(src[i] + (dst[i - 4] >> 1));
                continue;
            }
        }
        switch (type) {
            case 0: std::memmove(dst, src, stride); break;
            case 1:
                for (size_t i = 0; i < 4; ++i) dst[i] = src[i];
                for (size_t i = 4; i < stride; ++i) dst[i] = uint8_t(src[i] + dst[i - 4]);
                break;
            case 2:
                for (size_t i = 0; i < stride; ++i) dst[i] = uint8_t(src[i] + up[i]);
                break;
            case 3:
                for (size_t i = 0; i < 4; ++i) dst[i] = uint8_t(src[i] + (up[i] >> 1));
                for (size_t i = 4; i < stride; ++i) dst[i] = uint8_t(src[i] + ((dst[i - 4] + up[i]) >> 1));
                break;
            case 4:
                for (size_t i = 0; i < 4; ++i) dst[i] = uint8_t(src[i] + up[i]);
                for (size_t i = 4; i < stride; ++i)
                    dst[i] = uint8_t(src[i] + PaethPredict(dst[i - 4], up[i], up[i - 4]));
                break;
            default: return false;
        }
    }
    return true;
}

// The kind of PNG this program writes (8-bit RGBA, not interlaced) decoded with
// libdeflate, which inflates several times faster than the zlib inside libspng: the
// capture reads a full screen back and the gallery decodes a picture per page turn.
// It checks every critical chunk's CRC, the zlib checksum, the exact amount of image data
// and the end marker; on anything else (other kinds, odd chunks, any damage) it declines
// and libspng decodes the file and names the fault.
bool DecodeOwnKindOfPng(std::span<const uint8_t> bytes, Image& out) {
    const uint8_t* const data = bytes.data();
    const size_t size = bytes.size();
    size_t pos = 8;
    // IHDR first: 13 bytes, with the fields this path handles.
    if (size < pos + 25 || GetU32(data + pos) != 13 || std::memcmp(data + pos + 4, "IHDR", 4) != 0)
        return false;
    const uint8_t* ihdr = data + pos + 8;
    if (libdeflate_crc32(0, data + pos + 4, 17) != GetU32(data + pos + 21)) return false;
    const uint32_t w = GetU32(ihdr), h = GetU32(ihdr + 4);
    if (ihdr[8] != 8 || ihdr[9] != 6 || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0) return false;
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || uint64_t(w) * h > uint64_t(kMaxPixels))
        return false;
    pos += 25;

    // Gather the IDAT chunks (one consecutive run) up to IEND.
    std::span<const uint8_t> single;
    std::vector<uint8_t> joined;
    int idats = 0;
    bool idatRunOver = false, sawEnd = false;
    while (pos + 12 <= size) {
        const uint32_t len = GetU32(data + pos);
        if (len > 0x7FFFFFFF || size - pos - 12 < len) return false;
        const uint8_t* type = data + pos + 4;
        const bool critical = (type[0] & 0x20) == 0;
        const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
        if (critical && libdeflate_crc32(0, type, size_t(len) + 4) != GetU32(data + pos + 8 + len))
            return false;
        if (isIdat) {
            if (idatRunOver) return false;
            std::span<const uint8_t> chunk(data + pos + 8, len);
            if (idats == 0) single = chunk;
            else {
                try {
                    if (idats == 1) joined.assign(single.begin(), single.end());
                    joined.insert(joined.end(), chunk.begin(), chunk.end());
                } catch (const std::exception&) {
                    return false;
                }
            }
            ++idats;
        } else {
            if (idats > 0) idatRunOver = true;
            if (std::memcmp(type, "IEND", 4) == 0) {
                sawEnd = true;
                break;
            }
            // Critical chunks other than a suggested palette are left to libspng.
            if (critical && std::memcmp(type, "PLTE", 4) != 0) return false;
            if (std::memcmp(type, "tRNS", 4) == 0) return false;
        }
        pos += 12 + size_t(len);
    }
    if (!sawEnd || idats == 0) return false;
    const std::span<const uint8_t> stream = idats == 1 ? single : std::span<const uint8_t>(joined);

    thread_local Decompressor dec;
    if (!dec.d) return false;
    const size_t stride = size_t(w) * 4;
    const size_t raw = size_t(h) * (stride + 1);
    // Inflated straight into the picture's own buffer, h bytes longer for the filter bytes.
    Image img;
    try {
        img.pixels.resize(raw);
    } catch (const std::exception&) {
        return false;
    }
    size_t got = 0;
    if (libdeflate_zlib_decompress(dec.d, stream.data(), stream.size(), img.pixels.data(), raw, &got) !=
            LIBDEFLATE_SUCCESS ||
        got != raw)
        return false;
    if (!UnfilterRgba8InPlace(img.pixels.data(), stride, h)) return false;
    img.width = int(w);
    img.height = int(h);
    img.pixels.resize(stride * h);
    out = std::move(img);
    return true;
}

Result<Image> DecodePng(std::span<const uint8_t> bytes) {
    if (Image own; DecodeOwnKindOfPng(bytes, own)) return own;

    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) return Fail("Png: out of memory");
    // The pixel limit below is the real guard; this only keeps spng's own checks in line.
    spng_set_image_limits(ctx.get(), uint32_t(kMaxPixels), uint32_t(kMaxPixels));
    // Ancillary chunks (text, ICC, EXIF) are kept in memory by spng: cap their total.
    spng_set_chunk_limits(ctx.get(), size_t(0x7FFFFFFF), size_t(64) << 20);
    spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());

    spng_ihdr ihdr{};
    if (int r = spng_get_ihdr(ctx.get(), &ihdr); r != 0) {
        if (r == SPNG_EWIDTH || r == SPNG_EHEIGHT || r == SPNG_EUSER_WIDTH || r == SPNG_EUSER_HEIGHT)
            return Fail(std::string("Png: picture size refused (") + spng_strerror(r) + ")");
        return Fail(std::string("Png: bad header (") + spng_strerror(r) + ")");
    }
    if (ihdr.width == 0 || ihdr.height == 0)
        return Fail("Png: picture size refused (" + SizeText(ihdr.width, ihdr.height) + ")");
    if (uint64_t(ihdr.width) * ihdr.height > uint64_t(kMaxPixels))
        return Fail("Png: picture size refused (" + SizeText(ihdr.width, ihdr.height) +
                    " is more than 100 megapixels)");

    size_t len = 0;
    if (int r = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &len); r != 0)
        return Fail(std::string("Png: cannot decode (") + spng_strerror(r) + ")");
    if (len != size_t(ihdr.width) * ihdr.height * 4) return Fail("Png: unexpected decoded size");

    Image img;
    if (!TakePixels(img, int(ihdr.width), int(ihdr.height))) return Fail("Png: out of memory");
    // Transparency (tRNS) becomes alpha. gAMA is not applied: pictures are shown with the
    // values the file stores, as most viewers do, so a picture that is loaded and saved
    // again keeps its colours.
    if (int r = spng_decode_image(ctx.get(), img.pixels.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        r != 0)
        return Fail(std::string("Png: corrupt or truncated data (") + spng_strerror(r) + ")");
    // The pixels can be complete while the file is not (the last IDAT checksum or the
    // end marker cut off): read on to IEND so a partly written file is not taken for whole.
    if (int r = spng_decode_chunks(ctx.get()); r != 0)
        return Fail(std::string("Png: truncated file (") + spng_strerror(r) + ")");
    return img;
}

// ---------------------------------------------------------------------------------------
// JPEG decoding

Result<Image> DecodeJpeg(std::span<const uint8_t> bytes) {
    auto reader = JpegRowReader::Open(bytes);
    if (!reader) return Fail(reader.error());
    Image img;
    if (!TakePixels(img, (*reader)->width(), (*reader)->height())) return Fail("Jpeg: out of memory");
    if (auto st = (*reader)->ReadRows(img, img.height); !st) return Fail(st.error());
    // Camera pictures note how they must be turned to be seen upright.
    if (!ApplyOrientation(img, JpegOrientation(bytes))) return Fail("Jpeg: out of memory turning the picture upright");
    return img;
}

// ---------------------------------------------------------------------------------------
// PNG encoding

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Chunk CRCs cover the type and the data.
void FinishChunk(uint8_t* chunkStart, uint32_t dataLen) {
    PutU32(chunkStart, dataLen);
    PutU32(chunkStart + 8 + dataLen, libdeflate_crc32(0, chunkStart + 4, size_t(dataLen) + 4));
}

constexpr size_t kHeadBytes = 8 + 12 + 13;  // signature, IHDR chunk
constexpr size_t kTailBytes = 12;           // IEND chunk

void WriteHead(uint8_t* p, const Image& img) {
    std::memcpy(p, kPngSignature, 8);
    uint8_t* ihdr = p + 8;
    std::memcpy(ihdr + 4, "IHDR", 4);
    PutU32(ihdr + 8, uint32_t(img.width));
    PutU32(ihdr + 12, uint32_t(img.height));
    ihdr[16] = 8;  // bits per channel
    ihdr[17] = 6;  // RGBA
    ihdr[18] = 0;  // deflate
    ihdr[19] = 0;  // adaptive filtering
    ihdr[20] = 0;  // not interlaced
    FinishChunk(ihdr, 13);
}

void WriteTail(uint8_t* p) {
    std::memcpy(p + 4, "IEND", 4);
    FinishChunk(p, 0);
}

// Stored deflate blocks hold at most 65535 bytes each.
constexpr size_t kStoredBlock = 65535;

std::vector<uint8_t> EncodeStored(const Image& img) {
    const size_t stride = img.stride();
    const size_t raw = size_t(img.height) * (stride + 1);
    const size_t blocks = (raw + kStoredBlock - 1) / kStoredBlock;
    const size_t zlen = 2 + blocks * 5 + raw + 4;
    std::vector<uint8_t> out(kHeadBytes + 8 + zlen + 4 + kTailBytes);
    // The sum cannot wrap for a picture below kMaxPixels; saying so lets GCC 12 see that
    // the chunk writes below stay inside `out` (it warns -Warray-bounds otherwise).
    if (out.size() < kHeadBytes + 8 + 4 + kTailBytes) throw std::length_error("Png: picture too large");
    WriteHead(out.data(), img);

    uint8_t* idat = out.data() + kHeadBytes;
    std::memcpy(idat + 4, "IDAT", 4);
    uint8_t* p = idat + 8;
    *p++ = 0x78;  // zlib: deflate, 32K window
    *p++ = 0x01;  // no preset dictionary, "fastest" hint; 0x7801 is a multiple of 31
    size_t left = raw, inBlock = 0;
    uint32_t adler = 1;
    auto put = [&](const uint8_t* src, size_t n) {
        adler = libdeflate_adler32(adler, src, n);
        while (n > 0) {
            if (inBlock == 0) {
                const size_t len = std::min(left, kStoredBlock);
                *p++ = left == len ? 1 : 0;  // BFINAL on the last block, BTYPE 00
                p[0] = uint8_t(len);
                p[1] = uint8_t(len >> 8);
                p[2] = uint8_t(~len);
                p[3] = uint8_t(~len >> 8);
                p += 4;
                inBlock = len;
            }
            const size_t k = std::min(n, inBlock);
            std::memcpy(p, src, k);
            p += k;
            src += k;
            n -= k;
            inBlock -= k;
            left -= k;
        }
    };
    static const uint8_t kFilterNone = 0;
    for (int y = 0; y < img.height; ++y) {
        put(&kFilterNone, 1);
        put(img.row(y), stride);
    }
    PutU32(p, adler);
    FinishChunk(idat, uint32_t(zlen));
    WriteTail(idat + 8 + zlen + 4);
    return out;
}

// Row filters for 4 bytes per pixel. `prev` is the row above (zeros for the first row).
void FilterUp(uint8_t* dst, const uint8_t* cur, const uint8_t* prev, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = uint8_t(cur[i] - prev[i]);
}


void FilterPaeth(uint8_t* dst, const uint8_t* cur, const uint8_t* prev, size_t n) {
    for (size_t i = 0; i < 4 && i < n; ++i) dst[i] = uint8_t(cur[i] - prev[i]);
    for (size_t i = 4; i < n; ++i)
        dst[i] = uint8_t(cur[i] - PaethPredict(cur[i - 4], prev[i], prev[i - 4]));
}

void FilterSub(uint8_t* dst, const uint8_t* cur, size_t n) {
    for (size_t i = 0; i < 4 && i < n; ++i) dst[i] = cur[i];
    for (size_t i = 4; i < n; ++i) dst[i] = uint8_t(cur[i] - cur[i - 4]);
}

void FilterAvg(uint8_t* dst, const uint8_t* cur, const uint8_t* prev, size_t n) {
    for (size_t i = 0; i < 4 && i < n; ++i) dst[i] = uint8_t(cur[i] - (prev[i] >> 1));
    for (size_t i = 4; i < n; ++i) dst[i] = uint8_t(cur[i] - ((cur[i - 4] + prev[i]) >> 1));
}

// The usual heuristic: the filtered row whose bytes, read as signed, sum smallest.
uint64_t SignedSum(const uint8_t* p, size_t n) {
    uint64_t s = 0;
    for (size_t i = 0; i < n; ++i) s += uint64_t(std::abs(int(int8_t(p[i]))));
    return s;
}

struct Compressors {
    libdeflate_compressor* fast = nullptr;
    libdeflate_compressor* def = nullptr;
    ~Compressors() {
        libdeflate_free_compressor(fast);
        libdeflate_free_compressor(def);
    }
};

libdeflate_compressor* CompressorFor(PngLevel level) {
    thread_local Compressors c;
    libdeflate_compressor*& slot = level == PngLevel::Fast ? c.fast : c.def;
    if (!slot) slot = libdeflate_alloc_compressor(level == PngLevel::Fast ? 1 : 6);
    return slot;
}

Result<std::vector<uint8_t>> EncodeCompressed(const Image& img, PngLevel level) {
    const size_t stride = img.stride();
    const size_t raw = size_t(img.height) * (stride + 1);
    std::unique_ptr<uint8_t[]> filtered(new (std::nothrow) uint8_t[raw]);
    std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[stride]());
    if (!filtered || !zeros) return Fail("Png: out of memory");

    if (level == PngLevel::Fast) {
        // "Average" on every row. On camera pictures (smooth light with sensor noise) it
        // gives files as small as the per-row adaptive choice at a tenth of its cost:
        // trying all five filters and scoring them costs more than the compression.
        for (int y = 0; y < img.height; ++y) {
            uint8_t* dst = filtered.get() + size_t(y) * (stride + 1);
            const uint8_t* prev = y > 0 ? img.row(y - 1) : zeros.get();
            dst[0] = 3;
            FilterAvg(dst + 1, img.row(y), prev, stride);
        }
    } else {
        std::unique_ptr<uint8_t[]> trial(new (std::nothrow) uint8_t[stride * 4]);
        if (!trial) return Fail("Png: out of memory");
        for (int y = 0; y < img.height; ++y) {
            uint8_t* dst = filtered.get() + size_t(y) * (stride + 1);
            const uint8_t* cur = img.row(y);
            const uint8_t* prev = y > 0 ? img.row(y - 1) : zeros.get();
            uint8_t* cand[5] = {const_cast<uint8_t*>(cur), trial.get(), trial.get() + stride,
                                trial.get() + 2 * stride, trial.get() + 3 * stride};
            FilterSub(cand[1], cur, stride);
            FilterUp(cand[2], cur, prev, stride);
            FilterAvg(cand[3], cur, prev, stride);
            FilterPaeth(cand[4], cur, prev, stride);
            int best = 0;
            uint64_t bestSum = SignedSum(cand[0], stride);
            for (int f = 1; f < 5; ++f) {
                const uint64_t s = SignedSum(cand[f], stride);
                if (s < bestSum) { bestSum = s; best = f; }
            }
            dst[0] = uint8_t(best);
            std::memcpy(dst + 1, cand[best], stride);
        }
    }

    libdeflate_compressor* comp = CompressorFor(level);
    if (!comp) return Fail("Png: out of memory");
    // Compressed into a scratch buffer of the worst-case size and copied out: only the
    // pages actually written are ever touched, where a vector of that size would be
    // zero-filled in full.
    const size_t bound = libdeflate_zlib_compress_bound(comp, raw);
    std::unique_ptr<uint8_t[]> z(new (std::nothrow) uint8_t[bound]);
    if (!z) return Fail("Png: out of memory");
    const size_t zlen = libdeflate_zlib_compress(comp, filtered.get(), raw, z.get(), bound);
    if (zlen == 0 || zlen > 0x7FFFFFFF) return Fail("Png: compression failed");
    std::vector<uint8_t> out;
    try {
        out.resize(kHeadBytes + 8 + zlen + 4 + kTailBytes);
    } catch (const std::exception&) {
        return Fail("Png: out of memory");
    }
    WriteHead(out.data(), img);
    uint8_t* idat = out.data() + kHeadBytes;
    std::memcpy(idat + 4, "IDAT", 4);
    std::memcpy(idat + 8, z.get(), zlen);
    FinishChunk(idat, uint32_t(zlen));
    WriteTail(idat + 8 + zlen + 4);
    return out;
}

}  // namespace

ImageFormat SniffFormat(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

Result<Image> DecodeImage(std::span<const uint8_t> bytes) {
    switch (SniffFormat(bytes)) {
        case ImageFormat::Png: return DecodePng(bytes);
        case ImageFormat::Jpeg: return DecodeJpeg(bytes);
        case ImageFormat::Unknown: break;
    }
    if (bytes.empty()) return Fail("Image: no data");
    return Fail("Image: not a PNG or JPEG file");
}

Result<Image> LoadImageFile(const std::string& path) {
    auto bytes = Files::ReadAll(path);
    if (!bytes) return Fail(bytes.error());
    auto img = DecodeImage(bytes.value());
    if (!img) return Fail(img.error() + " in " + path);
    return img;
}

Result<std::vector<uint8_t>> EncodePng(const Image& image, PngLevel level) {
    if (image.width <= 0 || image.height <= 0) return Fail("Png: cannot encode an empty picture");
    if (image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
        return Fail("Png: pixel buffer does not match the picture size");
    if (int64_t(image.width) * image.height > kMaxPixels)
        return Fail("Png: picture size refused (" + SizeText(image.width, image.height) + ")");
    if (level == PngLevel::Stored) {
        try {
            return EncodeStored(image);
        } catch (const std::exception&) {
            return Fail("Png: out of memory");
        }
    }
    return EncodeCompressed(image, level);
}

Status WritePngFile(const std::string& path, const Image& image, PngLevel level) {
    auto png = EncodePng(image, level);
    if (!png) return Fail(png.error());
    return Files::WriteAll(path, png.value());
}

}  // namespace eng
