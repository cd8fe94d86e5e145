// The row deflate encoder, read back by zlib: every kind of input it meets in PNG data
// (long runs, pixel runs, noise that must be stored, tiny inputs, blocks past the symbol
// and stored-length limits), alone and as an open stream that another one follows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/imaging/row_deflate.h"
#include "reference_codecs.h"

using namespace eng;
using imaging_test::RandomBytes;

namespace {

// Inflates raw deflate data; false on any error or when the stream does not end.
bool Inflate(const std::vector<uint8_t>& z, size_t expected, std::vector<uint8_t>& out) {
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK) return false;
    out.assign(expected + 16, 0);
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = uInt(z.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    const int rc = inflate(&s, Z_FINISH);
    out.resize(s.total_out);
    const bool used = s.avail_in == 0;
    inflateEnd(&s);
    return rc == Z_STREAM_END && used;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in, int pixelBytes, bool last) {
    std::vector<uint8_t> z(RowDeflateBound(in.size()));
    z.resize(DeflateRows(in.data(), in.size(), pixelBytes, last, z.data()));
    return z;
}

struct Input {
    std::string what;
    std::vector<uint8_t> bytes;
    int pixelBytes;
    double maxRatio;  // compressed size over input size at most (plus 64 bytes)
};

std::vector<Input> Inputs() {
    std::vector<Input> in;
    in.push_back({"empty", {}, 3, 0});
    in.push_back({"one byte", {7}, 3, 0});
    in.push_back({"four bytes", {1, 1, 1, 1}, 4, 0});
    in.push_back({"five equal bytes", std::vector<uint8_t>(5, 9), 3, 0});
    in.push_back({"zeros past many longest matches", std::vector<uint8_t>(200000, 0), 3, 0.01});
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 90000; ++i) {
        const uint8_t px[3] = {uint8_t(i / 7000), 40, 200};
        pixels.insert(pixels.end(), px, px + 3);
    }
    in.push_back({"runs of one pixel", pixels, 3, 0.02});
    pixels.clear();
    for (int i = 0; i < 70001; ++i) pixels.push_back(uint8_t(i % 4 == 3 ? 255 : i / 9000));
    in.push_back({"runs of one RGBA pixel", pixels, 4, 0.02});
    // Noise: stored blocks longer than one stored block's 65535 bytes.
    in.push_back({"noise", RandomBytes(300001, 3), 3, 1.002});
    // Small values as filtered photographs give, with short runs: more than one block's
    // symbols.
    std::vector<uint8_t> small = RandomBytes(150000, 9);
    for (size_t i = 0; i < small.size(); ++i) small[i] = uint8_t(small[i] % 7 == 0 ? 0 : small[i] % 9);
    in.push_back({"small differences", small, 3, 0.5});
    return in;
}

TEST(RowDeflate, EveryInputInflatesBackAloneAndFollowedByAnother) {
    const std::vector<uint8_t> tail = RandomBytes(1000, 4);
    for (const Input& c : Inputs()) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> z = Deflate(c.bytes, c.pixelBytes, true);
        EXPECT_LE(z.size(), RowDeflateBound(c.bytes.size()));
        EXPECT_LE(double(z.size()), double(c.bytes.size()) * c.maxRatio + 64);
        std::vector<uint8_t> back;
        ASSERT_TRUE(Inflate(z, c.bytes.size(), back));
        EXPECT_EQ(back, c.bytes);

        // Open, then a final stream: one stream holding both.
        std::vector<uint8_t> joined = Deflate(c.bytes, c.pixelBytes, false);
        const std::vector<uint8_t> second = Deflate(tail, c.pixelBytes, true);
        joined.insert(joined.end(), second.begin(), second.end());
        std::vector<uint8_t> expected = c.bytes;
        expected.insert(expected.end(), tail.begin(), tail.end());
        ASSERT_TRUE(Inflate(joined, expected.size(), back));
        EXPECT_EQ(back, expected);
    }
}

}  // namespace
