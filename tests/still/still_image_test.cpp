// The still-image screen: the viewport for the cropped picture on both groups of screen
// shapes, the overlay holder's place, the saved picture's size and content (the very
// pixels the screen showed), the capture's give-up, and the gallery's return.
#include <gtest/gtest.h>

#include <filesystem>

#include "camera/kontrola_interfejs_slikanje.h"
#include "platform/engine/camera.h"
#include "still/kontrola_efekata_preko_slike.h"
#include "tests/still/still_scene.h"

namespace {

using still_test::StillScene;
using V = eng::Vec3;

TEST(StillView, ViewportCoversExactlyThePicture) {
    struct Case {
        int w, h;
        V s;
        int pw, ph;  // the viewport in whole pixels
    };
    const Case cases[] = {
        // group 1 (1080 × 1920): the frame is the screen's width
        {1080, 1920, {10, 7.5f, 1}, 1080, 810},
        {1080, 1920, {7.5f, 10, 1}, 810, 1080},
        {1080, 1920, {13.333f, 10, 1}, 1080, 1080},
        {1080, 1920, {12, 9, 1}, 1080, 972},  // pinched larger than the frame's width only
        {1080, 2340, {10, 5, 1}, 1080, 540},  // a tall screen (r ≥ 2)
        // group 2 (800 × 1000): the frame is 0.625 of the screen's height
        {800, 1000, {10, 7.5f, 1}, 625, 468},
        {800, 1000, {7.5f, 10, 1}, 468, 625},
        {800, 1000, {10, 10, 1}, 625, 625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " s " + std::to_string(c.s.x) + "," +
                     std::to_string(c.s.y));
        eng::EngineConfig cfg;
        cfg.screenWidth = c.w;
        cfg.screenHeight = c.h;
        cfg.render = false;
        eng::Engine engine(cfg);
        const AspecRatio klasa = Podesavanja::Klasifikuj(c.w, c.h);
        const auto p = kontrolaKamereZaSlikuIzGalerijeUredjaja::PogledZaSliku(c.w, c.h, klasa, c.s);
        eng::Camera cam;
        cam.viewport = p.viewport;
        cam.orthographicSize = p.polaVisine;
        const eng::IntRect r = kontrolaKamere::PravougaonikSnimka(cam);
        EXPECT_EQ(r.width, c.pw);
        EXPECT_EQ(r.height, c.ph);
        // The view holds the visible part of the picture: 10 units wide unless the
        // picture is narrower, as high as the picture unless it is taller.
        EXPECT_NEAR(2 * p.polaVisine, std::min(c.s.y, 10.0f), 1e-4);
        EXPECT_NEAR(cam.ViewWidth(), std::min(c.s.x, 10.0f), 0.02);
        // On the same centre as the crop frame.
        const eng::Rect okvir = kontrolaKamere::ViewportZaEkran(c.w, c.h, klasa);
        EXPECT_NEAR(p.viewport.x + p.viewport.width / 2, okvir.x + okvir.width / 2, 1e-5);
        EXPECT_NEAR(p.viewport.y + p.viewport.height / 2, okvir.y + okvir.height / 2, 1e-5);
    }
}

TEST(StillView, OverlayHolderTakesThePicturesPart) {
    struct Case {
        int w, h;
        V k;
        V scale;
        float y;
    };
    const Case cases[] = {
        {1080, 1920, {1, 0.75f, 1}, {5.65f, 4.2375f, 0.1f}, 1.48f},
        {1080, 2500, {0.5f, 1, 1}, {2.16f, 4.32f, 0.1f}, 1.6195f},
        {1080, 2400, {1, 1, 1}, {4.5f, 4.5f, 0.1f}, 1.5115f},
        {1080, 2200, {1, 1, 1}, {4.909f, 4.909f, 0.1f}, 1.2625f},
        {1080, 2000, {1, 1, 1}, {5, 4.99f, 0.1f}, 1.805f},
        {1080, 1800, {1, 1, 1}, {6, 6, 0.1f}, 1.295f},
        {768, 1024, {1, 1, 1}, {6.25f, 6.25f, 0.1f}, 1.17f},
    };
    for (const Case& c : cases) {
        const auto m = kontrolaEfekataPrekoSlike::MestoZaEkran(c.w, c.h, Podesavanja::Klasifikuj(c.w, c.h), c.k);
        EXPECT_NEAR(m.skala.x, c.scale.x, 0.01f) << c.h;
        EXPECT_NEAR(m.skala.y, c.scale.y, 0.01f) << c.h;
        EXPECT_FLOAT_EQ(m.pozicija.y, c.y) << c.h;
        EXPECT_FLOAT_EQ(m.pozicija.z, 70.4f);
    }
}

class StillCapture : public StillScene {
protected:
    // Picks a picture, optionally zooms in, crops, and lets the still screen settle.
    void ToStill(int w, int h, bool fill) {
        Choose(Picture("p.png", w, h));
        ASSERT_TRUE(cropEkran->activeInHierarchy());
        if (fill) Key(eng::Key::Z);
        Key(eng::Key::C);
        ASSERT_TRUE(slikaEkran->activeInHierarchy());
        Seconds(1.5);
    }
    std::vector<std::string> Saved() const {
        std::vector<std::string> out;
        for (const std::string& f : eng::Files::ListFiles(dir / "Velmora"))
            if (eng::Files::FileName(f).rfind("Photo", 0) == 0) out.push_back(f);
        return out;
    }
};

TEST_F(StillCapture, SavedPictureIsTheViewportOfTheScreenAsShown) {
    Build(1080, 1920, /*render=*/true);
    ToStill(400, 300, false);
    // The controls over the view go during a capture; take the reference frame that way.
    auto* ui = slika->Interfejs_Za_Slikanje->GetComponent<kontrolaInterfejsSlikanje>();
    ui->Iskljuci_Dugmice_Pri_Slikanju_Slike_Iz_Galerije();
    Frames(2);
    const std::string ref = dir / "ref.png";
    engine->CaptureScreenshot(ref);
    Frames(1);
    const eng::IntRect p = kontrolaKamere::PravougaonikSnimka(*slika->KameraSaEfektima);
    EXPECT_EQ(p.width, 1080);
    EXPECT_EQ(p.height, 810);

    Tap(slika->screenshot_dugme);
    Seconds(1.5);
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    auto img = eng::LoadImageFile(saved[0]);
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img->width, 1080);
    EXPECT_EQ(img->height, 810);
    auto screen = eng::LoadImageFile(ref);
    ASSERT_TRUE(screen.ok());
    const eng::Image want = screen->BlockFromBottomLeft(p.x, p.y, p.width, p.height);
    EXPECT_TRUE(img->pixels == want.pixels) << "byte for byte the viewport of the screen";
    EXPECT_TRUE(galerija->activeSelf());
    EXPECT_FALSE(slikaEkran->activeSelf());
    EXPECT_EQ(Podesavanja::myUlazUGaleriju, UlazUGaleriju::ulazIzGalerijeUredjaja);
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_share);

    // The gallery's back returns here with the title animation of that way.
    Key(eng::Key::Escape);
    EXPECT_TRUE(slikaEkran->activeInHierarchy());
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_kameru_za_sliku);
    EXPECT_FALSE(slika->Za_Animaciju_Naslova->activeSelf());
    EXPECT_TRUE(slika->dugme_settings->activeSelf()) << "controls back after the capture";
}

TEST_F(StillCapture, FilledFrameOnANarrowScreenIsSavedAtTwiceItsWidth) {
    Build(720, 1280, /*render=*/true);
    ToStill(400, 300, true);
    Tap(slika->screenshot_dugme);
    Seconds(1.5);
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    auto img = eng::LoadImageFile(saved[0]);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img->width, 1440);
    EXPECT_EQ(img->height, 1440);
}

TEST_F(StillCapture, GivingUpBringsTheControlsBackAndSavesNothing) {
    Build(1080, 1920, /*render=*/false);  // no frame is drawn: no screen capture ever appears
    ToStill(400, 300, false);
    testsupport::ExpectError bezSlike("picture not saved: no screen capture within 5 s");
    testsupport::ExpectError bezCrtanja("skipped: rendering is off");
    Tap(slika->screenshot_dugme);
    Frames(2);
    EXPECT_TRUE(slika->Kolajder->activeSelf());
    EXPECT_FALSE(slika->dugme_settings->activeSelf());
    EXPECT_FALSE(slika->dugme_flashlight->activeSelf());
    Seconds(5.5);
    EXPECT_FALSE(slika->Kolajder->activeSelf());
    EXPECT_TRUE(slika->dugme_settings->activeSelf());
    EXPECT_TRUE(slika->dugme_flashlight->activeSelf());
    EXPECT_TRUE(Saved().empty()) << "no picture and no temporary file";
    EXPECT_FALSE(galerija->activeSelf());
    EXPECT_TRUE(slikaEkran->activeInHierarchy());
}

TEST_F(StillCapture, AFailedWriteSavesNothingAndSaysSo) {
    Build(1080, 1920, /*render=*/true);
    ToStill(400, 300, false);
    Tap(slika->screenshot_dugme);
    // Once the screen capture is there, the picture folder turns into a plain file: the
    // final picture cannot be written (whoever runs the test).
    const std::string folder = dir / "Velmora";
    for (int i = 0; i < 30 && eng::Files::ListFiles(folder).empty(); ++i) Frames(1);
    ASSERT_FALSE(eng::Files::ListFiles(folder).empty()) << "the screen capture appeared";
    testsupport::ExpectError nijeSacuvano("picture not saved");
    std::filesystem::rename(folder, dir / "moved");
    testsupport::WriteFile(folder, "not a folder");
    eng::Log::ClearRecent();
    Seconds(1.5);
    bool said = false;
    for (const auto& l : eng::Log::Recent()) said |= l.text.find("picture not saved") != std::string::npos;
    EXPECT_TRUE(said);
    for (const std::string& f : eng::Files::ListFiles(dir / "moved"))
        EXPECT_EQ(eng::Files::FileName(f).rfind("Photo0", 0), std::string::npos) << f;
    EXPECT_FALSE(galerija->activeSelf()) << "nothing to show";
    EXPECT_FALSE(slika->Kolajder->activeSelf());
    EXPECT_TRUE(slika->dugme_settings->activeSelf());
}

}  // namespace
