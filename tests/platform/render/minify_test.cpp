// Pictures drawn much smaller than they are: a 1-pixel black-and-white checkerboard of
// 4000 × 3000 shown at fit in a 1080-pixel square must come out an even grey, not a
// moiré; and the smaller level keeps the picture where it was (no shift of its edges).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderers.h"
#include "platform/render/mipmap.h"

namespace eng {
namespace {

struct Scene1 {
    std::unique_ptr<Engine> engine;
    explicit Scene1(int side) {
        EngineConfig c;
        c.screenWidth = side;
        c.screenHeight = side;
        c.renderThreads = 3;
        engine = std::make_unique<Engine>(c);
        GameObject* cam = engine->scene().CreateObject("Camera");
        cam->localPosition = {0, 0, -10};
        cam->AddComponent<Camera>()->orthographicSize = 5;  // 10 units across the square
    }
    // A quad of `scale` units showing `tex`, then one rendered frame.
    const Image& Draw(TexturePtr tex, Vec3 scale) {
        GameObject* q = engine->scene().CreateObject("Slika");
        q->localPosition = {0, 0, 1};
        q->localScale = scale;
        q->AddComponent<MeshRenderer>(Resources::NewMaterial("m", std::move(tex)));
        engine->Frame();
        return engine->frame();
    }
};

TEST(Minify, FineCheckerboardAtFitIsAnEvenGrey) {
    auto tex = std::make_shared<Texture>(4000, 3000);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x) {
            const uint8_t v = ((x + y) & 1) ? 255 : 0;
            uint8_t* p = tex->image.at(x, y);
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    tex->opaqueHint = true;
    Scene1 s(1080);
    const Image& f = s.Draw(tex, {10, 7.5f, 1});
    // The picture covers rows 135..944; look inside it, away from its edges.
    int lo = 255, hi = 0;
    for (int y = 150; y < 930; y += 3)
        for (int x = 10; x < 1070; x += 3) {
            lo = std::min<int>(lo, f.at(x, y)[0]);
            hi = std::max<int>(hi, f.at(x, y)[0]);
        }
    EXPECT_GE(lo, 120);
    EXPECT_LE(hi, 135);
}

TEST(Minify, SmallerLevelKeepsThePictureInPlace) {
    // Left half white, right half black, drawn at a quarter of its size: the edge stays
    // in the middle of the picture and both halves keep their colour.
    auto tex = std::make_shared<Texture>(2000, 2000);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 2000; ++x) {
            uint8_t* p = tex->image.at(x, y);
            p[0] = p[1] = p[2] = x < 1000 ? 255 : 0;
            p[3] = 255;
        }
    Scene1 s(500);
    const Image& f = s.Draw(tex, {10, 10, 1});
    for (int y : {5, 250, 494}) {
        EXPECT_EQ(f.at(10, y)[0], 255);
        EXPECT_EQ(f.at(247, y)[0], 255);
        EXPECT_EQ(f.at(252, y)[0], 0);
        EXPECT_EQ(f.at(490, y)[0], 0);
    }
}

TEST(Minify, LevelsAverageTheirBlocksAndAreChosenByFootprint) {
    Image src(3, 2);
    const uint8_t v[6] = {0, 100, 200, 40, 60, 255};
    for (int i = 0; i < 6; ++i) {
        uint8_t* p = src.at(i % 3, i / 3);
        p[0] = p[1] = p[2] = v[i];
        p[3] = 255;
    }
    Image half;
    raster::HalveImage(src, half);
    ASSERT_EQ(half.width, 1);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.at(0, 0)[0], (0 + 100 + 40 + 60 + 2) / 4);
    EXPECT_EQ(raster::MipChain::LevelCount(4000, 3000), 12);  // 4000 … 3 × 1, 1 × 1
    EXPECT_EQ(raster::MipLevelFor(0.8, 12), 0);
    EXPECT_EQ(raster::MipLevelFor(1.3, 12), 0);
    EXPECT_EQ(raster::MipLevelFor(1.5, 12), 1);
    EXPECT_EQ(raster::MipLevelFor(3.7, 12), 2);
    EXPECT_EQ(raster::MipLevelFor(1e6, 12), 11);
}

}  // namespace
}  // namespace eng
