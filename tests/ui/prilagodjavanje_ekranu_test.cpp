// The screen-shape components on screens of the ratios where they change their minds, the
// edge pinning, the touch-area fitting, the draw order, the particles' colour rule, the
// turning decoration and the under-age hiding.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/base/log.h"
#include "platform/engine/particles.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace {

// Builds an engine of the given pixel size with rendering off, so the screen-shape components can
// be checked through object state alone. Each test fills the engine's scene with objects, sets the
// component fields before loading the scene, and then reads positions, sizes or active flags back.
// What happens on load or on switching an object on is checked straight away; what depends on
// frames needs the engine to be stepped first. Two things outlive an engine and so link the cases:
// the run state cleared by NovaScena and the static under-age callback.
std::unique_ptr<eng::Engine> Ekran(int w, int h) {
    eng::EngineConfig cfg;
    cfg.render = false;
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    return std::make_unique<eng::Engine>(cfg);
}

// One screen size with its expected outcomes. The flags are written out by hand rather than
// computed from w and h, so a threshold moved in the components shows up as a failure. The three
// limits are independent: 1080x2159 gives about 1.999, which misses the tall positions but still
// gets the tall background.
struct Slucaj {
    int w, h;
    bool visok;       // ratio 2.0 and more: the tall positions apply
    bool najvisi;     // above 2.278: the three icons move left too
    bool pozadinaS8;  // above 1.8: the tall background
};

TEST(PrilagodjavanjeEkranu, TallScreenShiftsByRatio) {
    const Slucaj slucajevi[] = {
        {1080, 2160, true, false, true},    // exactly 2.0
        {1080, 2400, true, false, true},    // 2.22
        {1080, 2520, true, true, true},     // 2.33
        {1080, 2159, false, false, true},   // just under 2.0, still above 1.8
        {1080, 1920, false, false, false},  // 1.78
    };
    for (const auto& s : slucajevi) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        auto engine = Ekran(s.w, s.h);
        eng::Scene& scena = engine->scene();
        eng::GameObject* ikona = scena.CreateObject("gallery icon");
        // The start values differ from every target, so an axis that should stay put can be told
        // from one that was written: x 0.5 may become -0.91, y -1 may become -2.4, and z 0.3 must
        // survive.
        ikona->localPosition = {0.5f, -1, 0.3f};
        ikona->AddComponent<PodesiPozicijuTransformiPhoneX>()->posY = -2.4f;
        eng::GameObject* drugo = scena.CreateObject("dugme");
        drugo->localPosition = {0.5f, -1, 0};
        drugo->AddComponent<PodesiPozicijuTransformiPhoneX>()->posY = -2.4f;
        eng::GameObject* dodir = scena.CreateObject("dodir");
        // The centre starts off zero on both axes, so the later checks show that only y is
        // replaced, from 0.1 to 0.6, while x keeps 0.2.
        dodir->AddComponent<eng::BoxCollider>(eng::Vec3{1, 1, 0}, eng::Vec3{0.2f, 0.1f, 0});
        dodir->AddComponent<PodesiPozicijuBoxCollideriPhoneX>()->posY = 0.6f;
        eng::GameObject* pozadine = scena.CreateObject("pozadine");
        auto* patch = pozadine->AddComponent<MainScreenButtonsPatchS8>();
        patch->bckS8 = pozadine->CreateChild("bckS8");
        patch->bckStandard = pozadine->CreateChild("bckStandard");
        scena.Load();
        engine->Frame();

        // posY is a target here, not an offset: starting at -1, the icon lands on -2.4, where
        // adding would give -3.4. The UI variant tested further down adds its value instead.
        EXPECT_FLOAT_EQ(ikona->localPosition.y, s.visok ? -2.4f : -1);
        EXPECT_FLOAT_EQ(ikona->localPosition.x, s.najvisi ? -0.91f : 0.5f);
        EXPECT_FLOAT_EQ(ikona->localPosition.z, 0.3f);
        EXPECT_FLOAT_EQ(drugo->localPosition.x, 0.5f) << "only the three named icons move sideways";
        EXPECT_FLOAT_EQ(drugo->localPosition.y, s.visok ? -2.4f : -1);
        const auto* c = dodir->GetComponent<eng::BoxCollider>();
        EXPECT_FLOAT_EQ(c->center.y, s.visok ? 0.6f : 0.1f);
        EXPECT_FLOAT_EQ(c->center.x, 0.2f);
        EXPECT_EQ(patch->bckS8->activeSelf(), s.pozadinaS8);
        EXPECT_EQ(patch->bckStandard->activeSelf(), !s.pozadinaS8);

        // Switched off and on again: the same places, not a second shift.
        ikona->SetActive(false);
        ikona->SetActive(true);
        EXPECT_FLOAT_EQ(ikona->localPosition.y, s.visok ? -2.4f : -1);
    }
}

TEST(PrilagodjavanjeEkranu, LevoDesnoPinsToTheScreenEdges) {
    auto engine = Ekran(1080, 1920);
    eng::Scene& scena = engine->scene();
    eng::GameObject* kamObj = scena.CreateObject("MainCamera");
    kamObj->localPosition = {0, 0, -10};
    auto* kam = kamObj->AddComponent<eng::Camera>();
    kam->orthographicSize = 5;
    // Both objects start at the same place, so the desno flag alone decides which edge each one
    // goes to.
    for (bool desno : {false, true}) {
        eng::GameObject* o = scena.CreateObject(desno ? "desno" : "levo");
        o->localPosition = {0.3f, 1.5f, 2};
        auto* l = o->AddComponent<LevoDesno>();
        l->KameraUOdnosuNaKojuSePoravnava = kam;
        l->desno = desno;
    }
    scena.Load();
    // Half the visible width in world units: orthographicSize is half the height, so 5 * 1080 /
    // 1920 = 2.8125. The camera sits at x 0, which puts the edges at -2.8125 and 2.8125. The
    // starting x of 0.3 is dropped and y stays.
    const float pola = 5.0f * 1080 / 1920;
    EXPECT_NEAR(scena.Find("levo")->worldPosition().x, -pola, 1e-4);
    EXPECT_NEAR(scena.Find("desno")->worldPosition().x, pola, 1e-4);
    EXPECT_FLOAT_EQ(scena.Find("desno")->worldPosition().y, 1.5f);
}

TEST(PrilagodjavanjeEkranu, TouchAreaFitsItsElementAtTheEndOfTheFrame) {
    auto engine = Ekran(1080, 1920);
    eng::Scene& scena = engine->scene();
    eng::GameObject* o = scena.CreateObject("dugme");
    o->AddComponent<eng::SpriteRenderer>(nullptr, eng::Vec2{2.5f, 0.8f});
    o->AddComponent<eng::BoxCollider>(eng::Vec3{1, 0.6f, 0.2f});
    o->AddComponent<BoxColiderSizeFitter>();
    eng::GameObject* bez = scena.CreateObject("bez_kolajdera");
    bez->AddComponent<eng::SpriteRenderer>(nullptr, eng::Vec2{2.5f, 0.8f});
    bez->AddComponent<BoxColiderSizeFitter>();  // changes nothing and does not fail
    scena.Load();
    EXPECT_FLOAT_EQ(o->GetComponent<eng::BoxCollider>()->size.x, 1) << "not before the frame ends";
    engine->Frame();
    const auto* c = o->GetComponent<eng::BoxCollider>();
    // Only the width follows the sprite. The height keeps the collider's own 0.6 rather than the
    // sprite's 0.8, and the depth goes from 0.2 to 0.
    EXPECT_FLOAT_EQ(c->size.x, 2.5f);
    EXPECT_FLOAT_EQ(c->size.y, 0.6f);
    EXPECT_FLOAT_EQ(c->size.z, 0);
}

TEST(PrilagodjavanjeEkranu, DrawOrderAndTurning) {
    auto engine = Ekran(1080, 1920);
    eng::Scene& scena = engine->scene();
    eng::GameObject* tekst = scena.CreateObject("tekst");
    auto* r = tekst->AddComponent<eng::SpriteRenderer>();
    auto* s = tekst->AddComponent<TextSortingLayer>();
    s->NameOfSortingLayer = "Naslovi";
    s->SortingLayerOrder = 7;
    eng::GameObject* ukras = scena.CreateObject("ukras");
    ukras->AddComponent<OkreciSe>();
    scena.Load();
    EXPECT_EQ(r->sortingLayer, eng::SortingLayers::Id("Naslovi"));
    // Guards the check above: if the new name resolved to the default layer's id, equality alone
    // would not show that the layer had been changed.
    EXPECT_NE(r->sortingLayer, eng::SortingLayers::Id("Default"));
    EXPECT_EQ(r->sortingOrder, 7);
    for (int i = 0; i < 60; ++i) engine->Frame();  // one second at 60 frames per second
    // The tolerance is there because 60 separate float additions of 0.1 do not sum to exactly 6.
    EXPECT_NEAR(ukras->localRotation, 6.0f, 1e-3) << "0.1 degrees a frame: 6 degrees a second";
}

TEST(PrilagodjavanjeEkranu, UiShiftsApplyOncePerElementOnTallScreens) {
    for (const auto& [w, h, visok] : {std::tuple{1080, 2159, false}, {1080, 2160, true}, {1080, 2400, true}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The ratio and the mark for the first group object outlive an engine, so without this
        // call each case would inherit them from the one before.
        prilagodjavanje::NovaScena();  // a new run
        auto engine = Ekran(w, h);
        eng::Scene& scena = engine->scene();
        eng::GameObject* el = scena.CreateObject("natpis");
        el->localPosition = {0.2f, 1, 0};
        el->AddComponent<PodesiPozicijuUIiPhoneX>()->posY = 0.5f;
        eng::GameObject* a = scena.CreateObject("a");
        eng::GameObject* b = scena.CreateObject("b");
        auto* prvi = scena.CreateObject("prvi")->AddComponent<PodesiPozicijuUIiPhoneXObjekata>();
        // The null entry has to be skipped without stopping the rest. The two lists carry separate
        // offsets: a moves by posY, b by posY2.
        prvi->transformi = {a, nullptr};
        prvi->posY = -0.4f;
        prvi->transformi2 = {b};
        prvi->posY2 = 0.3f;
        eng::GameObject* c = scena.CreateObject("c");
        auto* drugi = scena.CreateObject("drugi")->AddComponent<PodesiPozicijuUIiPhoneXObjekata>();
        drugi->transformi = {c};
        drugi->posY = 1;
        scena.Load();
        // Here posY is added to the starting height: 1 + 0.5 = 1.5.
        EXPECT_FLOAT_EQ(el->localPosition.y, visok ? 1.5f : 1);
        EXPECT_FLOAT_EQ(el->localPosition.x, 0.2f);
        // The logged number is the shifted height, printed with six decimals. The short screen
        // comes first in the list, so no tall case of this loop has logged it yet when its absence
        // is checked.
        EXPECT_EQ(eng::Log::Contains(eng::LogLevel::Info, "rt : 1.500000"), visok);
        el->SetActive(false);
        el->SetActive(true);
        EXPECT_FLOAT_EQ(el->localPosition.y, visok ? 1.5f : 1) << "not shifted a second time";
        EXPECT_FLOAT_EQ(a->localPosition.y, visok ? -0.4f : 0);
        EXPECT_FLOAT_EQ(b->localPosition.y, visok ? 0.3f : 0);
        EXPECT_FLOAT_EQ(c->localPosition.y, 0) << "a later object of the kind waits for SetVrednost";
        drugi->SetVrednost();
        // The second call must do nothing: c ends at 1 on a tall screen, not at 2.
        drugi->SetVrednost();
        EXPECT_FLOAT_EQ(c->localPosition.y, visok ? 1 : 0);
        prvi->SetVrednost();
        EXPECT_FLOAT_EQ(a->localPosition.y, visok ? -0.4f : 0) << "once per object";

        // The ratio is taken once per run: a later element on another screen uses it.
        engine.reset();
        // This screen is 1.78, too short to shift by itself. The element still moves by 0.5 after
        // a tall first screen, because the stored ratio is used.
        auto drugiEkran = Ekran(1080, 1920);
        eng::GameObject* kasnije = drugiEkran->scene().CreateObject("kasnije");
        kasnije->AddComponent<PodesiPozicijuUIiPhoneX>()->posY = 0.5f;
        drugiEkran->scene().Load();
        EXPECT_FLOAT_EQ(kasnije->localPosition.y, visok ? 0.5f : 0);

        // A scene built anew takes its own screen's ratio, and its first group object applies.
        drugiEkran.reset();
        prilagodjavanje::NovaScena();
        // The shape is the opposite of the first screen, so a ratio left over from before would
        // give the wrong result in every case.
        auto treciEkran = Ekran(1080, visok ? 1920 : 2400);
        eng::GameObject* novi = treciEkran->scene().CreateObject("novi");
        novi->AddComponent<PodesiPozicijuUIiPhoneX>()->posY = 0.5f;
        auto* grupa = treciEkran->scene().CreateObject("grupa")->AddComponent<PodesiPozicijuUIiPhoneXObjekata>();
        grupa->transformi = {novi};
        grupa->posY = 1;
        treciEkran->scene().Load();
        // On the tall screen both shifts add up: 0.5 from the element's own component and 1 from
        // the group. A result of 0.5 would mean the group object was not taken as the first one
        // after NovaScena.
        EXPECT_FLOAT_EQ(novi->localPosition.y, visok ? 0 : 1.5f);
    }
}

TEST(PrilagodjavanjeEkranu, ParticlesTakeTheirLayerAndOneOfSevenStartColours) {
    auto engine = Ekran(1080, 1920);
    eng::Scene& scena = engine->scene();
    eng::GameObject* o = scena.CreateObject("iskre");
    auto* sistem = o->AddComponent<eng::ParticleSystem>();
    sistem->startColor = {0.9f, 0.6f, 0.2f, 0.8f};
    auto* sloj = o->AddComponent<ParticlesSortingLayers>();
    sloj->ime_lejera = "Cestice";
    sloj->rb_u_lejeru = 4;
    scena.Load();
    EXPECT_EQ(sistem->sortingLayer, eng::SortingLayers::Id("Cestice"));
    EXPECT_EQ(sistem->sortingOrder, 4);
    EXPECT_EQ(sistem->startColor, (eng::Color{0.9f, 0.6f, 0.2f, 0.8f})) << "without the random colour, left as set up";

    sloj->random_pocetna_boja = true;
    // A fixed seed makes the draws repeatable, so the counts below cannot pass on one run and fail
    // on the next.
    sloj->generator.seed(5);
    int vidjeno[7] = {};
    // A colour is drawn each time the object is switched on, hence the off and on in every round.
    // With 700 rounds each of the seven colours is expected about 100 times, and the bound of 60
    // leaves room for chance.
    for (int i = 0; i < 700; ++i) {
        o->SetActive(false);
        o->SetActive(true);
        int k = 0;
        while (k < 7 && !(sistem->startColor == ParticlesSortingLayers::boje[k])) ++k;
        // This has to stop the test rather than just record a failure: with no match k is 7, and
        // the count below would be written past the end of vidjeno.
        ASSERT_LT(k, 7) << "not one of the seven colours";
        ++vidjeno[k];
    }
    for (int k = 0; k < 7; ++k) EXPECT_GT(vidjeno[k], 60) << "colour " << k << " comes as often as the others";
    EXPECT_EQ(ParticlesSortingLayers::boje[2], (eng::Color{1, 0.92156863f, 0.015686275f, 1})) << "yellow";
}

TEST(PrilagodjavanjeEkranu, UnderAgeUsersDoNotSeeWhatIsMarked) {
    auto engine = Ekran(1080, 1920);
    eng::GameObject* bez = engine->scene().CreateObject("bez_okvira");
    bez->AddComponent<UnderAgeDisabler>();  // no consent framework yet: nobody is under age
    eng::GameObject* o = engine->scene().CreateObject("dugme_more_apps");
    o->AddComponent<UnderAgeDisabler>();
    // Switched off before loading, so that its first activation comes after the callback is in
    // place.
    o->SetActive(false);
    engine->scene().Load();
    EXPECT_TRUE(bez->activeSelf());

    // The consent framework's answer decides, each time the object is switched on.
    bool maloletan = true;
    // maloletan is captured by reference, so changing the variable later changes the answer
    // without installing the callback again.
    UnderAgeDisabler::korisnikJeMaloletan = [&] { return maloletan; };
    o->SetActive(true);
    EXPECT_FALSE(o->activeSelf());
    o->SetActive(true);  // switched on again by its screen: off again
    EXPECT_FALSE(o->activeSelf());
    maloletan = false;
    o->SetActive(true);
    EXPECT_TRUE(o->activeSelf());
    // The callback is static and refers to a local variable of this test. It must be cleared
    // before returning, or a later activation would read a variable that no longer exists.
    UnderAgeDisabler::korisnikJeMaloletan = nullptr;
}

}  // namespace
