// Texture::LoadImage: a decoded picture replaces the texture's pixels and size; a broken
// one leaves the texture as it was.
#include <gtest/gtest.h>

#include "platform/engine/resources.h"
#include "platform/imaging/codec.h"
#include "reference_codecs.h"

using namespace eng;

TEST(TextureLoadImage, TakesThePictureAndItsSize) {
    Texture tex(2, 2);
    const uint64_t before = tex.version();
    // Unequal sides and varying alpha make swapped dimensions or a dropped alpha channel show up
    // in the checks below.
    const Image pic = imaging_test::PhotoLike(19, 7, false);
    auto png = EncodePng(pic, PngLevel::Fast);
    ASSERT_TRUE(png.ok());
    ASSERT_TRUE(tex.LoadImage(*png).ok());
    EXPECT_EQ(tex.width(), 19);
    EXPECT_EQ(tex.height(), 7);
    EXPECT_EQ(tex.image.pixels, pic.pixels);
    EXPECT_GT(tex.version(), before);
}

TEST(TextureLoadImage, BrokenBytesKeepTheContent) {
    Texture tex(3, 2);
    tex.image.Fill(1, 2, 3, 4);
    const std::vector<uint8_t> keep = tex.image.pixels;
    const uint64_t before = tex.version();
    auto png = EncodePng(imaging_test::PhotoLike(8, 8, true), PngLevel::Fast);
    ASSERT_TRUE(png.ok());
    // Half the file still begins with the PNG signature, so the load is refused for missing data,
    // unlike the 64 equal bytes below, which match no PNG header.
    png->resize(png->size() / 2);
    // One texture goes through all three inputs, so content spoiled by an earlier load would also
    // fail the later rounds.
    for (const std::vector<uint8_t>& bytes : {*png, std::vector<uint8_t>{}, std::vector<uint8_t>(64, 0x42)}) {
        const Status s = tex.LoadImage(bytes);
        EXPECT_FALSE(s.ok());
        EXPECT_FALSE(s.error().empty());
        EXPECT_EQ(tex.width(), 3);
        EXPECT_EQ(tex.height(), 2);
        EXPECT_EQ(tex.image.pixels, keep);
        EXPECT_EQ(tex.version(), before);
    }
}
