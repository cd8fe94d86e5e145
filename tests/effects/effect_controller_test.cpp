// Effect attachment: lookup table and overlay per effect, the wrap of the effect index,
// the order of the selection steps, the space key, the next/previous buttons, the
// shuffle and the picture swipe.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "effect_scene.h"
#include "effects/slajder_za_sliku.h"
#include "platform/engine/physics.h"

using efekti_test::EffectScene;
using efekti_test::Puta;

namespace {

// SetUp loads the scene with the screen on, so an entry selection has already happened when a test
// body starts. That is why the tests compare sound counts before and after a step instead of
// expecting absolute numbers.
class EffectController : public ::testing::Test {
protected:
    void SetUp() override { s.Ucitaj(); }
    EffectScene s;
};

TEST_F(EffectController, EveryEffectGetsItsOwnTableAndItsOverlay) {
    struct Slucaj { int efekat, vinjeta; };
    // The two numberings drift apart because some effects have no overlay. Effects 34 and 35 have
    // none, so effect 36 takes overlay 33 while its table is still filteri[35]. An entry of −1
    // means no overlay.
    const Slucaj tabela[] = {{1, 0},   {2, 1},   {33, 32}, {34, -1}, {35, -1}, {36, 33}, {37, -1}, {38, 34},
                             {39, -1}, {40, 35}, {41, -1}, {42, 36}, {43, 37}, {44, -1}, {53, -1}, {60, -1}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.efekat);
        s.slajder->Kliknuto_dugme(t.efekat);
        EXPECT_EQ(s.Vinjeta(), t.vinjeta);
        EXPECT_EQ(s.kontrola->vinjete[0]->parent()->activeSelf(), t.vinjeta >= 0);
        // This compares texture objects, not pixels. The scene puts a separate table in each of
        // the 60 slots, so a match proves that the right slot was used.
        EXPECT_EQ(s.Grading()->lookupTexture(), s.kontrola->filteri[size_t(t.efekat - 1)]);
        EXPECT_TRUE(s.Grading()->effectEnabled);
        EXPECT_EQ(s.kontrola->Get_Index_Efekta(), t.efekat - 1);
    }
    int saVinjetom = 0;
    std::set<int> vinjete;
    for (int n = 1; n <= 60; ++n) {
        s.slajder->Kliknuto_dugme(n);
        const int v = s.Vinjeta();
        // ASSERT ends the test at the first effect with two overlays on, so the message names that
        // effect and the counts below stay meaningful.
        ASSERT_NE(v, -2) << "more than one overlay on for effect " << n;
        if (v >= 0) ++saVinjetom, vinjete.insert(v);
    }
    EXPECT_EQ(saVinjetom, 38);
    // Together the two checks show a one-to-one match: 38 effects have an overlay and they use 38
    // different ones, so no overlay is shared and none of the 38 is left out.
    EXPECT_EQ(vinjete.size(), 38u);
    EXPECT_TRUE(eng::Log::Contains("<color=yellow>INDEX: 37</color>"));
}

TEST_F(EffectController, OverlayOfThePreviousEffectIsNeverInherited) {
    s.slajder->Kliknuto_dugme(1);
    ASSERT_EQ(s.Vinjeta(), 0);
    s.slajder->Kliknuto_dugme(34);  // "Supreme": no overlay
    EXPECT_EQ(s.Vinjeta(), -1);
    EXPECT_FALSE(s.kontrola->vinjete[0]->parent()->activeSelf());
    // Re-selecting the same effect keeps its overlay: the detach comes before the attach.
    s.slajder->Kliknuto_dugme(43);
    s.slajder->Kliknuto_dugme(43);
    EXPECT_EQ(s.Vinjeta(), 37);
    EXPECT_TRUE(s.kontrola->vinjete[0]->parent()->activeSelf());
    EXPECT_TRUE(s.Grading()->effectEnabled);
    // After a capture the overlays are off until the next selection.
    s.kontrola->DeaktivirajVinjete();
    EXPECT_EQ(s.Vinjeta(), -1);
    EXPECT_FALSE(s.kontrola->vinjete[0]->parent()->activeSelf());
    // Keep this call ahead of the grading check. The strip's entry test also makes it, ignoring
    // the result, before it expects the grading to be off.
    EXPECT_FALSE(s.kontrola->ZakacenaSkripta());
    EXPECT_FALSE(s.Grading()->effectEnabled);
}

TEST_F(EffectController, SelectionWrapsAndPublishes) {
    struct Slucaj { int broj, brojac; };
    // The input counts from 1 and brojac from 0. Above the range the selection goes to the first
    // effect (61 gives 0), below it to the last. This is not a modulo: −4 gives 59, just as 0
    // does.
    const Slucaj tabela[] = {{61, 0}, {0, 59}, {-4, 59}, {1, 0}, {60, 59}, {24, 23}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.broj);
        s.kontrola->OdaberiEfekatPoIndeksu(t.broj);
        EXPECT_EQ(s.kontrola->brojac, t.brojac);
        EXPECT_EQ(Podesavanja::indeks_efekta, t.brojac);
        // The two keys hold the same selection in different bases: input 61 leaves 1 here and 0 in
        // the next key. The default −100 lies outside both ranges, so a key that was not written
        // cannot pass.
        EXPECT_EQ(eng::Prefs::GetInt("IndeksEfekta", -100), t.brojac + 1);
        EXPECT_EQ(eng::Prefs::GetInt("indeks_efekta", -100), t.brojac);
        EXPECT_EQ(s.kontrola->redni_broj_i_ime->text, Podesavanja::imena_efekata_upper[size_t(t.brojac)]);
        EXPECT_EQ(s.kontrola->redni_broj_i_ime_tmpro->text, s.kontrola->redni_broj_i_ime->text);
        EXPECT_EQ(s.Grading()->lookupTexture(), s.kontrola->filteri[size_t(t.brojac)]);
    }
    s.kontrola->OdaberiEfekatPoIndeksu(24);
    // The name display uses the upper-case list. The strip's caption for the same effect reads
    // "PoP".
    EXPECT_EQ(s.kontrola->redni_broj_i_ime->text, "POP");
    s.kontrola->OdaberiEfekatPoIndeksu(30);
    EXPECT_EQ(s.kontrola->redni_broj_i_ime->text, "2078");
}

TEST_F(EffectController, StripSelectionStoresThenAttachesThenPlacesTheHighlight) {
    const int pre = Puta(2);
    s.slajder->Kliknuto_dugme(0);  // a stored 0 is effect 1
    EXPECT_EQ(Puta(2), pre + 1);
    // The stored value is the corrected one, not the 0 that was passed in. The strip and the
    // controller treat 0 differently: here it becomes effect 1, while OdaberiEfekatPoIndeksu(0)
    // selects effect 60.
    EXPECT_EQ(eng::Prefs::GetInt("indeks_kliknutog_dugmeta"), 1);
    EXPECT_EQ(eng::Prefs::GetInt("IndeksEfekta"), 1);
    EXPECT_EQ(eng::Prefs::GetInt("indeks_efekta"), 0);
    EXPECT_EQ(s.kontrola->brojac, 0);
    // The highlight follows the normalised selection: it is placed after the index wraps.
    s.kontrola->OdaberiEfekatPoIndeksu(61);
    // The highlight takes the button's local x and sits 0.416 below it. The button is that of
    // effect 1, which is what 61 has wrapped to.
    EXPECT_FLOAT_EQ(s.slajder->Selektovan_efekat->localPosition.x, s.Dugme(1)->localPosition.x);
    EXPECT_FLOAT_EQ(s.slajder->Selektovan_efekat->localPosition.y, s.Dugme(1)->localPosition.y - 0.416f);
    // The name display announces the effect just published.
    EXPECT_EQ(s.fade->prethodni_indeks_efekta, 0);
}

// Space steps once on the press and once per key repeat while held, wrapping at the end.
TEST_F(EffectController, SpaceStepsOnThePressAndOnEveryKeyRepeatWithWrap) {
    // Steps follow the display order of the strip, not the effect numbers: from 54 at position 59
    // the next is 53 at position 60, then 39 at position 1.
    s.slajder->Kliknuto_dugme(54);  // position 59
    eng::Input::FeedKey(eng::Key::Space, true);
    s.engine.Frame();
    EXPECT_EQ(s.kontrola->brojac + 1, 53);  // position 60
    s.Kadrovi(5);  // held without repeats: no further step
    EXPECT_EQ(s.kontrola->brojac + 1, 53);
    const int ocekivano[] = {39, 34, 2};  // positions 1, 2, 3
    for (int n : ocekivano) {
        eng::Input::FeedKeyRepeat(eng::Key::Space);
        s.Kadrovi(3);
        EXPECT_EQ(s.kontrola->brojac + 1, n);
        // A step by key also updates the stored button, so a later entry to the screen resumes
        // from it.
        EXPECT_EQ(eng::Prefs::GetInt("indeks_kliknutog_dugmeta"), n);
    }
    // Two repeats that arrive together are two steps, in two frames.
    eng::Input::FeedKeyRepeat(eng::Key::Space);
    eng::Input::FeedKeyRepeat(eng::Key::Space);
    s.engine.Frame();
    // One frame takes only one of the two repeats. The other stays queued, which Pending()
    // reports, and the next frame turns it into the second step.
    EXPECT_TRUE(eng::Input::Pending());
    s.engine.Frame();
    EXPECT_EQ(s.kontrola->brojac + 1, 46);  // positions 4, 5
    eng::Input::FeedKey(eng::Key::Space, false);
    eng::Input::FeedKeyRepeat(eng::Key::Space);  // a stray repeat after the release
    s.Kadrovi(3);
    EXPECT_EQ(s.kontrola->brojac + 1, 46);
}

TEST_F(EffectController, ReleaseOverNextOrPreviousStepsWhereverThePressBegan) {
    s.slajder->Kliknuto_dugme(39);
    const eng::Vec2 prazno = s.NaEkranu(eng::Vec3{0, 4.5f, 0});
    // Guards the test's own premise: if some collider lay under this point, the rows that press or
    // release on nothing would prove nothing.
    ASSERT_FALSE(eng::Physics::RaycastMain(prazno));
    // Holds the object pressed, the object released over and the effect number expected
    // afterwards. A null object stands for the empty point. The rows build on each other: 39 steps
    // to 34, then to 2, back to 34, and stays there.
    struct Potez { eng::GameObject* pritisak; eng::GameObject* pustanje; int posle; };
    const Potez potezi[] = {
        {nullptr, s.kontrola->dugme_sledeci_efekat, 34},                         // press on nothing
        {s.kontrola->dugme_prethodni_efekat, s.kontrola->dugme_sledeci_efekat, 2},  // press on the other one
        {s.kontrola->dugme_sledeci_efekat, s.kontrola->dugme_prethodni_efekat, 34},
        {s.kontrola->dugme_sledeci_efekat, nullptr, 34},                         // released beside: nothing
    };
    for (const auto& p : potezi) {
        const int pre = s.kontrola->brojac;
        eng::Input::FeedPress(0, p.pritisak ? s.NaEkranu(p.pritisak) : prazno);
        s.engine.Frame();
        EXPECT_EQ(s.kontrola->brojac, pre) << "a press alone does nothing";
        // FeedRelease carries no position, so the pointer has to reach the release point in a
        // frame of its own first.
        eng::Input::FeedMove(0, p.pustanje ? s.NaEkranu(p.pustanje) : prazno);
        s.engine.Frame();
        eng::Input::FeedRelease(0);
        s.engine.Frame();
        EXPECT_EQ(s.kontrola->brojac + 1, p.posle);
    }
}

TEST_F(EffectController, ShuffleIsATapOnARandomButton) {
    // A fixed seed makes the draws repeatable. With 1200 draws over 60 effects each one is
    // expected about 20 times, so a missing effect points to a wrong range rather than bad luck.
    s.kontrola->generator.seed(7);
    std::set<int> vidjeni;
    for (int i = 0; i < 1200; ++i) {
        const int zvuk = Puta(2);
        s.kontrolaObj->SendMessage("ShuffleEffect");
        ASSERT_EQ(Puta(2), zvuk + 1) << "the strip's click sound";
        const int n = eng::Prefs::GetInt("indeks_kliknutog_dugmeta");
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 60);
        ASSERT_EQ(s.kontrola->brojac, n - 1);
        vidjeni.insert(n);
    }
    EXPECT_EQ(vidjeni.size(), 60u) << "both ends and everything between are drawn";
}

TEST_F(EffectController, OdaberiEfekatMessageSteps) {
    s.slajder->Kliknuto_dugme(39);
    s.kontrolaObj->SendMessage("OdaberiEfekat", 1, eng::SendOptions::RequireReceiver);
    EXPECT_EQ(s.kontrola->brojac + 1, 34);
    s.kontrolaObj->SendMessage("OdaberiEfekat", 0, eng::SendOptions::RequireReceiver);
    EXPECT_EQ(s.kontrola->brojac + 1, 39);
    // Only 1 steps forward here: 0 and −1 both step back. From 39 at position 1 the step back
    // wraps to 53 at position 60.
    s.kontrolaObj->SendMessage("OdaberiEfekat", -1, eng::SendOptions::RequireReceiver);
    EXPECT_EQ(s.kontrola->brojac + 1, 53);
}

// --- the picture swipe ---

class Primalac : public eng::Component {
public:
    Primalac() {
        // Stands in for the effect controller and records each argument, so the test sees exactly
        // what the swipe sends and how often.
        OnMessage("OdaberiEfekat", std::function<void(int)>([this](int n) { primljeno.push_back(n); }));
    }
    std::vector<int> primljeno;
};

TEST(SlikaSwipe, HorizontalSwipeStepsTheEffect) {
    eng::EngineConfig c;
    c.render = false;
    eng::Engine engine(c);
    eng::Input::Reset();
    eng::Scene& scene = engine.scene();
    auto* kamObj = scene.CreateObject("MainCamera");
    kamObj->localPosition = {0, 0, -10};
    auto* kam = kamObj->AddComponent<eng::Camera>();
    kam->isMain = true;
    auto* slika = scene.CreateObject("slika");
    slika->localPosition = {0, 1.5f, 0};
    // The box is centred on y = 1.5 and 5.6 high, so it reaches from −1.3 to 4.3. The last swipe
    // of this test starts at y = −3, below it.
    slika->AddComponent<eng::BoxCollider>(eng::Vec3{5.6f, 5.6f, 0});
    auto* swipe = slika->AddComponent<SlajderZaSliku>();
    auto* primalac = scene.CreateObject("kontrola_efekata")->AddComponent<Primalac>();
    swipe->ObjSaSkriptom = primalac->gameObject();
    swipe->KameraZaRayCast = kam;
    scene.Load();

    auto ekran = [&](float x, float y) {
        const eng::Vec3 p = kam->WorldToScreenPoint({x, y, 0});
        return eng::Vec2{p.x, p.y};
    };
    struct Slucaj { float odX, doX, doY; std::vector<int> ocekivano; };
    // Only the horizontal distance counts. A shift of 0.9 with 1.0 of vertical movement sends
    // nothing, while 2.0 to the right with 5.5 downwards still sends −1. The rows place the
    // threshold between 0.9 and 1.6 without fixing it exactly.
    const Slucaj tabela[] = {
        {-1.0f, 0.6f, 1.5f, {-1}},  // right by 1.6: previous
        {1.0f, -0.6f, 1.5f, {1}},   // left by 1.6: next
        {0.0f, 0.8f, 1.5f, {}},     // a short swipe
        {0.0f, -0.9f, 2.5f, {}},
        {0.0f, 0.0f, 1.5f, {}},     // a tap
        {0.0f, 2.0f, -4.0f, {-1}},  // the release point may lie outside the picture
    };
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.doX - t.odX);
        primalac->primljeno.clear();
        eng::Input::FeedPress(0, ekran(t.odX, 1.5f));
        engine.Frame();
        // The drag passes through the midpoint in its own frame, so the swipe is seen as a
        // movement over several frames.
        eng::Input::FeedMove(0, ekran((t.odX + t.doX) / 2, (1.5f + t.doY) / 2));
        engine.Frame();
        eng::Input::FeedMove(0, ekran(t.doX, t.doY));
        engine.Frame();
        eng::Input::FeedRelease(0);
        engine.Frame();
        EXPECT_EQ(primalac->primljeno, t.ocekivano);
    }
    // A swipe that starts outside the picture does nothing.
    primalac->primljeno.clear();
    eng::Input::FeedPress(0, ekran(-1.0f, -3.0f));
    engine.Frame();
    eng::Input::FeedMove(0, ekran(1.5f, -3.0f));
    engine.Frame();
    eng::Input::FeedRelease(0);
    engine.Frame();
    EXPECT_TRUE(primalac->primljeno.empty());
    // Input state is static and this test does not use EffectScene, whose destructor would reset
    // it, so the reset is done here for the next test.
    eng::Input::Reset();
}

}  // namespace
