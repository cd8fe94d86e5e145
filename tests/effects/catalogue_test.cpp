// The effect catalogue: display order navigation, captions, the start-time layout table.
#include <gtest/gtest.h>

#include "core/podesavanja.h"
#include "effects/kontroler_poredjaj_efekte.h"
#include "effects/slajder_za_efekte.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"

namespace {

// The methods take a zero-based effect index, but the first, next and previous ones return an
// effect number counted from 1. Index 38 has next 34, which is index 33 at position 2, and the
// previous of index 33 is 39, index 38 again.
TEST(Katalog, NavigationWalksTheDisplayOrder) {
    const kontrolerPoredjajEfekte k;
    EXPECT_EQ(k.VratiPrviIndeks(), 39);  // "Blist" at position 1, not effect 1
    struct Slucaj {
        int indeks;  // effect index
        int pozicija, sledeci, prethodni;
    };
    // Covers both ends of the row, the label that occurs twice, and indices just outside and far
    // outside 0 to 59.
    const Slucaj slucajevi[] = {
        {38, 1, 34, 53},   // position 1: previous wraps to position 60
        {52, 60, 39, 54},  // position 60 (second "Lomo"): next wraps to position 1
        {42, 31, 12, 17},  // first "Lomo" at position 31
        {0, 44, 35, 36},   // "Supermen"
        {33, 2, 2, 39},
        {-1, 1, 1, 1},     // outside the table: position 1, effect number 1
        {60, 1, 1, 1},
        {1000, 1, 1, 1},
    };
    for (const auto& s : slucajevi) {
        SCOPED_TRACE(s.indeks);
        EXPECT_EQ(k.VratiIndeksEfekta(s.indeks), s.pozicija);
        EXPECT_EQ(k.VratiSledeciIndeks(s.indeks), s.sledeci);
        EXPECT_EQ(k.VratiPrethodniIndeks(s.indeks), s.prethodni);
    }
    // Walking forward 60 times visits every effect once and comes back.
    bool vidjen[60] = {};
    // `n` is an effect number from 1 to 60, so each use as an index subtracts 1.
    int n = k.VratiPrviIndeks();
    for (int i = 0; i < 60; ++i) {
        ASSERT_FALSE(vidjen[n - 1]) << n;
        vidjen[n - 1] = true;
        // One step forward and one back must return to the start: from 39 the next is 34, and the
        // previous of index 33 is 39.
        EXPECT_EQ(k.VratiPrethodniIndeks(k.VratiSledeciIndeks(n - 1) - 1), n);
        n = k.VratiSledeciIndeks(n - 1);
    }
    // Sixty steps without a repeat, ending at the first effect, prove that the order is a single
    // closed ring.
    EXPECT_EQ(n, 39);
}

// Children are looked up by effect index, while their x comes from the display position: position
// p stands at 1.2 × (p − 1). Effect 52 at position 60 is therefore at 1.2 × 59. The children must
// exist before Load, which places them.
TEST(Katalog, SlotsAndButtonPlacement) {
    eng::EngineConfig c;
    c.render = false;
    eng::Engine engine(c);
    eng::GameObject* red = engine.scene().CreateObject("red");
    for (int k = 0; k < 60; ++k) red->CreateChild("b" + std::to_string(k));
    auto* p = red->AddComponent<kontrolerPoredjajEfekte>();
    // The slot table is filled before Load and reaches beyond the 60 effects, at least to slot 89.
    EXPECT_EQ(p->niz_pozicija_efekata[89], (eng::Vec3{1.2f * 89, 0, -0.2f}));
    engine.scene().Load();  // placement happens when the row is created
    EXPECT_EQ(red->GetChild(38)->localPosition, (eng::Vec3{0, 0, -0.2f}));              // position 1
    EXPECT_EQ(red->GetChild(52)->localPosition, (eng::Vec3{1.2f * 59, 0, -0.2f}));      // position 60
    EXPECT_EQ(red->GetChild(42)->localPosition, (eng::Vec3{1.2f * 30, 0, -0.2f}));      // position 31
    EXPECT_EQ(red->GetChild(0)->localPosition, (eng::Vec3{1.2f * 43, 0, -0.2f}));       // position 44
}

// Digits pass through unchanged, and the two "Lomo" effects, 42 and 52, keep separate entries with
// equal captions.
TEST(Katalog, CaptionsAreTheLabelsInUpperCase) {
    EXPECT_EQ(Podesavanja::ukupan_broj_efekata, 60);
    EXPECT_EQ(Podesavanja::imena_efekata[23], "PoP");
    EXPECT_EQ(Podesavanja::imena_efekata_upper[23], "POP");
    EXPECT_EQ(Podesavanja::imena_efekata_upper[29], "2078");
    EXPECT_EQ(Podesavanja::imena_efekata_upper[46], "XXPRO");
    EXPECT_EQ(Podesavanja::imena_efekata_upper[42], "LOMO");
    EXPECT_EQ(Podesavanja::imena_efekata_upper[52], "LOMO");
    EXPECT_EQ(Podesavanja::imena_efekata_upper[59], "KELVIN");
}

TEST(Katalog, StartTimeLayoutTable) {
    struct Red {
        float r;
        AspecRatio klasa;
        eng::Vec3 pozicija;
        float p1, p2, p3, p4;
    };
    const AspecRatio x = AspecRatio::_9_16;  // the class only matters at r <= 1.8
    // Heights over width run from tall to squat screens. In every row p4 equals p1 and z is -7.5;
    // from 1.9 downwards p2 is p3 − 66, for example -3.2 − 66 = -69.2. The rows 1.7778 and 1.8
    // expect the same layout, so 1.8 still belongs to the range decided by class.
    const Red tabela[] = {
        {2.4f, x, {0.46f, -1.592f, -7.5f}, -1.78f, -69.9f, -3.35f, -1.78f},
        {2.278f, x, {0.36f, -1.592f, -7.5f}, -1.78f, -69.7f, -3.35f, -1.78f},
        {2.2222f, x, {0.36f, -1.592f, -7.5f}, -1.78f, -69.7f, -3.35f, -1.78f},
        {2.167f, x, {0.22f, -1.71f, -7.5f}, -1.78f, -69.4f, -3.35f, -1.78f},
        {2.056f, x, {0.13f, -1.97f, -7.5f}, -1.78f, -69.4f, -3.35f, -1.78f},
        {2.0f, x, {0.13f, -1.97f, -7.5f}, -1.78f, -69.4f, -3.35f, -1.78f},
        {1.9f, x, {0.1f, -2.0f, -7.5f}, -1.78f, -69.2f, -3.2f, -1.78f},
        {1.7778f, AspecRatio::_9_16, {0.22f, -2.0f, -7.5f}, -2.216f, -69.0f, -3.0f, -2.216f},
        {1.8f, AspecRatio::_9_16, {0.22f, -2.0f, -7.5f}, -2.216f, -69.0f, -3.0f, -2.216f},
        {1.6667f, AspecRatio::_9_15, {0.02f, -2.36f, -7.5f}, -2.22f, -68.65f, -2.65f, -2.22f},
        {1.6f, AspecRatio::_10_16, {-0.05f, -2.6f, -7.5f}, -2.28f, -68.45f, -2.45f, -2.28f},
        {1.5f, AspecRatio::_10_15, {-0.05f, -2.6f, -7.5f}, -2.45f, -68.25f, -2.25f, -2.45f},
        {1.3333f, AspecRatio::_3_4, {-0.05f, -2.6f, -7.5f}, -2.85f, -67.85f, -1.85f, -2.85f},
    };
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.r);
        const auto r = SlajderZaEfekte::RasporedZaEkran(t.r, t.klasa);
        EXPECT_FLOAT_EQ(r.pozicija.x, t.pozicija.x);
        EXPECT_FLOAT_EQ(r.pozicija.y, t.pozicija.y);
        EXPECT_FLOAT_EQ(r.pozicija.z, t.pozicija.z);
        EXPECT_NEAR(r.parametar_1, t.p1, 1e-5);
        // The tolerance is wider here because neighbouring floats near 69 are already about
        // 0.000008 apart, almost the 0.00001 used for the smaller values.
        EXPECT_NEAR(r.parametar_2, t.p2, 1e-4);
        EXPECT_NEAR(r.parametar_3, t.p3, 1e-5);
        EXPECT_NEAR(r.parametar_4, t.p4, 1e-5);
    }
    // Values of a fresh object before any screen layout is applied; as a set they match no row of
    // the table.
    const SlajderZaEfekte podrazumevano;
    EXPECT_FLOAT_EQ(podrazumevano.parametar_1, -2.2f);
    EXPECT_NEAR(podrazumevano.parametar_2, -67.85f, 1e-4);
    EXPECT_FLOAT_EQ(podrazumevano.parametar_3, -3.0f);
    EXPECT_FLOAT_EQ(podrazumevano.speed, 5.0f);
}

}  // namespace
