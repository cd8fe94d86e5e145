// A small hand-built scene around the hub and the start screen: a main camera, the hub,
// the device bridge, the sound player, the start screen with its three buttons and
// controller, and stand-ins for the camera, crop, still-image, gallery and rating
// screens. Each test gets a fresh in-memory preference store, a temporary data folder
// and a recording device.
#pragma once

#include "tests/support/scene_kit.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/komunikacija.h"
#include "core/kontrola_pocetni_ekran.h"
#include "core/miscellaneous_helper.h"
#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/resources.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "settings/notifikacije.h"
#include "core/zvuci.h"
#include "tests/support/fake_device.h"
#include "tests/support/temp_dir.h"

// Writes down the named messages it receives (string argument or none).
class Snimac : public eng::Component {
public:
    // Registers one handler per name in `imena`; a message with another name is not recorded. The
    // lambda copies `ime` because the loop's reference ends with the constructor, while the
    // handler is called much later.
    explicit Snimac(std::vector<std::string> imena) {
        for (const std::string& ime : imena)
            OnMessage(ime, std::function<void(const std::string&)>(
                               [this, ime](const std::string& a) { primljeno.emplace_back(ime, a); }));
    }
    // Pairs of message name and argument in order of arrival. Nothing here empties the list, so a
    // test that checks a second step has to clear it or count from the earlier size.
    std::vector<std::pair<std::string, std::string>> primljeno;
};

// SetUp only prepares the stores and the engine; the test calls Build itself, and until then the
// scene pointers are null. They do not own their objects and must not be used once TearDown has
// destroyed the engine.
class CoreScene : public ::testing::Test {
protected:
    std::unique_ptr<eng::Engine> engine;
    FakeDevice* device = nullptr;
    testsupport::TempDir folder_{"core"};
    std::filesystem::path dataDir;
    eng::Camera* cam = nullptr;
    Komunikacija* hub = nullptr;
    kontrolaPocetniEkran* start = nullptr;
    Zvuci* zvuci = nullptr;
    eng::GameObject *pocetni = nullptr, *kamera = nullptr, *holder = nullptr, *crop = nullptr, *slika = nullptr,
                    *galerija = nullptr, *shareMeni = nullptr, *rate = nullptr;
    RecordingNotifications* obavestenja = nullptr;
    Snimac* kameraSnimac = nullptr;
    // Build leaves this null; it has a value only if the test sets it, for instance in `gotovo`.
    Snimac* galerijaSnimac = nullptr;

    void SetUp() override {
        // A failed ASSERT leaves SetUp early and skips the test body, but TearDown still runs, so
        // it has to cope with a null `engine`.
        ASSERT_FALSE(folder_.path().empty());
        dataDir = folder_.path();
        eng::Files::SetPersistentDataPath(dataDir.string());
        ASSERT_TRUE(eng::Prefs::Open(""));
        eng::Prefs::DeleteAll();
        eng::Log::ClearRecent();
        eng::Audio::ClearHistory();
        // These values are static and outlive a fixture, so without the reset one test's settings,
        // rating count or replaced clock would carry over into the next.
        Podesavanja::VratiPocetneVrednosti();
        Komunikacija::broj_rate_a = 0;
        Komunikacija::Sada = [] { return std::chrono::system_clock::now(); };
        device = FakeDevice::Install();
        obavestenja = RecordingNotifications::Install();
        eng::EngineConfig cfg;
        cfg.render = false;
        engine = std::make_unique<eng::Engine>(cfg);
    }

    void TearDown() override {
        // The engine goes first, so components destroyed with it still find the input state and
        // the preference store in place.
        engine.reset();
        eng::Input::Reset();
        eng::Prefs::Close();
        Komunikacija::Sada = [] { return std::chrono::system_clock::now(); };
    }

    // Builds the scene; `gotovo` runs after assembly, before the scene is loaded.
    void Build(const std::function<void()>& gotovo = {}) {
        eng::Scene& s = engine->scene();
        eng::GameObject* camObj = s.CreateObject("MainCamera");
        camObj->localPosition = {0, 0, -10};
        cam = camObj->AddComponent<eng::Camera>();
        cam->isMain = true;

        eng::GameObject* hubObj = s.CreateObject("Komunikacija");
        hub = hubObj->AddComponent<Komunikacija>();
        s.CreateObject("MiscellaneousHelper")->AddComponent<MiscellaneousHelper>();
        zvuci = testsupport::AddSounds(s);

        pocetni = s.CreateObject("PocetniEkran");
        start = pocetni->CreateChild("kontrolaPocetniEkran")->AddComponent<kontrolaPocetniEkran>();
        start->dugme_camera = Dugme(pocetni, "dugme_camera", {0, -1});
        start->dugme_gallery = Dugme(pocetni, "dugme_gallery", {-1.2f, -3});
        start->dugme_more_apps = Dugme(pocetni, "dugme_more_apps", {1.2f, -3});

        kamera = s.CreateObject("KameraEkran");
        holder = kamera->CreateChild("HolderKamera");
        // The recorder sits on the holder, the object handed to the hub below, so messages the hub
        // sends there can be checked.
        kameraSnimac = holder->AddComponent<Snimac>(
            std::vector<std::string>{"PokreniKameruPonovo", "DobioPermisijuZaGaleriju"});
        kamera->SetActive(false);
        crop = s.CreateObject("CropEkran");
        crop->SetActive(false);
        slika = s.CreateObject("KameraZaSliku");
        slika->SetActive(false);
        galerija = s.CreateObject("Galerija");
        shareMeni = galerija->CreateChild("kontrola_share_menija");
        galerija->SetActive(false);
        rate = s.CreateObject("RateDijalog_1");
        rate->SetActive(false);

        start->objekti_koji_se_ukljucuju_za_kameru = {kamera};
        start->objekti_koji_se_ukljucuju_za_galeriju = {slika};
        start->objekti_koji_se_ukljucuju_za_crop = {crop};
        start->RateDijalog_1 = rate;
        hub->PocetniEkran = pocetni;
        // The hub gets the child object that carries the controller here, not the screen object
        // `pocetni` above it.
        hub->kontrolaPocetniEkran = start->gameObject();
        hub->HolderKamera = holder;
        hub->kontrola_share_menija = shareMeni;
        hub->RateDijalog_1 = rate;
        // At this point every reference is wired but the scene is not loaded, so the callback can
        // still replace or add objects. An empty function is skipped.
        if (gotovo) gotovo();
        s.Load();
    }

    static eng::GameObject* Dugme(eng::GameObject* parent, const std::string& ime, eng::Vec2 pos) {
        eng::GameObject* b = parent->CreateChild(ime);
        b->localPosition = {pos.x, pos.y, 0};
        // The box is 1.5 wide and 1 high. The two lower buttons are 2.4 apart and the upper one is
        // 2 above them, so a tap on one centre cannot hit another button.
        b->AddComponent<eng::BoxCollider>(eng::Vec3{1.5f, 1, 0});
        return b;
    }

    // The point is placed on the z = 0 plane, where the buttons lie, before the main camera
    // projects it. Needs Build to have run.
    eng::Vec2 Ekran(eng::Vec2 world) const {
        const eng::Vec3 p = cam->WorldToScreenPoint({world.x, world.y, 0});
        return {p.x, p.y};
    }
    eng::Vec2 Ekran(const eng::GameObject* o) const {
        const eng::Vec3 w = o->worldPosition();
        return Ekran(eng::Vec2{w.x, w.y});
    }

    void Frames(int n) { testsupport::RunFrames(*engine, n); }
    // Runs frames for `seconds` of game time (fixed 1/60 s steps).
    void Run(double seconds) { testsupport::RunSeconds(*engine, seconds); }
    void Press(eng::Vec2 p) { testsupport::Press(*engine, p); }
    void Release(eng::Vec2 p) { testsupport::Release(*engine, p); }
    void Tap(const eng::GameObject* o) { testsupport::Tap(*engine, cam, o); }

    // Both changes happen with no frame in between, so the scene sees a pause followed at once by
    // a return.
    void Resume() {
        engine->SetPaused(true);
        engine->SetPaused(false);
    }

    // The sum covers every sound since the scene was built, so compare the values before and after
    // an action.
    int Clicks() const {
        int n = 0;
        for (auto* s : zvuci->zvuci_sve) n += s->playCount();
        return n;
    }

    // Stores the first start `hours` before the test's fixed "now".
    void PrviUlazakPre(double hours) {
        using namespace std::chrono;
        // The fixed time is 2026-01-15 10:00:00 UTC. With `hours` = 1.5 the stored first start is
        // 5400 s earlier, 08:30:00.
        const auto sada = sys_days{year{2026} / 1 / 15} + hours_cast(10.0);
        eng::Prefs::SetString("firstTimeEnterInApp",
                              Komunikacija::FormatirajDatum(sada - duration_cast<seconds>(duration<double>(hours * 3600))));
        // The clock stands still from here on, however many frames run, until TearDown restores
        // the real one.
        Komunikacija::Sada = [sada] { return time_point_cast<system_clock::duration>(sada); };
    }
    // Goes through seconds because `std::chrono::hours` holds whole hours only: 0.5 becomes 1800
    // s. Fractions of a second are cut off.
    static std::chrono::seconds hours_cast(double h) {
        return std::chrono::seconds(int64_t(h * 3600));
    }
};
