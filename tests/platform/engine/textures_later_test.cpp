// Textures made later: a picture decoded later has the pixels of its file (or is missing
// or empty as the file is), a drawing runs once however many threads ask, a texture asked
// for while the background loader makes it is waited for, and a frame that shows one
// (sprite, picture quad, lookup table of the colour grading) draws exactly what a texture
// made at once gives.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"
#include "platform/files/files.h"
#include "platform/grading/grading.h"
#include "platform/imaging/codec.h"
#include "tests/support/log_expectations.h"
#include "tests/support/temp_dir.h"

namespace eng {
namespace {

// A picture with a different colour in every pixel, so any mix-up shows.
Image Pattern(int w, int h, int seed) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(x * 7 + seed);
            p[1] = uint8_t(y * 13 + seed * 3);
            p[2] = uint8_t((x ^ y) + seed * 5);
            p[3] = uint8_t(128 + (x + y) % 128);
        }
    return img;
}

// A 16-step lookup table strip (256 × 16) that swaps and darkens the channels.
void SwapStrip(Image& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const int r = x % 16, b = x / 16, g = y;
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(b * 12);
            p[1] = uint8_t(r * 17);
            p[2] = uint8_t(g * 10);
            p[3] = 255;
        }
}

class TexturesLater : public ::testing::Test {
protected:
    void SetUp() override { Resources::Clear(); }
    void TearDown() override {
        Resources::StopBackgroundLoading();
        Resources::Clear();
    }
    testsupport::TempDir dir_{"textures-later"};
};

TEST_F(TexturesLater, LoadLaterGivesWhatTheFileHolds) {
    const Image picture = Pattern(37, 21, 5);
    ASSERT_TRUE(WritePngFile(dir_ / "good.png", picture).ok());
    ASSERT_TRUE(Files::WriteAll(dir_ / "broken.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3}).ok());
    struct Case {
        const char* file;
        const char* error;  // the error line it must log, or nullptr
        bool exists;        // a texture comes back
        bool decodes;       // it holds the picture
    } cases[] = {
        {"good.png", nullptr, true, true},
        {"missing.png", "no such file", false, false},
        {"broken.png", "cannot decode", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<testsupport::ExpectError> expected;
        if (c.error) expected = std::make_unique<testsupport::ExpectError>(c.error);
        const TexturePtr later = Resources::LoadLater(dir_ / c.file);
        ASSERT_EQ(later != nullptr, c.exists);
        if (!later) continue;
        EXPECT_TRUE(later->pending()) << "nothing is decoded when it is asked for";
        EXPECT_EQ(Resources::PendingCount(), 1);
        // The same path at once gives the same texture, now decoded.
        EXPECT_EQ(Resources::LoadTexture(dir_ / c.file), later);
        EXPECT_FALSE(later->pending());
        EXPECT_EQ(Resources::PendingCount(), 0);
        if (c.decodes) {
            EXPECT_EQ(later->width(), picture.width);
            EXPECT_EQ(later->height(), picture.height);
            EXPECT_EQ(later->image.pixels, picture.pixels);
        } else {
            EXPECT_TRUE(later->image.empty());
        }
    }
}

TEST_F(TexturesLater, ADrawingRunsOnceHoweverManyThreadsAsk) {
    std::atomic<int> drawn{0};
    const TexturePtr tex = Resources::MakeLater("pattern", 40, 30, [&drawn](Image& img) {
        ++drawn;
        img = Pattern(img.width, img.height, 9);
    });
    ASSERT_TRUE(tex->pending());
    EXPECT_EQ(drawn.load(), 0);
    const uint64_t version = tex->version();
    std::vector<std::future<std::vector<uint8_t>>> readers;
    for (int i = 0; i < 8; ++i)
        readers.push_back(std::async(std::launch::async, [tex] {
            tex->Ready();
            return tex->image.pixels;
        }));
    const Image want = Pattern(40, 30, 9);
    for (auto& r : readers) EXPECT_EQ(r.get(), want.pixels);
    EXPECT_EQ(drawn.load(), 1);
    EXPECT_EQ(tex->version(), version) << "the version named the pixels from the start";
}

TEST_F(TexturesLater, ATextureAskedForWhileTheLoaderMakesItIsWaitedFor) {
    std::promise<void> begun, go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::atomic<int> drawn{0};
    const TexturePtr slow = Resources::MakeLater("slow", 16, 16, [&](Image& img) {
        ++drawn;
        begun.set_value();
        goSignal.wait();
        img.Fill(10, 20, 30, 255);
    });
    const TexturePtr next = Resources::MakeLater("next", 8, 8, [](Image& img) { img.Fill(1, 2, 3, 4); });
    Resources::StartBackgroundLoading(1);
    begun.get_future().wait();  // the loader is inside the drawing now
    EXPECT_TRUE(slow->pending());
    auto reader = std::async(std::launch::async, [slow] {
        slow->Ready();
        return std::vector<uint8_t>(slow->image.at(5, 5), slow->image.at(5, 5) + 4);
    });
    go.set_value();
    EXPECT_EQ(reader.get(), (std::vector<uint8_t>{10, 20, 30, 255})) << "the reader waited, it saw no empty picture";
    EXPECT_EQ(drawn.load(), 1) << "the reader did not draw it a second time";
    // The loader goes on to the next texture by itself.
    next->Ready();
    EXPECT_EQ(next->image.at(7, 7)[3], 4);
    Resources::StopBackgroundLoading();
    EXPECT_EQ(Resources::PendingCount(), 0);
}

// One frame of a 64 × 64 screen: a camera over a grey background showing `tex` as a
// sprite or as a picture quad, or grading the background with `tex` as its table.
enum class Use { Sprite, PictureQuad, LookupTable };

Image FrameShowing(Use use, const TexturePtr& tex) {
    EngineConfig c;
    c.screenWidth = c.screenHeight = 64;
    c.renderThreads = 2;
    Engine engine(c);
    GameObject* camObj = engine.scene().CreateObject("Camera");
    camObj->localPosition = {0, 0, -10};
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 5;
    cam->clear = ClearMode::SolidColor;
    cam->background = {0.3f, 0.55f, 0.8f, 1};
    GameObject* quad = engine.scene().CreateObject("Quad");
    quad->localPosition = {0, 0, 1};
    if (use == Use::Sprite) {
        quad->AddComponent<SpriteRenderer>(tex, Vec2{8, 8});
    } else if (use == Use::PictureQuad) {
        quad->localScale = {8, 8, 1};
        quad->AddComponent<MeshRenderer>(Resources::NewMaterial("m", tex));
    } else {
        quad->AddComponent<SpriteRenderer>(nullptr, Vec2{4, 4}, Color{0.9f, 0.2f, 0.1f, 1});
        auto* grading = camObj->AddComponent<ColorGrading>();
        grading->effectEnabled = true;
        grading->SetLookupTexture(tex);
    }
    engine.Frame();
    return engine.frame();
}

TEST_F(TexturesLater, AFrameShowsATextureMadeLaterAsOneMadeAtOnce) {
    struct Case {
        Use use;
        int w, h;
        void (*draw)(Image&);
    } cases[] = {
        {Use::Sprite, 48, 40, [](Image& img) { img = Pattern(img.width, img.height, 1); }},
        {Use::PictureQuad, 33, 65, [](Image& img) { img = Pattern(img.width, img.height, 2); }},
        {Use::LookupTable, 256, 16, SwapStrip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.use));
        Image atOnce(c.w, c.h);
        c.draw(atOnce);
        const Image want = FrameShowing(c.use, std::make_shared<Texture>(std::move(atOnce)));
        const TexturePtr later = Resources::MakeLater("later", c.w, c.h, c.draw);
        ASSERT_TRUE(later->pending());
        const Image got = FrameShowing(c.use, later);
        EXPECT_FALSE(later->pending()) << "the frame made it";
        EXPECT_EQ(got.pixels, want.pixels);
        // The texture really shows: without it the frame differs.
        EXPECT_NE(FrameShowing(c.use, nullptr).pixels, want.pixels);
    }
}

}  // namespace
}  // namespace eng
