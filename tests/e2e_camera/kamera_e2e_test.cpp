// End to end: the real velmora binary, headless, driven by scripts. Start screen → camera
// → capture (the saved picture is the square view of the captured frame), the 6-second
// self-timer, a refused camera permission, and the camera order of a three-camera phone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_app.h"
#include "camera/kontrola_kamere.h"
#include "core/podesavanja.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "tests/support/run_app.h"

namespace {

class Pokretanje : public ::testing::Test {
protected:
    void SetUp() override {
        koren = folder.path();
        ASSERT_FALSE(koren.empty());
        podaci = koren + "/data";
    }

    void Pisi(const std::string& put, const std::string& tekst) {
        std::ofstream f(put);
        f << tekst;
    }

    // Runs velmora with the script; returns the exit status (the output goes to `izlaz`).
    int Pokreni(const std::string& skripta, const std::vector<std::string>& dodatno) {
        Pisi(koren + "/skripta.vms", skripta);
        std::vector<std::string> args{"--headless", "--log-level", "error", "--data-dir", podaci,
                                      "--script", koren + "/skripta.vms"};
        args.insert(args.end(), dodatno.begin(), dodatno.end());
        const testsupport::AppRun r = testsupport::RunVelmora(args, {"XDG_PICTURES_DIR=" + koren + "/pictures"});
        izlaz = r.output;
        return r.status;
    }

    std::vector<std::string> Log() const {
        std::ifstream f(podaci + "/velmora.log");
        std::vector<std::string> out;
        for (std::string l; std::getline(f, l);) out.push_back(l);
        return out;
    }
    // Lines that start with `pocetak` (the time stamp and level tag taken off), in order.
    std::vector<std::string> Linije(const std::string& pocetak) const {
        std::vector<std::string> out;
        for (const auto& l : Log()) {
            const std::string t = testsupport::LogLineText(l);
            if (t.rfind(pocetak, 0) == 0) out.push_back(t);
        }
        return out;
    }
    std::vector<std::string> Slike() const {
        std::vector<std::string> out;
        for (const auto& p : eng::Files::ListFiles(podaci + "/Velmora"))
            if (eng::Files::FileName(p).find("Photo0") != std::string::npos) out.push_back(p);
        return out;
    }

    // A still picture as the camera, so the frame after the capture shows the same.
    std::string SlikaZaKameru() {
        eng::Image img(400, 300);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint8_t* p = img.at(x, y);
                p[0] = uint8_t(40 + x * 200 / img.width);
                p[1] = uint8_t(30 + y * 180 / img.height);
                p[2] = uint8_t((x / 25 + y / 25) % 2 ? 190 : 60);
                p[3] = 255;
            }
        const std::string put = koren + "/kamera.png";
        EXPECT_TRUE(eng::WritePngFile(put, img).ok());
        return put;
    }

    testsupport::TempDir folder{"e2e-kamera"};
    std::string koren, podaci, izlaz;
};

// The capture rectangle of a w × h screen, as the camera screen computes it.
eng::IntRect Pravougaonik(int w, int h) {
    eng::EngineConfig cfg;
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    cfg.render = false;
    eng::Engine engine(cfg);
    eng::Camera* kam = engine.scene().CreateObject("k")->AddComponent<eng::Camera>();
    kam->viewport = kontrolaKamere::ViewportZaEkran(w, h, Podesavanja::Klasifikuj(w, h));
    return kontrolaKamere::PravougaonikSnimka(*kam);
}

struct Ekran {
    int w, h, uvecanje;
    int sirina, visina;  // the picture
};

// Start → camera → an effect with an overlay → capture. The screenshot right after the
// release shows the captured frame (controls still hidden, camera frozen); the picture
// must be exactly its square view without the bottom three rows.
TEST_F(Pokretanje, CaptureSavesTheSquareViewOfTheCapturedFrame) {
    const Ekran ekrani[] = {{1080, 1920, 1, 1080, 1077}, {480, 800, 2, 960, 957}};
    const std::string kamera = SlikaZaKameru();
    for (const Ekran& e : ekrani) {
        SCOPED_TRACE(std::to_string(e.w) + "x" + std::to_string(e.h));
        std::filesystem::remove_all(podaci);
        const std::string snimak = koren + "/snimak.png";
        std::ostringstream s;
        s << "tap @dugme_camera\nwait 1.6\n"
          << "tap @efekat_2\nwait 1.2\n"  // "Instant": overlay 1
          << "tap @screenshot_dugme\n"
          << "screenshot " << snimak << " " << e.uvecanje << "\n"
          << "wait 1\nquit\n";
        ASSERT_EQ(Pokreni(s.str(), {"--screen", std::to_string(e.w) + "x" + std::to_string(e.h),
                                        "--camera", "image:" + kamera}),
                  0);
        const auto slike = Slike();
        ASSERT_EQ(slike.size(), 1u);
        const std::string ime = eng::Files::FileName(slike[0]);
        EXPECT_EQ(ime.size(), std::string("Photo0yyMMddHHmmss.png").size()) << ime;
        EXPECT_EQ(Linije("<color=yellow>INDEX: 1</color>").size(), 1u);  // the overlay was on
        EXPECT_EQ(Linije("kontrolaKamere: picture saved: ").size(), 1u);
        EXPECT_EQ(Linije("OnEnableKontrolaGalerije").size(), 1u);

        auto slika = eng::LoadImageFile(slike[0]);
        ASSERT_TRUE(slika.ok()) << slika.error();
        EXPECT_EQ(slika->width, e.sirina);
        EXPECT_EQ(slika->height, e.visina);
        auto okvir = eng::LoadImageFile(snimak);
        ASSERT_TRUE(okvir.ok()) << okvir.error();
        ASSERT_EQ(okvir->width, e.w * e.uvecanje);
        const eng::IntRect p = Pravougaonik(e.w, e.h);
        const int m = e.uvecanje;
        const eng::Image pogled = okvir->BlockFromBottomLeft(p.x * m, p.y * m + 3, p.width * m, p.height * m - 3);
        ASSERT_EQ(pogled.width, slika->width);
        ASSERT_EQ(pogled.height, slika->height);
        EXPECT_TRUE(pogled.pixels == slika->pixels) << "the picture is not the view of the captured frame";
    }
}

TEST_F(Pokretanje, SixSecondTimerCountsDownThenCapturesAndIgnoresButtons) {
    const std::string skripta =
        "tap @dugme_camera\nwait 1.6\n"
        "tap @dugme_timer\ntap @dugme_timer\nwait 0.2\n"
        "tap @screenshot_dugme\nwait 0.5\n"
        // During the countdown: none of these may act.
        "tap @dugme_timer\ntap @switch_kamera_dugme\ntap @dugme_flashlight\ntap @back_dugme\n"
        "wait 4\n"
        "screenshot " + koren + "/odbrojavanje.png\n"
        "wait 2.5\nquit\n";
    ASSERT_EQ(Pokreni(skripta, {"--screen", "540x960", "--camera", "synthetic"}), 0);
    std::vector<std::string> brojevi;
    for (const auto& l : Linije("kontrolaKamere: odbrojavanje ")) brojevi.push_back(l.substr(29));
    EXPECT_EQ(brojevi, (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(Slike().size(), 1u);
    // No camera switch (one camera start only), no shuffle sound, no return to the start
    // screen: the capture still went to the gallery.
    EXPECT_EQ(Linije("<color=white>Camera:</color> TeksturaKamera.Play()").size(), 1u);
    EXPECT_EQ(Linije("kontrolaPocetniEkran -> PALJENJE POCETNOG EKRANA").size(), 1u);
    EXPECT_EQ(Linije("OnEnableKontrolaGalerije").size(), 1u);
    // The picture came only after the screenshot taken 4.5 s into the 6 s countdown.
    const auto& log = Log();
    size_t snimakLinija = 0, saved = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].find("Headless: screenshot") != std::string::npos) snimakLinija = i;
        if (log[i].find("picture saved") != std::string::npos) saved = i;
    }
    EXPECT_LT(snimakLinija, saved);
}

TEST_F(Pokretanje, RefusedCameraPermissionKeepsTheStartScreenAndAsksAgain) {
    Pisi(koren + "/profil.txt", "permission android.permission.CAMERA = deny\n");
    ASSERT_EQ(Pokreni("tap @dugme_camera\nwait 2\ntap @dugme_camera\nwait 2\n"
                      "screenshot " + koren + "/pocetni.png\nquit\n",
                      {"--screen", "540x960", "--camera", "synthetic", "--device-profile", koren + "/profil.txt"}),
              0);
    EXPECT_EQ(Linije("Device: permission android.permission.CAMERA requested").size(), 2u);
    EXPECT_TRUE(Linije("OnEnableKontrolaKamere").empty());
    // The screenshot command needs its target: the start screen's button was still there.
    EXPECT_TRUE(eng::Files::FileExists(koren + "/pocetni.png"));
    EXPECT_TRUE(Linije("kontrolaPocetniEkran -> DobioPermisijuZaKameru").empty());
}

TEST_F(Pokretanje, ThreeCameraPhoneOpensTheLastFrontOneThenSwitchesZeroOne) {
    Pisi(koren + "/profil.txt",
         "camera = name=\"Rear\", facing=back, sizes=640x360\n"
         "camera = name=\"Front\", facing=front, sizes=640x360\n"
         "camera = name=\"Front wide\", facing=front, sizes=640x480, rotation=270\n");
    ASSERT_EQ(Pokreni("tap @dugme_camera\nwait 1.6\n"
                      "tap @switch_kamera_dugme\nwait 0.6\n"
                      "tap @switch_kamera_dugme\nwait 0.6\nquit\n",
                      {"--screen", "540x960", "--device-profile", koren + "/profil.txt"}),
              0);
    EXPECT_EQ(Linije("kontrolaKamere: camera "),
              (std::vector<std::string>{"kontrolaKamere: camera 2 \"Front wide\"", "kontrolaKamere: camera 0 \"Rear\"",
                                        "kontrolaKamere: camera 1 \"Front\""}));
    EXPECT_EQ(Linije("Camera: opened "),
              (std::vector<std::string>{"Camera: opened Front wide", "Camera: opened Rear", "Camera: opened Front"}));
}

}  // namespace
