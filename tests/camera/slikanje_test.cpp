// The capture sequence with rendering on: the saved picture is exactly the square view of
// the captured frame; same-second captures; and every way a capture can fail leaves no
// picture, no temporary file, and the screen usable again.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "effects/kontrola_efekata.h"
#include "kamera_okruzenje.h"
#include "tests/support/log_expectations.h"

namespace {

// This run's temporary screen capture of the fixed time's stamp.
std::string PrivremeniSnimak() { return "Photo1240131235907-" + std::to_string(getpid()) + ".png"; }

bool ZapisanoDelom(const std::string& deo) {
    for (const auto& l : eng::Log::Recent())
        if (l.text.find(deo) != std::string::npos) return true;
    return false;
}

using kamera_test::KameraOkruzenje;
using kamera_test::Opcije;

// 2024-01-31 23:59:07 UTC.
std::chrono::system_clock::time_point FiksnoVreme() {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 7;
    return std::chrono::system_clock::from_time_t(timegm(&t));
}

// A still "camera" (a picture file) so that the frame after the capture looks the same.
std::string NapraviSliku(const std::string& folder) {
    eng::Image img(320, 240);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.at(x, y);
            p[0] = uint8_t(x * 255 / img.width);
            p[1] = uint8_t(y * 255 / img.height);
            p[2] = uint8_t(((x / 20 + y / 20) % 2) ? 200 : 40);
            p[3] = 255;
        }
    const std::string put = folder + "/kamera.png";
    EXPECT_TRUE(eng::WritePngFile(put, img).ok());
    return put;
}

Opcije MirnaKamera(int w, int h, const std::string& slika) {
    Opcije o;
    o.sirina = w;
    o.visina = h;
    o.render = true;
    eng::CameraSpec c;
    c.name = "Still";
    c.rotation = 90;
    c.source = "image:" + slika;
    o.kamere = {c};
    return o;
}

class Slikanje : public ::testing::Test {
protected:
    testsupport::TempDir slike{"kamera"};
};

TEST_F(Slikanje, SavesExactlyTheSquareViewWithTheOverlay) {
    KameraOkruzenje t(MirnaKamera(480, 800, NapraviSliku(slike.path())));
    kontrolaKamere::Sada = FiksnoVreme;
    eng::Prefs::SetInt("indeks_kliknutog_dugmeta", 1);  // effect 1 has overlay 0
    t.OtvoriKameru();
    t.Frames(4);
    kontrolaKamere& k = *t.k;
    auto* fx = k.kontrola_efekata->GetComponent<kontrolaEfekata>();
    ASSERT_TRUE(fx->vinjete[0]->activeInHierarchy());
    const int okidanja = t.BrojZvuka(1);

    t.Dodirni(k.screenshot_dugme);
    // The frame just captured: controls and effect name hidden, the overlay on.
    for (eng::GameObject* d : {k.switch_kamera_dugme, k.dugme_timer, k.dugme_flashlight, k.dugme_settings})
        EXPECT_FALSE(d->activeInHierarchy()) << d->name;
    EXPECT_TRUE(fx->vinjete[0]->activeInHierarchy());
    EXPECT_TRUE(k.Kolajder->activeSelf());
    EXPECT_FALSE(k.TeksturaKamera->isPlaying());  // paused: the picture freezes
    EXPECT_EQ(t.BrojZvuka(1), okidanja + 1);      // shutter
    // Only the temporary capture is in the folder, and it is not a picture.
    EXPECT_EQ(t.SviFajlovi(), std::vector<std::string>{PrivremeniSnimak()});
    EXPECT_TRUE(t.Slike().empty());
    eng::Image okvir;
    t.engine->RenderTo(okvir, 2);  // a 480-wide screen is captured at twice its size

    t.Frames(20);
    ASSERT_EQ(t.SviFajlovi(), std::vector<std::string>{"Photo0240131235907.png"});
    auto slika = eng::LoadImageFile(t.Slike()[0]);
    ASSERT_TRUE(slika.ok()) << slika.error();
    EXPECT_EQ(slika->width, 960);
    EXPECT_EQ(slika->height, 957);
    eng::IntRect p = kontrolaKamere::PravougaonikSnimka(*k.KameraSaEfektima);
    const eng::Image ocekivano = okvir.BlockFromBottomLeft(p.x * 2, p.y * 2 + 3, p.width * 2, p.height * 2 - 3);
    ASSERT_EQ(ocekivano.width, slika->width);
    ASSERT_EQ(ocekivano.height, slika->height);
    EXPECT_TRUE(ocekivano.pixels == slika->pixels) << "the picture differs from the captured view";
    bool neprozirna = true;
    for (size_t i = 3; i < slika->pixels.size(); i += 4) neprozirna = neprozirna && slika->pixels[i] == 255;
    EXPECT_TRUE(neprozirna);

    // After the capture: gallery on, controls back, blocker off, overlays off, capture stopped.
    EXPECT_TRUE(eng::Log::Contains("zavrseno prvo cekanje"));
    EXPECT_TRUE(t.galerija->activeSelf());
    EXPECT_FALSE(k.Kolajder->activeSelf());
    for (eng::GameObject* d : {k.switch_kamera_dugme, k.dugme_timer, k.dugme_flashlight, k.dugme_settings})
        EXPECT_TRUE(d->activeSelf()) << d->name;
    EXPECT_FALSE(fx->vinjete[0]->activeInHierarchy());
    EXPECT_FALSE(k.TeksturaKamera->isPlaying());
    EXPECT_EQ(Podesavanja::myUlazUGaleriju, UlazUGaleriju::ulazIzSlikanjaKamere);
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share);
    EXPECT_FLOAT_EQ(k.SlikaPrava->localRotation, 0);
    EXPECT_FALSE(k.IsTaskRunning("ScreenApplicationShot"));

    // Two more in the same second keep the first and sort after it.
    t.galerija->SetActive(false);
    for (int i = 0; i < 2; ++i) {
        t.Dodirni(k.screenshot_dugme);
        t.Frames(20);
    }
    EXPECT_EQ(t.SviFajlovi(), (std::vector<std::string>{"Photo0240131235907.png", "Photo0240131235907_1.png",
                                                        "Photo0240131235907_2.png"}));
}

// The final file cannot be written (here: the file size limit, as on a full disk).
TEST_F(Slikanje, FinalWriteFailureSavesNothingAndComesBack) {
    testsupport::ExpectError expected("kontrolaKamere: picture not saved: Files: cannot write");
    KameraOkruzenje t(MirnaKamera(240, 400, NapraviSliku(slike.path())));
    kontrolaKamere::Sada = FiksnoVreme;
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    const int startova = t.BrojLinija("<color=white>Camera:</color> TeksturaKamera.Play()");
    t.Dodirni(k.screenshot_dugme);
    ASSERT_EQ(t.SviFajlovi(), std::vector<std::string>{PrivremeniSnimak()});

    rlimit stari{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &stari), 0);
    auto staraObrada = std::signal(SIGXFSZ, SIG_IGN);
    rlimit mali = stari;
    mali.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &mali), 0);
    for (int i = 0; i < 20 && k.IsTaskRunning("ScreenApplicationShot"); ++i) t.Frames(1);
    setrlimit(RLIMIT_FSIZE, &stari);
    std::signal(SIGXFSZ, staraObrada);

    EXPECT_FALSE(k.IsTaskRunning("ScreenApplicationShot"));
    EXPECT_TRUE(t.SviFajlovi().empty()) << "a partial picture or the temporary file was left";
    bool linija = false;
    for (const auto& l : eng::Log::Recent())
        linija = linija || (l.level == eng::LogLevel::Error && l.text.rfind("kontrolaKamere: picture not saved: ", 0) == 0);
    EXPECT_TRUE(linija);
    for (const auto& l : eng::Log::Recent()) EXPECT_EQ(l.text.find("picture saved"), std::string::npos) << l.text;
    EXPECT_FALSE(k.Kolajder->activeSelf());
    for (eng::GameObject* d : {k.switch_kamera_dugme, k.dugme_timer, k.dugme_flashlight, k.dugme_settings})
        EXPECT_TRUE(d->activeSelf()) << d->name;
    EXPECT_EQ(t.BrojLinija("<color=white>Camera:</color> TeksturaKamera.Play()"), startova + 1);
    ASSERT_TRUE(k.TeksturaKamera);
    EXPECT_TRUE(k.TeksturaKamera->isPlaying());
    EXPECT_FALSE(t.galerija->activeSelf());

    // And the next capture works.
    t.Dodirni(k.screenshot_dugme);
    t.Frames(20);
    EXPECT_EQ(t.Slike().size(), 1u);
    EXPECT_TRUE(t.galerija->activeSelf());
}

// The picture folder became a regular file: the screen capture itself cannot be written.
// The engine says so, and the capture ends at once instead of waiting out its 5 s.
TEST_F(Slikanje, UnwritableFolderEndsTheCaptureAtOnce) {
    testsupport::ExpectError expected1("Engine: screen capture to ");
    testsupport::ExpectError expected2("kontrolaKamere: picture not saved: the screen capture failed");
    KameraOkruzenje t(MirnaKamera(240, 400, NapraviSliku(slike.path())));
    kontrolaKamere::Sada = FiksnoVreme;
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    std::filesystem::remove_all(t.Folder());
    ASSERT_TRUE(eng::Files::WriteAll(t.Folder(), std::vector<uint8_t>{'x'}).ok());
    t.Dodirni(k.screenshot_dugme);
    t.Frames(4);
    EXPECT_FALSE(k.IsTaskRunning("ScreenApplicationShot"));
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error, "kontrolaKamere: picture not saved: the screen capture failed: "
                                                         "Files: cannot write " + t.Folder() + "/" + PrivremeniSnimak() +
                                                         ": Not a directory"));
    EXPECT_FALSE(ZapisanoDelom("no screen capture within 5 s"));
    EXPECT_FALSE(k.Kolajder->activeSelf());
    EXPECT_TRUE(k.dugme_timer->activeSelf());
    EXPECT_TRUE(k.dugme_settings->activeSelf());
    ASSERT_TRUE(k.TeksturaKamera);
    EXPECT_TRUE(k.TeksturaKamera->isPlaying());
    EXPECT_FALSE(t.galerija->activeSelf());
    EXPECT_TRUE(eng::Files::FileExists(t.Folder()));  // still the stray file, nothing beside it
    EXPECT_EQ(eng::Files::ReadAll(t.Folder())->size(), 1u);
}

// Without rendering no screen capture is made, which the engine reports at once. A
// leftover temporary file of the same second (an interrupted capture) must not be taken
// for this capture's screen shot.
TEST_F(Slikanje, FailedCaptureNeverTakesALeftoverForTheCapture) {
    testsupport::ExpectError expected1("Engine: screen capture /");
    testsupport::ExpectError expected2("kontrolaKamere: picture not saved: the screen capture failed");
    Opcije o;
    o.sirina = 480;
    o.visina = 800;
    KameraOkruzenje t(o);
    kontrolaKamere::Sada = FiksnoVreme;
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    eng::Image stara(960, 1600);
    stara.Fill(10, 200, 10, 255);
    ASSERT_TRUE(eng::WritePngFile(t.Folder() + "/" + PrivremeniSnimak(), stara, eng::PngLevel::Stored).ok());

    t.Dodirni(k.screenshot_dugme);
    t.Frames(4);
    EXPECT_FALSE(k.IsTaskRunning("ScreenApplicationShot"));
    EXPECT_TRUE(t.SviFajlovi().empty());
    EXPECT_TRUE(eng::Log::Contains(eng::LogLevel::Error,
                                   "kontrolaKamere: picture not saved: the screen capture failed: "
                                   "Engine: screen capture skipped: rendering is off"));
    EXPECT_FALSE(ZapisanoDelom("no screen capture within 5 s"));
    EXPECT_FALSE(eng::Log::Contains("zavrseno prvo cekanje"));
    EXPECT_FALSE(k.Kolajder->activeSelf());
    EXPECT_TRUE(k.dugme_flashlight->activeSelf());
    EXPECT_FALSE(t.galerija->activeSelf());
}

// Leaving the screen in the middle of a capture stops it; what it left is no picture, and
// the next appearance is clean.
TEST_F(Slikanje, LeavingMidCaptureLeavesNoPicture) {
    KameraOkruzenje t(MirnaKamera(240, 400, NapraviSliku(slike.path())));
    t.OtvoriKameru();
    kontrolaKamere& k = *t.k;
    t.Dodirni(k.screenshot_dugme);
    eng::Input::FeedKey(eng::Key::Escape, true);
    t.Frames(1);
    eng::Input::FeedKey(eng::Key::Escape, false);
    t.Frames(2);
    ASSERT_FALSE(t.ekran->activeSelf());
    t.Frames(30);
    EXPECT_TRUE(t.Slike().empty());
    EXPECT_FALSE(t.galerija->activeSelf());
    t.OtvoriKameru();
    EXPECT_FALSE(k.Kolajder->activeSelf());
    for (eng::GameObject* d : {k.switch_kamera_dugme, k.dugme_timer, k.dugme_flashlight, k.dugme_settings})
        EXPECT_TRUE(d->activeSelf()) << d->name;
}

}  // namespace
