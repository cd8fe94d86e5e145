// Test surroundings of the live camera screen: a fresh data folder and preference store,
// a headless device, the camera devices of the test, the long-lived objects the screen
// talks to (shared state, hub, bridge, sounds, titles, start screen) made by hand, and the
// real camera screen from BuildCameraScreen.
#pragma once

#include "tests/support/headless_device.h"
#include "tests/support/scene_kit.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/scene_context.h"
#include "app/screens/camera_screen.h"
#include "camera/kontrola_interfejs_slikanje.h"
#include "camera/kontrola_kamere.h"
#include "core/komunikacija.h"
#include "core/kontrola_pocetni_ekran.h"
#include "core/miscellaneous_helper.h"
#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/camera/capture.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/animation.h"
#include "platform/engine/audio.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "tests/support/temp_dir.h"
#include "ui/animacije_naslova.h"

namespace kamera_test {

// Builds the description of one synthetic camera, so no real device is needed. Its size list holds
// the single entry w by h, which leaves just one size to choose from; a test of size selection has
// to add further entries itself.
inline eng::CameraSpec Kamera(const std::string& ime, bool prednja, int w = 640, int h = 360, int ugao = 90) {
    eng::CameraSpec c;
    c.name = ime;
    c.frontFacing = prednja;
    c.sizes = {{w, h}};
    c.rotation = ugao;
    c.source = "synthetic";
    return c;
}

// Drives the camera system from the engine's frame loop: UpdateAll runs before each frame. The
// engine is given a pointer to this object, so it is registered in the constructor and taken out
// in the destructor while both still exist.
class CameraHook : public eng::FrameHook {
public:
    void BeforeFrame() override { eng::CameraSystem::UpdateAll(); }
};

// What a test can vary, read once while the surroundings are built; changing opcije afterwards
// does not rebuild the scene. By default there is a rear and a front camera, nothing is rendered,
// and no permission answer is preset.
struct Opcije {
    int sirina = 1080, visina = 1920;
    bool render = false;
    std::vector<eng::CameraSpec> kamere{Kamera("Rear", false), Kamera("Front", true)};
    std::map<std::string, eng::PermissionAnswer> dozvole;
};

class KameraOkruzenje {
public:
    explicit KameraOkruzenje(Opcije o = {}) : opcije(std::move(o)) {
        eng::Log::ClearRecent();
        eng::Files::SetPersistentDataPath(podaci.path());
        EXPECT_TRUE(eng::Prefs::Open("").ok());
        // These statics outlive a single test, so pointers left by an earlier scene and a clock
        // replaced by an earlier test are reset before any new component can read them.
        Podesavanja::VratiPocetneVrednosti();
        Komunikacija::Sistem = nullptr;
        Komunikacija::broj_rate_a = 0;
        Zvuci::mZvuci = nullptr;
        AnimacijeNaslova::Anim = nullptr;
        MiscellaneousHelper::_instance = nullptr;
        kontrolaKamere::Sada = [] { return std::chrono::system_clock::now(); };

        // The permission answers and the cameras are in place before the engine and the scene are
        // made, because Napravi already runs a frame at its end.
        eng::DeviceProfile profil;
        profil.permissions = opcije.dozvole;
        testsupport::InstallHeadlessDevice(podaci.path(), podaci.path() + "/pictures", profil);

        eng::CameraSystemOptions c;
        c.profileCameras = opcije.kamere;
        eng::CameraSystem::Configure(c);

        eng::EngineConfig cfg;
        cfg.screenWidth = opcije.sirina;
        cfg.screenHeight = opcije.visina;
        cfg.render = opcije.render;
        cfg.renderThreads = 2;
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddFrameHook(&hook);
        Napravi();
    }

    // Tears down in dependency order: the hook leaves while the engine exists, then the engine
    // goes with its scene, and only then do the cameras and the preferences close, so components
    // can still reach both while they are destroyed. The statics are cleared last, as they would
    // otherwise point into the destroyed scene.
    ~KameraOkruzenje() {
        engine->RemoveFrameHook(&hook);
        engine.reset();
        eng::CameraSystem::Shutdown();
        eng::Prefs::Close();
        Komunikacija::Sistem = nullptr;
        Zvuci::mZvuci = nullptr;
        AnimacijeNaslova::Anim = nullptr;
        MiscellaneousHelper::_instance = nullptr;
        Podesavanja::VratiPocetneVrednosti();
        kontrolaKamere::Sada = [] { return std::chrono::system_clock::now(); };
    }

    eng::Scene& scena() { return engine->scene(); }
    std::string Folder() const { return podaci.path() + Podesavanja::ime_foldera; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame();
    }
    // Counts 60 frames as one second and rounds to the nearest frame: 0.51 s gives 30.6, plus 0.5
    // is 31.1, cut to 31 frames.
    void Sekunde(double s) { Frames(int(s * 60 + 0.5)); }

    // The start screen's hand-over after a granted camera permission.
    void OtvoriKameru() {
        pocetni->UkljuciKameru("");
        Frames(6);
    }

    // Screen position of an object as the main camera sees it, in the form the input feed takes;
    // the depth is dropped. It needs a non-null object and glavna, which Napravi sets.
    eng::Vec2 Tacka(const eng::GameObject* o) const {
        const eng::Vec3 s = glavna->WorldToScreenPoint(o->worldPosition());
        return {s.x, s.y};
    }
    void Pritisni(eng::Vec2 p) {
        eng::Input::FeedPress(0, p);
        engine->Frame();
    }
    void Pusti(eng::Vec2 p) {
        // A move that comes with the release is seen a frame before it.
        eng::Input::FeedMove(0, p);
        eng::Input::FeedRelease(0);
        // At least one frame runs, then more until no input is queued, so the release has been
        // processed when this returns.
        do engine->Frame();
        while (eng::Input::Pending());
    }
    void Dodirni(eng::Vec2 p) {
        Pritisni(p);
        Pusti(p);
    }
    // The point is worked out once, before the press, so press and release land on the same spot
    // even if the object moves in between.
    void Dodirni(const eng::GameObject* o) { Dodirni(Tacka(o)); }

    // Picture files ("Photo0…") in the picture folder, by name.
    std::vector<std::string> Slike() const {
        // Returns the paths as ListFiles gives them, whereas SviFajlovi returns bare file names
        // without a filter and so also shows leftovers.
        std::vector<std::string> out;
        for (const auto& p : eng::Files::ListFiles(Folder()))
            if (eng::Files::FileName(p).find("Photo0") != std::string::npos) out.push_back(p);
        return out;
    }
    std::vector<std::string> SviFajlovi() const {
        std::vector<std::string> out;
        for (const auto& p : eng::Files::ListFiles(Folder())) out.push_back(eng::Files::FileName(p));
        return out;
    }

    // The index is used directly, so it must name an existing entry of zvuci_sve.
    int BrojZvuka(int i) const { return zvuci->zvuci_sve[size_t(i)]->playCount(); }
    static int BrojLinija(const std::string& tekst) { return eng::Log::Count(tekst); }

    Opcije opcije;
    // Declared before the engine, so the folder object is destroyed after it.
    testsupport::TempDir podaci{"kamera"};
    CameraHook hook;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<SceneContext> ctx;
    // The raw pointers from here on are not owned: they refer to objects in the engine's scene,
    // are filled by Napravi and dangle once the engine is reset.
    eng::Camera* glavna = nullptr;
    kontrolaKamere* k = nullptr;
    kontrolaInterfejsSlikanje* interfejs = nullptr;
    kontrolaPocetniEkran* pocetni = nullptr;
    Komunikacija* hub = nullptr;
    Zvuci* zvuci = nullptr;
    eng::GameObject* ekran = nullptr;
    eng::GameObject* pocetniEkran = nullptr;
    eng::GameObject* galerija = nullptr;
    eng::GameObject* podesavanja = nullptr;
    eng::GameObject* naslovi = nullptr;

private:
    // Builds the scene in the order its parts depend on each other: shared objects and cameras,
    // the camera screen, the objects it refers to, the wiring, the references between hub and
    // start screen, and finally the load.
    void Napravi() {
        eng::Scene& s = engine->scene();
        ctx = std::make_unique<SceneContext>(SceneContext{s, opcije.sirina, opcije.visina});
        s.CreateObject("Podesavanja")->AddComponent<Podesavanja>();
        hub = s.CreateObject("Komunikacija")->AddComponent<Komunikacija>();
        s.CreateObject("MiscellaneousHelper")->AddComponent<MiscellaneousHelper>();

        zvuci = testsupport::AddSounds(s);

        naslovi = testsupport::AddTitles(s);

        // Two cameras share the picture: this one draws the background layer first, at depth -1,
        // and the main one adds the UI layer at depth 1. The main one clears nothing, otherwise it
        // would wipe the background.
        eng::GameObject* bg = s.CreateObject("BackgroundCamera");
        bg->localPosition = {0, 0, -10};
        auto* bgCam = bg->AddComponent<eng::Camera>();
        bgCam->depth = -1;
        bgCam->cullingMask = LayerBit(kLayerBackground);
        eng::GameObject* main = s.CreateObject("MainCamera");
        main->localPosition = {0, 0, -10};
        glavna = main->AddComponent<eng::Camera>();
        glavna->depth = 1;
        glavna->cullingMask = LayerBit(kLayerUI);
        glavna->clear = eng::ClearMode::Nothing;
        glavna->isMain = true;
        // The context must know the cameras before it is passed to BuildCameraScreen.
        ctx->mainCameraObject = main;
        ctx->mainCamera = glavna;
        ctx->backgroundCameraObject = bg;

        pocetniEkran = s.CreateObject("PocetniEkran");
        pocetni = pocetniEkran->CreateChild("kontrolaPocetniEkran")->AddComponent<kontrolaPocetniEkran>();
        pocetni->PocetniEkran = pocetniEkran;

        ekran = BuildCameraScreen(*ctx);
        // The other screens are empty, inactive objects here; they exist so that references to
        // them resolve. The names in the loop below must match the later Find calls.
        galerija = s.CreateObject("Galerija");
        galerija->SetActive(false);
        podesavanja = s.CreateObject("Settings");
        podesavanja->SetActive(false);
        for (const char* ime : {"CropEkran", "KameraZaSliku", "RateDijalog_1"}) s.CreateObject(ime)->SetActive(false);
        // Postponed connection steps run only now, when the objects they may look for exist. The
        // list is then emptied so no step can run twice.
        for (auto& korak : ctx->wiring) korak();
        ctx->wiring.clear();

        pocetni->objekti_koji_se_ukljucuju_za_kameru = {ekran};
        pocetni->objekti_koji_se_ukljucuju_za_galeriju = {s.Find("KameraZaSliku")};
        pocetni->objekti_koji_se_ukljucuju_za_crop = {s.Find("CropEkran")};
        pocetni->RateDijalog_1 = s.Find("RateDijalog_1");
        hub->PocetniEkran = pocetniEkran;
        hub->kontrolaPocetniEkran = pocetni->gameObject();
        hub->HolderKamera = s.Find("KameraEkran/HolderKamera");
        hub->RateDijalog_1 = s.Find("RateDijalog_1");

        // A missing holder gives a null k and a recorded failure, but the build goes on; interfejs
        // then stays null too.
        k = hub->HolderKamera ? hub->HolderKamera->GetComponent<kontrolaKamere>() : nullptr;
        EXPECT_NE(k, nullptr);
        interfejs = k && k->Interfejs_Za_Slikanje ? k->Interfejs_Za_Slikanje->GetComponent<kontrolaInterfejsSlikanje>()
                                                 : nullptr;
        // Loading waits until the references above are set, since components may read them as they
        // start. The one frame afterwards means a test begins with a scene that has already run.
        s.Load();
        engine->Frame();
    }
};

}  // namespace kamera_test
