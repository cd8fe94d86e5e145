// The real gallery screen (BuildGalleryScreen) in a small scene: a main camera, the hub,
// the device bridge, the sound player, the title animator, and stand-ins for the start,
// live camera and still-image screens whose controllers write down the messages they
// get. Each test gets a temporary data folder, an in-memory preference store and a
// headless desktop device whose album lives in the temporary folder.
#pragma once

#include "tests/support/headless_device.h"
#include "tests/support/scene_kit.h"
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scene_context.h"
#include "core/komunikacija.h"
#include "core/miscellaneous_helper.h"
#include "core/podesavanja.h"
#include "gallery/kontrola_galerije.h"
#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/animation.h"
#include "platform/engine/audio.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "tests/support/temp_dir.h"
#include "ui/animacije_naslova.h"

// Writes down the named messages it receives (any argument).
class Primalac : public eng::Component {
public:
    explicit Primalac(std::vector<std::string> imena) {
        for (const std::string& ime : imena)
            OnMessage(ime, std::function<void()>([this, ime] { primljeno.push_back(ime); }));
    }
    std::vector<std::string> primljeno;
};

class GalleryScene : public ::testing::Test {
protected:
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<testsupport::TempDir> folder_;
    std::filesystem::path dir;
    std::string folder;  // the picture folder
    std::string album;   // the device gallery's "Velmora" album
    eng::Camera* cam = nullptr;
    Zvuci* zvuci = nullptr;
    eng::GameObject *galerija = nullptr, *pocetni = nullptr, *kamera = nullptr, *holder = nullptr,
                    *zaSliku = nullptr;
    Primalac* kameraPrimalac = nullptr;
    Primalac* zaSlikuPrimalac = nullptr;
    kontrolaGalerije* k = nullptr;

    void SetUp() override { Pripremi(1080, 1920); }

    // Fresh folders, store and device for a screen of w × h (tests of other shapes call it again).
    void Pripremi(int w, int h) {
        engine.reset();
        folder_.reset();  // the previous shape's folder goes first
        folder_ = std::make_unique<testsupport::TempDir>("gallery");
        ASSERT_FALSE(folder_->path().empty());
        dir = folder_->path();
        eng::Files::SetPersistentDataPath(dir.string());
        folder = (dir / "Velmora").string();
        album = (dir / "pics" / "Velmora").string();
        ASSERT_TRUE(eng::Prefs::Open(""));
        eng::Prefs::DeleteAll();
        eng::Log::ClearRecent();
        eng::Input::Reset();
        Podesavanja::VratiPocetneVrednosti();
        Podesavanja::myAspectRatio = Podesavanja::Klasifikuj(w, h);
        testsupport::InstallHeadlessDevice(dir.string(), (dir / "pics").string());
        eng::EngineConfig cfg;
        cfg.render = false;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        engine = std::make_unique<eng::Engine>(cfg);
        std::filesystem::create_directories(folder);
    }

    void TearDown() override {
        engine.reset();
        eng::Input::Reset();
        eng::Prefs::Close();
        folder_.reset();
    }

    // Builds and loads the scene (the gallery stays off).
    void Build() {
        eng::Scene& s = engine->scene();
        SceneContext ctx{s, engine->screenWidth(), engine->screenHeight()};
        eng::GameObject* camObj = s.CreateObject("MainCamera");
        camObj->localPosition = {0, 0, -10};
        cam = camObj->AddComponent<eng::Camera>();
        cam->orthographicSize = 5;
        cam->isMain = true;
        ctx.mainCameraObject = camObj;
        ctx.mainCamera = cam;

        s.CreateObject("Komunikacija")->AddComponent<Komunikacija>();
        s.CreateObject("MiscellaneousHelper")->AddComponent<MiscellaneousHelper>();
        zvuci = testsupport::AddSounds(s);
        testsupport::AddTitles(s);

        pocetni = s.CreateObject("PocetniEkran");
        pocetni->SetActive(false);
        kamera = s.CreateObject("KameraEkran");
        holder = kamera->CreateChild("HolderKamera");
        kameraPrimalac = holder->AddComponent<Primalac>(std::vector<std::string>{"PovratakIzGalerije"});
        zaSliku = s.CreateObject("KameraZaSliku");
        zaSlikuPrimalac = zaSliku->CreateChild("HolderKameraZaSliku")
                              ->AddComponent<Primalac>(std::vector<std::string>{"PovratakIzGalerije"});
        zaSliku->SetActive(false);

        galerija = BuildGalleryScreen(ctx);
        for (auto& korak : ctx.wiring) korak();
        k = galerija->Find("kontrola_share_menija")->GetComponent<kontrolaGalerije>();
        s.Load();
    }

    // A valid PNG of w × h in the picture folder (every pixel the same grey `v`).
    std::string Slika(const std::string& ime, int w, int h = 8, uint8_t v = 90) {
        eng::Image img(w, h);
        img.Fill(v, v, v, 255);
        const std::string put = folder + "/" + ime;
        EXPECT_TRUE(eng::WritePngFile(put, img));
        return put;
    }
    std::string Fajl(const std::string& ime, const std::string& sadrzaj) {
        const std::string put = folder + "/" + ime;
        std::ofstream(put, std::ios::binary) << sadrzaj;
        return put;
    }

    // Opens the gallery from the live camera, as a capture does, and lets the first show
    // and the save run.
    void Otvori(Prelazi_Iz_Ekrana_U_Ekran prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_u_share) {
        Podesavanja::trenutni_prelaz = prelaz;
        galerija->SetActive(true);
        Run(0.3);
    }

    int ShownWidth() const { return k->mat_slike->mainTexture ? k->mat_slike->mainTexture->width() : -1; }

    void Frames(int n) { testsupport::RunFrames(*engine, n); }
    void Run(double seconds) { testsupport::RunSeconds(*engine, seconds); }
    eng::Vec2 Ekran(const eng::GameObject* o) const { return testsupport::OnScreen(cam, o); }
    void Press(eng::Vec2 p) { testsupport::Press(*engine, p); }
    void Release(eng::Vec2 p) { testsupport::Release(*engine, p); }
    void Tap(const eng::GameObject* o) { testsupport::Tap(*engine, cam, o); }
    void Key(eng::Key key) {
        eng::Input::FeedKey(key, true);
        engine->Frame();
        eng::Input::FeedKey(key, false);
        engine->Frame();
    }

    int Clicks() const { return zvuci->zvuci_sve[0]->playCount(); }

    std::vector<std::string> ShareLines() const {
        std::vector<std::string> out;
        std::ifstream in(dir / "share-requests.log");
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    size_t AlbumCount() const {
        if (!std::filesystem::exists(album)) return 0;
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(album)) n += e.is_regular_file();
        return n;
    }
};
