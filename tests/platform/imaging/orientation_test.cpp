// EXIF orientation: a small JPEG per orientation value comes out of the decoder upright.
// The fixture is a grey picture of four quadrants of distinct levels, 48 × 32 pixels
// (quadrants on whole 8 × 8 blocks, so the levels survive the compression), with an EXIF
// block written here by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/imaging/codec.h"
#include "platform/imaging/orientation.h"
#include "tests/platform/imaging/reference_codecs.h"

namespace {

constexpr int kW = 48, kH = 32;
enum Quadrant { TL, TR, BL, BR };
constexpr uint8_t kLevel[4] = {20, 90, 160, 235};

std::vector<uint8_t> Quadrants() {
    std::vector<uint8_t> g(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) g[size_t(y) * kW + x] = kLevel[(y >= kH / 2 ? 2 : 0) + (x >= kW / 2 ? 1 : 0)];
    return g;
}

// An APP1 segment with a big- or little-endian TIFF block holding one IFD entry:
// Orientation (0x0112), SHORT, one value.
std::vector<uint8_t> ExifSegment(int orientation, bool bigEndian) {
    std::vector<uint8_t> t;
    auto u16 = [&](int v) {
        if (bigEndian) { t.push_back(uint8_t(v >> 8)); t.push_back(uint8_t(v)); }
        else { t.push_back(uint8_t(v)); t.push_back(uint8_t(v >> 8)); }
    };
    auto u32 = [&](uint32_t v) {
        if (bigEndian) for (int s = 24; s >= 0; s -= 8) t.push_back(uint8_t(v >> s));
        else for (int s = 0; s <= 24; s += 8) t.push_back(uint8_t(v >> s));
    };
    t.push_back(bigEndian ? 'M' : 'I');
    t.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);        // IFD0 right after the header
    u16(1);        // one entry
    u16(0x0112);   // Orientation
    u16(3);        // SHORT
    u32(1);
    u16(orientation);
    u16(0);        // padding of the 4-byte value field
    u32(0);        // no next IFD
    std::vector<uint8_t> seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), t.begin(), t.end());
    const size_t len = seg.size() - 2;
    seg[2] = uint8_t(len >> 8);
    seg[3] = uint8_t(len);
    return seg;
}

std::vector<uint8_t> JpegWithOrientation(int orientation, bool bigEndian) {
    std::vector<uint8_t> jpg = imaging_test::LibjpegEncode(Quadrants(), kW, kH, 1, 95, false);
    const auto seg = ExifSegment(orientation, bigEndian);
    jpg.insert(jpg.begin() + 2, seg.begin(), seg.end());  // right after the start marker
    return jpg;
}

// The level at the centre of a quadrant of the decoded picture.
int LevelAt(const eng::Image& img, Quadrant q) {
    const int x = (q == TR || q == BR) ? img.width * 3 / 4 : img.width / 4;
    const int y = (q == BL || q == BR) ? img.height * 3 / 4 : img.height / 4;
    return img.at(x, y)[0];
}

TEST(ExifOrientation, EveryValueComesOutUpright) {
    // Where the stored picture's top-left and top-right quadrants are seen, by the meaning
    // of each value (which side the stored first row and first column are on).
    struct Case {
        int value;
        bool turned;  // width and height swap
        Quadrant tl, tr;
    };
    const Case cases[] = {
        {1, false, TL, TR}, {2, false, TR, TL}, {3, false, BR, BL}, {4, false, BL, BR},
        {5, true, TL, BL},  {6, true, TR, BR},  {7, true, BR, TR},  {8, true, BL, TL},
    };
    for (bool big : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("orientation " + std::to_string(c.value) + (big ? " MM" : " II"));
            const auto bytes = JpegWithOrientation(c.value, big);
            EXPECT_EQ(eng::JpegOrientation(bytes), c.value);
            auto img = eng::DecodeImage(bytes);
            ASSERT_TRUE(img.ok()) << img.error();
            EXPECT_EQ(img->width, c.turned ? kH : kW);
            EXPECT_EQ(img->height, c.turned ? kW : kH);
            EXPECT_NEAR(LevelAt(*img, c.tl), kLevel[TL], 6);
            EXPECT_NEAR(LevelAt(*img, c.tr), kLevel[TR], 6);
        }
    }
}

TEST(ExifOrientation, MissingOrOddValuesLeaveThePictureAsStored) {
    const auto plain = imaging_test::LibjpegEncode(Quadrants(), kW, kH, 1, 95, false);
    EXPECT_EQ(eng::JpegOrientation(plain), 1);
    for (int odd : {0, 9, 300}) EXPECT_EQ(eng::JpegOrientation(JpegWithOrientation(odd, true)), 1) << odd;
    // A damaged EXIF block (cut inside the TIFF data) is not an error of the picture.
    auto cut = JpegWithOrientation(6, true);
    cut[2 + 2] = 0;
    cut[2 + 3] = 12;  // the segment claims less than it holds
    EXPECT_EQ(eng::JpegOrientation(cut), 1);
    EXPECT_EQ(eng::JpegOrientation(std::vector<uint8_t>{}), 1);
    auto img = eng::DecodeImage(JpegWithOrientation(9, true));
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img->width, kW);
}

}  // namespace
