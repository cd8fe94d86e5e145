// The effect parts' pictures are made after the start: building the strip and the
// controller decodes no table or overlay, and the first use of an effect finds its own
// table (in place as soon as it is attached) and its own overlay, pixel for pixel the
// files; the strip's thumbnails are each graded by a table of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "core/effect_tables.h"
#include "effect_scene.h"
#include "effects/zive_slicice.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"
#include "platform/imaging/codec.h"
#include "platform/render/renderer.h"

using efekti_test::EffectScene;

namespace {

std::vector<uint8_t> FilePixels(const std::string& relative) {
    auto img = eng::LoadImageFile(eng::Resources::AssetsDir() + "/" + relative);
    EXPECT_TRUE(img.ok()) << relative;
    return img ? img->pixels : std::vector<uint8_t>{};
}

eng::TexturePtr OverlayTexture(const EffectScene& s, int v) {
    auto* r = s.kontrola->vinjete[size_t(v)]->GetComponent<eng::SpriteRenderer>();
    return r ? r->sprite : nullptr;
}

TEST(EffectTextures, TablesAndOverlaysAreDecodedOnFirstUseAndAreTheirFiles) {
    eng::Resources::Clear();  // nothing decoded by earlier tests of this program
    EffectScene s;
    // The scene swaps in small tables of its own; the controller's real ones are the cached
    // textures of the table files.
    for (int k = 0; k < 60; ++k) {
        s.kontrola->filteri[size_t(k)] = eng::Resources::LoadLater(kontrolaEfekata::PutanjaFiltera(k));
        ASSERT_NE(s.kontrola->filteri[size_t(k)], nullptr);
        EXPECT_TRUE(s.kontrola->filteri[size_t(k)]->pending()) << "table " << k << " was decoded by the build";
    }
    for (int v = 0; v < tabele_efekata::broj_vinjeta; ++v) {
        const eng::TexturePtr t = OverlayTexture(s, v);
        ASSERT_NE(t, nullptr) << v;
        EXPECT_TRUE(t->pending()) << "overlay " << v << " was decoded by the build";
    }
    s.Ucitaj();

    const int efekti[] = {1, 2, 33, 34, 36, 43, 60};  // with and without an overlay, both ends
    for (int n : efekti) {
        SCOPED_TRACE(n);
        s.slajder->Kliknuto_dugme(n);
        const eng::TexturePtr lut = s.Grading()->lookupTexture();
        ASSERT_EQ(lut, s.kontrola->filteri[size_t(n - 1)]);
        EXPECT_FALSE(lut->pending()) << "the attached table is in place at once";
        EXPECT_TRUE(s.Grading()->hasValidTable());
        EXPECT_EQ(lut->image.pixels, FilePixels(kontrolaEfekata::PutanjaFiltera(n - 1)));
        const int v = s.Vinjeta();
        EXPECT_EQ(v, tabele_efekata::VinjetaZaEfekat(n - 1));
        if (v < 0) continue;
        const eng::TexturePtr overlay = OverlayTexture(s, v);
        overlay->Ready();
        EXPECT_EQ(overlay->image.pixels, FilePixels(kontrolaEfekata::PutanjaVinjete(v)));
    }
    // What no effect used yet is still to be made.
    EXPECT_TRUE(s.kontrola->filteri[4]->pending());
}

TEST(EffectTextures, EveryThumbnailIsGradedByItsOwnTable) {
    EffectScene s;
    std::set<uint64_t> different;  // hashes of the pixels
    for (int n = 1; n <= 60; ++n) {
        SCOPED_TRACE(n);
        auto* r = s.Dugme(n)->Find("slicica")->GetComponent<eng::SpriteRenderer>();
        ASSERT_NE(r->sprite, nullptr);
        r->sprite->Ready();
        const eng::Image& img = r->sprite->image;
        ASSERT_EQ(img.width, ZiveSlicice::kStrana);
        ASSERT_EQ(img.height, ZiveSlicice::kStrana);
        EXPECT_EQ(img.at(0, 0)[3], 255) << "an opaque square: the face over it rounds its corners";
        EXPECT_EQ(img.at(img.width / 2, img.height / 2)[3], 255);
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : img.pixels) h = (h ^ b) * 1099511628211ull;
        different.insert(h);
    }
    EXPECT_EQ(different.size(), 60u) << "no two effects share a thumbnail";

    // On the screen each button shows its thumbnail in the middle and the face's fill at
    // the thumbnail's own corners, which the face's hole rounds off.
    s.Ucitaj();
    s.Kadrovi(2);
    s.efektKamera->SetActive(false);  // this scene's effect camera would clear the whole frame
    eng::SceneRenderer renderer(1);
    eng::Image frame;
    renderer.Render(s.engine.scene(), frame, 1080, 1920);
    int shown = 0;
    for (int n = 1; n <= 60; ++n) {
        SCOPED_TRACE(n);
        const eng::GameObject* o = s.Dugme(n)->Find("slicica");
        const auto* r = o->GetComponent<eng::SpriteRenderer>();
        auto pixel = [&](float fx, float fy) -> const uint8_t* {
            const eng::Vec3 p = s.kamera->WorldToScreenPoint(o->TransformPoint({fx * r->size.x, fy * r->size.y, 0}));
            const int x = int(p.x), row = frame.height - 1 - int(p.y);
            return x >= 0 && x < frame.width && row >= 0 && row < frame.height ? frame.at(x, row) : nullptr;
        };
        const uint8_t* middle = pixel(0, 0);
        const uint8_t* corner = pixel(0.48f, 0.48f);
        if (!middle || !corner) continue;
        ++shown;
        const uint8_t* t = r->sprite->image.at(ZiveSlicice::kStrana / 2, ZiveSlicice::kStrana / 2);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], t[c], 12) << "the thumbnail in the middle";
        const int fill[3] = {33, 34, 38};
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(corner[c], fill[c], 2) << "the face at the corner";
    }
    EXPECT_GE(shown, 3) << "buttons in view";
}

}  // namespace
