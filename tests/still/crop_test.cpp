// The crop screen: fit, fill and zoom-out scales and the coverage they publish, the bounds
// after a drag and a pinch, the crop button's press-slide-release, the remembered button,
// re-entry at fit, the grid's flash, the zoom buttons' places, and pictures that cannot
// be opened, and the picture opened in the background while the screen waits.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/engine/renderers.h"
#include "still/kontrola_grida.h"
#include "still/zoom_button_pos.h"
#include "tests/still/still_scene.h"

namespace {

using still_test::StillScene;
using V = eng::Vec3;

void ExpectNear(V got, V want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
}

// Takes each picture size through the scale functions as a chain: fit comes from the size alone,
// fill starts from fit, and zooming out starts from fill and has to land on fit again.
TEST(CropGeometry, ScalesAndCoverageOfThePicture) {
    struct Case {
        int a, b;
        V fit, fill, koefFit;
    };
    // The frame is 10 units a side. For 4000 × 3000, fit makes the longer side 10 and the other 10
    // × 3000 / 4000 = 7.5; fill makes the shorter side 10 and the longer 10 × 4 / 3 = 13.333. A
    // square picture has the same scale for both.
    const Case cases[] = {
        {4000, 3000, {10, 7.5f, 1}, {13.333f, 10, 1}, {1, 0.75f, 1}},
        {3000, 4000, {7.5f, 10, 1}, {10, 13.333f, 1}, {0.75f, 1, 1}},
        {2000, 2000, {10, 10, 1}, {10, 10, 1}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "x" + std::to_string(c.b));
        const V fit = kontrolaCropEkran::SkalaFit(c.a, c.b);
        ExpectNear(fit, c.fit, "fit");
        const V fill = kontrolaCropEkran::SkalaFill(c.a, c.b, fit);
        ExpectNear(fill, c.fill, "fill");
        ExpectNear(kontrolaCropEkran::SkalaOdzumiranja(c.a, c.b, fill), c.fit, "zoom out from fill is fit");
        ExpectNear(kontrolaCropEkran::KoeficijentPokrivanja(fit), c.koefFit, "coverage at fit");
        // Coverage is the share of the frame that is filled, so it stops at 1: at fill the longer
        // side is 13.333 units, yet the result is 1 and not 1.333.
        ExpectNear(kontrolaCropEkran::KoeficijentPokrivanja(fill), {1, 1, 1}, "coverage at fill");
    }
}

// Each row gives a scale, a position and the smallest allowed scale, and expects the corrected
// scale and position with the limits on both axes.
TEST(CropGeometry, BoundsRule) {
    struct Case {
        const char* what;
        V scale, pos, min;
        V wantScale, wantPos;
        float limX, limY;
    };
    const V fill{13.333f, 10, 1};
    // The limit on an axis is half of what sticks out of the 10-unit frame, and 0 when nothing
    // does: (13.333 - 10) / 2 = 1.667, (16 - 10) / 2 = 3, (12 - 10) / 2 = 1. The position is
    // clamped to plus or minus that limit, so y = -5 becomes -1. Limits follow the corrected
    // scale: 9 × 6.75 first becomes 10 × 7.5, which leaves 0 on both axes.
    const Case cases[] = {
        {"dragged past the right limit", fill, {4, 2, 1}, fill, fill, {1.667f, 0, 1}, 1.667f, 0},
        {"dragged past the left limit", fill, {-3, -1, 1}, fill, fill, {-1.667f, 0, 1}, 1.667f, 0},
        {"pinched below the minimum snaps back", {9, 6.75f, 1}, {1, 0, 1}, {10, 7.5f, 1}, {10, 7.5f, 1}, {0, 0, 1}, 0, 0},
        {"pinched above keeps its size, wider limits", {16, 12, 1}, {5, -5, 1}, fill, {16, 12, 1}, {3, -1, 1}, 3, 1},
        {"a fitted picture is centred", {10, 7.5f, 1}, {0.5f, 0.5f, 1}, {10, 7.5f, 1}, {10, 7.5f, 1}, {0, 0, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto g = kontrolaCropEkran::PrimeniGranice(c.scale, c.pos, c.min);
        ExpectNear(g.skala, c.wantScale, "scale");
        ExpectNear(g.pozicija, c.wantPos, "position");
        // ExpectNear skips z, so this line is what holds the rule that the bounds leave the depth
        // of the picture alone.
        EXPECT_EQ(g.pozicija.z, c.pos.z);
        EXPECT_NEAR(g.limit_x, c.limX, 0.01f);
        EXPECT_NEAR(g.limit_y, c.limY, 0.01f);
    }
}

TEST(CropLayout, ZoomButtonPlaces) {
    struct Case {
        float r;
        AspecRatio klasa;
        float x, y;
    };
    // The first number is height divided by width: 1.7778 is 16:9 and 1.3333 is 4:3. Inside the
    // _9_16 class the place still depends on that ratio, so the class alone does not decide it.
    // The rows for 2.0 and 1.9 differ by only 0.005 in x, which the near-exact float comparison
    // below still tells apart.
    const Case cases[] = {
        {2.4f, AspecRatio::_9_16, -1.72f, -0.09f},   {2.2f, AspecRatio::_9_16, -1.821f, -0.297f},
        {2.1f, AspecRatio::_9_16, -1.942f, -0.53f},  {2.0f, AspecRatio::_9_16, -2.075f, -0.81f},
        {1.9f, AspecRatio::_9_16, -2.08f, -0.81f},   {1.7778f, AspecRatio::_9_16, -2.41f, -0.94f},
        {1.6667f, AspecRatio::_9_15, -2.6f, -1.325f}, {1.6f, AspecRatio::_10_16, -2.725f, -1.565f},
        {1.3333f, AspecRatio::_3_4, -2.725f, -1.565f},
    };
    for (const Case& c : cases) {
        const V p = ZoomButtonPos::PozicijaZaEkran(c.r, c.klasa);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.r;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.r;
        EXPECT_FLOAT_EQ(p.z, -7.4f);
    }
}

TEST(CropGrid, FlashHoldsThenFadesAndClears) {
    eng::EngineConfig cfg;
    cfg.render = false;
    eng::Engine engine(cfg);
    eng::GameObject* g = engine.scene().CreateObject("grid");
    // The lines start fully transparent, so the alpha compared at the end of the test cannot be
    // left over from their creation.
    for (int i = 0; i < 2; ++i)
        g->CreateChild("linija")->AddComponent<eng::SpriteRenderer>(nullptr, eng::Vec2{1, 1}, eng::Color{1, 1, 1, 0});
    auto* grid = g->AddComponent<kontrolaGrida>();
    engine.scene().Load();  // switching on starts a flash
    // Turns seconds into frames at 60 a second, rounded to the nearest: 0.5 s is 30 frames, 0.2 s
    // is 12 and 0.25 s is 15, so the first flash is followed for 57 frames, or 0.95 s.
    auto run = [&](double s) {
        for (int i = 0; i < int(s * 60 + 0.5); ++i) engine.Frame();
    };
    run(0.5);
    EXPECT_FLOAT_EQ(grid->Providnost(), 0.6f) << "held at 0.6";
    run(0.2);  // 0.7 s: the level has run out
    EXPECT_LT(grid->Providnost(), 0.05f);
    // The flag outlasts the visible level: the flash still counts as running here although almost
    // nothing of it can be seen, and it ends only with the clearing checked next.
    EXPECT_TRUE(grid->fejdovanje);
    run(0.25);  // past 0.9 s: cleared
    EXPECT_FALSE(grid->fejdovanje);
    EXPECT_EQ(grid->Providnost(), 0.0f);
    // A new request restarts the whole flash.
    grid->Prikazi_Efekat();
    // The first flash was already fading before 0.7 s, so a full level 0.6 s after the request
    // shows that the hold was counted from the start again.
    run(0.6);
    EXPECT_FLOAT_EQ(grid->Providnost(), 0.6f);
    // The component's level has to reach the renderer of each child line unchanged, hence the
    // exact comparison.
    for (auto& ch : g->children()) EXPECT_EQ(ch->GetComponent<eng::SpriteRenderer>()->color.a, grid->Providnost());
}

// One scene serves all three pictures, so each pass must leave the crop screen open for the next.
// That also checks that a second or third picture gets its own fit and coverage and not those of
// the one before.
TEST_F(StillScene, EntryFitsAndCropPublishesCoverage) {
    Build();
    struct Case {
        int w, h;
        V fit, koef;
    };
    const Case cases[] = {{400, 300, {10, 7.5f, 1}, {1, 0.75f, 1}},
                          {300, 400, {7.5f, 10, 1}, {0.75f, 1, 1}},
                          {256, 256, {10, 10, 1}, {1, 1, 1}}};
    // The first picture is chosen from the freshly built scene; the later ones go through the crop
    // screen's back key, which needs that screen to be open.
    bool prvi = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The widths differ, so each pass writes and opens a file of its own.
        const std::string put = Picture("p" + std::to_string(c.w) + ".png", c.w, c.h);
        if (prvi) {
            Choose(put);
        } else {
            Key(eng::Key::Escape);  // the crop screen's back opens the picker
            ASSERT_TRUE(eng::AnswerPendingPicker(put));
            Frames(3);
        }
        prvi = false;
        ASSERT_TRUE(cropEkran->activeInHierarchy());
        EXPECT_FALSE(pocetni->activeSelf());
        EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_intenta_u_crop);
        ExpectNear(Scale(), c.fit, "fit on entry");
        ExpectNear(Position(), {0, 0, 1}, "centred");
        // The buttons show the action still possible: at fit only zoom in is on. This holds for
        // the square picture too, although its fit and fill are equal.
        EXPECT_TRUE(crop->dugme_zoom_in->activeSelf());
        EXPECT_FALSE(crop->dugme_zoom_out->activeSelf());
        Key(eng::Key::C);
        EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_cropa_u_kameru_za_sliku);
        ExpectNear(Podesavanja::skala_slike_koef, c.koef, "published coverage");
        EXPECT_FALSE(cropEkran->activeSelf());
        EXPECT_TRUE(slikaEkran->activeInHierarchy());
        ExpectNear(Scale(), c.fit, "the still screen keeps the arrangement");
        // The next pass starts with the crop screen's back key, so the loop must end on that
        // screen.
        Key(eng::Key::Escape);  // back to the crop screen
        EXPECT_TRUE(cropEkran->activeInHierarchy());
    }
}

// The steps build on each other: zooming in makes fill the minimum, the spread starts from that
// scale, the squeeze has to fall back to it, and zoom out finally returns to fit.
TEST_F(StillScene, ZoomDragAndPinchKeepThePictureInItsBounds) {
    Build();
    Choose(Picture("land.png", 400, 300));
    Tap(crop->dugme_zoom_in);
    ExpectNear(Scale(), {13.333f, 10, 1}, "fill");
    EXPECT_NEAR(crop->_za_krajnju_poz_po_x, 1.667f, 0.01f);
    // At fill the height is exactly the frame's 10 units, so there is no room to move vertically
    // and the limit is exactly 0.
    EXPECT_EQ(crop->_za_krajnju_poz_po_y, 0.0f);
    EXPECT_FALSE(crop->dugme_zoom_in->activeSelf());
    EXPECT_TRUE(crop->dugme_zoom_out->activeSelf());
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_intenta_u_crop) << "zoom is no transition";

    // A drag follows the finger without limits, and the release pulls the picture back.
    Press(FrameCentre());
    // The arguments of FrameCentre are offsets in the picture's own units, so a drag from the
    // centre to (1, 0.5) moves the picture by the same numbers.
    Move(FrameCentre(1, 0.5f));
    ExpectNear(Position(), {1, 0.5f, 1}, "follows the finger");
    Move(FrameCentre(3, 1));
    ExpectNear(Position(), {3, 1, 1}, "beyond the limit while held");
    Release();
    ExpectNear(Position(), {1.667f, 0, 1}, "pulled back on release");

    // Two fingers spreading apart by 20 pixels in all: 1 + 0.005 × 20 = 1.1 times.
    Press(FrameCentre(-1, 0), 0);
    Press(FrameCentre(1, 0), 1);
    const V vor = Scale();
    Move(FrameCentre(-1, 0) - eng::Vec2{10, 0}, 0);
    Move(FrameCentre(1, 0) + eng::Vec2{10, 0}, 1);
    // The fingers move one after the other, so each move adds 10 pixels and the factors multiply:
    // 1.05 × 1.05 = 1.1025, which takes 13.333 to 14.7. The tolerance of 0.02 is tight enough to
    // tell this from a single step of 1.1, which would give 14.667.
    EXPECT_NEAR(Scale().x, vor.x * 1.05f * 1.05f, 0.02f);
    Release(0);
    Release(1);
    Frames(1);
    EXPECT_GT(Scale().x, 13.4f) << "bigger than the minimum: kept";
    // The height is now about 11.025, so roughly half a unit sticks out above and below where the
    // limit was 0 before.
    EXPECT_GT(crop->_za_krajnju_poz_po_y, 0.0f) << "and the limits widened";

    // Pinching smaller than the minimum snaps back when the fingers lift.
    Press(FrameCentre(-2, 0), 0);
    Press(FrameCentre(2, 0), 1);
    // Offsets are counted from the starting points, so each finger goes 8 pixels further inwards
    // per round and 48 in all.
    for (int i = 0; i < 6; ++i) {
        Move(FrameCentre(-2, 0) + eng::Vec2{float(8 * (i + 1)), 0}, 0);
        Move(FrameCentre(2, 0) - eng::Vec2{float(8 * (i + 1)), 0}, 1);
    }
    EXPECT_LT(Scale().y, 10.0f) << "no limit while pinching";
    Release(0);
    Release(1);
    Frames(1);
    // The minimum is fill and not fit, because the zoom-in button was the last to set it; a pinch
    // does not change it.
    ExpectNear(Scale(), {13.333f, 10, 1}, "back at the minimum");
    EXPECT_TRUE(crop->dugme_zoom_out->activeSelf()) << "a pinch leaves the zoom buttons";

    Tap(crop->dugme_zoom_out);
    ExpectNear(Scale(), {10, 7.5f, 1}, "zoom out is fit");
    ExpectNear(Position(), {0, 0, 1}, "centred again");
}

// A button acts when the release is over it and it is the remembered one. The crop tap comes last
// because it switches the crop screen off.
TEST_F(StillScene, CropButtonActsOnlyOnAReleaseOverIt) {
    Build();
    Choose(Picture("land.png", 400, 300));
    // Child 0 is the button's normal look and child 1 its pressed look; exactly one of them is on
    // at each check below.
    eng::GameObject* normal = crop->dugme_crop->GetChild(0);
    eng::GameObject* pressed = crop->dugme_crop->GetChild(1);
    Press(At(crop->dugme_crop));
    EXPECT_TRUE(pressed->activeSelf());
    EXPECT_FALSE(normal->activeSelf());
    Move(At(crop->dugme_crop) + eng::Vec2{0, 300});
    Release();
    EXPECT_TRUE(cropEkran->activeSelf()) << "slid off: nothing happens";
    EXPECT_TRUE(normal->activeSelf());
    EXPECT_FALSE(pressed->activeSelf());

    // The remembered button survives a press on the picture: a drag released over the
    // zoom-in button zooms in.
    Press(At(crop->dugme_zoom_in));
    Move(At(crop->dugme_zoom_in) + eng::Vec2{0, 400});
    Release();
    ExpectNear(Scale(), {10, 7.5f, 1}, "released elsewhere");
    // This press hits no button and so does not replace the zoom-in button remembered from the
    // press before it.
    Press(FrameCentre());
    Move(At(crop->dugme_zoom_in));
    Release();
    ExpectNear(Scale(), {13.333f, 10, 1}, "the remembered zoom-in acted");

    Tap(crop->dugme_crop);
    EXPECT_FALSE(cropEkran->activeSelf());
    EXPECT_TRUE(slikaEkran->activeInHierarchy());
    ExpectNear(Podesavanja::skala_slike_koef, {1, 1, 1}, "filled frame");
}

TEST_F(StillScene, ReturnFromTheStillScreenStartsAgainAtFitWithItsTitle) {
    Build();
    Choose(Picture("land.png", 400, 300));
    eng::GameObject* naslovi = engine->scene().Find("AnimacijeNaslova");
    ASSERT_NE(naslovi, nullptr);
    EXPECT_TRUE(crop->Za_Animaciju_Naslova->activeSelf()) << "from the picker: the resting title at once";
    // Zooming in first makes the later check of the scale meaningful: had the last crop been kept,
    // re-entry would show 13.333 × 10 and not 10 × 7.5.
    Key(eng::Key::Z);
    Key(eng::Key::C);
    // Entering the still screen from the crop: the crop title out to the left, the photo
    // title in from the right (children 0 and 2), the resting title after 0.83 s.
    EXPECT_FALSE(slika->Za_Animaciju_Naslova->activeSelf());
    EXPECT_TRUE(naslovi->GetChild(0)->activeSelf());
    EXPECT_TRUE(naslovi->GetChild(2)->activeSelf());
    // Just past the 0.83 s of the animation, when the moving titles give way to the resting one.
    Seconds(0.9);
    EXPECT_TRUE(slika->Za_Animaciju_Naslova->activeSelf());
    EXPECT_FALSE(naslovi->GetChild(0)->activeSelf());

    Tap(slika->back_dugme);
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_kamere_za_sliku_u_crop);
    ASSERT_TRUE(cropEkran->activeInHierarchy());
    EXPECT_FALSE(slikaEkran->activeSelf());
    ExpectNear(Scale(), {10, 7.5f, 1}, "re-entry is at fit, not the last crop");
    EXPECT_TRUE(crop->dugme_zoom_in->activeSelf());
    EXPECT_FALSE(crop->Za_Animaciju_Naslova->activeSelf());
    // The same two title objects serve both directions. These checks see that they are on, not
    // which way they move.
    EXPECT_TRUE(naslovi->GetChild(0)->activeSelf()) << "crop title comes in";
    EXPECT_TRUE(naslovi->GetChild(2)->activeSelf()) << "photo title goes out";
    Seconds(0.9);
    EXPECT_TRUE(crop->Za_Animaciju_Naslova->activeSelf());

    // Back re-opens the picker from the start screen.
    Tap(crop->dugme_back);
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_cropa_u_intent);
    EXPECT_FALSE(cropEkran->activeSelf());
    EXPECT_TRUE(pocetni->activeSelf());
    EXPECT_TRUE(Komunikacija::Sistem->treba_da_bira_sliku);
    EXPECT_TRUE(eng::PickerOpen());
}

// A good picture is shown first, so that there is an old one that could wrongly stay on show. Each
// failing case then starts from the crop screen its predecessor left open.
TEST_F(StillScene, APictureThatCannotBeOpenedIsNeverShownAsTheOldOne) {
    Build();
    Choose(Picture("good.png", 400, 300));
    ASSERT_TRUE(crop->SlikaPrava->activeSelf());
    testsupport::ExpectError ocekivano("kontrolaCropEkran: the picture cannot be shown");
    const std::string data = VELMORA_TEST_DATA_DIR "/imaging/";
    // A folder with a picture's extension: the path exists, so it must be refused for another
    // cause than the missing file.
    std::filesystem::create_directories(dir / "folder.jpg");
    const std::pair<std::string, std::string> cases[] = {
        {dir / "missing.jpg", "does not exist"},
        {data + "garbage.bin", "not a PNG or JPEG"},
        {data + "truncated_in_scan.jpg", "Jpeg:"},
        {data + "huge_200000x200000.png", "refused"},
        {dir / "folder.jpg", "is a folder"},
    };
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path);
        Key(eng::Key::Escape);  // back: the picker opens
        ASSERT_TRUE(eng::AnswerPendingPicker(path));
        // Cleared before the frames in which the picture is opened, so that messages of the case
        // before cannot satisfy the search below.
        eng::Log::ClearRecent();
        Frames(3);
        ASSERT_TRUE(cropEkran->activeInHierarchy());
        EXPECT_FALSE(crop->SlikaPrava->activeSelf()) << "no earlier picture stays on show";
        EXPECT_TRUE(crop->obavestenje->activeSelf());
        EXPECT_TRUE(crop->dugme_zoom_in->activeSelf()) << "the zoom buttons stay";
        EXPECT_FALSE(crop->dugme_crop->activeSelf()) << "nothing to crop";
        // Nor does the Crop key go on to the still-image screen with nothing to show.
        Key(eng::Key::C);
        EXPECT_TRUE(cropEkran->activeInHierarchy());
        // Path and cause must stand in the same log entry; two entries with one of them each would
        // not count.
        bool logged = false;
        for (const auto& l : eng::Log::Recent())
            logged |= l.text.find(path) != std::string::npos && l.text.find(why) != std::string::npos;
        EXPECT_TRUE(logged) << "the log names the file and the cause";
    }
    // A good picture afterwards shows again.
    Key(eng::Key::Escape);
    // The file was written at the start of the test. Opening it again shows that a failure leaves
    // nothing behind: the picture and the crop button return and the notice goes.
    ASSERT_TRUE(eng::AnswerPendingPicker(dir / "good.png"));
    Frames(3);
    EXPECT_TRUE(crop->SlikaPrava->activeSelf());
    EXPECT_FALSE(crop->obavestenje->activeSelf());
    EXPECT_TRUE(crop->dugme_crop->activeSelf());
}

// A decoder that holds each file until the test lets it go, so the test decides when a
// decode in the background ends.
class Gate {
public:
    eng::PictureLoader::Decoder Decoder() {
        return [this](const std::string& path) {
            {
                std::unique_lock lock(mu_);
                ++started_[path];
                cv_.notify_all();
                cv_.wait(lock, [&] { return all_ || open_.count(path) > 0; });
            }
            auto r = eng::LoadPictureTexture(path);
            {
                std::lock_guard lock(mu_);
                ++decoded_[path];
            }
            cv_.notify_all();
            return r;
        };
    }
    void Open(const std::string& path) {
        {
            std::lock_guard lock(mu_);
            open_.insert(path);
        }
        cv_.notify_all();
    }
    void OpenAll() {
        {
            std::lock_guard lock(mu_);
            all_ = true;
        }
        cv_.notify_all();
    }
    // Whether the decode of `path` has begun, and whether it has ended (within a generous
    // bound, for a loaded machine).
    bool WaitStarted(const std::string& path) { return WaitFor(started_, path); }
    bool WaitDecoded(const std::string& path) { return WaitFor(decoded_, path); }
    // Whether it has ended by now.
    bool Decoded(const std::string& path) {
        std::lock_guard lock(mu_);
        return decoded_[path] > 0;
    }

private:
    bool WaitFor(std::map<std::string, int>& count, const std::string& path) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return count[path] > 0; });
    }
    std::mutex mu_;
    std::condition_variable cv_;
    std::set<std::string> open_;
    std::map<std::string, int> started_, decoded_;
    bool all_ = false;
};

class CropDecoding : public StillScene {
protected:
    void TearDown() override {
        gate.OpenAll();  // nothing stays held when the screen's loader goes
        StillScene::TearDown();
    }
    void Start() {
        realClock = true;
        Build();
        crop->dekoder = gate.Decoder();
    }
    std::string Shown() const {
        const eng::TexturePtr& t = crop->finalalnaSlikaMat->mainTexture;
        return t ? t->name : "";
    }
    // Frames, noting every picture the crop screen had on show.
    void Watch(int n) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            if (!Shown().empty()) seen.insert(Shown());
        }
    }
    // Frames until the picture is in (after its decode was let go).
    bool Arrived() {
        for (int i = 0; i < 5000 && crop->UcitavaSe(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Watch(1);
        }
        return !crop->UcitavaSe();
    }
    Gate gate;
    std::set<std::string> seen;
};

TEST_F(CropDecoding, TheScreenWaitsForThePictureThenShowsIt) {
    Start();
    const std::string a = Picture("a.png", 400, 300);
    Choose(a);
    ASSERT_TRUE(cropEkran->activeInHierarchy());
    Watch(5);
    ASSERT_TRUE(crop->UcitavaSe()) << "the decode is held: the frames went on without it";
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(crop->SlikaPrava->activeSelf()) << "no picture while waiting";
    EXPECT_FALSE(crop->obavestenje->activeSelf()) << "and no notice either";
    // Nothing to crop or zoom yet: the screen stays and waits.
    Key(eng::Key::C);
    Tap(crop->dugme_crop);
    EXPECT_TRUE(cropEkran->activeInHierarchy());
    EXPECT_FALSE(slikaEkran->activeInHierarchy());
    EXPECT_EQ(Podesavanja::trenutni_prelaz, Prelazi_Iz_Ekrana_U_Ekran::iz_intenta_u_crop);
    Tap(crop->dugme_zoom_in);
    EXPECT_TRUE(crop->dugme_zoom_in->activeSelf()) << "nothing to zoom";

    gate.Open(a);
    ASSERT_TRUE(Arrived());
    EXPECT_EQ(Shown(), a);
    EXPECT_EQ(crop->sirina_slike, 400);
    EXPECT_EQ(crop->visina_slike, 300);
    EXPECT_TRUE(crop->SlikaPrava->activeSelf());
    ExpectNear(Scale(), {10, 7.5f, 1}, "fit once it is in");
    Key(eng::Key::C);
    EXPECT_TRUE(slikaEkran->activeInHierarchy()) << "now Crop goes on";
}

TEST_F(CropDecoding, BackWhileOpeningDropsThePicture) {
    Start();
    const std::string a = Picture("a.png", 400, 300), b = Picture("b.png", 300, 400);
    Choose(a);
    ASSERT_TRUE(gate.WaitStarted(a));
    Tap(crop->dugme_back);
    EXPECT_FALSE(cropEkran->activeSelf()) << "back works while the picture is opened";
    EXPECT_TRUE(pocetni->activeSelf());
    EXPECT_TRUE(eng::PickerOpen());
    EXPECT_FALSE(crop->UcitavaSe());
    gate.Open(a);
    ASSERT_TRUE(gate.WaitDecoded(a));
    Watch(3);
    gate.Open(b);
    ASSERT_TRUE(eng::AnswerPendingPicker(b));
    Watch(2);
    ASSERT_TRUE(cropEkran->activeInHierarchy());
    ASSERT_TRUE(Arrived());
    EXPECT_EQ(Shown(), b);
    EXPECT_EQ(crop->sirina_slike, 300);
    EXPECT_EQ(seen.count(a), 0u) << "the dropped picture never showed";
}

// Back, then the same picture again while its first decode still runs: the first result
// is dropped, and the new pick is not lost with it.
TEST_F(CropDecoding, TheSamePictureAgainAfterBackArrives) {
    Start();
    const std::string a = Picture("a.png", 400, 300);
    Choose(a);
    ASSERT_TRUE(gate.WaitStarted(a));
    Tap(crop->dugme_back);
    ASSERT_TRUE(eng::AnswerPendingPicker(a));
    Watch(2);
    ASSERT_TRUE(cropEkran->activeInHierarchy());
    ASSERT_TRUE(crop->UcitavaSe());
    gate.Open(a);
    ASSERT_TRUE(Arrived()) << "the second pick of the same file is shown";
    EXPECT_EQ(Shown(), a);
    EXPECT_EQ(crop->sirina_slike, 400);
}

// The application ends while a picture is being opened: the scene goes first, the decode
// ends after it, and its picture is freed with nothing left to show it on.
TEST_F(CropDecoding, TheAppEndingMidDecodeWaitsForIt) {
    Start();
    const std::string a = Picture("a.png", 400, 300);
    Choose(a);
    ASSERT_TRUE(gate.WaitStarted(a));
    std::thread kasnije([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Open(a);
    });
    engine->RemoveFrameHook(&hook);
    engine.reset();
    const bool gotovo = gate.Decoded(a);
    kasnije.join();
    EXPECT_TRUE(gotovo) << "the scene waited for the decode's end";
}

// A newer pick while a picture is still being opened: the newer one shows, the older one
// never does, whether it comes through the picker or from another program.
TEST_F(CropDecoding, TwoPicksInARowShowTheSecond) {
    Start();
    struct Route {
        const char* name;
        std::function<void(const std::string&)> pick;
    };
    const Route routes[] = {
        {"the picker again", [&](const std::string& p) {
             Key(eng::Key::Escape);
             ASSERT_TRUE(eng::AnswerPendingPicker(p));
         }},
        {"another program", [&](const std::string& p) {
             ASSERT_TRUE(Komunikacija::Pozovi("IzIntentaNekeDrugeAplikacije", p));
         }},
    };
    int n = 0;
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        ++n;
        const std::string first = Picture("first" + std::to_string(n) + ".png", 400, 300);
        const std::string second = Picture("second" + std::to_string(n) + ".png", 300, 400);
        if (n == 1) Choose(first);
        else routes[0].pick(first);
        Watch(2);
        ASSERT_TRUE(crop->UcitavaSe());
        ASSERT_TRUE(gate.WaitStarted(first));
        r.pick(second);
        Watch(2);
        ASSERT_TRUE(cropEkran->activeInHierarchy());
        ASSERT_TRUE(crop->UcitavaSe());
        // The second waits behind the first, which ends after it was asked for.
        gate.Open(second);
        Watch(2);
        gate.Open(first);
        ASSERT_TRUE(gate.WaitDecoded(first));
        ASSERT_TRUE(Arrived());
        EXPECT_EQ(Shown(), second);
        EXPECT_EQ(crop->sirina_slike, 300);
        EXPECT_EQ(seen.count(first), 0u) << "the older pick never showed";
    }
}

}  // namespace
