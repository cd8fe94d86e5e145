// The screen-shape components on screens of the ratios where they change their minds, the
// edge pinning, the touch-area fitting, the draw order and the turning decoration.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace {

std::unique_ptr<eng::Engine> Ekran(int w, int h) {
    eng::EngineConfig cfg;
    cfg.render = false;
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    return std::make_unique<eng::Engine>(cfg);
}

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
        ikona->localPosition = {0.5f, -1, 0.3f};
        ikona->AddComponent<PodesiPozicijuTransformiPhoneX>()->posY = -2.4f;
        eng::GameObject* drugo = scena.CreateObject("dugme");
        drugo->localPosition = {0.5f, -1, 0};
        drugo->AddComponent<PodesiPozicijuTransformiPhoneX>()->posY = -2.4f;
        eng::GameObject* dodir = scena.CreateObject("dodir");
        dodir->AddComponent<eng::BoxCollider>(eng::Vec3{1, 1, 0}, eng::Vec3{0.2f, 0.1f, 0});
        dodir->AddComponent<PodesiPozicijuBoxCollideriPhoneX>()->posY = 0.6f;
        eng::GameObject* pozadine = scena.CreateObject("pozadine");
        auto* patch = pozadine->AddComponent<MainScreenButtonsPatchS8>();
        patch->bckS8 = pozadine->CreateChild("bckS8");
        patch->bckStandard = pozadine->CreateChild("bckStandard");
        scena.Load();
        engine->Frame();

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
    for (bool desno : {false, true}) {
        eng::GameObject* o = scena.CreateObject(desno ? "desno" : "levo");
        o->localPosition = {0.3f, 1.5f, 2};
        auto* l = o->AddComponent<LevoDesno>();
        l->KameraUOdnosuNaKojuSePoravnava = kam;
        l->desno = desno;
    }
    scena.Load();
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
    EXPECT_NE(r->sortingLayer, eng::SortingLayers::Id("Default"));
    EXPECT_EQ(r->sortingOrder, 7);
    for (int i = 0; i < 60; ++i) engine->Frame();  // one second at 60 frames per second
    EXPECT_NEAR(ukras->localRotation, 6.0f, 1e-3) << "0.1 degrees a frame: 6 degrees a second";
}

}  // namespace
