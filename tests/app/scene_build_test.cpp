// The core objects and the start screen as the scene builders make them: order of the
// single objects, the hub's and the start screen's references to other screens, the
// sound player's clips, and a camera button press going all the way to the camera screen.
#include "tests/support/log_expectations.h"
#include "app/scene_context.h"
#include "app/screens/core_objects.h"
#include "settings/notifikacije.h"
#include "settings/version_controller.h"
#include "tests/core/core_scene.h"
#include "ui/animacije_naslova.h"

namespace {

// Builds the core objects and the start screen with the real scene builders, and adds bare, named
// objects for the other screens they refer to. Sastavi() puts these together and then runs the
// deferred wiring steps, after which the tests compare the stored pointers with the objects made
// here. It does not load the scene, so a test that needs running components calls Load()
// afterwards. The sound test skips Sastavi() and builds only the sound player.
class SceneBuild : public CoreScene {
protected:
    std::unique_ptr<SceneContext> ctx;
    // Null until Sastavi() has run.
    eng::GameObject *kameraEkran = nullptr, *holderKamera = nullptr, *share = nullptr, *cropEkran = nullptr,
                    *kameraZaSliku = nullptr, *rate1 = nullptr;

    void Sastavi() {
        eng::Scene& s = engine->scene();
        ctx = std::make_unique<SceneContext>(SceneContext{s, 1080, 1920, nullptr, nullptr, nullptr, {}});
        // Comes first because the order test expects the single objects at the head of the root's
        // children, ahead of the camera and the screens.
        BuildCoreObjects(*ctx);
        eng::GameObject* camObj = s.CreateObject("MainCamera");
        camObj->localPosition = {0, 0, -10};
        cam = camObj->AddComponent<eng::Camera>();
        cam->isMain = true;
        BuildStartScreen(*ctx);
        kameraEkran = s.CreateObject("KameraEkran");
        holderKamera = kameraEkran->CreateChild("HolderKamera");
        // Starts inactive, so the button test can tell that the press switched it on.
        kameraEkran->SetActive(false);
        share = s.CreateObject("Galerija")->CreateChild("kontrola_share_menija");
        // Only the parent is switched off; the child is then inactive in the hierarchy through it.
        share->parent()->SetActive(false);
        // Walks over the addresses of the three members, so one loop can pick the name and also
        // store the new object. The last name is the fallback: a fourth member without a branch of
        // its own would also be called RateDijalog_1.
        for (auto** o : {&cropEkran, &kameraZaSliku, &rate1}) {
            const char* ime = o == &cropEkran ? "CropEkran" : o == &kameraZaSliku ? "KameraZaSliku" : "RateDijalog_1";
            *o = s.CreateObject(ime);
            (*o)->SetActive(false);
        }
        // The builders leave references between screens to these steps, which therefore run only
        // once every named object above exists. Clearing the list keeps a step from running twice.
        for (auto& step : ctx->wiring) step();
        ctx->wiring.clear();
    }
};

TEST_F(SceneBuild, SingleObjectsComeFirstInOrder) {
    Sastavi();
    const auto& top = engine->scene().root()->children();
    const char* imena[] = {"Podesavanja", "Notifikacije", "Komunikacija", "MiscellaneousHelper", "Zvuci",
                           "AnimacijeNaslova", "VersionController", "Spisak_Tekstova"};
    // Must stop the test on failure, since the loop and the fixed indexes below read that many
    // children. More are allowed because the camera and screens follow.
    ASSERT_GE(top.size(), std::size(imena));
    for (size_t i = 0; i < std::size(imena); ++i) EXPECT_EQ(top[i]->name, imena[i]) << i;
    EXPECT_NE(top[0]->GetComponent<Podesavanja>(), nullptr);
    EXPECT_NE(top[1]->GetComponent<Notifikacije>(), nullptr);
    EXPECT_NE(top[6]->GetComponent<VersionController>(), nullptr);

    auto* h = top[2]->GetComponent<Komunikacija>();
    ASSERT_NE(h, nullptr);
    eng::GameObject* pocetniEkran = engine->scene().Find("PocetniEkran");
    EXPECT_EQ(h->PocetniEkran, pocetniEkran);
    EXPECT_EQ(h->kontrolaPocetniEkran, engine->scene().Find("PocetniEkran/kontrolaPocetniEkran"));
    EXPECT_EQ(h->HolderKamera, holderKamera);
    EXPECT_EQ(h->kontrola_share_menija, share);
    EXPECT_EQ(h->RateDijalog_1, rate1);

    auto* k = h->kontrolaPocetniEkran->GetComponent<kontrolaPocetniEkran>();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->gameObject()->parent(), pocetniEkran);
    // Comparing whole vectors also rules out extra entries: each of the three lists holds exactly
    // one screen.
    EXPECT_EQ(k->objekti_koji_se_ukljucuju_za_kameru, std::vector<eng::GameObject*>{kameraEkran});
    EXPECT_EQ(k->objekti_koji_se_ukljucuju_za_galeriju, std::vector<eng::GameObject*>{kameraZaSliku});
    EXPECT_EQ(k->objekti_koji_se_ukljucuju_za_crop, std::vector<eng::GameObject*>{cropEkran});
    EXPECT_EQ(k->RateDijalog_1, rate1);
    EXPECT_EQ(k->dugme_camera, engine->scene().Find("PocetniEkran/dugme_camera"));
    EXPECT_EQ(k->dugme_gallery, engine->scene().Find("PocetniEkran/dugme_gallery"));
    EXPECT_EQ(k->dugme_more_apps, engine->scene().Find("PocetniEkran/dugme_more_apps"));
    // Also catches a failed lookup under the start screen whose field is not compared above.
    EXPECT_FALSE(eng::Log::Contains(eng::LogLevel::Error, "Scene: no object at PocetniEkran"));
}

TEST_F(SceneBuild, SoundPlayerLoadsTheGeneratedClips) {
    // The context is a temporary that lives until the end of this statement, long enough for the
    // builder; only the returned object is used later.
    eng::GameObject* o = BuildUiSounds(*std::make_unique<SceneContext>(
        SceneContext{engine->scene(), 1080, 1920, nullptr, nullptr, nullptr, {}}));
    auto* z = o->GetComponent<Zvuci>();
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->zvuci_sve.size(), 4u);
    for (auto* src : z->zvuci_sve) {
        ASSERT_NE(src, nullptr);
        EXPECT_NE(src->clip, nullptr) << src->gameObject()->name;
        EXPECT_EQ(src->gameObject()->parent(), o);
    }
    // The static pointer is checked after loading and must name the component built here, not one
    // from another test's scene.
    engine->scene().Load();
    EXPECT_EQ(Zvuci::mZvuci, z);
}

TEST_F(SceneBuild, CameraButtonOpensTheCameraScreen) {
    // The reminders log their start-up steps at the error level, so this has to exist before
    // Load() and last for the whole test.
    testsupport::ExpectError podsetnici("NotificationTag");
    // With the permission already held, the press can lead straight to the camera screen.
    device->held.insert("android.permission.CAMERA");
    Sastavi();
    engine->scene().Load();
    Frames(2);
    eng::GameObject* pocetniEkran = engine->scene().Find("PocetniEkran");
    auto* k = engine->scene().Find("PocetniEkran/kontrolaPocetniEkran")->GetComponent<kontrolaPocetniEkran>();
    ASSERT_TRUE(pocetniEkran->activeInHierarchy());
    // Both are reached through static pointers; the first is dereferenced right after the tap.
    ASSERT_NE(Zvuci::mZvuci, nullptr);
    ASSERT_NE(AnimacijeNaslova::Anim, nullptr);
    Tap(k->dugme_camera);
    // The click sound is due at once, while the change of screens is checked only after the extra
    // running time below.
    EXPECT_EQ(Zvuci::mZvuci->zvuci_sve[0]->playCount(), 1);
    Run(1.1);
    EXPECT_TRUE(kameraEkran->activeSelf());
    EXPECT_FALSE(pocetniEkran->activeSelf());
    EXPECT_EQ(eng::Prefs::GetInt("broj_ulaza_u_app"), 1);
}

}  // namespace
