// The whole scene as the application builds it (BuildScene), in a temporary data folder
// with a headless device and the synthetic cameras, for the crop and still-image screens.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/scene_context.h"
#include "camera/kontrola_kamere.h"
#include "core/komunikacija.h"
#include "core/miscellaneous_helper.h"
#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/camera/capture.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "still/kontrola_crop_ekran.h"
#include "still/kontrola_kamere_za_sliku.h"
#include "tests/support/headless_device.h"
#include "tests/support/log_expectations.h"
#include "tests/support/run_app.h"
#include "ui/animacije_naslova.h"

namespace still_test {

// Builds the full application scene for a test and drives it frame by frame with simulated fingers
// and keys. Build must run first: it resets the shared statics, installs the device and camera
// options, creates the engine and fills the object pointers the other helpers use. The input
// helpers queue an event and then run a frame, so the scene can react before they return.
// CameraHook updates the cameras ahead of each frame. TearDown takes the engine down and clears
// the statics again.
class CameraHook : public eng::FrameHook {
public:
    void BeforeFrame() override { eng::CameraSystem::UpdateAll(); }
};

class StillScene : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Lines the whole scene writes at the error level by design (the reminders).
    std::optional<testsupport::ExpectError> podsetnici;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<SceneContext> ctx;
    CameraHook hook;
    kontrolaCropEkran* crop = nullptr;
    kontrolaKamereZaSlikuIzGalerijeUredjaja* slika = nullptr;
    eng::GameObject *cropEkran = nullptr, *slikaEkran = nullptr, *galerija = nullptr, *pocetni = nullptr;
    // The window's clock (frames of 1/60 s that wait for nothing) instead of the fixed one.
    bool realClock = false;

    void TearDown() override {
        // The engine is still null when Build stopped at its assertion on the preferences, or was
        // never called.
        if (engine) engine->RemoveFrameHook(&hook);
        // Goes before the cameras and the preferences are closed, so whatever its destruction runs
        // still finds both.
        engine.reset();
        eng::CameraSystem::Shutdown();
        eng::Prefs::Close();
        Komunikacija::Sistem = nullptr;
        Zvuci::mZvuci = nullptr;
        AnimacijeNaslova::Anim = nullptr;
        MiscellaneousHelper::_instance = nullptr;
        Podesavanja::VratiPocetneVrednosti();
    }

    void Build(int w = 1080, int h = 1920, bool render = false) {
        podsetnici.emplace("NotificationTag");
        eng::Log::ClearRecent();
        eng::Files::SetPersistentDataPath(dir.path());
        ASSERT_TRUE(eng::Prefs::Open("").ok());
        Podesavanja::VratiPocetneVrednosti();
        Komunikacija::Sistem = nullptr;
        Komunikacija::broj_rate_a = 0;
        Zvuci::mZvuci = nullptr;
        AnimacijeNaslova::Anim = nullptr;
        MiscellaneousHelper::_instance = nullptr;
        testsupport::InstallHeadlessDevice(dir.path(), dir / "pictures");
        eng::CameraSystemOptions c;
        c.choice = eng::CameraChoice::Synthetic;
        eng::CameraSystem::Configure(c);
        eng::EngineConfig cfg;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        cfg.render = render;
        cfg.renderThreads = 2;
        cfg.fixedClock = !realClock;
        engine = std::make_unique<eng::Engine>(cfg);
        engine->AddFrameHook(&hook);
        ctx = std::make_unique<SceneContext>(engine->scene(), w, h);
        BuildScene(*ctx);
        engine->scene().Load();
        cropEkran = engine->scene().Find("CropEkran");
        slikaEkran = engine->scene().Find("KameraZaSliku");
        galerija = engine->scene().Find("Galerija");
        pocetni = engine->scene().Find("PocetniEkran");
        crop = cropEkran->GetComponent<kontrolaCropEkran>();
        slika = slikaEkran->Find("HolderKameraZaSliku")->GetComponent<kontrolaKamereZaSlikuIzGalerijeUredjaja>();
        Frames(2);
    }

    // A PNG of w × h with a left half darker than the right, in the temporary folder.
    std::string Picture(const std::string& name, int w, int h) {
        eng::Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = img.at(x, y);
                // Red separates the halves. With w = 5, w / 2 is 2, so columns 0 and 1 get 40 and
                // columns 2 to 4 get 200.
                p[0] = uint8_t(x < w / 2 ? 40 : 200);
                // Green rises from 0 in row 0 to 255 in the last row, so rows can be told apart.
                // For a picture one row high, max keeps the divisor at 1.
                p[1] = uint8_t(y * 255 / std::max(1, h - 1));
                p[2] = 120;
                p[3] = 255;
            }
        const std::string path = dir / name;
        EXPECT_TRUE(eng::WritePngFile(path, img).ok());
        return path;
    }

    // The picker's answer: the hub's callback, as the device library delivers it.
    void Choose(const std::string& path) {
        ASSERT_TRUE(Komunikacija::Pozovi("ZapamtiPutanju", path));
        Frames(2);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(1.0 / 60);
    }
    void Seconds(double s) { Frames(int(s * 60 + 0.5)); }
    void Key(eng::Key k) {
        eng::Input::FeedKey(k, true);
        engine->Frame();
        eng::Input::FeedKey(k, false);
        engine->Frame();
    }
    // Screen point of an object's centre through the main camera.
    eng::Vec2 At(const eng::GameObject* o) const {
        const eng::Vec3 s = eng::Camera::Main()->WorldToScreenPoint(o->worldPosition());
        return {s.x, s.y};
    }
    // The screen point of the frame's centre, plus (dx, dy) effect-camera units.
    eng::Vec2 FrameCentre(float dx = 0, float dy = 0) const {
        const eng::Rect r = crop->KameraSaEfektima->PixelRect();
        const float ppu = r.height / 10.0f;
        return {r.x + r.width / 2 + dx * ppu, r.y + r.height / 2 + dy * ppu};
    }
    void Press(eng::Vec2 p, int finger = 0) {
        eng::Input::FeedPress(finger, p);
        engine->Frame();
    }
    void Move(eng::Vec2 p, int finger = 0) {
        eng::Input::FeedMove(finger, p);
        engine->Frame();
    }
    void Release(int finger = 0) {
        eng::Input::FeedRelease(finger);
        engine->Frame();
    }
    void Tap(const eng::GameObject* o) {
        Press(At(o));
        Release();
    }
    eng::Vec3 Scale() const { return crop->SlikaPrava->localScale; }
    eng::Vec3 Position() const { return crop->SlikaPrava->localPosition; }
};

}  // namespace still_test
