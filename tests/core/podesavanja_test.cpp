// Shared state: the screen-shape classes and their bounds, the start-up step's three
// settings with the master volume, and the effect name tables.
#include <gtest/gtest.h>

#include "core/podesavanja.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/prefs/prefs.h"

namespace {

struct Oblik {
    int w, h;
    AspecRatio ocekivano;
};

TEST(PodesavanjaKlasifikuj, ScreenShapesAndBounds) {
    // Here r is height divided by width, so 1920 / 1080 ≈ 1.778. The rows after the first five pin
    // the bounds from both sides: 171 / 100 = 1.71 is still _9_15 while 1.72 is _9_16, and 1.51 is
    // still _10_15 while 1.511 is already _10_16. Landscape gives 0.5625, below every bound, and
    // lands in the lowest class, _3_4.
    const Oblik slucajevi[] = {
        {1080, 1920, AspecRatio::_9_16},   // r ≈ 1.778
        {1080, 1800, AspecRatio::_9_15},   // r ≈ 1.667
        {800, 1280, AspecRatio::_10_16},   // r = 1.6
        {720, 1080, AspecRatio::_10_15},   // r = 1.5
        {768, 1024, AspecRatio::_3_4},     // r ≈ 1.333
        // A ratio equal to a bound belongs to the lower class.
        {100, 171, AspecRatio::_9_15},
        {100, 161, AspecRatio::_10_16},
        {100, 151, AspecRatio::_10_15},
        {100, 141, AspecRatio::_3_4},
        {100, 172, AspecRatio::_9_16},
        {1000, 1511, AspecRatio::_10_16},
        {1920, 1080, AspecRatio::_3_4},    // landscape
    };
    for (const Oblik& o : slucajevi)
        EXPECT_EQ(Podesavanja::Klasifikuj(o.w, o.h), o.ocekivano) << o.w << "x" << o.h;
}

// The settings under test are static members and stored preferences, which outlive a single test,
// so each test begins by resetting both.
class PodesavanjaStart : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs on preferences that
        // did not open.
        ASSERT_TRUE(eng::Prefs::Open(""));
        eng::Prefs::DeleteAll();
        Podesavanja::VratiPocetneVrednosti();
        // Half volume is neither of the values the tests expect (1 with sound on, 0 with sound
        // off), so a volume check passes only if the start-up step sets it.
        eng::Audio::SetMasterVolume(0.5f);
    }
    void TearDown() override { eng::Prefs::Close(); }

    // Runs the start-up step on a w × h screen.
    void Pokreni(int w, int h) {
        // The engine lives only until this helper returns. The tests therefore look at static
        // members, preferences and audio state afterwards, never at the scene.
        eng::EngineConfig cfg;
        cfg.render = false;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        eng::Engine engine(cfg);
        engine.scene().CreateObject("Podesavanja")->AddComponent<Podesavanja>();
        engine.scene().Load();
    }
};

TEST_F(PodesavanjaStart, FirstRunWritesTheDefaults) {
    Pokreni(1080, 1920);
    EXPECT_EQ(eng::Time::TargetFrameRate(), 300);
    // The fallback -1 is no valid setting, so a key that was never written cannot pass for a
    // stored 0 or 1.
    EXPECT_EQ(eng::Prefs::GetInt("sound_on", -1), 1);
    EXPECT_EQ(eng::Prefs::GetInt("notifications_on", -1), 1);
    ASSERT_TRUE(eng::Prefs::HasKey("widget_on"));
    EXPECT_EQ(eng::Prefs::GetInt("widget_on", -1), 0);
    EXPECT_TRUE(Podesavanja::sound_on);
    EXPECT_TRUE(Podesavanja::notifications_on);
    EXPECT_FALSE(Podesavanja::widget_on);
    EXPECT_FLOAT_EQ(eng::Audio::MasterVolume(), 1.0f);
    EXPECT_EQ(Podesavanja::myAspectRatio, AspecRatio::_9_16);
}

TEST_F(PodesavanjaStart, StoredValuesAreReadNotRewritten) {
    eng::Prefs::SetInt("sound_on", 2);  // anything but 1 is off
    eng::Prefs::SetInt("notifications_on", 0);
    eng::Prefs::SetInt("widget_on", 1);
    Pokreni(768, 1024);
    EXPECT_FALSE(Podesavanja::sound_on);
    EXPECT_FLOAT_EQ(eng::Audio::MasterVolume(), 0.0f);
    EXPECT_FALSE(Podesavanja::notifications_on);
    EXPECT_TRUE(Podesavanja::widget_on);
    // The odd value 2 must survive: the step reads it as off but does not normalise it to 0.
    EXPECT_EQ(eng::Prefs::GetInt("sound_on"), 2);
    EXPECT_EQ(eng::Prefs::GetInt("notifications_on", -1), 0);
    EXPECT_EQ(Podesavanja::myAspectRatio, AspecRatio::_3_4);
}

TEST_F(PodesavanjaStart, EveryRunStartsWithTheTimerOffAndTheFirstTransition) {
    // These three values differ from the ones expected below, so the checks cannot pass on
    // leftovers.
    Podesavanja::timerONOFF = true;
    Podesavanja::timer = 9;
    Podesavanja::trenutni_prelaz = Prelazi_Iz_Ekrana_U_Ekran::iz_share_a_u_pocetni;
    Podesavanja::VratiPocetneVrednosti();
    Pokreni(1080, 1920);
    EXPECT_FALSE(Podesavanja::timerONOFF);
    EXPECT_EQ(Podesavanja::timer, 3);
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_pocetnog_u_kameru);
    EXPECT_EQ(Podesavanja::ime_foldera, "/Velmora");
}

TEST(PodesavanjaTabele, EffectNames) {
    EXPECT_EQ(Podesavanja::ukupan_broj_efekata, 60);
    EXPECT_EQ(Podesavanja::imena_efekata[0], "Supermen");
    EXPECT_EQ(Podesavanja::imena_efekata[11], "InstaRetro");
    EXPECT_EQ(Podesavanja::imena_efekata_upper[11], "INSTARETRO");
    EXPECT_EQ(Podesavanja::imena_efekata[59], "Kelvin");
    // Both tables are indexed by the same effect number, so a name added, moved or renamed in one
    // needs the same change in the other, and this bound must follow the count.
    for (int i = 0; i < 60; ++i) {
        std::string upper = Podesavanja::imena_efekata[size_t(i)];
        // Only ASCII letters are raised, and digits, spaces and other bytes must be identical in
        // both tables: "InstaRetro" becomes "INSTARETRO".
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        EXPECT_EQ(Podesavanja::imena_efekata_upper[size_t(i)], upper) << i;
    }
}

}  // namespace
