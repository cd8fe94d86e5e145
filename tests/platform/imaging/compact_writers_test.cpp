// The compact PNG writer (bands joined into one stream, RGB for opaque pictures), the
// JPEG writer, the header probe, JPEG data that ends early and JPEG rows read in bands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/thread_pool.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "platform/imaging/image_probe.h"
#include "platform/imaging/jpeg_rows.h"
#include "platform/imaging/jpeg_writer.h"
#include "platform/imaging/png_compact.h"
#include "reference_codecs.h"

using namespace eng;
using namespace imaging_test;

namespace {

bool SamePixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

Image Noise(int w, int h) {
    Image img(w, h);
    const auto bytes = RandomBytes(img.pixels.size(), 5);
    img.pixels = bytes;
    // Every fourth byte, from index 3 on, is alpha; at 255 the picture is opaque, which is what
    // lets the table below expect colour type 2 for it.
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    return img;
}

Image Flat(int w, int h) {
    Image img(w, h);
    img.Fill(10, 200, 30, 255);
    // For 512 × 300 this covers rows 100 to 149, with red rising by 16 every 16 columns and
    // starting again from 0 at column 256.
    for (int y = h / 3; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y)[0] = uint8_t(x & 0xF0);
    return img;
}

// A tile of noise repeated: only a match finder that reaches back a tile's width finds
// anything to compress.
Image Texture(int w, int h) {
    Image img(w, h);
    const auto tile = RandomBytes(24 * 24 * 4, 11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::memcpy(img.at(x, y), &tile[size_t((y % 24) * 24 + x % 24) * 4], 4);
            img.at(x, y)[3] = 255;
        }
    return img;
}

TEST(PngCompact, BandsJoinIntoOneStreamThatEveryDecoderReadsBack) {
    struct Case {
        const char* what;
        Image img;
        int colourType;
    };
    // Noise makes libdeflate store blocks, flat areas make long matches, the photo
    // dynamic Huffman blocks; tiny bands give short streams with fixed codes.
    Case cases[] = {
        {"opaque photo", PhotoLike(403, 301, true), 2},
        {"photo with alpha", PhotoLike(250, 190, false, 3), 6},
        {"noise", Noise(300, 200), 2},
        {"flat graphic", Flat(512, 300), 2},
        {"one pixel", PhotoLike(1, 1, true), 2},
        {"odd width with alpha", PhotoLike(333, 41, false, 5), 6},
        {"one column", PhotoLike(1, 700, true), 2},
        {"repeated texture", Texture(301, 257), 2},
    };
    ThreadPool pool(4);
    const size_t bandSizes[] = {0, 1, 3000, 64 << 10};
    for (const Case& c : cases)
        for (ThreadPool* p : {static_cast<ThreadPool*>(nullptr), &pool})
            for (size_t band : bandSizes) {
                SCOPED_TRACE(std::string(c.what) + (p ? ", 4 threads" : ", 1 thread") + ", band " + std::to_string(band));
                auto pieces = EncodePngCompact(c.img, p, band);
                ASSERT_TRUE(pieces.ok()) << pieces.error();
                const std::vector<uint8_t> png = JoinPieces(*pieces);
                ASSERT_GT(png.size(), 33u);
                EXPECT_EQ(png[25], c.colourType);
                Image ref;
                ASSERT_TRUE(LibpngDecodeRgba(png, ref)) << "libpng refused the file";
                EXPECT_TRUE(SamePixels(ref, c.img));
                auto ours = DecodeImage(png);
                ASSERT_TRUE(ours.ok()) << ours.error();
                EXPECT_TRUE(SamePixels(*ours, c.img));
            }
}

// A picture of more than 16 MB in strips that each call for a different coding: a
// photograph, a flat graphic, a repeated texture, noise, and a photograph with alpha (so
// the file is RGBA). Encoded in bands on four threads and as one band on one, every
// file must come back exactly, through libpng and through our own decoder.
TEST(PngCompact, ALargePictureOfEveryKindComesBackExactly) {
    constexpr int kW = 2305, kStrip = 400;
    const Image strips[] = {PhotoLike(kW, kStrip, true, 7), Flat(kW, kStrip), Texture(kW, kStrip), Noise(kW, kStrip),
                            PhotoLike(kW, kStrip, false, 9)};
    Image big(kW, kStrip * 5);
    for (int s = 0; s < 5; ++s)
        std::memcpy(big.row(s * kStrip), strips[s].pixels.data(), strips[s].pixels.size());
    ASSERT_GT(big.pixels.size(), size_t(16) << 20);
    ThreadPool pool(4);
    for (ThreadPool* p : {static_cast<ThreadPool*>(nullptr), &pool}) {
        SCOPED_TRACE(p ? "4 threads" : "1 thread");
        auto pieces = EncodePngCompact(big, p);
        ASSERT_TRUE(pieces.ok()) << pieces.error();
        const std::vector<uint8_t> png = JoinPieces(*pieces);
        EXPECT_EQ(png[25], 6);
        Image ref;
        ASSERT_TRUE(LibpngDecodeRgba(png, ref)) << "libpng refused the file";
        EXPECT_TRUE(SamePixels(ref, big));
        auto ours = DecodeImage(png);
        ASSERT_TRUE(ours.ok()) << ours.error();
        EXPECT_TRUE(SamePixels(*ours, big));
    }
}

// Handed out piece by piece, the file is the same one, bytes for bytes; a sink that
// fails stops the encode with its error.
TEST(PngCompact, PiecesHandedOutAsTheyAreMadeMakeTheSameFile) {
    ThreadPool pool(3);
    for (const Image& img : {PhotoLike(1500, 900, true, 2), PhotoLike(301, 77, false, 4)})
        for (ThreadPool* p : {static_cast<ThreadPool*>(nullptr), &pool}) {
            std::vector<uint8_t> streamed;
            int calls = 0;
            eng::Status st = EncodePngCompactTo(img, p, [&](BytePieces& pieces) {
                ++calls;
                for (const auto& piece : pieces) streamed.insert(streamed.end(), piece.begin(), piece.end());
                return eng::Status();
            });
            ASSERT_TRUE(st.ok()) << st.error();
            EXPECT_EQ(streamed, JoinPieces(*EncodePngCompact(img, p)));
            if (p && img.width > 1000) {
                EXPECT_GT(calls, 2);  // written while later bands are made
            }
            Image back;
            ASSERT_TRUE(LibpngDecodeRgba(streamed, back));
            EXPECT_TRUE(SamePixels(back, img));
        }
    eng::Status st = EncodePngCompactTo(PhotoLike(64, 64, true), nullptr,
                                        [](BytePieces&) { return eng::Status(eng::Fail("disk full")); });
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "disk full");
    EXPECT_FALSE(EncodePngCompactTo(Image(), nullptr, [](BytePieces&) { return eng::Status(); }).ok());
}

// Real graphics and a photograph (Debian's mate-backgrounds, installed by
// scripts/install-deps): smooth gradients that pack best unfiltered with a fast match
// finder, grey stripes with alpha, and a photograph for the row encoder.
TEST(PngCompact, RealPicturesComeBackExactly) {
    ThreadPool pool(4);
    int tested = 0;
    for (const char* path : {"/usr/share/backgrounds/mate/abstract/Gulp.png", "/usr/share/backgrounds/mate/desktop/Stripes.png",
                             "/usr/share/backgrounds/mate/nature/Storm.jpg"}) {
        auto img = LoadImageFile(path);
        if (!img) continue;
        ++tested;
        SCOPED_TRACE(path);
        auto pieces = EncodePngCompact(*img, &pool);
        ASSERT_TRUE(pieces.ok()) << pieces.error();
        const std::vector<uint8_t> png = JoinPieces(*pieces);
        Image ref;
        ASSERT_TRUE(LibpngDecodeRgba(png, ref)) << "libpng refused the file";
        EXPECT_TRUE(SamePixels(ref, *img));
        auto ours = DecodeImage(png);
        ASSERT_TRUE(ours.ok()) << ours.error();
        EXPECT_TRUE(SamePixels(*ours, *img));
    }
    if (tested == 0) GTEST_SKIP() << "mate-backgrounds is not installed";
}

TEST(PngCompact, SmallerThanTheCaptureLevelAndLibpngAndBandsCostLittle) {
    const Image photo = PhotoLike(800, 600, true);
    const size_t fast = EncodePng(photo, PngLevel::Fast)->size();
    const size_t one = JoinPieces(*EncodePngCompact(photo, nullptr)).size();
    ThreadPool pool(4);
    const size_t banded = JoinPieces(*EncodePngCompact(photo, &pool, 100 << 10)).size();
    EXPECT_LT(one, fast * 9 / 10);  // RGB and a stronger level
    EXPECT_LT(banded, one + one / 50);
    EXPECT_FALSE(EncodePngCompact(Image()).ok());
    // Photographs go to the row encoder, textures to the match finder: each must beat
    // libpng's default on its own kind of picture.
    for (const Image& img : {photo, Texture(640, 480)}) {
        std::vector<uint8_t> ref;
        ASSERT_TRUE(LibpngEncodeDefault(img, ref, true));
        EXPECT_LE(JoinPieces(*EncodePngCompact(img, &pool)).size(), ref.size());
    }
    Image broken(4, 4);
    broken.pixels.resize(3);
    EXPECT_FALSE(EncodePngCompact(broken).ok());
}

TEST(JpegWriter, QualityTradesSizeForFidelityAndBadInputIsRefused) {
    const Image photo = PhotoLike(320, 240, true);
    auto high = EncodeJpeg(photo);
    auto low = EncodeJpeg(photo, 30);
    ASSERT_TRUE(high.ok()) << high.error();
    ASSERT_TRUE(low.ok()) << low.error();
    EXPECT_LT(low->size(), high->size());
    auto back = DecodeImage(*high);
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_EQ(back->width, 320);
    ASSERT_EQ(back->height, 240);
    double err = 0;
    // The sum takes in alpha too, so the mean is over 320 × 240 × 4 = 307200 bytes. The size
    // checks above must stop the test on a mismatch, or i could run past the end of back->pixels.
    for (size_t i = 0; i < photo.pixels.size(); ++i) err += std::abs(int(photo.pixels[i]) - int(back->pixels[i]));
    EXPECT_LT(err / double(photo.pixels.size()), 3.0);
    EXPECT_FALSE(EncodeJpeg(photo, 0).ok());
    EXPECT_FALSE(EncodeJpeg(photo, 101).ok());
    EXPECT_FALSE(EncodeJpeg(Image()).ok());
}

TEST(ImageProbe, ReadsTheSizeFromTheHeaderOnly) {
    const Image photo = PhotoLike(123, 45, true);
    PictureSize size;
    auto png = EncodePng(photo, PngLevel::Fast);
    ASSERT_TRUE(ProbePictureSize(std::span(*png).first(40), size));
    EXPECT_EQ(size.width, 123);
    EXPECT_EQ(size.height, 45);
    auto jpg = EncodeJpeg(photo);
    // Both files hold the same picture, so a size left over from the PNG would pass for the JPEG's
    // answer.
    size = {};
    ASSERT_TRUE(ProbePictureSize(*jpg, size));
    EXPECT_EQ(size.width, 123);
    EXPECT_EQ(size.height, 45);
    EXPECT_FALSE(ProbePictureSize(std::span(*jpg).first(20), size));
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
    EXPECT_FALSE(ProbePictureSize(junk, size));
}

// A small JPEG whose header claims far more picture than its data holds: an error, not
// a picture padded with grey.
TEST(JpegDecode, DataThatEndsEarlyIsAnError) {
    auto small = EncodeJpeg(PhotoLike(64, 48, true), 80);
    ASSERT_TRUE(small.ok());
    std::vector<uint8_t> claims = *small;
    bool patched = false;
    // Starts after the two-byte start marker and walks segment by segment; the bound keeps the
    // writes up to i + 8 inside the data.
    for (size_t i = 2; i + 9 < claims.size() && !patched;) {
        const uint8_t m = claims[i + 1];
        // These markers open a frame header: marker (2 bytes), length (2), precision (1), then
        // height at i + 5 and width at i + 7, high byte first; 0x2710 is 10000.
        if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
            claims[i + 5] = 0x27, claims[i + 6] = 0x10;  // 10000 rows
            claims[i + 7] = 0x27, claims[i + 8] = 0x10;  // 10000 columns
            patched = true;
        }
        // The length counts its own two bytes but not the marker: a stored 16 moves i by 18, to
        // the next marker.
        i += 2 + (size_t(claims[i + 2]) << 8 | claims[i + 3]);
    }
    ASSERT_TRUE(patched);
    auto img = DecodeImage(claims);
    ASSERT_FALSE(img.ok());
    EXPECT_NE(img.error().find("Jpeg:"), std::string::npos) << img.error();

    // Cut in the middle of the scan, with and without the end marker put back.
    std::vector<uint8_t> cut(small->begin(), small->begin() + long(small->size() * 2 / 3));
    EXPECT_FALSE(DecodeImage(cut).ok());
    // With FF D9 at the end the file closes formally, so only the missing scan data can give the
    // cut away.
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    EXPECT_FALSE(DecodeImage(cut).ok());
    EXPECT_TRUE(DecodeImage(*small).ok());
}

}  // namespace

TEST(JpegRowReader, BandsOfAnySizeGiveTheWholeDecodeAndACutFileFailsForGood) {
    auto jpeg = EncodeJpeg(PhotoLike(131, 97, true), 90);
    ASSERT_TRUE(jpeg.ok());
    auto whole = DecodeImage(*jpeg);
    ASSERT_TRUE(whole.ok());
    for (int band : {1, 7, 16, 97, 500}) {
        SCOPED_TRACE("band of " + std::to_string(band) + " rows");
        auto reader = JpegRowReader::Open(*jpeg);
        ASSERT_TRUE(reader.ok()) << reader.error();
        Image img(131, 97);
        while ((*reader)->nextRow() < 97) {
            const int before = (*reader)->nextRow();
            ASSERT_TRUE((*reader)->ReadRows(img, band).ok());
            ASSERT_EQ((*reader)->nextRow(), std::min(97, before + band));
        }
        EXPECT_TRUE(SamePixels(img, *whole));
        EXPECT_TRUE((*reader)->ReadRows(img, 5).ok());  // nothing left: nothing done
    }
    auto reader = JpegRowReader::Open(*jpeg);
    Image wrong(97, 131);
    EXPECT_FALSE((*reader)->ReadRows(wrong, 10).ok());

    std::vector<uint8_t> cut(jpeg->begin(), jpeg->begin() + long(jpeg->size() / 2));
    auto partial = JpegRowReader::Open(cut);
    ASSERT_TRUE(partial.ok());
    Image img(131, 97);
    EXPECT_FALSE((*partial)->ReadRows(img, 97).ok());
    EXPECT_FALSE((*partial)->ReadRows(img, 1).ok());
    EXPECT_FALSE(JpegRowReader::Open(std::vector<uint8_t>{1, 2, 3}).ok());
}
