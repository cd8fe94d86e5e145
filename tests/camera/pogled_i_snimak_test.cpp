// The square view per screen shape, the capture rectangle cut from a rendered frame, the
// picture names and the self-timer label texts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "camera/kontrola_kamere.h"
#include "camera/kontrola_tekst_vreme_tajmera.h"
#include "kamera_okruzenje.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/files/files.h"

namespace {

using testsupport::TempDir;

struct ViewportSlucaj {
    int w, h;
    eng::Rect ocekivano;
};

TEST(PodesiKameru, ViewportPerScreenShape) {
    const ViewportSlucaj slucajevi[] = {
        {1080, 1920, {0, 0.3675f, 1, 0.5625f}},
        {1080, 2340, {0, 0.4145f, 1, 0.4615f}},
        {1536, 2048, {0.0833f, 0.305f, 0.8333f, 0.625f}},
        {1080, 1800, {0, 0.33f, 1, 0.6f}},    // 9:15
        {800, 1280, {0, 0.305f, 1, 0.625f}},  // 10:16
    };
    for (const auto& s : slucajevi) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const eng::Rect v = kontrolaKamere::ViewportZaEkran(s.w, s.h, Podesavanja::Klasifikuj(s.w, s.h));
        // The design's values, rounded to whole pixels.
        EXPECT_NEAR(v.x * s.w, s.ocekivano.x * s.w, 0.75);
        EXPECT_NEAR(v.y * s.h, s.ocekivano.y * s.h, 0.75);
        EXPECT_NEAR(v.width * s.w, s.ocekivano.width * s.w, 0.5);
        EXPECT_NEAR(v.height * s.h, s.ocekivano.height * s.h, 0.5);
        // Always a square of whole pixels.
        EXPECT_NEAR(v.width * s.w, v.height * s.h, 0.01);
        EXPECT_NEAR(v.width * s.w, std::round(v.width * s.w), 0.01);
    }
    // A 1080 × 2400 screen (ratio 2.22): the full-width square's top edge lies 0.124 H
    // below the top of the screen.
    const eng::Rect v = kontrolaKamere::ViewportZaEkran(1080, 2400, Podesavanja::Klasifikuj(1080, 2400));
    EXPECT_NEAR(1 - (v.y + v.height), 0.124f, 1e-4);
    EXPECT_NEAR(v.width, 1.0f, 1e-6);
    EXPECT_NEAR(v.height * 2400, 1080, 0.01);
}

// The effect camera alone, clearing its viewport to a colour no other camera draws: the
// capture rectangle must cover only that colour, and everything the view covers apart from
// the three bottom rows.
// The view is a square on every shape: the picture is as wide as the view and three rows
// less tall.
struct SnimakSlucaj {
    int w, h;
    int sirinaSlike, visinaSlike;  // the saved picture
};

TEST(ScreenApplicationShot, CaptureRectangleIsExactlyTheViewOnEveryScreen) {
    const SnimakSlucaj slucajevi[] = {
        {1080, 1920, 1080, 1077}, {480, 800, 960, 957},    {1080, 2340, 1080, 1077},
        {1080, 2400, 1080, 1077}, {1536, 2048, 1280, 1277}, {720, 1080, 675, 672},
        {540, 960, 1080, 1077},   {768, 1024, 640, 637},    {1080, 2160, 1080, 1077},
        {1080, 2520, 1080, 1077}, {1440, 3200, 1440, 1437}, {1080, 1800, 1080, 1077},
        {800, 1280, 800, 797},
    };
    for (const auto& s : slucajevi) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        eng::EngineConfig cfg;
        cfg.screenWidth = s.w;
        cfg.screenHeight = s.h;
        cfg.renderThreads = 1;
        eng::Engine engine(cfg);
        eng::GameObject* o = engine.scene().CreateObject("KameraSaEfektima");
        auto* kam = o->AddComponent<eng::Camera>();
        kam->clear = eng::ClearMode::SolidColor;
        kam->background = {1, 0, 0, 1};
        kam->cullingMask = 0;
        kam->viewport = kontrolaKamere::ViewportZaEkran(s.w, s.h, Podesavanja::Klasifikuj(s.w, s.h));
        engine.scene().Load();

        const int uvecanje = s.w < 600 ? 2 : 1;
        eng::Image okvir;
        engine.RenderTo(okvir, uvecanje);
        eng::IntRect p = kontrolaKamere::PravougaonikSnimka(*kam);
        p = {p.x * uvecanje, p.y * uvecanje, p.width * uvecanje, p.height * uvecanje};
        const eng::Image slika = kontrolaKamere::IsecakSlike(okvir, p);
        ASSERT_EQ(slika.width, s.sirinaSlike);
        ASSERT_EQ(slika.height, s.visinaSlike);

        auto crvena = [&](int x, int yOdDna) {
            const uint8_t* px = okvir.at(x, okvir.RowFromBottom(yOdDna));
            return px[0] == 255 && px[1] == 0 && px[2] == 0;
        };
        // Every pixel of the picture is the view's.
        size_t tudjih = 0;
        for (size_t i = 0; i < slika.pixels.size(); i += 4)
            if (!(slika.pixels[i] == 255 && slika.pixels[i + 1] == 0 && slika.pixels[i + 2] == 0)) ++tudjih;
        EXPECT_EQ(tudjih, 0u);
        // Nothing of the view is left out at the top or at the sides (a rectangle doubled for
        // a twice-size capture may miss the view's last row or column there).
        const int vrh = p.y + p.height + (uvecanje - 1);
        const int sredina = p.x + p.width / 2;
        if (vrh < okvir.height) {
            EXPECT_FALSE(crvena(sredina, vrh)) << "the view goes on above the picture";
        }
        if (p.x > 0) {
            EXPECT_FALSE(crvena(p.x - 1, p.y + p.height / 2));
        }
        const int desno = p.x + p.width + (uvecanje - 1);
        if (desno < okvir.width) {
            EXPECT_FALSE(crvena(desno, p.y + p.height / 2));
        }
    }
}

TEST(ScreenApplicationShot, StampIsUtcTwoDigitYearToSeconds) {
    // 2024-01-31 23:59:07 UTC
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 7;
    const int64_t s = int64_t(timegm(&t));
    EXPECT_EQ(kontrolaKamere::VremenskiZig(s), "240131235907");
    EXPECT_EQ(kontrolaKamere::VremenskiZig(0), "700101000000");
    EXPECT_EQ(kontrolaKamere::VremenskiZig(s + 53), "240201000000");  // midnight rolls the date over
}

TEST(ScreenApplicationShot, SameSecondNamesNeverClashAndSortInCaptureOrder) {
    TempDir f{"kamera"};
    const std::string zig = "240131235907";
    std::vector<std::string> imena;
    for (int i = 0; i < 12; ++i) {
        const std::string put = kontrolaKamere::PutanjaNoveSlike(f.path(), zig);
        ASSERT_FALSE(eng::Files::FileExists(put)) << put;
        ASSERT_TRUE(eng::Files::WriteAll(put, std::vector<uint8_t>{1, 2, 3}).ok());
        imena.push_back(eng::Files::FileName(put));
    }
    EXPECT_EQ(imena[0], "Photo0240131235907.png");
    EXPECT_EQ(imena[1], "Photo0240131235907_1.png");
    EXPECT_EQ(imena[2], "Photo0240131235907_2.png");
    EXPECT_EQ(imena[10], "Photo0240131235907_~10.png");
    // Plain byte order is capture order, and all of them sort before the next second.
    std::vector<std::string> poredjano = imena;
    std::sort(poredjano.begin(), poredjano.end());
    EXPECT_EQ(poredjano, imena);
    EXPECT_LT(imena.back(), std::string("Photo0240131235908.png"));
    EXPECT_GT(imena.front(), std::string("Photo0240131235906_~99.png"));
    for (const auto& ime : imena) EXPECT_NE(ime.find("Photo0"), std::string::npos);

    // A removed earlier picture does not give its name to a later one (it would sort
    // before pictures taken before it).
    eng::Files::Delete(f.path() + "/Photo0240131235907_1.png");
    EXPECT_EQ(eng::Files::FileName(kontrolaKamere::PutanjaNoveSlike(f.path(), zig)), "Photo0240131235907_~12.png");
    // Another second starts again without a suffix.
    EXPECT_EQ(eng::Files::FileName(kontrolaKamere::PutanjaNoveSlike(f.path(), "240131235908")),
              "Photo0240131235908.png");
}

// Two runs saving pictures of the same second into one folder at once: every picture
// gets a name of its own and none is replaced.
TEST(ScreenApplicationShot, RacingRunsNeverOverwriteEachOthersPictures) {
    testsupport::TempDir f("snimak");
    const std::string zig = "240131235907";
    constexpr int kRuns = 2, kPictures = 25;
    std::vector<pid_t> runs;
    for (int r = 0; r < kRuns; ++r) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kPictures; ++i) {
                const std::string sadrzaj = "run " + std::to_string(r) + " picture " + std::to_string(i);
                auto put = kontrolaKamere::SacuvajNovuSliku(
                    f.path(), zig, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(sadrzaj.data()), sadrzaj.size()));
                if (!put) _exit(1);
            }
            _exit(0);
        }
        runs.push_back(pid);
    }
    for (pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> sadrzaji;
    const auto fajlovi = eng::Files::ListFiles(f.path());
    for (const std::string& put : fajlovi) {
        auto b = eng::Files::ReadAll(put);
        ASSERT_TRUE(b.ok());
        sadrzaji.insert(std::string(b->begin(), b->end()));
    }
    EXPECT_EQ(fajlovi.size(), size_t(kRuns * kPictures));
    EXPECT_EQ(sadrzaji.size(), size_t(kRuns * kPictures)) << "a picture was replaced by another";
}

TEST(KontrolaTekstVremeTajmera, LabelPerTimerLength) {
    EXPECT_STREQ(kontrolaTekstVremeTajmera::TekstZaTajmer(3), "3s");
    EXPECT_STREQ(kontrolaTekstVremeTajmera::TekstZaTajmer(6), "6s");
    EXPECT_STREQ(kontrolaTekstVremeTajmera::TekstZaTajmer(9), "9s");
    EXPECT_STREQ(kontrolaTekstVremeTajmera::TekstZaTajmer(0), "3s");
    EXPECT_STREQ(kontrolaTekstVremeTajmera::TekstZaTajmer(12), "3s");
}

}  // namespace
