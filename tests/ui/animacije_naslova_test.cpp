// Title animator: the title and clip tables, playing a clip on the right child, ending
// all titles, the clips built with the core objects, and the single-instance rule.
#include <gtest/gtest.h>

#include "app/scene_context.h"
#include "app/screens/core_objects.h"
#include "core/podesavanja.h"
#include "platform/engine/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/renderers.h"
#include "tests/support/log_expectations.h"
#include "ui/animacije_naslova.h"

namespace {

using A = AnimacijeNaslova;

// Runs the title animator without rendering, from its lookup tables up to clips that move titles
// over simulated frames. The fixture gives its tests a fresh engine, and they share one order:
// create the objects, call Load, then go through the static Anim pointer or the component itself.
// One test builds four children by hand with fade-only clips, so the placement can be read apart
// from the motion. Another takes the children from BuildTitleAnimator, whose clips also move them,
// and plays two titles at once. Values cast from outside the tables must give -1 or an empty name.
TEST(TitleTables, ChildIndicesAndClipNames) {
    const std::pair<A::Naslov, int> deca[] = {
        {A::NaslovCrop, 0}, {A::NaslovGallery, 3}, {A::NaslovPhoto, 2}, {A::NaslovCamera, 1},
        {A::Naslov(4), -1}, {A::Naslov(-1), -1}};
    for (auto [n, i] : deca) EXPECT_EQ(A::VratiIndeksDeteta(n), i) << int(n);
    const std::pair<A::Animacija, const char*> klipovi[] = {
        {A::Na_Desno, "naslov_na_desno"}, {A::Na_Levo, "naslov_na_levo"}, {A::S_Desna, "naslov_s_desna"},
        {A::S_Leva, "naslov_s_leva"},     {A::Animacija(4), ""},          {A::Animacija(-7), ""}};
    for (auto [a, ime] : klipovi) EXPECT_EQ(A::VratiImeAnimacije(a), ime) << int(a);
}

class Titles : public ::testing::Test {
protected:
    void SetUp() override {
        eng::EngineConfig cfg;
        cfg.render = false;
        engine = std::make_unique<eng::Engine>(cfg);
    }
    void TearDown() override { engine.reset(); }
    std::unique_ptr<eng::Engine> engine;
};

TEST_F(Titles, AnimateSwitchesOnTheChildPlacesItAndPlays) {
    // The messages carry the raw enum values. The first belongs to the NaslovCrop call with clip
    // 9, the second to the call with title 9 and S_Leva, whose value is 3. Both are declared up
    // front so that they are in place before the calls that log.
    testsupport::ExpectError expected1("AnimacijeNaslova: no title 0 or clip 9");
    testsupport::ExpectError expected2("AnimacijeNaslova: no title 9 or clip 3");
    eng::GameObject* root = engine->scene().CreateObject("AnimacijeNaslova");
    auto* anim = root->AddComponent<AnimacijeNaslova>();
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* c = root->CreateChild("naslov" + std::to_string(i));
        c->AddComponent<eng::TextLabel>("t");
        auto* a = c->AddComponent<eng::Animator>();
        for (const char* ime : {"naslov_na_desno", "naslov_na_levo", "naslov_s_desna", "naslov_s_leva"}) {
            eng::AnimationClip clip;  // fades only, so the placement stays visible
            clip.name = ime;
            clip.length = 0.8f;
            clip.alpha = {{0, 0}, {0.8f, 1}};
            a->AddClip(clip);
        }
        // Titles start switched off, so an active child later in the test can only have been
        // switched on by the animator.
        c->SetActive(false);
    }
    // A neighbour outside the root, there to show that ending the titles reaches the root's
    // children and nothing else in the scene.
    eng::GameObject* sused = engine->scene().CreateObject("Sused");
    engine->scene().Load();
    ASSERT_EQ(AnimacijeNaslova::Anim, anim);

    anim->Animiraj_Naslov(A::NaslovGallery, A::S_Desna);
    eng::GameObject* galerija = root->GetChild(3);
    EXPECT_TRUE(galerija->activeSelf());
    EXPECT_EQ(galerija->localPosition, (eng::Vec3{0, 100, 0}));
    EXPECT_TRUE(galerija->GetComponent<eng::Animator>()->IsPlaying("naslov_s_desna"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(root->GetChild(i)->activeSelf()) << i;

    anim->Animiraj_Naslov(A::NaslovCamera, A::Na_Levo);
    EXPECT_TRUE(root->GetChild(1)->GetComponent<eng::Animator>()->IsPlaying("naslov_na_levo"));

    // Out-of-table values touch nothing.
    anim->Animiraj_Naslov(A::Naslov(9), A::S_Leva);
    anim->Animiraj_Naslov(A::NaslovCrop, A::Animacija(9));
    // The title was valid here and only the clip was not, so both must be checked before the child
    // is switched on.
    EXPECT_FALSE(root->GetChild(0)->activeSelf());

    anim->Zavrsavaj_Animacije();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(root->GetChild(i)->activeSelf()) << i;
    EXPECT_TRUE(root->activeSelf());
    EXPECT_TRUE(sused->activeSelf());
    anim->Zavrsavaj_Animacije();  // nothing running: same result
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(root->GetChild(i)->activeSelf()) << i;
}

TEST_F(Titles, SecondAnimatorDestroysItsOwnObject) {
    auto* prvi = engine->scene().CreateObject("AnimacijeNaslova")->AddComponent<AnimacijeNaslova>();
    engine->scene().Load();
    eng::GameObject* drugi = engine->scene().CreateObject("AnimacijeNaslova2");
    drugi->AddComponent<AnimacijeNaslova>();
    // The second animator arrives after Load has registered the first. A frame is run before
    // looking, and the lookup by name then shows that the whole object is gone, not just its
    // component.
    engine->Frame();
    EXPECT_EQ(engine->scene().Find("AnimacijeNaslova2"), nullptr);
    EXPECT_EQ(AnimacijeNaslova::Anim, prvi);
}

TEST_F(Titles, BuiltTitlesCarryTheirTextsAndClips) {
    SceneContext ctx{engine->scene(), 1080, 1920, nullptr, nullptr, nullptr, {}};
    eng::GameObject* root = BuildTitleAnimator(ctx);
    ASSERT_EQ(engine->scene().Find("AnimacijeNaslova"), root);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 4);
    const char* tekstovi[4] = {"Crop", "Camera", "Photo", "Gallery"};
    for (int i = 0; i < 4; ++i) {
        eng::GameObject* c = root->GetChild(i);
        EXPECT_FALSE(c->activeSelf());
        ASSERT_NE(c->GetComponent<eng::TextLabel>(), nullptr);
        EXPECT_EQ(c->GetComponent<eng::TextLabel>()->text, tekstovi[i]);
        auto* a = c->GetComponent<eng::Animator>();
        ASSERT_NE(a, nullptr);
        for (const char* ime : {"naslov_na_desno", "naslov_na_levo", "naslov_s_desna", "naslov_s_leva"})
            EXPECT_TRUE(a->HasClip(ime)) << ime;
    }
    // The titles sit at the top of the screen.
    EXPECT_GT(root->worldPosition().y, 3.5f);
    EXPECT_LT(root->worldPosition().y, 5.0f);
    engine->scene().Load();
    ASSERT_NE(AnimacijeNaslova::Anim, nullptr);

    // The camera title slides out to the left while the gallery title comes in from the right.
    const float w = ctx.worldWidth();
    AnimacijeNaslova::Anim->Animiraj_Naslov(A::NaslovCamera, A::Na_Levo);
    AnimacijeNaslova::Anim->Animiraj_Naslov(A::NaslovGallery, A::S_Desna);
    eng::GameObject* kamera = root->GetChild(1);
    eng::GameObject* galerija = root->GetChild(3);
    // No frame has run yet, so the clip's first key must be applied by the call itself. Otherwise
    // the title would show at its resting place for a moment.
    EXPECT_NEAR(galerija->localPosition.x, w, 1e-4f) << "starts off screen on the right";
    EXPECT_NEAR(galerija->GetComponent<eng::TextLabel>()->alpha, 0, 1e-4f);
    for (int i = 0; i < 24; ++i) engine->Frame();  // 0.4 s: under way
    EXPECT_GT(galerija->localPosition.x, 0.05f);
    EXPECT_LT(galerija->localPosition.x, w - 0.05f);
    EXPECT_LT(kamera->localPosition.x, -0.05f);
    // 24 + 30 = 54 frames, or 0.9 s at 60 frames per second, which is past the end of the clips.
    for (int i = 0; i < 30; ++i) engine->Frame();  // past 0.8 s
    EXPECT_NEAR(galerija->localPosition.x, 0, 1e-4f);
    // Animiraj_Naslov places a title at y 100, as the fade-only test shows. Here y ends at 0
    // because the built clip drives the position too.
    EXPECT_NEAR(galerija->localPosition.y, 0, 1e-4f);
    EXPECT_NEAR(galerija->GetComponent<eng::TextLabel>()->alpha, 1, 1e-4f);
    EXPECT_NEAR(kamera->localPosition.x, -w, 1e-4f);
    EXPECT_NEAR(kamera->GetComponent<eng::TextLabel>()->alpha, 0, 1e-4f);
    EXPECT_FALSE(galerija->GetComponent<eng::Animator>()->IsPlaying());
}

}  // namespace
