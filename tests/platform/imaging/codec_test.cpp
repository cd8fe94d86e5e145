// PNG/JPEG codec: round trips at every level, decoding held bit for bit against libpng
// for every PNG colour type and depth, JPEG colour spaces, and the malformed corpus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <zlib.h>

#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "reference_codecs.h"
#include "tests/support/temp_dir.h"

using namespace eng;
using namespace imaging_test;

namespace {

// Checks the image codec from both sides. Pictures it encodes are read back by its own decoder and
// by libpng, and files built by libpng, libjpeg or by hand with zlib are fed to its decoder. PNG
// results must match byte for byte through FirstDifference, while the JPEG gradient is held to an
// average error because the format is lossy. The corpus tests read stored files and mostly expect
// a named error. The file tests write into a temporary folder owned by their fixture.
const PngLevel kLevels[] = {PngLevel::Stored, PngLevel::Fast, PngLevel::Default};

// Any level other than the first two falls through to "Default", so a level added to kLevels also
// needs a name here or its failures are mislabelled.
const char* LevelName(PngLevel l) {
    return l == PngLevel::Stored ? "Stored" : l == PngLevel::Fast ? "Fast" : "Default";
}

std::string CorpusPath(const std::string& name) {
    return std::string(VELMORA_TEST_DATA_DIR) + "/imaging/" + name;
}

// Byte offset of the first pixel that differs, or -1.
long FirstDifference(const Image& a, const Image& b) {
    // A size mismatch reports 0, the same as a difference in the very first byte. Callers only
    // compare with -1, so both count as failures.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 0;
    // The result is a byte offset: divide by 4 for the pixel, and the remainder is the channel.
    // For example, 4103 is the alpha of pixel 1025.
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i]) return long(i);
    return -1;
}

TEST(PngEncode, EveryLevelRoundTripsThroughOurDecoderAndLibpng) {
    struct Case {
        const char* what;
        Image img;
    };
    // A row is 20000 * 4 + 1 = 80001 bytes with its filter byte, while a stored block holds at
    // most 65535, so blocks must split inside a row.
    Image wide(20000, 2);  // one row is longer than a stored deflate block
    // i * 7 alone repeats every 256 bytes. The second term grows by one every 512 bytes, so data
    // displaced by 512 bytes no longer compares equal.
    for (size_t i = 0; i < wide.pixels.size(); ++i) wide.pixels[i] = uint8_t(i * 7 + (i >> 9));
    Image flat(64, 64);
    flat.Fill(10, 200, 30, 255);
    Case cases[] = {
        {"1x1", PhotoLike(1, 1, false)},
        {"5x3 random alpha", PhotoLike(5, 3, false)},
        {"301x203 photo, opaque", PhotoLike(301, 203, true)},
        {"300x200 photo, alpha", PhotoLike(300, 200, false, 9)},
        {"20000x2", wide},
        {"flat", flat},
    };
    for (const Case& c : cases)
        for (PngLevel level : kLevels) {
            SCOPED_TRACE(std::string(c.what) + " at " + LevelName(level));
            auto png = EncodePng(c.img, level);
            ASSERT_TRUE(png.ok()) << png.error();
            // 8-bit RGBA per the header.
            ASSERT_GT(png->size(), 33u);
            // The signature takes 8 bytes, chunk length and type 8, width and height 8, which puts
            // the bit depth at 24 and the colour type at 25. The whole header chunk ends at byte
            // 33.
            EXPECT_EQ((*png)[24], 8);
            EXPECT_EQ((*png)[25], 6);

            auto ours = DecodeImage(*png);
            ASSERT_TRUE(ours.ok()) << ours.error();
            EXPECT_EQ(FirstDifference(*ours, c.img), -1);

            // An encoder and decoder sharing the same mistake would still round-trip, so an
            // independent decoder has to agree as well.
            Image ref;
            ASSERT_TRUE(LibpngDecodeRgba(*png, ref)) << "libpng refused the file";
            EXPECT_EQ(FirstDifference(ref, c.img), -1);
        }
}

TEST(PngEncode, LevelsTradeSizeAsIntended) {
    const Image img = PhotoLike(256, 256, true);
    const size_t stored = EncodePng(img, PngLevel::Stored)->size();
    const size_t fast = EncodePng(img, PngLevel::Fast)->size();
    const size_t def = EncodePng(img, PngLevel::Default)->size();
    // For 256x256 this is 262144 + 256 = 262400 bytes. It is a lower bound, since block and chunk
    // headers come on top.
    EXPECT_GE(stored, img.pixels.size() + 256);  // raw rows plus a filter byte each
    EXPECT_LT(fast, stored / 2);
    EXPECT_LE(def, fast);
}

TEST(PngEncode, RefusesPicturesWithoutMatchingPixels) {
    Image empty;
    EXPECT_FALSE(EncodePng(empty).ok());
    // The dimensions call for 64 bytes but only 10 remain, so an encoder that relied on width and
    // height alone would read past the buffer.
    Image broken(4, 4);
    broken.pixels.resize(10);
    EXPECT_FALSE(EncodePng(broken).ok());
}

// Every colour type and bit depth PNG allows, with and without tRNS and interlacing,
// written by libpng; our decoder must give exactly what libpng gives.
TEST(PngDecode, MatchesLibpngForEveryColourTypeAndDepth) {
    std::vector<PngSource> sources;
    for (int d : {1, 2, 4, 8, 16}) sources.push_back({PNG_COLOR_TYPE_GRAY, d, false, false});
    for (int d : {1, 2, 4, 8, 16}) sources.push_back({PNG_COLOR_TYPE_GRAY, d, true, false});
    // Palette indices stop at 8 bits in PNG, so there is no 16-bit case.
    for (int d : {1, 2, 4, 8}) sources.push_back({PNG_COLOR_TYPE_PALETTE, d, false, false});
    for (int d : {1, 2, 4, 8}) sources.push_back({PNG_COLOR_TYPE_PALETTE, d, true, false});
    for (int t : {PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA})
        for (int d : {8, 16}) sources.push_back({t, d, false, false});
    // PNG forbids tRNS for the types that carry an alpha channel, which leaves RGB as the
    // truecolour case.
    for (int d : {8, 16}) sources.push_back({PNG_COLOR_TYPE_RGB, d, true, false});
    sources.push_back({PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true});
    sources.push_back({PNG_COLOR_TYPE_PALETTE, 2, true, true});
    sources.push_back({PNG_COLOR_TYPE_GRAY, 16, true, true});

    uint32_t seed = 100;
    for (const PngSource& s : sources) {
        SCOPED_TRACE("colour type " + std::to_string(s.colourType) + ", " + std::to_string(s.depth) +
                     " bits" + (s.trns ? ", tRNS" : "") + (s.interlaced ? ", interlaced" : ""));
        // 37 is not a multiple of 8, so low depths end each row in a partly used byte: at 1 bit,
        // 37 pixels take 5 bytes with 3 bits of padding.
        const std::vector<uint8_t> file = LibpngEncodeRandom(s, 37, 23, ++seed);
        ASSERT_FALSE(file.empty());
        Image ref;
        ASSERT_TRUE(LibpngDecodeRgba(file, ref));
        auto ours = DecodeImage(file);
        ASSERT_TRUE(ours.ok()) << ours.error();
        EXPECT_EQ(FirstDifference(*ours, ref), -1);
        if (s.trns) {  // the transparency key must have made some pixel see-through
            bool anyTransparent = false;
            // Alpha is every fourth byte starting at 3. Without this check, a key that matched no
            // pixel would let the tRNS case pass without testing anything.
            for (size_t i = 3; i < ours->pixels.size(); i += 4) anyTransparent |= ours->pixels[i] != 255;
            EXPECT_TRUE(anyTransparent);
        }
    }
}

// An 8-bit RGBA PNG whose inflated data is random bytes behind the given filter types:
// every such file is valid, and decoding it exercises each filter on each kind of row.
std::vector<uint8_t> PngWithFilters(int w, const std::vector<uint8_t>& types, uint32_t seed) {
    const size_t stride = size_t(w) * 4;
    std::vector<uint8_t> raw = RandomBytes(types.size() * (stride + 1), seed);
    // Each row is one filter byte followed by the pixel bytes. At width 9 the stride is 36, so
    // filter bytes sit at 0, 37, 74 and so on.
    for (size_t y = 0; y < types.size(); ++y) raw[y * (stride + 1)] = types[y];
    uLongf zlen = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(zlen);
    // compress replaces zlen with the real size, and the resize below drops the unused tail so it
    // does not end up in IDAT. This is EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    EXPECT_EQ(compress(z.data(), &zlen, raw.data(), uLong(raw.size())), Z_OK);
    z.resize(zlen);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        auto put32 = [&](uint32_t v) {
            // PNG integers are big-endian, so the highest byte goes first.
            for (int s = 24; s >= 0; s -= 8) png.push_back(uint8_t(v >> s));
        };
        put32(uint32_t(data.size()));
        // Taken after the length is written, because the chunk checksum covers the type and data
        // but not the length.
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        put32(uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
    };
    const uint32_t h = uint32_t(types.size());
    // Only the low 16 bits of the width are written, so w must stay below 65536. After the height
    // come depth 8, colour type 6 (RGBA), and zeros for compression, filter method and no
    // interlacing.
    chunk("IHDR", {0, 0, uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8),
                   uint8_t(h), 8, 6, 0, 0, 0});
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

TEST(PngDecode, EveryRowFilterMatchesLibpng) {
    // At width 1 no pixel has a left neighbour, so filters must take those bytes as zero. The
    // wider rows also use real neighbours.
    for (int w : {1, 2, 9}) {
        for (uint8_t first = 0; first < 5; ++first) {
            SCOPED_TRACE("width " + std::to_string(w) + ", first row filter " + std::to_string(first));
            std::vector<uint8_t> types;
            // Rotating the start puts each filter on the top row once, where there is no row
            // above. The ten rows after it hold each filter twice.
            for (int y = 0; y < 11; ++y) types.push_back(uint8_t((first + y) % 5));
            const std::vector<uint8_t> png = PngWithFilters(w, types, uint32_t(w * 10 + first));
            Image ref;
            ASSERT_TRUE(LibpngDecodeRgba(png, ref));
            auto ours = DecodeImage(png);
            ASSERT_TRUE(ours.ok()) << ours.error();
            EXPECT_EQ(FirstDifference(*ours, ref), -1);
        }
    }
    // A filter type above 4 is damage.
    EXPECT_FALSE(DecodeImage(PngWithFilters(4, {0, 5, 0}, 3)).ok());
}

TEST(JpegDecode, ColourSpacesBecomeOpaqueRgba) {
    const int w = 40, h = 24;
    // RGB, baseline and progressive: close to the source, alpha opaque.
    Image src(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = src.at(x, y);
            // The ranges are 40..196, 200..85 and 90..152, so nothing wraps in a byte and the
            // gradient stays smooth enough for lossy coding.
            p[0] = uint8_t(40 + x * 4);
            p[1] = uint8_t(200 - y * 5);
            p[2] = uint8_t(90 + (x + y));
            p[3] = 255;
        }
    std::vector<uint8_t> rgb;
    // The JPEG encoder gets three bytes per pixel, so alpha is left out here and must come back
    // from the decoder as 255.
    for (size_t i = 0; i < src.pixels.size(); i += 4) rgb.insert(rgb.end(), &src.pixels[i], &src.pixels[i] + 3);
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        auto img = DecodeImage(LibjpegEncode(rgb, w, h, 3, 98, progressive));
        ASSERT_TRUE(img.ok()) << img.error();
        ASSERT_EQ(img->width, w);
        ASSERT_EQ(img->height, h);
        double err = 0;
        for (size_t i = 0; i < src.pixels.size(); ++i) {
            if (i % 4 == 3) EXPECT_EQ(img->pixels[i], 255);
            else err += std::abs(int(img->pixels[i]) - int(src.pixels[i]));
        }
        // This is the mean error per colour sample. With 40 * 24 * 3 = 2880 samples the sum must
        // stay below 4320, though single samples may be further off.
        EXPECT_LT(err / (w * h * 3), 1.5);
    }
    // Grey: R = G = B = the grey value.
    std::vector<uint8_t> grey(size_t(w) * h, 77);
    auto g = DecodeImage(LibjpegEncode(grey, w, h, 1, 95, false));
    ASSERT_TRUE(g.ok()) << g.error();
    const uint8_t* p = g->at(w / 2, h / 2);
    EXPECT_NEAR(p[0], 77, 1);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 255);
    // CMYK as libjpeg writes it (Adobe marker, inverted inks): no cyan and black, full
    // magenta and yellow is red.
    std::vector<uint8_t> cmyk;
    // Stored inverted, 255 means no ink and 0 means full ink. Red is then 255 * 255 / 255 = 255
    // and green 0 * 255 / 255 = 0. Read as plain inks, the same bytes would give black.
    for (int i = 0; i < w * h; ++i) cmyk.insert(cmyk.end(), {255, 0, 0, 255});
    auto c = DecodeImage(LibjpegEncode(cmyk, w, h, 4, 95, false));
    ASSERT_TRUE(c.ok()) << c.error();
    p = c->at(w / 2, h / 2);
    EXPECT_NEAR(p[0], 255, 2);
    EXPECT_NEAR(p[1], 0, 2);
    EXPECT_NEAR(p[2], 0, 2);
    EXPECT_EQ(p[3], 255);
}

TEST(ImageCorpus, ValidFilesDecode) {
    auto png = LoadImageFile(CorpusPath("valid.png"));
    ASSERT_TRUE(png.ok()) << png.error();
    EXPECT_EQ(png->width, 48);
    EXPECT_EQ(png->height, 40);
    // x and y differ on purpose in effect: a decoder that swapped them would give 10 and 18 in the
    // first two channels.
    const uint8_t* p = png->at(3, 2);  // made by the corpus script: (x*5, y*6, (x+y)*3, 255-x)
    EXPECT_EQ(p[0], 15);
    EXPECT_EQ(p[1], 12);
    EXPECT_EQ(p[2], 15);
    EXPECT_EQ(p[3], 252);

    auto jpg = LoadImageFile(CorpusPath("valid.jpg"));
    ASSERT_TRUE(jpg.ok()) << jpg.error();
    EXPECT_EQ(jpg->width, 64);
    EXPECT_EQ(jpg->height, 64);
    // ASSERT stops at the first wrong byte instead of reporting up to 16384 of them.
    for (size_t i = 0; i < jpg->pixels.size(); ++i) ASSERT_EQ(jpg->pixels[i], i % 4 == 3 ? 255 : 128);
}

TEST(ImageCorpus, MalformedFilesGiveErrors) {
    struct Case {
        const char* file;
        const char* errorPart;  // a part of the message that names the cause
    };
    // A file cut inside its signature counts as an unknown format, not as a damaged PNG, because
    // the format is chosen from the complete signature.
    const Case cases[] = {
        {"empty.bin", "no data"},
        {"garbage.bin", "not a PNG or JPEG"},
        {"signature_only.png", "Png:"},
        {"truncated_in_signature.png", "not a PNG or JPEG"},
        {"truncated_in_ihdr.png", "Png:"},
        {"truncated_in_idat.png", "truncated"},
        {"truncated_between_idats.png", "truncated"},
        {"truncated_in_second_idat.png", "truncated"},
        {"truncated_before_iend.png", "truncated"},
        {"bad_crc_ihdr.png", "checksum"},
        {"bad_crc_idat.png", "checksum"},
        {"zero_width.png", "size refused"},
        {"zero_height.png", "size refused"},
        {"huge_200000x200000.png", "200000x200000"},
        {"bad_zlib.png", "Png:"},
        {"short_image_data.png", "Png:"},
        {"truncated_in_header.jpg", "Jpeg:"},
        {"truncated_in_scan.jpg", "Jpeg:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto bytes = Files::ReadAll(CorpusPath(c.file));
        // Checked separately so that an unreadable corpus file cannot pass for a decoder error.
        // The empty file must read successfully too.
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        auto img = DecodeImage(*bytes);
        ASSERT_FALSE(img.ok());
        EXPECT_NE(img.error().find(c.errorPart), std::string::npos) << img.error();
    }
}

TEST(ImageCorpus, TruncationAtEveryLengthIsAnError) {
    for (const char* name : {"valid.png", "valid.jpg"}) {
        auto bytes = Files::ReadAll(CorpusPath(name));
        ASSERT_TRUE(bytes.ok());
        // Cutting off the IEND chunk's checksum leaves a picture that is complete.
        const size_t end = bytes->size() - (std::string(name) == "valid.png" ? 4 : 0);
        // For the PNG the longest cut is size - 5, which removes the checksum and the last letter
        // of the IEND type. For the JPEG it is one byte short of the full file.
        for (size_t len = 0; len < end; ++len) {
            auto img = DecodeImage(std::span<const uint8_t>(bytes->data(), len));
            EXPECT_FALSE(img.ok()) << name << " cut to " << len << " bytes decoded";
        }
    }
}

TEST(ImageFormat, SniffedBySignature) {
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0};
    const std::vector<uint8_t> jpg = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_EQ(SniffFormat(png), ImageFormat::Png);
    // Seven bytes lack the last signature byte, so a matching prefix is not enough.
    EXPECT_EQ(SniffFormat(std::span(png).first(7)), ImageFormat::Unknown);
    EXPECT_EQ(SniffFormat(jpg), ImageFormat::Jpeg);
    EXPECT_EQ(SniffFormat(std::span(jpg).first(2)), ImageFormat::Unknown);
    EXPECT_EQ(SniffFormat({}), ImageFormat::Unknown);
}

// GoogleTest builds a new fixture for each test, so each gets its own TempDir object. The tests
// compare the whole folder listing and therefore need it to start empty.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running. With an empty path, dir + "/..."
        // would point at the file system root.
        ASSERT_FALSE(folder_.path().empty());
        dir = folder_.path();
    }
    testsupport::TempDir folder_{"imaging"};
    std::string dir;
};

TEST_F(ImageFiles, WriteAndLoadBack) {
    const Image img = PhotoLike(33, 17, false);
    const std::string path = dir + "/Photo0240131235907.png";
    ASSERT_TRUE(WritePngFile(path, img).ok());
    auto back = LoadImageFile(path);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(FirstDifference(*back, img), -1);
    // The listing must hold exactly the target, so a leftover helper file from writing would fail
    // the test.
    EXPECT_EQ(Files::ListFiles(dir), std::vector<std::string>{path});
}

TEST_F(ImageFiles, UnreadablePathsAreErrors) {
    const Image img = PhotoLike(4, 4, true);
    EXPECT_FALSE(WritePngFile(dir + "/missing/x.png", img).ok());
    EXPECT_FALSE(LoadImageFile(dir).ok());                 // a folder
    EXPECT_FALSE(LoadImageFile(dir + "/none.png").ok());   // missing
    // Neither the refused write nor the failed loads may leave a file behind.
    EXPECT_TRUE(Files::ListFiles(dir).empty());
}

}  // namespace
