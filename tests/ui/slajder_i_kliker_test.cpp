// The slider-and-clicker state machine, driven frame by frame with synthetic points and a
// fixed frame time: taps, finger following, end pull limits, flings and their snap grids.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/scene.h"
#include "ui/slajder_i_kliker.h"

namespace {

// Drives the slider's handlers by hand, so each test chooses every finger position and every frame
// itself. A gesture runs Pritisak, then Drzanje once per frame, then Pustanje, which either
// reports a tap to the message recorder or sets bool_prst_gore; Klizanje is then stepped while the
// row coasts. The tests read and write the control's public fields directly, and the tables reuse
// one control for all their rows, so state left by one row must be reset before the next. One test
// goes through the camera, the input queue and whole engine frames instead.
constexpr float kDt = 1.0f / 60.0f;
constexpr float kDesno = 0.0f;
// −20.5 + 1.2 × 17 = −0.1, so points of the lower-end grid lie 0.1 away from the nearest points of
// the grid counted down from 0. That gap lets a resting position show which grid was used.
constexpr float kLevo = -20.5f;  // not on the upper end's 1.2 grid: the two grids differ

// Keeps the number from each Kliknuto_dugme message in order of arrival, so a test can detect a
// missing, wrong or repeated tap. It sits on the parent of the object that carries the control.
class Vlasnik : public eng::Component {
public:
    Vlasnik() {
        // The handler captures this, so it is tied to the address of this component.
        OnMessage("Kliknuto_dugme", std::function<void(int)>([this](int n) { tapovi.push_back(n); }));
    }
    std::vector<int> tapovi;
};

class SlajderIKliker : public ::testing::Test {
protected:
    // The default member initialisers run before this body, so the pointers set here are not reset
    // to null afterwards.
    SlajderIKliker() : engine(Konfig()) {
        eng::GameObject* traka = engine.scene().CreateObject("traka");
        vlasnik = traka->AddComponent<Vlasnik>();
        red = traka->CreateChild("red");
        // The loop's k hides the member k, which is still null here. Button index k is reported as
        // k + 1 in the tap message.
        for (int k = 0; k < 5; ++k) dugmad.push_back(red->CreateChild("dugme_" + std::to_string(k)));
        pozadina = traka->CreateChild("pozadina");
        drugo = traka->CreateChild("nesto_drugo");
        k = traka->CreateChild("skripta")->AddComponent<Slajder_I_Kliker>();
        k->objekat_koji_se_pomera = red;
        k->parent_od_dugmica = red;
        k->pozadina_za_kliktanje = pozadina;
        // Must come after the assignments above, because it moves objekat_koji_se_pomera to the
        // upper end.
        k->Setuj_Granice(kDesno, kLevo);
    }
    // Static because it is called in the initialiser list, before the engine member exists.
    static eng::EngineConfig Konfig() {
        eng::EngineConfig c;
        c.render = false;
        return c;
    }
    float X() const { return red->localPosition.x; }
    void Postavi(float x) { red->localPosition.x = x; }
    // Drags from x0 by `korak` per frame for `n` frames (the first press on `pogodak`).
    void Prevuci(eng::GameObject* pogodak, float x0, float korak, int n) {
        k->Pritisak(pogodak, {x0, 0, 0});
        // Each position is computed from x0, so the last offset is korak × n: steps of 1.2 / 4
        // over 4 frames end at 1.2. The finger stays down; the caller must call Pustanje.
        for (int i = 1; i <= n; ++i) k->Drzanje({x0 + korak * float(i), 0, 0});
    }
    // Coasts until the row rests (or `max` frames); returns the largest x seen.
    float Klizi(int max = 2000) {
        float najvise = X();
        // The frame limit makes a row that never rests fail a later assertion instead of hanging
        // the test.
        for (int i = 0; i < max && k->bool_prst_gore; ++i) {
            k->Klizanje();
            najvise = std::max(najvise, X());
        }
        return najvise;
    }
    // Tells whether x is a whole number of 1.2 steps from sidro, within a thousandth of a step.
    // For −4.9 the distance from −20.5 is 13 steps, but from 0 it is about −4.083 steps, so only
    // the first anchor matches.
    static bool NaMrezi(float x, float sidro) {
        const float n = (x - sidro) / 1.2f;
        return std::fabs(n - std::round(n)) < 1e-3f;
    }

    // Declared first, so it is built before and destroyed after the other members. The raw
    // pointers below are never deleted here.
    eng::Engine engine;
    Vlasnik* vlasnik = nullptr;
    eng::GameObject* red = nullptr;
    eng::GameObject* pozadina = nullptr;
    eng::GameObject* drugo = nullptr;
    std::vector<eng::GameObject*> dugmad;
    Slajder_I_Kliker* k = nullptr;
};

TEST_F(SlajderIKliker, SetujGranicePutsTheRowAtTheUpperEnd) {
    Postavi(-7);
    // A non-zero y shows that setting the limits replaces only x.
    red->localPosition.y = 0.5f;
    k->Setuj_Granice(-1.78f, -69.9f);
    EXPECT_FLOAT_EQ(k->desno_kraj, -1.78f);
    EXPECT_FLOAT_EQ(k->levo_kraj, -69.9f);
    EXPECT_FLOAT_EQ(k->korak, 1.2f);
    EXPECT_EQ(red->localPosition, (eng::Vec3{-1.78f, 0.5f, 0}));
    EXPECT_EQ(k->krajnja_pozicija_objekta_koji_se_pomera, red->localPosition);
    EXPECT_EQ(k->trenutna_pozicija_objekta_koji_se_pomera, red->localPosition);
    EXPECT_TRUE(k->prethodno_isao_na_desno);
    EXPECT_FLOAT_EQ(k->koeficijent_za_brzinu_kretanja_swipea, 0.25f);
    EXPECT_FLOAT_EQ(k->granica_za_klik, 0.3f);
}

TEST_F(SlajderIKliker, TapToleranceOnEachAxis) {
    struct Slucaj { float dx, dy; bool tap; };
    // The limit applies to each axis separately and includes 0.3 itself: (−0.3, 0.3) is about 0.42
    // away in a straight line and still counts as a tap.
    const Slucaj tabela[] = {{0.3f, 0, true},   {-0.3f, 0.3f, true}, {0, -0.3f, true}, {0.2f, -0.1f, true},
                             {0.31f, 0, false}, {0, 0.31f, false},   {-0.5f, 0, false}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(testing::Message() << t.dx << ", " << t.dy);
        k->Setuj_Granice(kDesno, kLevo);
        // Has to follow Setuj_Granice, which would put the row back at the upper end.
        Postavi(-5);
        // A drag row ends with the control coasting; clearing the flag lets the next row start
        // idle.
        k->bool_prst_gore = false;
        vlasnik->tapovi.clear();
        k->Pritisak(dugmad[2], {0, 0, 0});
        EXPECT_TRUE(k->bool_prst_dole);
        // The offset grows in six steps, so the limit can be crossed midway: −0.5 passes it at
        // step four (−0.333), 0.31 only at the last step.
        for (int i = 1; i <= 6; ++i) {
            k->Drzanje({t.dx * float(i) / 6, t.dy * float(i) / 6, 0});
            if (t.tap) {
                EXPECT_EQ(X(), -5.0f) << "a tap never moves the row";
            }
        }
        // The purely vertical drag is left out, since it gives the row no horizontal offset to
        // follow.
        if (!t.tap && t.dx != 0) {
            EXPECT_NE(X(), -5.0f);
        }
        k->Pustanje(dugmad[2], kDt);
        EXPECT_FALSE(k->bool_prst_dole);
        if (t.tap) {
            EXPECT_EQ(vlasnik->tapovi, std::vector<int>{3});
            EXPECT_FALSE(k->bool_prst_gore) << "a tap on a button leaves the row idle";
            EXPECT_TRUE(k->potencijalni_klik);
        } else {
            EXPECT_TRUE(vlasnik->tapovi.empty());
            EXPECT_TRUE(k->bool_prst_gore);
        }
    }
}

// Through the main camera onto a strip scaled 1.08 (as the effect strip is): the tap
// tolerance and the offsets the row follows are scene units, not the strip's local units.
TEST_F(SlajderIKliker, TouchesAreMeasuredInSceneUnits) {
    eng::GameObject* traka = red->parent();
    traka->localScale = {1.08f, 1.08f, 1};
    traka->localPosition = {0.5f, -1, 0};
    eng::GameObject* oko = engine.scene().CreateObject("MainCamera");
    oko->localPosition = {0, 0, -10};
    auto* kamera = oko->AddComponent<eng::Camera>();
    kamera->isMain = true;
    kamera->orthographicSize = 5;
    // Gives the button an area that a press at its screen position can hit.
    dugmad[2]->AddComponent<eng::BoxCollider>(eng::Vec3{1, 1, 0});
    engine.scene().Load();
    const eng::Vec3 centar = dugmad[2]->worldPosition();
    const eng::Vec3 p0 = kamera->WorldToScreenPoint(centar);
    // orthographicSize is half the visible height, so 5 means 10 scene units from top to bottom.
    const float pikselaPoJedinici = float(engine.screenHeight()) / 10;
    // Offsets in scene units: 0.29 stays a tap (the old local units would say 0.27), 0.31
    // starts a drag (0.287 in local units would still have been a tap).
    for (const float dx : {0.29f, 0.31f}) {
        SCOPED_TRACE(dx);
        // Returns the row to x = 0, where it stood when p0 was computed, so the same screen point
        // hits the button again in the second pass.
        k->Setuj_Granice(kDesno, kLevo);
        vlasnik->tapovi.clear();
        const float x0 = X();
        eng::Input::FeedPress(0, {p0.x, p0.y});
        engine.Frame();
        ASSERT_TRUE(k->bool_prst_dole);
        EXPECT_NEAR(k->pocetna_pozicija_misa.x, centar.x, 1e-3f);
        eng::Input::FeedMove(0, {p0.x + dx * pikselaPoJedinici, p0.y});
        engine.Frame();
        EXPECT_NEAR(k->razlika_po_x, dx, 1e-3f);
        EXPECT_EQ(k->potencijalni_klik, dx < 0.3f);
        // For 0.31 the local x grows by 0.124; dividing by the strip's scale first would give
        // about 0.115 and fail the tolerance.
        if (dx > 0.3f) {
            // The row follows 40 % of the scene-unit offset in the first frame.
            EXPECT_NEAR(X(), x0 + 0.4f * dx, 1e-4f);
        }
        eng::Input::FeedRelease(0);
        engine.Frame();
        EXPECT_EQ(vlasnik->tapovi, dx < 0.3f ? std::vector<int>{3} : std::vector<int>{});
    }
}

TEST_F(SlajderIKliker, TapGoesToTheButtonUnderTheRelease) {
    Postavi(-5);
    k->Pritisak(dugmad[1], {0, 0, 0});
    k->Drzanje({0.25f, 0, 0});
    // The number comes from the object passed at release: index 3 gives 4, although index 1 was
    // pressed.
    k->Pustanje(dugmad[3], kDt);
    EXPECT_EQ(vlasnik->tapovi, std::vector<int>{4});
}

TEST_F(SlajderIKliker, TapReleasedOffEveryButtonKeepsCoasting) {
    Postavi(-5);
    k->Pritisak(dugmad[0], {0, 0, 0});
    k->Pustanje(nullptr, kDt);
    EXPECT_TRUE(vlasnik->tapovi.empty());
    EXPECT_TRUE(k->bool_prst_gore);
    EXPECT_TRUE(k->potencijalni_klik);
    EXPECT_FLOAT_EQ(k->krajnja_pozicija_objekta_koji_se_pomera.x, -5.0f);
    // At rest with no speed and the initial direction memory, the row settles on the
    // lower-end grid: −20.5 + 1.2 × 13 = −4.9.
    Klizi();
    EXPECT_FALSE(k->bool_prst_gore);
    // The upper-end grid has −4.8 here instead, so this value also shows which grid was chosen.
    EXPECT_FLOAT_EQ(X(), kLevo + 1.2f * 13);
}

TEST_F(SlajderIKliker, PressesOffTheControlAndStrayReleasesDoNothing) {
    k->Pustanje(dugmad[0], kDt);  // no press before
    EXPECT_TRUE(vlasnik->tapovi.empty());
    EXPECT_FALSE(k->bool_prst_gore);
    k->Pritisak(nullptr, {0, 0, 0});
    k->Pritisak(drugo, {0, 0, 0});
    EXPECT_FALSE(k->bool_prst_dole);
    // A press on the background while idle may become a tap; one that stops a coasting
    // row keeps the flag it had.
    k->Pritisak(pozadina, {0, 0, 0});
    EXPECT_TRUE(k->potencijalni_klik);
    k->Pustanje(nullptr, kDt);
    Postavi(-5);
    // The first step of −0.4 already exceeds the tap tolerance, which clears potencijalni_klik for
    // the checks below.
    Prevuci(dugmad[1], 0, -0.4f, 5);
    k->Pustanje(nullptr, kDt);
    ASSERT_TRUE(k->bool_prst_gore);
    ASSERT_FALSE(k->potencijalni_klik);
    const float cilj = k->krajnja_pozicija_objekta_koji_se_pomera.x;
    k->Pritisak(pozadina, {0, 0, 0});
    EXPECT_FALSE(k->potencijalni_klik);
    EXPECT_TRUE(k->bool_prst_dole);
    EXPECT_FALSE(k->bool_prst_gore);
    EXPECT_FLOAT_EQ(k->krajnja_pozicija_objekta_koji_se_pomera.x, cilj) << "a background press keeps the target";
}

TEST_F(SlajderIKliker, FingerFollowingAndTheEndPullLimits) {
    Postavi(-5);
    k->Pritisak(dugmad[1], {0, 0, 0});
    k->Drzanje({0.5f, 0.2f, 0});  // leaves the tap tolerance: catches up from the press point
    // The target takes the whole offset from the press point, −5 + 0.5, while the row itself
    // covers 40 % of it in this frame and reaches −4.8. The vertical 0.2 is ignored.
    EXPECT_FLOAT_EQ(k->trenutna_pozicija_objekta_koji_se_pomera.x, -4.5f);
    EXPECT_FLOAT_EQ(k->trenutna_pozicija_objekta_koji_se_pomera.y, 0.0f);
    EXPECT_FLOAT_EQ(X(), -5 + 0.4f * 0.5f);
    k->Pustanje(nullptr, kDt);

    struct Slucaj { float od, pomak, cilj; };
    // A pull of up to 1.25 past an end is followed in full; at 1.3 the target falls back to 1.0
    // past it.
    const Slucaj tabela[] = {{kDesno, 1.2f, kDesno + 1.2f}, {kDesno, 1.25f, kDesno + 1.25f},
                             {kDesno, 1.3f, kDesno + 1.0f}, {kLevo, -1.3f, kLevo - 1.0f},
                             {kLevo, -1.2f, kLevo - 1.2f}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.pomak);
        Postavi(t.od);
        Prevuci(dugmad[0], 0, t.pomak / 4, 4);
        EXPECT_NEAR(k->trenutna_pozicija_objekta_koji_se_pomera.x, t.cilj, 1e-5);
        k->Pustanje(nullptr, kDt);
    }
}

TEST_F(SlajderIKliker, PullPastAnEndComesBackExactlyToIt) {
    struct Slucaj { float kraj, pomak, brzina; bool memorija; };
    const Slucaj tabela[] = {{kDesno, 1.2f, -0.1f, true}, {kLevo, -1.2f, 0.1f, false}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.kraj);
        Postavi(t.kraj);
        Prevuci(dugmad[0], 0, t.pomak / 4, 4);
        // The row trails its target, so the finger is held still until the row has caught up and
        // the release starts from the full pull.
        for (int i = 0; i < 40; ++i) k->Drzanje({t.pomak, 0, 0});
        ASSERT_NEAR(X(), t.kraj + t.pomak, 1e-3);
        k->Pustanje(nullptr, kDt);
        // The return speed is a fixed 0.1 directed back towards the end.
        EXPECT_FLOAT_EQ(k->brzina_kretanja, t.brzina);
        EXPECT_FLOAT_EQ(k->krajnja_pozicija_objekta_koji_se_pomera.x, t.kraj);
        EXPECT_EQ(k->prethodno_isao_na_desno, t.memorija);
        for (int i = 0; i < 400; ++i) k->Klizanje();
        EXPECT_EQ(X(), t.kraj);
        // The loop above runs a fixed number of frames and does not check for rest, so the flag is
        // cleared by hand for the next row.
        k->bool_prst_gore = false;
    }
}

TEST_F(SlajderIKliker, FlingSnapsToTheGridOfItsDirection) {
    struct Slucaj { float od, korak; bool gornja; };
    const Slucaj tabela[] = {{-15.0f, 0.3f, true},  {-12.0f, 0.12f, true},  {-10.3f, 0.05f, true},
                             {-5.0f, -0.3f, false}, {-9.0f, -0.12f, false}, {-11.1f, -0.05f, false}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.korak);
        k->bool_prst_gore = false;
        Postavi(t.od);
        Prevuci(dugmad[2], 0, t.korak, 8);
        // Must be read before Pustanje: the release speed comes from the gap the row still has to
        // its target. A gap of 0.1 gives 0.25 × 0.1 × 60 = 1.5.
        const float ocekivana = 0.25f * (k->trenutna_pozicija_objekta_koji_se_pomera.x - X()) / kDt;
        k->Pustanje(nullptr, kDt);
        EXPECT_FLOAT_EQ(k->brzina_kretanja, ocekivana);
        EXPECT_EQ(k->brzina_kretanja > 0, t.gornja);
        EXPECT_FALSE(k->prosao_kroz_petlju);
        Klizi();
        ASSERT_FALSE(k->bool_prst_gore) << "the fling comes to rest";
        EXPECT_TRUE(k->prosao_kroz_petlju);
        EXPECT_EQ(k->brzina_kretanja, 0.0f);
        const float x = X();
        EXPECT_EQ(x, k->krajnja_pozicija_objekta_koji_se_pomera.x) << "placed exactly on its target";
        if (t.gornja) {
            // Recovers the nearest grid index, then demands exact equality with that grid point,
            // so merely stopping close to it fails. Index 3 gives −3.6, while the lower-end grid
            // has −3.7 there.
            const int i = int(std::lround((kDesno - x) / 1.2f));
            EXPECT_EQ(x, kDesno - 1.2f * float(i));
            EXPECT_FALSE(NaMrezi(x, kLevo));
        } else {
            const int i = int(std::lround((x - kLevo) / 1.2f));
            EXPECT_EQ(x, kLevo + 1.2f * float(i));
            EXPECT_FALSE(NaMrezi(x, kDesno));
        }
        EXPECT_GT(x, kLevo);
        EXPECT_LT(x, kDesno);
    }
}

TEST_F(SlajderIKliker, AFlickBeyondAnEndStopsAtThatEnd) {
    struct Slucaj { float od, korak, kraj; };
    const Slucaj tabela[] = {{-2.5f, 0.6f, kDesno}, {kLevo + 2.5f, -0.6f, kLevo}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.kraj);
        Postavi(t.od);
        // The finger moves only 1.8 of the 2.5 units to the end, so the speed at release has to
        // carry the row the rest of the way.
        Prevuci(dugmad[2], 0, t.korak, 3);
        k->Pustanje(nullptr, kDt);
        ASSERT_GT(std::fabs(k->brzina_kretanja), 5.0f);
        float najdalje = 0;
        for (int i = 0; i < 600; ++i) {
            k->Klizanje();
            // Measured in every frame, because the final position alone would not reveal an
            // overshoot.
            najdalje = std::max(najdalje, std::fabs(X() - t.kraj));
        }
        EXPECT_LE(najdalje, 2.0f + 1e-5f) << "the end guard";
        EXPECT_EQ(X(), t.kraj);
        EXPECT_FALSE(k->prosao_kroz_petlju) << "no snap outside the open range";
        k->bool_prst_gore = false;
    }
}

TEST_F(SlajderIKliker, EndGuardAtTwoUnits) {
    struct Slucaj { float x, stavljen, cilj; };
    const Slucaj tabela[] = {{kDesno + 3, kDesno + 2, kDesno}, {kLevo - 3, kLevo - 2, kLevo},
                             {kDesno + 1.9f, kDesno + 1.9f, kDesno + 1.9f}};
    for (const auto& t : tabela) {
        SCOPED_TRACE(t.x);
        Postavi(t.x);
        k->bool_prst_gore = true;
        k->brzina_kretanja = 5;
        // With the target equal to the position, only the guard can move the row: 3 past an end
        // becomes 2 and the target becomes the end, while 1.9 stays untouched even at speed 5.
        k->krajnja_pozicija_objekta_koji_se_pomera.x = t.x;
        k->Klizanje();
        EXPECT_FLOAT_EQ(X(), t.stavljen);
        EXPECT_FLOAT_EQ(k->krajnja_pozicija_objekta_koji_se_pomera.x, t.cilj);
        EXPECT_FLOAT_EQ(k->brzina_kretanja, 4.5f);  // above 2: 10 % less per frame
    }
    // Continues from the last table row, with the row still 1.9 past the upper end.
    k->brzina_kretanja = 1.0f;
    k->prosao_kroz_petlju = true;
    k->Klizanje();
    EXPECT_FLOAT_EQ(k->brzina_kretanja, 0.85f);  // at or below 2: 15 % less per frame
}

}  // namespace
