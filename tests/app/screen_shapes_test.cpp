// Every screen and the rating dialogs at every screen shape, as the scene builders make
// them: each button's touch area lies on the screen and overlaps no other button's, so
// every visible thumbnail of the effect strip can be tapped. And the screen-shape
// components where the screens carry them, each doing its work at the shapes that need it
// and nothing at the others. The shapes run one after another in one process, as scene
// rebuilds do: the ratio the tall-screen shifts keep must be each scene's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/scene_context.h"
#include "core/kontrola_pocetni_ekran.h"
#include "core/podesavanja.h"
#include "localization/spisak_tekstova.h"
#include "share/meni_za_deljenje.h"
#include "platform/files/files.h"
#include "platform/imaging/codec.h"
#include "platform/camera/capture.h"
#include "platform/device/desktop_share.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/animation.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/particles.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/prefs/prefs.h"
#include "tests/support/headless_device.h"
#include "tests/support/log_expectations.h"
#include "tests/support/temp_dir.h"
#include "ui/prilagodjavanje_ekranu.h"

namespace {

struct Shape {
    int w, h;
};
const Shape kShapes[] = {{1080, 1920}, {1080, 2160}, {1080, 2400}, {1080, 2520}, {1440, 3200},
                         {1080, 1800}, {800, 1280},  {768, 1024},  {1536, 2048}};

struct Touch {
    const eng::GameObject* object;
    float x0, y0, x1, y1;  // screen pixels
};

// The touch area of a collider on the screen, through the main camera.
Touch Area(const eng::Camera* cam, const eng::GameObject* o, const eng::BoxCollider* c) {
    const eng::Vec3 a = o->TransformPoint({c->center.x - c->size.x / 2, c->center.y - c->size.y / 2, 0});
    const eng::Vec3 b = o->TransformPoint({c->center.x + c->size.x / 2, c->center.y + c->size.y / 2, 0});
    const eng::Vec3 p = cam->WorldToScreenPoint(a), q = cam->WorldToScreenPoint(b);
    return {o, std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

bool Above(const eng::GameObject* a, const eng::GameObject* b) {  // a is b or one of its parents
    for (const eng::GameObject* o = b; o; o = o->parent())
        if (o == a) return true;
    return false;
}

// Touch areas that are meant to lie under others: the strip's scroll area behind its
// buttons, the crop screen's picture behind its zoom button (checked on its own below), the
// full-screen touch blockers, the dialogs' dimmed backdrops and the first start's pages.
bool Underlay(const eng::GameObject* o) {
    return o->name == "pozadina_za_kliktanje" || o->name == "Kolajder" || o->name == "kolajder_za_sliku" ||
           ((o->name == "pozadina" || o->name == "pozadina_dijaloga") && o->parent() &&
            o->parent()->name.find("Dijalog") != std::string::npos) ||
           // The share sheet's backdrop, and its card behind the rows and Cancel.
           (o->parent() && o->parent()->name == "sadrzaj" &&
            (o->name == "pozadina" || o->name.rfind("karta_", 0) == 0)) ||
           // The first start's pages, each a backdrop behind its own buttons.
           (o->parent() && o->parent()->name == "SaglasnostEkran");
}

// The whole scene of the application on a w × h screen, headless, three frames run; the
// data folder, pictures and share sheet in `dir`.
void SagradiScenu(const std::string& dir, Shape shape, std::unique_ptr<eng::Engine>& engine,
                  std::unique_ptr<SceneContext>& ctx) {
    (void)eng::Prefs::Open("");
    eng::Prefs::DeleteAll();
    testsupport::InstallHeadlessDevice(dir, dir + "/pictures");
    eng::ConfigureDesktopShare({true, dir});  // the share sheet offers every row
    eng::CameraSystemOptions c;
    c.choice = eng::CameraChoice::Synthetic;
    eng::CameraSystem::Configure(c);
    eng::EngineConfig cfg;
    cfg.screenWidth = shape.w;
    cfg.screenHeight = shape.h;
    cfg.render = false;
    engine = std::make_unique<eng::Engine>(cfg);
    ctx = std::make_unique<SceneContext>(SceneContext{engine->scene(), shape.w, shape.h});
    BuildScene(*ctx);
    engine->scene().Load();
    for (int i = 0; i < 3; ++i) engine->Frame();
}

void SrusiScenu(std::unique_ptr<eng::Engine>& engine) {
    engine.reset();
    eng::CameraSystem::Shutdown();
    eng::ConfigureDesktopShare({true, ""});
    eng::Prefs::Close();
}

class ScreenShapes : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override { SagradiScenu(dir.path(), GetParam(), engine, ctx); }
    void TearDown() override { SrusiScenu(engine); }

    bool Tall() const { return float(GetParam().h) / float(GetParam().w) >= 2.0f; }
    float PixelsPerUnit() const { return float(GetParam().h) / (2 * eng::Camera::Main()->orthographicSize); }
    eng::GameObject* Get(const std::string& path) {
        eng::GameObject* o = engine->scene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    Touch AreaOf(const eng::GameObject* o) { return Area(eng::Camera::Main(), o, o->GetComponent<eng::BoxCollider>()); }
    // The drawing order of an object's renderer: sorting layer first, then order.
    std::pair<int, int> DrawOrder(const eng::GameObject* o) {
        const eng::Renderable* r = nullptr;
        for (const auto& c : o->components())
            if ((r = dynamic_cast<const eng::Renderable*>(c.get()))) break;
        EXPECT_NE(r, nullptr) << o->Path() << " draws nothing";
        return r ? std::pair{eng::SortingLayers::Order(r->sortingLayer), r->sortingOrder} : std::pair{0, 0};
    }
    // A gallery on one saved picture, as a capture leaves it.
    void OpenGallery() {
        const std::string folder = eng::Files::PersistentDataPath() + Podesavanja::ime_foldera;
        ASSERT_TRUE(eng::Files::CreateDir(folder).ok());
        eng::Image slika(64, 64);
        slika.Fill(90, 120, 160, 255);
        ASSERT_TRUE(eng::WritePngFile(folder + "/Photo0240101000001.png", slika).ok());
        Podesavanja::myUlazUGaleriju = UlazUGaleriju::ulazIzSlikanjaKamere;
        engine->scene().Find("KameraEkran")->SetActive(false);
        engine->scene().Find("Galerija")->SetActive(true);
        for (int i = 0; i < 90; ++i) engine->Frame();
        ASSERT_TRUE(engine->scene().Find("Galerija")->activeInHierarchy());
    }

    // Every active touch area on the screen: none off it, none over another.
    void ExpectTouchAreasApart(const std::string& screen, const std::string& root, long buttons = 3) {
        const eng::Camera* cam = eng::Camera::Main();
        ASSERT_NE(cam, nullptr);
        const float W = float(GetParam().w), H = float(GetParam().h);
        std::vector<Touch> areas;
        engine->scene().ForEach([&](eng::GameObject* o) {
            // Only what the main camera shows is touched through it (the picture's swipe
            // area lives in the effect world and takes its touches through the effect camera).
            if (!o->activeInHierarchy() || Underlay(o) || !(cam->cullingMask & (1u << o->layer))) return;
            const auto* c = o->GetComponent<eng::BoxCollider>();
            if (!c || !c->enabled()) return;
            const Touch t = Area(cam, o, c);
            // Strip buttons scrolled out of view are not on the screen on purpose.
            const float cx = (t.x0 + t.x1) / 2;
            if (o->parent() && o->parent()->name == "Parent_za_dugmice" && (cx < 0 || cx > W)) return;
            areas.push_back(t);
        });
        const auto own = std::count_if(areas.begin(), areas.end(),
                                       [&](const Touch& t) { return t.object->Path().rfind(root + "/", 0) == 0; });
        ASSERT_GE(own, buttons) << screen << ": the screen's buttons are not up";
        for (const Touch& t : areas) {
            if (t.object->parent() && t.object->parent()->name == "Parent_za_dugmice") continue;  // may be cut at the edge
            EXPECT_GE(t.x0, -1) << screen << ": " << t.object->Path() << " off the left edge";
            EXPECT_LE(t.x1, W + 1) << screen << ": " << t.object->Path() << " off the right edge";
            EXPECT_GE(t.y0, -1) << screen << ": " << t.object->Path() << " off the bottom";
            EXPECT_LE(t.y1, H + 1) << screen << ": " << t.object->Path() << " off the top";
        }
        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = i + 1; j < areas.size(); ++j) {
                const Touch &a = areas[i], &b = areas[j];
                if (Above(a.object, b.object) || Above(b.object, a.object)) continue;
                const float ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                const float oy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                EXPECT_FALSE(ox > 1 && oy > 1) << screen << ": " << a.object->Path() << " overlaps " << b.object->Path();
            }
    }

    // The screen's back button half a world unit in from the left edge of the screen.
    void ExpectBackAtTheLeftEdge(const std::string& root) {
        eng::GameObject* nazad = engine->scene().Find(root + "/leva_ivica/back_dugme");
        ASSERT_NE(nazad, nullptr) << root;
        const eng::Camera* cam = eng::Camera::Main();
        const float ppu = float(GetParam().h) / (2 * cam->orthographicSize);
        EXPECT_NEAR(cam->WorldToScreenPoint(nazad->worldPosition()).x, 0.5f * ppu, 1.0f) << root;
    }

    // The reminders log their start-up steps at the error level.
    testsupport::ExpectError reminders{"NotificationTag"};
    testsupport::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<SceneContext> ctx;
};

TEST_P(ScreenShapes, EveryTouchAreaIsOnTheScreenAndApartFromTheOthers) {
    ExpectTouchAreasApart("start screen", "PocetniEkran");
    // The start screen's glow for its shape, and its sparks alive and turning.
    const bool visok = float(GetParam().h) / float(GetParam().w) > 1.8f;
    EXPECT_EQ(engine->scene().Find("PocetniEkran/pozadine_sjaja/sjaj_visok")->activeSelf(), visok);
    EXPECT_EQ(engine->scene().Find("PocetniEkran/pozadine_sjaja/sjaj")->activeSelf(), !visok);
    eng::GameObject* iskre = engine->scene().Find("PocetniEkran/iskre");
    ASSERT_NE(iskre, nullptr);
    EXPECT_GT(iskre->GetComponent<eng::ParticleSystem>()->aliveCount(), 10);
    EXPECT_GT(iskre->localRotation, 0.0f);
    // An age under 13 from the consent flow hides the maker's other applications.
    eng::GameObject* vise = engine->scene().Find("PocetniEkran/dugme_more_apps");
    eng::Prefs::SetInt("userAgePrefsKey", 12);
    vise->SetActive(false);
    vise->SetActive(true);
    EXPECT_FALSE(vise->activeSelf());
    // The gallery button then stands alone in the middle, and goes back beside it after.
    eng::GameObject* galerija = engine->scene().Find("PocetniEkran/dugme_gallery");
    engine->Frame();
    EXPECT_NEAR(galerija->localPosition.x, 0.0f, 1e-4f);
    eng::Prefs::DeleteKey("userAgePrefsKey");
    vise->SetActive(true);
    EXPECT_TRUE(vise->activeSelf());
    engine->Frame();
    EXPECT_LT(galerija->localPosition.x, -0.5f);
    eng::GameObject* pocetni = engine->scene().Find("PocetniEkran/kontrolaPocetniEkran");
    ASSERT_NE(pocetni, nullptr);
    pocetni->GetComponent<kontrolaPocetniEkran>()->UkljuciKameru("");
    for (int i = 0; i < 90; ++i) engine->Frame();
    ASSERT_TRUE(engine->scene().Find("KameraEkran")->activeInHierarchy());
    ExpectTouchAreasApart("camera screen", "KameraEkran");
    ExpectBackAtTheLeftEdge("KameraEkran");

    // The gallery on a saved picture, as a capture leaves it (with its share menu), then
    // its share sheet over it.
    OpenGallery();
    ExpectTouchAreasApart("gallery", "Galerija");
    ASSERT_TRUE(eng::ShowShareSheet(eng::Files::PersistentDataPath() + Podesavanja::ime_foldera +
                                    "/Photo0240101000001.png"));
    // The sheet takes every touch while it is open: only its own areas count.
    engine->scene().Find("Galerija")->SetActive(false);
    engine->Frame();
    ExpectTouchAreasApart("share sheet", "MeniZaDeljenje", 5);
    MeniZaDeljenje::meni->Zatvori();
    engine->scene().Find("Galerija")->SetActive(true);
    engine->Frame();

    // A picture chosen from the device: the crop screen, then the still-image screen.
    eng::Image izabrana(300, 200);
    izabrana.Fill(160, 110, 80, 255);
    ASSERT_TRUE(eng::WritePngFile(dir.path() + "/izabrana.png", izabrana).ok());
    eng::Prefs::SetString("putanja_do_slike_iz_galerije_uredjaja", dir.path() + "/izabrana.png");
    engine->scene().Find("Galerija")->SetActive(false);
    auto* k = pocetni->GetComponent<kontrolaPocetniEkran>();
    k->Izabrana_Slika();
    for (int i = 0; i < 60; ++i) engine->Frame();
    ASSERT_TRUE(engine->scene().Find("CropEkran")->activeInHierarchy());
    ExpectTouchAreasApart("crop screen", "CropEkran");
    ExpectBackAtTheLeftEdge("CropEkran");
    {  // the zoom button lies over the picture's drag area and takes the tap
        eng::GameObject* zum = engine->scene().Find("CropEkran/ZoomDugmici/dugme_zoom_in");
        const eng::Vec3 c = eng::Camera::Main()->WorldToScreenPoint(zum->worldPosition());
        EXPECT_EQ(eng::Physics::RaycastMain({c.x, c.y}).object, zum);
        const auto* slika = engine->scene().Find("CropEkran/kolajder_za_sliku");
        const Touch t = Area(eng::Camera::Main(), slika, slika->GetComponent<eng::BoxCollider>());
        EXPECT_NEAR(t.x1 - t.x0, t.y1 - t.y0, 1.0f) << "the picture's frame is square";
        EXPECT_GE(t.x0, -1);
        EXPECT_LE(t.x1, float(GetParam().w) + 1);
    }
    engine->scene().Find("CropEkran")->SetActive(false);
    k->CropovanaSlika();
    for (int i = 0; i < 60; ++i) engine->Frame();
    ASSERT_TRUE(engine->scene().Find("KameraZaSliku")->activeInHierarchy());
    ExpectTouchAreasApart("still-image screen", "KameraZaSliku");
    ExpectBackAtTheLeftEdge("KameraZaSliku");

    // The settings over the still-image screen's place, then each dialog alone.
    engine->scene().Find("KameraZaSliku")->SetActive(false);
    engine->scene().Find("SvetSlike")->SetActive(false);
    engine->scene().Find("Settings")->SetActive(true);
    for (int i = 0; i < 10; ++i) engine->Frame();
    ExpectTouchAreasApart("settings", "Settings");
    engine->scene().Find("Settings")->SetActive(false);
    for (const auto& [dijalog, dugmici] :
         {std::pair{"RateDijalog_1", 4}, {"RateDijalog_2", 3}, {"NoInternetDijalog", 2}, {"TimerDijalog", 5}}) {
        engine->scene().Find(dijalog)->SetActive(true);
        for (int i = 0; i < 3; ++i) engine->Frame();
        ExpectTouchAreasApart(dijalog, dijalog, dugmici);
        engine->scene().Find(dijalog)->SetActive(false);
    }
    // The first start's age question and consent form, each page alone.
    eng::GameObject* saglasnost = engine->scene().Find("SaglasnostEkran");
    ASSERT_NE(saglasnost, nullptr);
    saglasnost->SetActive(true);
    for (const auto& [strana, dugmici] : {std::pair{"EkranGodina", 3}, {"FormaSaglasnosti", 2}}) {
        for (const char* druga : {"EkranGodina", "FormaSaglasnosti"}) saglasnost->Find(druga)->SetActive(false);
        saglasnost->Find(strana)->SetActive(true);
        for (int i = 0; i < 3; ++i) engine->Frame();
        ExpectTouchAreasApart(strana, std::string("SaglasnostEkran/") + strana, dugmici);
    }
}

// Which objects of the real screens carry which screen-shape component.
template <typename T>
bool Carries(const eng::GameObject* o) {
    return o->GetComponent<T>() != nullptr;
}
struct Nosilac {
    const char* path;
    const char* component;
    bool (*carries)(const eng::GameObject*);
};
const Nosilac kNosioci[] = {
    {"KameraEkran/Slajder_i_kliker/pozadina_za_kliktanje", "PodesiPozicijuBoxCollideriPhoneX",
     Carries<PodesiPozicijuBoxCollideriPhoneX>},
    {"KameraZaSliku/Slajder_i_kliker/pozadina_za_kliktanje", "PodesiPozicijuBoxCollideriPhoneX",
     Carries<PodesiPozicijuBoxCollideriPhoneX>},
    {"MeniZaDeljenje/sadrzaj/karta_1", "BoxColiderSizeFitter", Carries<BoxColiderSizeFitter>},
    {"MeniZaDeljenje/sadrzaj/karta_4", "BoxColiderSizeFitter", Carries<BoxColiderSizeFitter>},
    {"PocetniEkran/logo_krug", "TextSortingLayer", Carries<TextSortingLayer>},
    {"PocetniEkran/ime_aplikacije", "TextSortingLayer", Carries<TextSortingLayer>},
    {"PocetniEkran/podnaslov", "TextSortingLayer", Carries<TextSortingLayer>},
    {"RateDijalog_1/karta/naslov", "TextSortingLayer", Carries<TextSortingLayer>},
    {"RateDijalog_2/karta/dugme_ok/normalno", "TextSortingLayer", Carries<TextSortingLayer>},
    {"Settings/dugme_back", "PodesiPozicijuUIiPhoneX", Carries<PodesiPozicijuUIiPhoneX>},
    {"Settings/naslov", "PodesiPozicijuUIiPhoneX", Carries<PodesiPozicijuUIiPhoneX>},
    {"Galerija", "PodesiPozicijuUIiPhoneXObjekata", Carries<PodesiPozicijuUIiPhoneXObjekata>},
    {"PocetniEkran/dugme_camera", "PodesiPozicijuTransformiPhoneX", Carries<PodesiPozicijuTransformiPhoneX>},
    {"PocetniEkran/dugme_gallery", "PodesiPozicijuTransformiPhoneX", Carries<PodesiPozicijuTransformiPhoneX>},
    {"PocetniEkran/dugme_more_apps", "PodesiPozicijuTransformiPhoneX", Carries<PodesiPozicijuTransformiPhoneX>},
    {"PocetniEkran/pozadine_sjaja", "MainScreenButtonsPatchS8", Carries<MainScreenButtonsPatchS8>},
    {"PocetniEkran/iskre", "ParticlesSortingLayers", Carries<ParticlesSortingLayers>},
    {"PocetniEkran/iskre", "OkreciSe", Carries<OkreciSe>},
    {"KameraEkran/leva_ivica", "LevoDesno", Carries<LevoDesno>},
    {"CropEkran/leva_ivica", "LevoDesno", Carries<LevoDesno>},
    {"KameraZaSliku/leva_ivica", "LevoDesno", Carries<LevoDesno>},
};

TEST_P(ScreenShapes, TheShapeComponentsDoTheirWorkWhereTheScreensCarryThem) {
    for (const Nosilac& n : kNosioci)
        if (const eng::GameObject* o = Get(n.path)) {
            EXPECT_TRUE(n.carries(o)) << n.path << " carries no " << n.component;
        }
    const bool visok = Tall();
    const float H = float(GetParam().h), ppu = PixelsPerUnit();

    // Each animated title comes to rest on its screen's own title with the same words at the
    // same size, in a language whose long words are drawn smaller: the hand-over at the end
    // of a slide does not jump.
    auto* spisak = Get("Spisak_Tekstova")->GetComponent<Spisak_Tekstova>();
    spisak->Promeni_Jezik("Francuski");
    for (const auto& [naslov, ekran] : {std::pair{"NaslovCrop", "CropEkran"}, {"NaslovCamera", "KameraEkran"},
                                        {"NaslovPhoto", "KameraZaSliku"}, {"NaslovGallery", "Galerija"}}) {
        eng::GameObject* n = Get(std::string("AnimacijeNaslova/") + naslov);
        const eng::GameObject* cilj = Get(std::string(ekran) + "/Za_Animaciju_Naslova");
        n->GetComponent<eng::Animator>()->Sample("naslov_s_leva", 10);
        EXPECT_NEAR(n->worldPosition().x, cilj->worldPosition().x, 1e-3f) << naslov;
        EXPECT_NEAR(n->worldPosition().y, cilj->worldPosition().y, 1e-3f) << naslov;
        const auto *tekst = n->GetComponent<eng::TextLabel>(), *ciljTekst = cilj->GetComponent<eng::TextLabel>();
        EXPECT_EQ(tekst->text, ciljTekst->text) << naslov;
        EXPECT_FLOAT_EQ(tekst->characterSize * n->lossyScale().y, ciljTekst->characterSize * cilj->lossyScale().y)
            << naslov;
    }
    spisak->Promeni_Jezik("Engleski");

    // The start screen's buttons sit lower on tall screens, nearer the thumb, and stay
    // there when the screen is switched on again.
    for (int ukljucenje = 0; ukljucenje < 2; ++ukljucenje) {
        EXPECT_NEAR(Get("PocetniEkran/dugme_camera")->localPosition.y, visok ? -1.4f : -1.05f, 1e-4f);
        for (const char* ime : {"PocetniEkran/dugme_gallery", "PocetniEkran/dugme_more_apps"})
            EXPECT_NEAR(Get(ime)->localPosition.y, visok ? -3.25f : -2.85f, 1e-4f) << ime;
        Get("PocetniEkran")->SetActive(false);
        Get("PocetniEkran")->SetActive(true);
        engine->Frame();
    }

    // Draw order: the start screen's sparks over the rest of the screen, its logo and
    // texts over the sparks, and the rating prompt over all of them.
    const auto iskre = DrawOrder(Get("PocetniEkran/iskre"));
    EXPECT_GT(iskre, DrawOrder(Get("PocetniEkran/pozadine_sjaja/sjaj")));
    EXPECT_GT(iskre, DrawOrder(Get("PocetniEkran/dugme_camera/normalno")));
    for (const char* ime : {"logo_krug", "logo_ikonica", "ime_aplikacije", "podnaslov"})
        EXPECT_GT(DrawOrder(Get(std::string("PocetniEkran/") + ime)), iskre) << ime << " is drawn under the sparks";
    const auto naslov = DrawOrder(Get("PocetniEkran/ime_aplikacije"));
    for (const char* dijalog : {"RateDijalog_1", "RateDijalog_2"}) {
        eng::GameObject* d = Get(dijalog);
        d->SetActive(true);
        engine->Frame();
        int crta = 0;
        engine->scene().ForEach([&](eng::GameObject* o) {
            if (!Above(d, o) || !o->activeInHierarchy() || !o->GetComponent<eng::Renderable>()) return;
            ++crta;
            EXPECT_GT(DrawOrder(o), naslov) << o->Path() << " is drawn under the start screen's name";
        });
        EXPECT_GE(crta, 5) << dijalog;
        d->SetActive(false);
    }

    // The strip's touch area ends at the thumbnails' tops, under the square view; on tall
    // screens, where the view ends further up, it reaches over the gap between them.
    auto* pocetni = Get("PocetniEkran/kontrolaPocetniEkran")->GetComponent<kontrolaPocetniEkran>();
    pocetni->UkljuciKameru("");
    for (int i = 0; i < 90; ++i) engine->Frame();
    {
        eng::GameObject* pozadina = Get("KameraEkran/Slajder_i_kliker/pozadina_za_kliktanje");
        const Touch t = AreaOf(pozadina);
        const Touch slicica = AreaOf(Get("KameraEkran/Slajder_i_kliker/Parent_za_dugmice/efekat_1"));
        const float dnoPogleda = Get("KameraEkran/KameraSaEfektima")->GetComponent<eng::Camera>()->viewport.y * H;
        EXPECT_LE(t.y1, dnoPogleda + 1) << "the strip's touch area reaches into the square view";
        if (visok) {
            EXPECT_GT(t.y1, slicica.y1 + 0.1f * ppu) << "the area does not reach over the gap under the view";
        } else {
            EXPECT_NEAR(t.y1, slicica.y1, 1.0f);
        }
        const auto* pomak = pozadina->GetComponent<PodesiPozicijuBoxCollideriPhoneX>();
        ASSERT_NE(pomak, nullptr);
        EXPECT_EQ(pozadina->GetComponent<eng::BoxCollider>()->center.y == pomak->posY, visok);
    }

    // Tall screens: the gallery's share menu moves up, its more-apps row off the bottom edge.
    OpenGallery();
    EXPECT_NEAR(Get("Galerija/ShareMeni")->localPosition.y, visok ? -2.5f : -2.95f, 1e-4f);
    int redova = 0;
    engine->scene().ForEach([&](eng::GameObject* o) {
        if (o->name != "dugme_more_apps" || !o->activeInHierarchy() || o->Path().rfind("Galerija/ShareMeni/", 0) != 0)
            return;
        ++redova;
        if (visok) {
            EXPECT_GE(AreaOf(o).y0, 0.3f * ppu) << "the more-apps row sits on the bottom edge";
        }
    });
    EXPECT_EQ(redova, 1);

    // The share sheet: its card stands higher on tall screens, and the card's touch area
    // takes the face's width (a press beside the title is the card's, not the backdrop's).
    ASSERT_TRUE(eng::ShowShareSheet(eng::Files::PersistentDataPath() + Podesavanja::ime_foldera +
                                    "/Photo0240101000001.png"));
    MeniZaDeljenje& meni = *MeniZaDeljenje::meni;
    eng::GameObject* karta = meni.karte[meni.Prikazane().size() - 1];
    const auto* kolajder = karta->GetComponent<eng::BoxCollider>();
    const auto* lice = karta->GetComponent<eng::SpriteRenderer>();
    EXPECT_EQ(kolajder->size.x, 0.0f) << "the card's touch area is fitted, not built to its width";
    engine->Frame();
    EXPECT_FLOAT_EQ(kolajder->size.x, lice->size.x);
    EXPECT_FLOAT_EQ(kolajder->size.y, lice->size.y);
    const eng::Vec3 uz_naslov =
        karta->TransformPoint({-lice->size.x / 2 + 0.2f, lice->size.y / 2 - 0.2f, 0});
    const eng::Vec3 tacka = eng::Camera::Main()->WorldToScreenPoint(uz_naslov);
    EXPECT_EQ(eng::Physics::RaycastMain({tacka.x, tacka.y}).object, karta);
    EXPECT_NEAR(meni.sadrzaj->localPosition.y, visok ? 0.35f : 0.0f, 1e-4f);
    EXPECT_GE(AreaOf(karta).y0, (visok ? 0.6f : 0.3f) * ppu);
    meni.Zatvori();
    meni.Prikazi(eng::Files::PersistentDataPath() + Podesavanja::ime_foldera + "/Photo0240101000001.png");
    EXPECT_NEAR(meni.sadrzaj->localPosition.y, visok ? 0.35f : 0.0f, 1e-4f) << "moved once, however often shown";
    meni.Zatvori();

    // The settings' top bar moves down on tall screens, once however often it opens.
    engine->scene().Find("Galerija")->SetActive(false);
    for (int otvaranje = 0; otvaranje < 2; ++otvaranje) {
        engine->scene().Find("Settings")->SetActive(true);
        engine->Frame();
        for (const char* ime : {"Settings/dugme_back", "Settings/naslov"})
            EXPECT_NEAR(Get(ime)->localPosition.y, visok ? 4.2f : 4.45f, 1e-4f) << ime << ", opening " << otvaranje;
        engine->scene().Find("Settings")->SetActive(false);
    }
}

// Scenes built one after another in one process, as a rebuild for another screen does:
// each takes its own screen's ratio for the once-per-run user-interface shifts, a tall one
// after an ordinary one and an ordinary one after a tall one.
TEST(ScreenShapesRebuilt, EachSceneTakesItsOwnScreenRatio) {
    testsupport::ExpectError reminders{"NotificationTag"};
    testsupport::TempDir dir;
    for (const Shape s : {Shape{1080, 1920}, Shape{1080, 2400}, Shape{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const bool visok = float(s.h) / float(s.w) >= 2.0f;
        std::unique_ptr<eng::Engine> engine;
        std::unique_ptr<SceneContext> ctx;
        SagradiScenu(dir.path(), s, engine, ctx);
        eng::Scene& scena = engine->scene();
        scena.Find("Settings")->SetActive(true);
        engine->Frame();
        EXPECT_NEAR(scena.Find("Settings/dugme_back")->localPosition.y, visok ? 4.2f : 4.45f, 1e-4f);
        scena.Find("Settings")->SetActive(false);
        scena.Find("Galerija")->SetActive(true);  // its shifts apply when it first opens
        EXPECT_NEAR(scena.Find("Galerija/ShareMeni")->localPosition.y, visok ? -2.5f : -2.95f, 1e-4f);
        SrusiScenu(engine);
    }
}

// The maker's other applications are offered on no screen to a user the consent flow
// found under age, and on every screen to the others.
TEST(ScreenShapesRebuilt, MoreAppsIsHiddenFromUnderAgeUsersOnEveryScreen) {
    testsupport::ExpectError reminders{"NotificationTag"};
    testsupport::TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<SceneContext> ctx;
    SagradiScenu(dir.path(), {1080, 1920}, engine, ctx);
    std::vector<eng::GameObject*> dugmici;
    engine->scene().ForEach([&](eng::GameObject* o) {
        if (o->name == "dugme_more_apps" && o->Path().rfind("Settings/", 0) != 0) dugmici.push_back(o);
    });
    for (const char* ekran : {"PocetniEkran/", "KameraEkran/", "KameraZaSliku/", "Galerija/"})
        EXPECT_TRUE(std::any_of(dugmici.begin(), dugmici.end(),
                                [&](const eng::GameObject* o) { return o->Path().rfind(ekran, 0) == 0; }))
            << ekran << " has no more-apps button";
    for (const int godine : {12, 13}) {
        eng::Prefs::SetInt("userAgePrefsKey", godine);
        for (eng::GameObject* b : dugmici) {
            // Its screen up, as when the user sees it.
            std::vector<eng::GameObject*> preci;
            for (eng::GameObject* o = b->parent(); o && o->parent(); o = o->parent()) preci.insert(preci.begin(), o);
            for (eng::GameObject* o : preci) o->SetActive(true);
            b->SetActive(false);
            b->SetActive(true);
            EXPECT_EQ(b->activeSelf(), godine >= 13) << b->Path() << " at age " << godine;
        }
    }
    SrusiScenu(engine);
}

INSTANTIATE_TEST_SUITE_P(AllShapes, ScreenShapes, ::testing::ValuesIn(kShapes), [](const auto& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
