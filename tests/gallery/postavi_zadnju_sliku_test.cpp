// The last-device-picture thumbnail: loaded on switch-on only while its screen is
// visible, switched off when the stored path is empty, missing or not a picture.
#include "tests/gallery/gallery_scene.h"

#include "gallery/postavi_zadnju_sliku_iz_galerije.h"
#include "tests/support/log_expectations.h"

// Stores a picture path in the preferences, builds a holder with the thumbnail component and a
// picture child, then switches the holder on and looks at the child. The path has to be stored and
// the screen object's visibility set before that switch-on, because the result is checked right
// after it with no frame run in between. The material is shared by the child's renderer and the
// component, so a loaded picture shows up as a new main texture on it.
class ThumbnailTest : public GalleryScene {
protected:
    eng::GameObject *ekran = nullptr, *slika = nullptr, *drzac = nullptr;
    PostaviZadnjuSlikuIzGalerije* c = nullptr;

    void Napravi(bool ekranVidljiv) {
        eng::Scene& s = engine->scene();
        ekran = s.CreateObject("KameraEkran");
        ekran->SetActive(ekranVidljiv);
        drzac = s.CreateObject("dugme_galerija_kamera");
        slika = drzac->CreateChild("slika");
        // Position, scale and rotation all start away from the expected result, so the test can
        // tell that loading resets them to (0, 0, -1), (1, 1, 1) and 0.
        slika->localPosition = {3, 4, 5};
        slika->localScale = {2, 2, 2};
        slika->localRotation = 30;
        // The 2×2 starting texture cannot be mistaken for the 14×6 picture the first test stores.
        auto mat = eng::Resources::NewMaterial("thumb", std::make_shared<eng::Texture>(2, 2));
        slika->AddComponent<eng::MeshRenderer>(mat);
        c = drzac->AddComponent<PostaviZadnjuSlikuIzGalerije>();
        c->slikaIzGalerije = slika;
        c->finalalnaSlikaMat = mat;
        c->camera_ekran = ekran;
        // Inactive before the scene loads, so the switch-on under test is the test's own
        // SetActive(true).
        drzac->SetActive(false);
        s.Load();
    }
};

TEST_F(ThumbnailTest, LoadsTheStoredPictureWhileTheScreenIsVisible) {
    eng::Prefs::SetString("putanja_do_zadnje_slike", Slika("zadnja.png", 14, 6));
    Napravi(true);
    drzac->SetActive(true);
    EXPECT_TRUE(slika->activeSelf());
    ASSERT_TRUE(c->finalalnaSlikaMat->mainTexture);
    EXPECT_EQ(c->finalalnaSlikaMat->mainTexture->width(), 14);
    EXPECT_EQ(c->finalalnaSlikaMat->mainTexture->height(), 6);
    EXPECT_EQ(slika->localPosition, (eng::Vec3{0, 0, -1}));
    EXPECT_EQ(slika->localScale, (eng::Vec3{1, 1, 1}));
    EXPECT_EQ(slika->localRotation, 0.0f);
}

TEST_F(ThumbnailTest, SwitchedOffWithoutAUsablePicture) {
    // One declaration covers the whole loop: it accepts several matching lines but fails if none
    // comes.
    testsupport::ExpectError expected("PostaviZadnjuSlikuIzGalerije: cannot load");
    struct Slucaj {
        const char* opis;
        bool ekranVidljiv;
        std::string putanja;  // "-" : no key at all
    };
    for (const Slucaj& s : {Slucaj{"screen hidden", false, "valid"}, Slucaj{"no key", true, "-"},
                            Slucaj{"empty path", true, ""}, Slucaj{"missing file", true, "/nonexistent/x.png"},
                            Slucaj{"not a picture", true, "garbage"}}) {
        SCOPED_TRACE(s.opis);
        Pripremi(1080, 1920);
        // A good picture is stored for the hidden screen, so only the screen can be the reason the
        // thumbnail goes off.
        if (s.putanja == "valid") eng::Prefs::SetString("putanja_do_zadnje_slike", Slika("a.png", 8));
        else if (s.putanja == "garbage") eng::Prefs::SetString("putanja_do_zadnje_slike", Fajl("b.png", "nope"));
        else if (s.putanja != "-") eng::Prefs::SetString("putanja_do_zadnje_slike", s.putanja);
        Napravi(s.ekranVidljiv);
        drzac->SetActive(true);
        EXPECT_FALSE(slika->activeSelf());
    }
}
