// Live thumbnails on the effect strip: the visible ones show the screen's picture through
// their own effect's table and overlay, as the square view frames it; a changing picture
// refreshes them at least ten times a second, a steady one that changes and a thumbnail
// that scrolls into view at once; thumbnails out of view are never drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "effects/zive_slicice.h"
#include "platform/engine/time.h"
#include "tests/effects/effect_scene.h"

namespace {

using efekti_test::EffectScene;

constexpr int kBlist = 38, kSupreme = 33, kInstant = 1;  // display positions 1, 2, 3
constexpr int kLast = 52;                                // the second "Lomo", position 60

// A table that turns every colour into its complement.
eng::TexturePtr Obrnuta() {
    std::vector<uint8_t> rgb;
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 4; ++g)
            for (int r = 0; r < 4; ++r)
                for (int v : {r, g, b}) rgb.push_back(uint8_t(255 - v * 85));
    return std::make_shared<eng::Texture>(eng::Lut3D::FromData(4, std::move(rgb)).ToStrip());
}

eng::TexturePtr Jednobojna(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    auto t = std::make_shared<eng::Texture>(w, h);
    t->image.Fill(r, g, b, 255);
    return t;
}

void Boja(eng::Texture& t, uint8_t r, uint8_t g, uint8_t b) {
    t.image.Fill(r, g, b, 255);
    t.MarkChanged();
}

struct LiveScene : EffectScene {
    LiveScene() {
        zive = traka->GetComponent<ZiveSlicice>();
        kontrola->filteri[size_t(kBlist)] = Obrnuta();
        slika = Jednobojna(200, 100, 100, 150, 200);
        zive->izvor_slike = [this] { return IzvorSlicica{slika, kvad, pogled}; };
    }
    const eng::Texture* Prikaz(int k) const {
        eng::GameObject* s = Dugme(k + 1)->Find("slicica");
        return s->GetComponent<eng::SpriteRenderer>()->sprite.get();
    }
    const uint8_t* Piksel(int k, int x, int y) const { return Prikaz(k)->image.at(x, y); }

    ZiveSlicice* zive = nullptr;
    eng::TexturePtr slika;
    const eng::GameObject* kvad = nullptr;
    const eng::Camera* pogled = nullptr;
};

void ExpectRgb(const uint8_t* p, int r, int g, int b, const char* what) {
    EXPECT_NEAR(p[0], r, 2) << what;
    EXPECT_NEAR(p[1], g, 2) << what;
    EXPECT_NEAR(p[2], b, 2) << what;
}

TEST(LiveThumbnails, VisibleOnesShowThePictureThroughTheirOwnTableAndOverlay) {
    LiveScene s;
    s.Ucitaj();
    const eng::Texture* slikano = s.Prikaz(kLast);
    s.Kadrovi(3);
    const int c = ZiveSlicice::kStrana / 2;
    ASSERT_TRUE(s.zive->Vidljiva(kBlist));
    ExpectRgb(s.Piksel(kBlist, c, c), 155, 105, 55, "Blist's own (complement) table");
    ExpectRgb(s.Piksel(kSupreme, c, c), 100, 150, 200, "Supreme's identity table");
    ExpectRgb(s.Piksel(kInstant, c, c), 100, 150, 200, "Instant's overlay leaves the middle clear");
    // Instant carries an overlay towards the edges, Supreme none.
    const uint8_t* rub = s.Piksel(kInstant, c, 3);
    EXPECT_LT(std::abs(rub[0] - 100) + std::abs(rub[1] - 150) + std::abs(rub[2] - 200), 400);
    EXPECT_GT(std::abs(rub[0] - 100) + std::abs(rub[1] - 150) + std::abs(rub[2] - 200), 12) << "the overlay";
    ExpectRgb(s.Piksel(kSupreme, c, 3), 100, 150, 200, "no overlay on Supreme");
    EXPECT_EQ(s.Piksel(kSupreme, 0, 0)[3], 255) << "opaque: the button's face rounds the corners";
    // Out of view: never drawn, still the painted sample it was built with.
    EXPECT_FALSE(s.zive->Vidljiva(kLast));
    EXPECT_EQ(s.zive->Osvezavanja(kLast), 0);
    EXPECT_EQ(s.Prikaz(kLast), slikano);
}

TEST(LiveThumbnails, AChangingPictureRefreshesThemAtLeastTenTimesASecond) {
    // A camera of 60 and of 30 frames a second on the 60-frame clock.
    for (int kadroviPoSlici : {1, 2}) {
        SCOPED_TRACE(std::to_string(60 / kadroviPoSlici) + " pictures a second");
        LiveScene s;
        s.Ucitaj();
        s.Kadrovi(2);
        const int pre = s.zive->Osvezavanja(kBlist);
        const double start = eng::Time::Seconds();
        for (int i = 0; i < 120; ++i) {  // two seconds
            if (i % kadroviPoSlici == 0) Boja(*s.slika, uint8_t(i * 2), 90, 30);
            s.Kadrovi(1);
        }
        const double sekunde = eng::Time::Seconds() - start;
        const int puta = s.zive->Osvezavanja(kBlist) - pre;
        EXPECT_GE(puta, int(10 * sekunde));
        EXPECT_LE(puta, int(16 * sekunde)) << "not every frame: the thumbnails cost a fraction of the view";
        // The last refresh shows a recent picture: at most one refresh interval old.
        const int r = 255 - s.Piksel(kBlist, 48, 48)[0];  // complement table
        EXPECT_GE(r, 118 * 2 - 6 * 2);
    }
}

// A camera of 30 pictures a second on the 60-frame clock: the thumbnails in the left and
// the right half of the view take turns, never both in one frame, each still at least
// ten times a second, and all in frames that bring a new picture.
TEST(LiveThumbnails, TheTwoHalvesOfTheViewTakeTurns) {
    LiveScene s;
    s.Ucitaj();
    s.Kadrovi(2);
    const eng::Camera* kamera = eng::Camera::Main();
    ASSERT_NE(kamera, nullptr);
    std::vector<int> levo, desno;
    for (int k = 0; k < 60; ++k) {
        if (!s.zive->Vidljiva(k)) continue;
        eng::GameObject* d = s.Dugme(k + 1);
        (kamera->WorldToViewportPoint(d->worldPosition()).x < 0.5f ? levo : desno).push_back(k);
    }
    ASSERT_FALSE(levo.empty());
    ASSERT_FALSE(desno.empty());
    auto puta = [&](const std::vector<int>& ks) {
        int n = 0;
        for (int k : ks) n += s.zive->Osvezavanja(k);
        return n;
    };
    const int levoPre = s.zive->Osvezavanja(levo[0]), desnoPre = s.zive->Osvezavanja(desno[0]);
    const double start = eng::Time::Seconds();
    int oba = 0, bezSlike = 0;
    for (int i = 0; i < 120; ++i) {
        const bool nova = i % 2 == 0;
        if (nova) Boja(*s.slika, uint8_t(i * 2), 90, 30);
        const int l = puta(levo), d = puta(desno);
        s.Kadrovi(1);
        const bool l1 = puta(levo) != l, d1 = puta(desno) != d;
        if (l1 && d1) ++oba;
        if (!nova && (l1 || d1)) ++bezSlike;
    }
    const double sekunde = eng::Time::Seconds() - start;
    EXPECT_EQ(oba, 0) << "both halves in one frame";
    EXPECT_EQ(bezSlike, 0) << "refreshes in frames without a new picture";
    for (const auto& [k, pre] : {std::pair{levo[0], levoPre}, std::pair{desno[0], desnoPre}}) {
        const int n = s.zive->Osvezavanja(k) - pre;
        EXPECT_GE(n, int(10 * sekunde)) << "thumbnail " << k;
        EXPECT_LE(n, int(16 * sekunde)) << "thumbnail " << k;
    }
}

// A camera of 24 pictures a second on the 60-frame clock comes in an uneven rhythm; a
// refresh waits for a frame with a new picture, which is drawn anyway, rather than making
// the window draw a frame for the thumbnails alone.
TEST(LiveThumbnails, AChangingPictureIsTakenOnlyInFramesThatBringANewOne) {
    LiveScene s;
    s.Ucitaj();
    s.Kadrovi(2);
    const int pre = s.zive->Osvezavanja(kBlist);
    int sama = 0;
    for (int i = 0; i < 120; ++i) {
        const bool nova = i % 5 == 0 || i % 5 == 3;
        if (nova) Boja(*s.slika, uint8_t(i * 2), 90, 30);
        const int bilo = s.zive->Osvezavanja(kBlist);
        s.Kadrovi(1);
        if (!nova && s.zive->Osvezavanja(kBlist) != bilo) ++sama;
    }
    EXPECT_EQ(sama, 0) << "refreshes in frames without a new picture";
    EXPECT_GE(s.zive->Osvezavanja(kBlist) - pre, 20) << "at least ten a second";
}

TEST(LiveThumbnails, ASteadyPictureThatChangesIsShownAtOnce) {
    LiveScene s;
    s.Ucitaj();
    s.Kadrovi(30);
    Boja(*s.slika, 10, 200, 60);
    s.Kadrovi(1);
    ExpectRgb(s.Piksel(kSupreme, 48, 48), 10, 200, 60, "the next frame already shows it");
    // A picture that does not change is not redrawn.
    const int puta = s.zive->Osvezavanja(kSupreme);
    s.Kadrovi(20);
    EXPECT_EQ(s.zive->Osvezavanja(kSupreme), puta);
    // Another picture (a new crop) right after a refresh is not held back either.
    Boja(*s.slika, 0, 0, 0);
    s.Kadrovi(1);
    s.slika = Jednobojna(300, 300, 240, 40, 90);
    s.Kadrovi(1);
    ExpectRgb(s.Piksel(kSupreme, 48, 48), 240, 40, 90, "the new picture in the next frame");
}

TEST(LiveThumbnails, OneScrolledIntoViewIsBroughtUpToDateInThatFrame) {
    LiveScene s;
    s.Ucitaj();
    s.Kadrovi(3);
    ASSERT_FALSE(s.zive->Vidljiva(kLast));
    s.red->localPosition.x = s.slajder->parametar_2;  // the far end of the row in view
    s.Kadrovi(1);
    ASSERT_TRUE(s.zive->Vidljiva(kLast));
    EXPECT_EQ(s.zive->Osvezavanja(kLast), 1);
    ExpectRgb(s.Piksel(kLast, 48, 48), 100, 150, 200, "the picture, through its (identity) table");
}

TEST(LiveThumbnails, TheyFrameAndTurnThePictureAsTheSquareViewDoes) {
    // A 2:1 picture, left half red, right half blue, on a quad as tall as the effect
    // camera's square view: the view (and so the thumbnail) shows its middle square.
    for (const char* how : {"upright", "turned", "mirrored"}) {
        LiveScene s;
        auto slika = std::make_shared<eng::Texture>(200, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                uint8_t* p = slika->image.at(x, y);
                p[0] = x < 100 ? 220 : 20;
                p[1] = 20;
                p[2] = x < 100 ? 20 : 220;
                p[3] = 255;
            }
        s.slika = slika;
        eng::GameObject* kvad = s.engine.scene().CreateObject("SlikaPrava");
        kvad->localPosition = {kEffectWorldX, 0, 1};
        kvad->localScale = {20, 10, 1};
        if (std::string(how) == "turned") kvad->localRotation = 90;
        if (std::string(how) == "mirrored") kvad->localScale.x = -20;
        auto* kam = s.efektKamera->GetComponent<eng::Camera>();
        kam->orthographicSize = 5;
        kam->viewport = {0, 0.3f, 1, 1080.0f / 1920.0f};  // a square of the 1080 × 1920 screen
        s.kvad = kvad;
        s.pogled = kam;
        s.Ucitaj();
        s.Kadrovi(2);
        const uint8_t* levo = s.Piksel(kSupreme, 20, 48);
        const uint8_t* desno = s.Piksel(kSupreme, 76, 48);
        const uint8_t* gore = s.Piksel(kSupreme, 48, 20);
        const uint8_t* dole = s.Piksel(kSupreme, 48, 76);
        if (std::string(how) == "upright") {
            EXPECT_GT(levo[0], 200) << how;
            EXPECT_GT(desno[2], 200) << how;
        } else if (std::string(how) == "mirrored") {
            EXPECT_GT(levo[2], 200) << how;
            EXPECT_GT(desno[0], 200) << how;
        } else {  // turned a quarter anticlockwise: the right half is now on top
            EXPECT_GT(gore[2], 200) << how;
            EXPECT_GT(dole[0], 200) << how;
        }
    }
}

}  // namespace
