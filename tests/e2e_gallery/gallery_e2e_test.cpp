// End to end: the real velmora binary, headless, on a 540 × 960 screen with the synthetic
// camera. Captures open the gallery on the newest picture; paging wraps both ways; one
// picture does not page; the share button shares the shown picture one second after the
// release; back returns to the live camera, home to the start screen; a picture added
// while the app is in the background is shown after the return; a capture always enters
// the gallery on itself, whatever name sorts after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_app.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "tests/support/run_app.h"

namespace {

namespace fs = std::filesystem;

// Start → camera → capture; the gallery is open at the end.
constexpr const char* kSlikaj =
    "tap @dugme_camera\n"
    "wait 1.5\n"
    "tap @screenshot_dugme\n"
    "wait 2\n";
// Back to the camera, a little more than a second (the pictures' names), capture again.
constexpr const char* kJosJedna =
    "tap @dugme_back\n"
    "wait 1.2\n"
    "tap @screenshot_dugme\n"
    "wait 2\n";

class GalerijaE2E : public ::testing::Test {
protected:
    void SetUp() override {
        koren = folder.path();
        ASSERT_FALSE(koren.empty());
        podaci = koren + "/data";
        album = koren + "/pictures/Velmora";
    }

    int Pokreni(const std::string& skripta) {
        std::ofstream(koren + "/skripta.vms") << skripta;
        const testsupport::AppRun r = testsupport::RunVelmora(
            {"--headless", "--camera", "synthetic", "--screen", "540x960", "--log-level", "error", "--data-dir",
             podaci, "--script", koren + "/skripta.vms"},
            {"XDG_PICTURES_DIR=" + koren + "/pictures"});
        izlaz = r.output;
        return r.status;
    }
    std::string Izlaz() const { return izlaz; }

    std::vector<std::string> Log() const {
        std::ifstream f(podaci + "/velmora.log");
        std::vector<std::string> out;
        for (std::string l; std::getline(f, l);) out.push_back(testsupport::LogLineText(l));
        return out;
    }
    // Log lines starting with `pocetak`, in order, with the prefix taken off.
    std::vector<std::string> Linije(const std::string& pocetak) const {
        std::vector<std::string> out;
        for (const auto& l : Log())
            if (l.rfind(pocetak, 0) == 0) out.push_back(l.substr(pocetak.size()));
        return out;
    }
    int Broj(const std::string& linija) const {
        int n = 0;
        for (const auto& l : Log()) n += l == linija;
        return n;
    }
    std::vector<std::string> Slike() const {
        std::vector<std::string> out;
        for (const auto& p : eng::Files::ListFiles(podaci + "/Velmora"))
            if (eng::Files::FileName(p).find("Photo0") != std::string::npos) out.push_back(p);
        return out;
    }
    std::vector<std::string> Deljenja() const {
        std::ifstream in(podaci + "/share-requests.log");
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    size_t UAlbumu() const {
        if (!fs::is_directory(album)) return 0;
        size_t n = 0;
        for (auto& e : fs::directory_iterator(album)) n += e.is_regular_file();
        return n;
    }

    testsupport::TempDir folder{"e2e-galerija"};
    std::string koren, podaci, album, izlaz;
};

TEST_F(GalerijaE2E, ThreeCapturesShowTheNewestAndPagingWraps) {
    const std::string skripta = std::string(kSlikaj) + kJosJedna + kJosJedna +
                                "tap @dugme_sledeca_slika\nwait 1\n"   // last → first
                                "tap @dugme_prethodna_slika\nwait 1\n" // first → last
                                "tap @dugme_prethodna_slika\nwait 1\n"
                                "quit\n";
    ASSERT_EQ(Pokreni(skripta), 0) << Izlaz();
    const auto s = Slike();
    ASSERT_EQ(s.size(), 3u) << Izlaz();
    // Each entry shows the newest picture, then next wraps to the first and previous
    // back to the last.
    EXPECT_EQ(Linije("Prikazuje : "), (std::vector<std::string>{s[0], s[1], s[2], s[0], s[2], s[1]}));
    // Each entry put its newest picture into the album; back told the camera twice.
    EXPECT_EQ(UAlbumu(), 3u);
    EXPECT_EQ(Broj("kontrolaKamere: PovratakIzGalerije"), 2);
}

TEST_F(GalerijaE2E, OnePictureDoesNotPage) {
    ASSERT_EQ(Pokreni(std::string(kSlikaj) +
                      "tap @dugme_sledeca_slika\nwait 1\ntap @dugme_prethodna_slika\nwait 1\nquit\n"),
              0)
        << Izlaz();
    ASSERT_EQ(Slike().size(), 1u);
    EXPECT_EQ(Linije("Prikazuje : "), std::vector<std::string>{Slike()[0]});
}

TEST_F(GalerijaE2E, ShareRequestComesOneSecondAfterTheRelease) {
    // 0.9 s after the release nothing is shared yet.
    ASSERT_EQ(Pokreni(std::string(kSlikaj) + "tap @dugme_share_0\nwait 0.9\nquit\n"), 0) << Izlaz();
    EXPECT_TRUE(Deljenja().empty());
    fs::remove_all(podaci);

    // 0.2 s later it is: one request with the shown picture and the chooser.
    ASSERT_EQ(Pokreni(std::string(kSlikaj) + "tap @dugme_share_0\nwait 0.9\nwait 0.2\n" +
                      // a release off the button shares nothing
                      "press @dugme_share_0\nmove 270 400\nrelease\nwait 1.5\nquit\n"),
              0)
        << Izlaz();
    ASSERT_EQ(Slike().size(), 1u);
    EXPECT_EQ(Deljenja(), std::vector<std::string>{Slike()[0] + "\tdefault_share"});
    EXPECT_EQ(Linije("Share-uj sliku uz pomoc : "), std::vector<std::string>{"default_share"});
}

TEST_F(GalerijaE2E, BackReturnsToTheCameraAndHomeToTheStartScreen) {
    // Back: the camera screen comes back (its appearance runs again) and its controller
    // hears of the return; a second capture from it opens the gallery again. Home: the
    // start screen's camera button works again.
    ASSERT_EQ(Pokreni(std::string(kSlikaj) + kJosJedna + "tap @dugme_home\nwait 0.5\ntap @dugme_camera\nwait 1\nquit\n"),
              0)
        << Izlaz();
    EXPECT_EQ(Broj("kontrolaKamere: PovratakIzGalerije"), 1);
    EXPECT_EQ(Broj("OnEnableKontrolaKamere"), 3);
    EXPECT_EQ(Broj("OnEnableKontrolaGalerije"), 2);
    EXPECT_EQ(Slike().size(), 2u);
}

TEST_F(GalerijaE2E, AfterResumeTheNewestPictureIsShownAndShared) {
    // Two pictures; page back to the older one, leave and return (as from a share sheet):
    // the folder is listed again and the newest picture is shown, selected and shared.
    const std::string skripta = std::string(kSlikaj) + kJosJedna +
                                "tap @dugme_prethodna_slika\nwait 1\n"
                                "pause\nwait 0.5\nresume\nframes 2\n"
                                "tap @dugme_share_0\nwait 1.2\nquit\n";
    ASSERT_EQ(Pokreni(skripta), 0) << Izlaz();
    const auto slike = Slike();
    ASSERT_EQ(slike.size(), 2u) << Izlaz();
    const auto prikazi = Linije("Prikazuje : ");
    ASSERT_GE(prikazi.size(), 3u);
    EXPECT_EQ(prikazi[prikazi.size() - 2], slike[0]) << "previous showed the older picture";
    EXPECT_EQ(prikazi.back(), slike[1]) << "the resume shows the newest again";
    EXPECT_EQ(Deljenja(), std::vector<std::string>{slike[1] + "\tdefault_share"});
}

// A picture whose name sorts after every capture does not take a capture's place: each
// capture enters the gallery on itself, and the album gets exactly the two captures.
TEST_F(GalerijaE2E, EachCaptureEntersTheGalleryOnItselfWhateverSortsAfterIt) {
    fs::create_directories(podaci + "/Velmora");
    eng::Image img(32, 32);
    img.Fill(20, 120, 220, 255);
    ASSERT_TRUE(eng::WritePngFile(podaci + "/Velmora/zPhoto0.png", img));
    ASSERT_EQ(Pokreni(std::string(kSlikaj) + kJosJedna + "quit\n"), 0) << Izlaz();
    auto s = Slike();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s.back(), podaci + "/Velmora/zPhoto0.png");
    EXPECT_EQ(Linije("Prikazuje : "), (std::vector<std::string>{s[0], s[1]}));
    EXPECT_EQ(Broj("Zapamti sliku"), 2);
    EXPECT_EQ(UAlbumu(), 2u);
    EXPECT_TRUE(fs::exists(album + "/" + eng::Files::FileName(s[0])));
    EXPECT_TRUE(fs::exists(album + "/" + eng::Files::FileName(s[1])));
    EXPECT_FALSE(fs::exists(album + "/zPhoto0.png"));
}

}  // namespace
