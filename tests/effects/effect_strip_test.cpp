// The effect strip: entry and resume selection, highlight, the scroll-target rule and
// animation, the start-time layout, the name display, taps and drags on the row.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_scene.h"
#include "platform/engine/animation.h"
#include "platform/engine/physics.h"

using efekti_test::EffectScene;
using efekti_test::Puta;

namespace {

// Frames until the scroll animation stops (at most `max`); returns the count.
int DoKraja(EffectScene& s, int max = 400) {
    // The limit keeps a scroll that never ends from hanging the test. A result equal to max does
    // not prove that the row arrived, so callers check mrdaj or the row's position afterwards.
    int n = 0;
    while (s.slajder->mrdaj && n < max) s.engine.Frame(), ++n;
    return n;
}

TEST(EffectStrip, FirstStartSelectsBlistAndLaysOutTheStrip) {
    EffectScene s;
    s.Ucitaj();
    EXPECT_EQ(s.kontrola->brojac, 38);
    // The settings are empty at this point, so 39 is the default, and the entry selection has also
    // stored it.
    EXPECT_EQ(eng::Prefs::GetInt("indeks_kliknutog_dugmeta"), 39);
    EXPECT_EQ(Puta(2), 1);
    eng::GameObject* izbor = s.slajder->Selektovan_efekat;
    EXPECT_FLOAT_EQ(izbor->localPosition.x, 0.0f);  // under the button at position 1
    EXPECT_FLOAT_EQ(izbor->localPosition.y, -0.416f);
    EXPECT_EQ(izbor->GetComponentInChildren<eng::BoxCollider>(true), nullptr) << "the highlight is no tap target";

    // The captions are emptied so that the texts checked below can only come from the strip's
    // start in the next frame.
    for (int k = 0; k < 60; ++k) s.slajder->tekstovi_ispod_efekata[size_t(k)]->text.clear();
    s.engine.Frame();  // the strip starts
    EXPECT_EQ(s.traka->localPosition, (eng::Vec3{0.22f, -2.0f, -7.5f}));  // r = 1.78, class 9:16
    EXPECT_EQ(s.traka->localScale, (eng::Vec3{1.08f, 1.08f, 1.0f}));
    EXPECT_FLOAT_EQ(s.kliker->desno_kraj, -2.216f);
    EXPECT_NEAR(s.kliker->levo_kraj, -69.0f, 1e-4);
    // The row starts at desno_kraj, its upper end, where position 1 is in view. Scrolling towards
    // later positions makes x more negative, down to levo_kraj.
    EXPECT_FLOAT_EQ(s.red->localPosition.x, -2.216f);
    EXPECT_EQ(s.slajder->tekstovi_ispod_efekata[23]->text, "PoP");
    EXPECT_EQ(s.slajder->tekstovi_ispod_efekata[42]->text, "Lomo");
    EXPECT_EQ(s.slajder->tekstovi_ispod_efekata[59]->text, "Kelvin");
}

TEST(EffectStrip, StartTimeLayoutFollowsTheScreen) {
    // p1 and p2 are the row's x at its upper and lower end. The ratio r in the rows is height over
    // width, for example 2400 / 1080 = 2.22.
    struct Ekran { int w, h; eng::Vec3 pozicija; float p1, p2; };
    const Ekran ekrani[] = {
        {1080, 2400, {0.36f, -1.592f, -7.5f}, -1.78f, -69.7f},  // r = 2.22
        {1080, 2520, {0.46f, -1.592f, -7.5f}, -1.78f, -69.9f},  // r = 2.33
        {1536, 2048, {-0.05f, -2.6f, -7.5f}, -2.85f, -67.85f},  // 3:4
    };
    for (const auto& e : ekrani) {
        SCOPED_TRACE(e.h);
        // The layout is worked out once at the start, so each screen size needs a scene of its
        // own.
        EffectScene s(e.w, e.h);
        s.Ucitaj();
        s.engine.Frame();
        EXPECT_EQ(s.traka->localPosition, e.pozicija);
        EXPECT_FLOAT_EQ(s.slajder->parametar_1, e.p1);
        EXPECT_FLOAT_EQ(s.kliker->desno_kraj, e.p1);
        EXPECT_NEAR(s.kliker->levo_kraj, e.p2, 1e-4);
        EXPECT_FLOAT_EQ(s.red->localPosition.x, e.p1);
        // Effect 39 is at position 1 and the row already stands at the upper end, so target and
        // position are equal.
        EXPECT_FALSE(s.slajder->mrdaj) << "the first selection needs no scroll";
    }
}

class Strip : public ::testing::Test {
protected:
    void SetUp() override {
        s.Ucitaj();
        // This one frame lets the strip start. Before it the row and its ends do not yet have the
        // layout values that these tests count from.
        s.engine.Frame();
    }
    EffectScene s;
};

TEST_F(Strip, ScrollTargetRule) {
    // 1080 × 1920: strip at x 0.22 scaled 1.08; parametar_1 −2.216, _2 −69, _3 −3, _4 −2.216.
    constexpr float kNista = 123.0f;
    // kNista marks a target that the click left alone. Real targets lie between −69 and −2.216, so
    // 123 cannot be mistaken for one.
    struct Slucaj { float redX; int efekat; int pozicija; float cilj; };
    // Buttons are 1.2 apart, so the highlight is at 0.22 + 1.08 × (redX + 1.2 × (p − 1)). For p =
    // 4 and redX = −2.216 that is 1.71, past 1.3, and the row goes to parametar_3 − 1.2 × (p − 4)
    // = −3. For p = 10 the same rule gives −10.2, which puts the highlight at 0.87, in view.
    const Slucaj tabela[] = {
        {-20.0f, 39, 1, -2.216f},   // position 1: the upper end
        {-2.216f, 53, 60, -69.0f},  // position 60: the lower end, wherever the highlight is
        {-69.0f, 53, 60, -69.0f},   // already there: no animation
        {-2.216f, 34, 2, kNista},   // highlight at −0.88: in view
        {-2.216f, 2, 3, kNista},    // highlight at 0.42: in view
        {-2.216f, 7, 4, -3.0f},     // highlight at 1.71, right of 1.3
        {-2.216f, 5, 10, -10.2f},
        {-10.2f, 5, 10, kNista},    // re-centred: now in view
        {-69.0f, 19, 50, -59.816f}, // highlight far left: parametar_4 − 1.2 × (p − 2)
    };
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.efekat);
        ASSERT_EQ(s.poredak->VratiIndeksEfekta(t.efekat - 1), t.pozicija);
        s.red->localPosition.x = t.redX;
        // Row position, animation flag and target are all set by hand, so no case inherits a
        // scroll from the one before.
        s.slajder->mrdaj = false;
        s.slajder->krajnja_lokalna_pozicija = {kNista, 0, 0};
        s.slajder->Kliknuto_dugme(t.efekat);
        EXPECT_NEAR(s.slajder->krajnja_lokalna_pozicija.x, t.cilj, 1e-4);
        // A target alone does not start the animation. In the third row the target is set to −69,
        // but the row is already there. The exact comparison works because both sides are the same
        // literal.
        EXPECT_EQ(s.slajder->mrdaj, t.cilj != kNista && t.cilj != t.redX);
        EXPECT_FLOAT_EQ(s.red->localPosition.x, t.redX) << "the row only moves in later frames";
    }
}

TEST_F(Strip, RecentringPutsTheSelectionAtTheSamePlace) {
    float mesto = 0;
    const int efekti[] = {7, 5, 9, 60};  // positions 4, 10, 25, 53
    for (int e : efekti) {
        SCOPED_TRACE(e);
        // Starting from the upper end each time leaves all four selections too far right, so every
        // case goes through the same recentring rule.
        s.red->localPosition.x = s.slajder->parametar_1;
        s.slajder->Kliknuto_dugme(e);
        ASSERT_TRUE(s.slajder->mrdaj);
        const float put = s.slajder->journeyLength;
        const int kadrova = DoKraja(s);
        EXPECT_FALSE(s.slajder->mrdaj);
        EXPECT_EQ(s.red->localPosition.x, s.slajder->krajnja_lokalna_pozicija.x) << "ends exactly on the target";
        // The limit is the journey at 5 units a second in 60-frame seconds, plus one frame. A
        // journey of 0.784 gives 9.4, rounded up to 10, so at most 11 frames.
        EXPECT_LE(kadrova, int(std::ceil(put / 5.0f * 60.0f)) + 1) << "arrives within journeyLength / 5 s";
        const float x = s.Dugme(e)->worldPosition().x;
        // Effect 7 has to stay first in the list, because its place is the reference for the
        // others.
        if (e == 7) mesto = x;
        EXPECT_NEAR(x, mesto, 1e-3);
    }
    // At position 4 the row rests at −3 and the button's local x is 3.6, so its place is 0.22 +
    // 1.08 × 0.6 = 0.868.
    EXPECT_NEAR(mesto, 0.868f, 1e-3);
}

TEST_F(Strip, SteppingPastTheLastPositionReturnsToTheUpperEnd) {
    s.slajder->Kliknuto_dugme(53);
    DoKraja(s);
    EXPECT_NEAR(s.red->localPosition.x, -69.0f, 1e-4);
    s.slajder->KliknutoSledeceDugme(+1);
    EXPECT_EQ(s.kontrola->brojac + 1, 39);
    DoKraja(s);
    EXPECT_FLOAT_EQ(s.red->localPosition.x, s.slajder->parametar_1);
    s.slajder->KliknutoSledeceDugme(-1);
    EXPECT_EQ(s.kontrola->brojac + 1, 53);
    // Only the target is checked, right after the step back: it is set during the click, while the
    // row itself moves in later frames.
    EXPECT_NEAR(s.slajder->krajnja_lokalna_pozicija.x, -69.0f, 1e-4);
}

TEST_F(Strip, TapSelectsAndDragScrollsWithoutSelecting) {
    const int zvuk = Puta(2);
    s.Dodir(s.NaEkranu(s.Dugme(2)));  // position 3
    EXPECT_EQ(s.kontrola->brojac, 1);
    EXPECT_EQ(Puta(2), zvuk + 1);
    EXPECT_FALSE(s.kliker->bool_prst_dole);
    EXPECT_FALSE(s.kliker->bool_prst_gore);

    // Drag left by 2.5 scene units from a button, then let go.
    const eng::Vec3 od = s.Dugme(34)->worldPosition();
    eng::Input::FeedPress(0, s.NaEkranu(od));
    s.engine.Frame();
    for (int i = 1; i <= 10; ++i) {
        eng::Input::FeedMove(0, s.NaEkranu(od - eng::Vec3{0.25f * float(i), 0, 0}));
        s.engine.Frame();
    }
    eng::Input::FeedRelease(0);
    s.engine.Frame();
    EXPECT_TRUE(s.kliker->bool_prst_gore);
    for (int i = 0; i < 600 && s.kliker->bool_prst_gore; ++i) s.engine.Frame();
    EXPECT_FALSE(s.kliker->bool_prst_gore) << "the fling comes to rest";
    const float x = s.red->localPosition.x;
    EXPECT_LT(x, -2.216f - 1.0f);
    const float korak = (x - s.kliker->levo_kraj) / 1.2f;
    EXPECT_NEAR(korak, std::round(korak), 1e-3) << "a leftward fling rests on the lower-end grid";
    EXPECT_EQ(s.kontrola->brojac, 1) << "a drag selects nothing";
    EXPECT_EQ(Puta(2), zvuk + 1);

    // The same drag with its press, moves and release all queued before one frame (a
    // scripted drag, a fling quicker than a frame): it scrolls too, and the release over
    // another button is not taken for a tap on it.
    const eng::Vec3 sredina{0, od.y, od.z};
    eng::Input::FeedPress(0, s.NaEkranu(sredina));
    for (int i = 1; i <= 10; ++i) eng::Input::FeedMove(0, s.NaEkranu(sredina - eng::Vec3{0.25f * float(i), 0, 0}));
    eng::Input::FeedRelease(0);
    for (int i = 0; i < 600 && (eng::Input::Pending() || s.kliker->bool_prst_dole || s.kliker->bool_prst_gore); ++i)
        s.engine.Frame();
    EXPECT_LT(s.red->localPosition.x, x - 1.0f) << "the quick drag scrolls";
    EXPECT_EQ(s.kontrola->brojac, 1) << "and selects nothing";
    EXPECT_EQ(Puta(2), zvuk + 1);
}

TEST(EffectStripEntry, EntryAndResumeReselectTheStoredEffect) {
    struct Slucaj { bool sacuvan; int vrednost; int efekat; };
    // The first row has no stored value and falls back to 39. A stored 0 is a different case and
    // selects effect 1.
    const Slucaj tabela[] = {{false, 0, 39}, {true, 5, 5}, {true, 0, 1}, {true, 53, 53}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.efekat);
        EffectScene s;
        // Has to come after the scene's constructor, which wipes the settings, and before the
        // first entry, which reads them.
        if (t.sacuvan) eng::Prefs::SetInt("indeks_kliknutog_dugmeta", t.vrednost);
        s.Ucitaj(false);
        EXPECT_EQ(s.kontrola->brojac, -1) << "nothing is attached before the first entry";
        s.ekran->SetActive(true);
        EXPECT_EQ(s.kontrola->brojac, t.efekat - 1);
        EXPECT_EQ(Puta(2), 1);
        s.Kadrovi(2);

        s.ekran->SetActive(false);
        s.kontrola->ZakacenaSkripta();  // e.g. the crop screen in between
        EXPECT_FALSE(s.Grading()->effectEnabled);
        s.ekran->SetActive(true);
        EXPECT_TRUE(s.Grading()->effectEnabled) << "every entry re-attaches";
        EXPECT_EQ(s.kontrola->brojac, t.efekat - 1);
        EXPECT_EQ(Puta(2), 2);

        s.engine.SetPaused(true);
        // Pausing selects nothing, only the return does. Over the whole test the click count goes
        // 1 at entry, 2 at re-entry, still 2 when paused and 3 on resume.
        EXPECT_EQ(Puta(2), 2);
        s.engine.SetPaused(false);
        EXPECT_EQ(Puta(2), 3);
        EXPECT_EQ(s.kontrola->brojac, t.efekat - 1);
    }
}

TEST(EffectName, ShownOncePerNewEffectForOneSecond) {
    EffectScene s;
    s.Ucitaj(false);
    eng::GameObject* ime = s.ime->GetChild(1);
    auto* animator = ime->GetComponent<eng::Animator>();
    ASSERT_TRUE(animator->HasClip("textEffect"));

    s.ekran->SetActive(true);  // first entry: effect 39 is announced
    EXPECT_TRUE(ime->activeSelf());
    EXPECT_TRUE(animator->IsPlaying("textEffect"));
    EXPECT_EQ(s.fade->prethodni_indeks_efekta, 38);
    s.Kadrovi(50);
    EXPECT_TRUE(ime->activeSelf()) << "still showing at 0.83 s";
    // Together with the 50 frames above this makes 62, about 1.03 s, just past the moment of
    // hiding.
    s.Kadrovi(12);
    EXPECT_FALSE(ime->activeSelf()) << "hidden after 1 s";
    EXPECT_FALSE(s.ime->GetChild(0)->activeSelf());
    EXPECT_FALSE(animator->IsPlaying());

    // Re-entry with the same effect: click sound and attachment, but no name.
    s.ekran->SetActive(false);
    s.ekran->SetActive(true);
    EXPECT_EQ(Puta(2), 2);
    EXPECT_FALSE(ime->activeSelf());
    s.slajder->Kliknuto_dugme(39);
    EXPECT_FALSE(ime->activeSelf());

    // A new effect is announced; a second new one restarts the 1 s.
    s.slajder->Kliknuto_dugme(2);
    EXPECT_TRUE(ime->activeSelf());
    EXPECT_EQ(s.kontrola->redni_broj_i_ime->text, "INSTANT");
    s.Kadrovi(40);
    s.slajder->Kliknuto_dugme(3);
    // By now 80 frames, 1.33 s, have passed since effect 2 but only 40 since effect 3. A timer
    // left over from effect 2 would already have hidden the name. The 25 frames below bring effect
    // 3 to 65, or 1.08 s.
    s.Kadrovi(40);
    EXPECT_TRUE(ime->activeSelf()) << "the hide waits 1 s from the last announcement";
    s.Kadrovi(25);
    EXPECT_FALSE(ime->activeSelf());

    // Switching the display on hides it at once; a capture hides it at once too.
    s.slajder->Kliknuto_dugme(4);
    ASSERT_TRUE(ime->activeSelf());
    s.ime->SetActive(false);
    s.ime->SetActive(true);
    EXPECT_FALSE(ime->activeSelf());
    s.slajder->Kliknuto_dugme(5);
    ASSERT_TRUE(ime->activeSelf());
    s.fade->Prekidaj_Prikaz_Imena_Efekta();
    EXPECT_FALSE(ime->activeSelf());
    // Runs past the full second, so the check also covers the time at which the interrupted
    // display would have ended.
    s.Kadrovi(70);
    EXPECT_FALSE(ime->activeSelf());

    // With the display switched off nothing is announced (and nothing is remembered).
    s.ime->SetActive(false);
    s.slajder->Kliknuto_dugme(6);
    // The value 4 belongs to effect 5, the last one announced. Effect 6 was selected but not
    // recorded here.
    EXPECT_EQ(s.fade->prethodni_indeks_efekta, 4);
}

}  // namespace
