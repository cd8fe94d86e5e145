// The share menu: layout choice by button count, the one-time set-up and the tall-screen
// placement, row set-up (colours and icons from the share slots), pressed and normal
// colours, the button task's one-second wait and package, and the more-apps rows.
#include "tests/support/headless_device.h"
#include "tests/support/scene_kit.h"
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/komunikacija.h"
#include "core/miscellaneous_helper.h"
#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/device/device.h"
#include "platform/device/notifications.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/physics.h"
#include "platform/engine/renderers.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs.h"
#include "core/zvuci.h"
#include "share/kontrola_share_menija.h"
#include "share/kontrola_share_menija_treci_red.h"
#include "share/kontrola_share_menija_za_redove.h"
#include "tests/support/temp_dir.h"

namespace {

using P = Vrsta_Dugmeta_Prvi_Red;
using D = Vrsta_Dugmeta_Drugi_red;

// A part that still has this grey after a switch-on was not touched by the row set-up. The tests
// use that to show that Save buttons and buttons beyond the count are skipped.
const eng::Color kScenska{0.5f, 0.5f, 0.5f, 1};  // the colour the scene gives every button part

// Writes down every "Shareuj_Sliku" package it receives.
class SnimacDeljenja : public eng::Component {
public:
    SnimacDeljenja() {
        OnMessage("Shareuj_Sliku",
                  std::function<void(const std::string&)>([this](const std::string& p) { paketi.push_back(p); }));
    }
    std::vector<std::string> paketi;
};

// Build makes a whole menu by hand, with five aspect-ratio menus that each hold first-row layouts
// of one to four buttons, a second row and a third row, and leaves it switched off. A test then
// fills the static slot fields through PrviRed and DrugiRed, switches koren on and looks at
// colours, icons and active flags. Taps go through the real input path, and the packages they
// produce end up in galerija, which each row holds as its kontroler_Galerije.
class ShareMenu : public ::testing::Test {
protected:
    std::unique_ptr<eng::Engine> engine;
    testsupport::TempDir folder_{"share"};
    std::filesystem::path dir;
    eng::Camera* cam = nullptr;
    Zvuci* zvuci = nullptr;
    eng::GameObject* koren = nullptr;
    kontrolaShareMenija* meni = nullptr;
    SnimacDeljenja* galerija = nullptr;
    // Indexed by the numeric value of AspecRatio, which is how Klasa finds the menu for the
    // current screen.
    std::array<eng::GameObject*, 5> meniji{};

    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        dir = folder_.path();
        eng::Files::SetPersistentDataPath(dir.string());
        ASSERT_TRUE(eng::Prefs::Open(""));
        eng::Prefs::DeleteAll();
        eng::Log::ClearRecent();
        eng::Input::Reset();
        Podesavanja::VratiPocetneVrednosti();
        testsupport::InstallHeadlessDevice(dir.string(), (dir / "pics").string());
    }
    void TearDown() override {
        // The engine goes first, so its components are gone before the input state is reset and
        // the preferences are closed.
        engine.reset();
        eng::Input::Reset();
        eng::Prefs::Close();
    }

    // A button: collider, child 0 with two coloured parts, child 1 the icon holder.
    static eng::GameObject* Dugme(eng::GameObject* red, int i, float x) {
        eng::GameObject* b = red->CreateChild("dugme_" + std::to_string(i));
        b->localPosition = {x, 0, 0};
        b->AddComponent<eng::BoxCollider>(eng::Vec3{1, 1, 0});
        eng::GameObject* delovi = b->CreateChild("delovi");
        for (const char* ime : {"lice", "ivica"})
            delovi->CreateChild(ime)->AddComponent<eng::SpriteRenderer>(nullptr, eng::Vec2{1, 1}, kScenska);
        b->CreateChild("ikonica");
        return b;
    }
    eng::GameObject* Red(eng::GameObject* m, const std::string& ime, int red, int dugmadi, float y) {
        eng::GameObject* r = m->CreateChild(ime);
        // The offset of 0.3 and the scale of 1.1 are neither zero nor one, so the tall-screen test
        // can tell a row that was moved from one that was left alone.
        r->localPosition = {0.3f, y, 0};
        r->localScale = {1.1f, 1.1f, 1};
        auto* c = r->AddComponent<kontrolaShareMenijaZaRedove>();
        c->red = red;
        c->kontroler_Galerije = galerija->gameObject();
        // Centres the buttons on the row: three stand at -1.2, 0 and 1.2, two at -0.6 and 0.6. The
        // colliders are 1 wide, so neighbours stay 0.2 apart and a press hits one button only.
        for (int i = 0; i < dugmadi; ++i) Dugme(r, i, (float(i) - float(dugmadi - 1) / 2) * 1.2f);
        r->SetActive(false);
        return r;
    }

    // The menu (off), a hub and a sound player, on a screen of w × h.
    void Build(int w = 1080, int h = 1920) {
        eng::EngineConfig cfg;
        cfg.render = false;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        engine = std::make_unique<eng::Engine>(cfg);
        // Stored before the menu is ever switched on, because both the menu and Klasa choose by
        // this value. A test that resets Podesavanja must therefore do so before calling Build.
        Podesavanja::myAspectRatio = Podesavanja::Klasifikuj(w, h);
        eng::Scene& s = engine->scene();
        eng::GameObject* camObj = s.CreateObject("MainCamera");
        camObj->localPosition = {0, 0, -10};
        cam = camObj->AddComponent<eng::Camera>();
        cam->isMain = true;
        s.CreateObject("Komunikacija")->AddComponent<Komunikacija>();
        s.CreateObject("MiscellaneousHelper")->AddComponent<MiscellaneousHelper>();
        zvuci = testsupport::AddSounds(s);
        galerija = s.CreateObject("kontrola_share_menija")->AddComponent<SnimacDeljenja>();

        koren = s.CreateObject("ShareMeni");
        meni = koren->AddComponent<kontrolaShareMenija>();
        // The lists are filled in order of button count, so index n - 1 holds the layout with n
        // buttons.
        for (int c = 0; c < 5; ++c) {
            eng::GameObject* m = koren->CreateChild("Meni_" + std::to_string(c));
            meniji[size_t(c)] = m;
            meni->Meniji_po_aspect_ratioU[size_t(c)] = m;
            for (int n = 1; n <= 4; ++n)
                meni->VarijanteZaPrviRed(AspecRatio(c)).push_back(Red(m, "PrviRed_" + std::to_string(n), 1, n, 0));
            meni->VarijanteZaDrugiRed(AspecRatio(c)).push_back(Red(m, "DrugiRed", 2, 5, -1.5f));
            Red(m, "TreciRed", 3, 1, -3);
        }
        // Each template's text is its list letter and index, so the text of a shown icon tells
        // which template was copied: "p8" is entry 8 of the first-row list, "d21" entry 21 of the
        // second.
        eng::GameObject* sabloni = koren->CreateChild("Ikonice");
        for (int i = 0; i < 10; ++i)
            meni->sprajtovi_prvi_red.push_back(Sablon(sabloni, "p" + std::to_string(i)));
        for (int i = 0; i < 22; ++i)
            meni->sprajtovi_drugi_red.push_back(Sablon(sabloni, "d" + std::to_string(i)));
        sabloni->SetActive(false);
        // Left off so that a test can set the slots first; the row set-up reads them at the moment
        // of switching on.
        koren->SetActive(false);
        s.Load();
    }
    static eng::GameObject* Sablon(eng::GameObject* p, const std::string& tekst) {
        eng::GameObject* o = p->CreateChild(tekst);
        o->AddComponent<eng::TextLabel>(tekst, 1.0f);
        return o;
    }

    // The first-row fields as the share-row detection would leave them.
    static void PrviRed(int broj, std::vector<P> slotovi) {
        Podesavanja::share_varijanta_prvi_red = broj;
        // At most four slots may be passed, since the loop below has no other bound than the
        // vector's size. Slots that are not passed keep their earlier values.
        P* polja[4] = {&Podesavanja::Dugme_Prvi_Red_1, &Podesavanja::Dugme_Prvi_Red_2, &Podesavanja::Dugme_Prvi_Red_3,
                       &Podesavanja::Dugme_Prvi_Red_4};
        for (size_t i = 0; i < slotovi.size(); ++i) *polja[i] = slotovi[i];
    }
    static void DrugiRed(int broj, std::vector<D> slotovi) {
        Podesavanja::share_varijanta_drugi_red = broj;
        // The same rule as for the first row, with a limit of five.
        D* polja[5] = {&Podesavanja::Dugme_Drugi_red_1, &Podesavanja::Dugme_Drugi_red_2, &Podesavanja::Dugme_Drugi_red_3,
                       &Podesavanja::Dugme_Drugi_red_4, &Podesavanja::Dugme_Drugi_red_5};
        for (size_t i = 0; i < slotovi.size(); ++i) *polja[i] = slotovi[i];
    }

    eng::GameObject* Klasa() const { return meniji[size_t(Podesavanja::myAspectRatio)]; }
    eng::GameObject* Rd(const std::string& ime) const { return Klasa()->Find(ime); }
    static eng::Color Boja(eng::GameObject* dugme, int deo = 0) {
        return dugme->GetChild(0)->GetChild(deo)->GetComponent<eng::SpriteRenderer>()->color;
    }
    // Texts of the icons shown in a button's holder.
    static std::vector<std::string> Ikonice(eng::GameObject* dugme) {
        std::vector<std::string> out;
        // An icon marked for destruction can still hang under the holder until the engine removes
        // it. Without this filter, the old icons would be counted next to the new ones after a
        // second switch-on.
        for (auto& o : dugme->GetChild(1)->children())
            if (!o->pendingDestroy() && o->activeSelf()) out.push_back(o->GetComponent<eng::TextLabel>()->text);
        return out;
    }

    void Frames(int n) { testsupport::RunFrames(*engine, n); }
    void Run(double s) { testsupport::RunSeconds(*engine, s); }
    eng::Vec2 Ekran(const eng::GameObject* o) const { return testsupport::OnScreen(cam, o); }
    void Press(eng::Vec2 p) { testsupport::Press(*engine, p); }
    void Release(eng::Vec2 p) { testsupport::Release(*engine, p); }
    void Tap(const eng::GameObject* o) { testsupport::Tap(*engine, cam, o); }
    int Clicks() const { return zvuci->zvuci_sve[0]->playCount(); }
};

}  // namespace

TEST_F(ShareMenu, FirstRowSetUpColoursAndIconsByKind) {
    struct Slucaj {
        int broj;
        std::vector<P> slotovi;
        std::vector<eng::Color> boje;         // per button; kScenska = untouched
        std::vector<eng::Color> pritisnute;   // boje_prvog_reda_pritisnuto, zero = untouched
        std::vector<std::string> ikonice;     // per button; "" = none
    };
    // A default-made row component supplies the expected colours, so the table follows a change of
    // the defaults. The first case spells its numbers out and so pins the chooser's two colours.
    kontrolaShareMenijaZaRedove d;  // the defaults
    const eng::Color nula{0, 0, 0, 0};
    // The template index follows the kind, not the slot: Instagram takes p1 and the chooser p8
    // wherever they stand. Save has no icon and no colours, so its button keeps the grey and its
    // pressed colour stays zero.
    const Slucaj slucajevi[] = {
        {1, {P::DefaultShare}, {{0.357f, 0.529f, 0.227f, 1}}, {{0.25f, 0.37f, 0.159f, 1}}, {"p8"}},
        {4,
         {P::Instagram, P::Facebook, P::Twitter, P::DefaultShare},
         {d.boja_instagram_normal, d.boja_facebook_normal, d.boja_twitter_normal, d.boja_default_share},
         {d.boja_instagram_pritisnuto, d.boja_facebook_pritisnuto, d.boja_twitter_pritisnuto,
          d.boja_default_share_pritisnuto},
         {"p1", "p2", "p3", "p8"}},
        {3,
         {P::Weibo, P::VK, P::OK},
         {d.boja_weibo_normal, d.boja_vk_normal, d.boja_ok_normal},
         {d.boja_weibo_pritisnuto, d.boja_vk_pritisnuto, d.boja_ok_pritisnuto},
         {"p4", "p6", "p7"}},
        {2, {P::Save, P::Wechat}, {kScenska, d.boja_wechat_normal}, {nula, d.boja_wechat_pritisnuto}, {"", "p5"}},
    };
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(testing::Message() << s.broj << " buttons");
        // The reset comes before Build, which then writes the aspect class into the same static
        // state.
        Podesavanja::VratiPocetneVrednosti();
        Build();
        PrviRed(s.broj, s.slotovi);
        // No frame is run before the checks below, so colours and icons have to be set during the
        // switch-on itself.
        koren->SetActive(true);
        eng::GameObject* red = Rd("PrviRed_" + std::to_string(s.broj));
        ASSERT_TRUE(red->activeInHierarchy());
        auto* c = red->GetComponent<kontrolaShareMenijaZaRedove>();
        for (int i = 0; i < s.broj; ++i) {
            SCOPED_TRACE(i);
            eng::GameObject* b = red->GetChild(i);
            EXPECT_EQ(Boja(b, 0), s.boje[size_t(i)]);
            EXPECT_EQ(Boja(b, 1), s.boje[size_t(i)]);  // every part under child 0
            EXPECT_EQ(c->boje_prvog_reda_pritisnuto[size_t(i)], s.pritisnute[size_t(i)]);
            const auto ik = Ikonice(b);
            if (s.ikonice[size_t(i)].empty()) {
                EXPECT_TRUE(ik.empty());
            } else {
                ASSERT_EQ(ik, std::vector<std::string>{s.ikonice[size_t(i)]});
                eng::GameObject* kopija = b->GetChild(1)->GetChild(0);
                EXPECT_EQ(kopija->localPosition, (eng::Vec3{0, 0, 0}));
                // The copy is centred in its holder and gets a fixed scale, whatever its template
                // had.
                EXPECT_EQ(kopija->localScale, (eng::Vec3{0.5192f, 0.5192f, 1}));
            }
        }
        // A second switch-on replaces the icons rather than adding to them.
        koren->SetActive(false);
        koren->SetActive(true);
        for (int i = 0; i < s.broj; ++i)
            EXPECT_EQ(Ikonice(red->GetChild(i)).size(), s.ikonice[size_t(i)].empty() ? 0u : 1u);
        engine.reset();
    }
}

TEST_F(ShareMenu, CountFiveSwitchesOnTheFourButtonLayout) {
    Build();
    PrviRed(5, {P::Instagram, P::Facebook, P::Twitter, P::DefaultShare});
    koren->SetActive(true);
    // The lowered count is also written back to the shared field, so later readers see 4 and not
    // 5.
    EXPECT_EQ(Podesavanja::share_varijanta_prvi_red, 4);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Rd("PrviRed_" + std::to_string(n))->activeSelf(), n == 4) << n;
}

TEST_F(ShareMenu, SecondRowLayoutsAreOffAfterEverySwitchOn) {
    Build();
    DrugiRed(3, {D::ima_viber, D::ima_whatsapp, D::default_dugme});
    PrviRed(1, {P::DefaultShare});
    // Switched on by hand beforehand, because the layout is built off and the check below would
    // otherwise pass without the menu doing anything.
    Rd("DrugiRed")->SetActive(true);
    koren->SetActive(true);
    EXPECT_FALSE(Rd("DrugiRed")->activeSelf());
    Frames(1);  // the one-time set-up
    Rd("DrugiRed")->SetActive(true);
    koren->SetActive(false);
    koren->SetActive(true);
    EXPECT_FALSE(Rd("DrugiRed")->activeSelf());
    EXPECT_TRUE(Rd("PrviRed_1")->activeSelf());
}

TEST_F(ShareMenu, OneTimeSetUpLeavesOnlyTheClassMenuOn) {
    Build(1080, 1920);
    PrviRed(1, {P::DefaultShare});
    // With all five menus on, the set-up has four to switch off. The loop below also visits the
    // icon templates, which must stay off.
    for (auto* m : meniji) m->SetActive(true);
    koren->SetActive(true);
    // The one-time set-up waits for a frame after the switch-on, unlike the choice of layout,
    // which is immediate.
    Frames(1);
    for (auto& dete : koren->children()) EXPECT_EQ(dete->activeSelf(), dete.get() == Klasa()) << dete->name;
    EXPECT_TRUE(eng::Log::Contains("Ukljuci_Odgovarajucu_Varijantu_po_aspect_ratiu _9_16 "));
    // Later switch-ons only choose the layout.
    meniji[1]->SetActive(true);
    koren->SetActive(false);
    koren->SetActive(true);
    Frames(1);
    // This menu would be off again if the one-time set-up had run a second time.
    EXPECT_TRUE(meniji[1]->activeSelf());
}

TEST(ShareMenuTallScreens, PlacementTable) {
    struct Red {
        float r;
        bool menja;
        float y, s;
    };
    // The ratio is height divided by width. At 1.8 nothing moves, while 1.81 already does. The
    // offset does not grow steadily with the ratio: it falls from 0.68 to -0.11 at 2.0 and then
    // climbs to 0.12 at 2.3, so each band needs its own row.
    const Red redovi[] = {{1.8f, false, 0, 0},      {1.81f, true, 0.68f, 0.901f},  {2.0f, true, -0.11f, 0.8265f},
                          {2.056f, true, -0.11f, 0.8265f}, {2.1f, true, 0.02f, 0.8265f}, {2.15f, true, 0.08f, 0.8265f},
                          {2.2f, true, 0.11f, 0.81f},  {2.278f, true, 0.11f, 0.81f}, {2.3f, true, 0.12f, 0.77f}};
    for (const Red& red : redovi) {
        SCOPED_TRACE(red.r);
        // No row expects 42, so a call that returned true without writing its results would fail.
        float y = 42, s = 42;
        EXPECT_EQ(kontrolaShareMenija::PolozajS8(red.r, y, s), red.menja);
        if (red.menja) {
            EXPECT_FLOAT_EQ(y, red.y);
            EXPECT_FLOAT_EQ(s, red.s);
        }
    }
}

TEST_F(ShareMenu, TallScreenMovesThe916FirstRows) {
    struct Ekran {
        int w, h;
        bool menja;
    };
    // 2200 / 1000 = 2.2 gives an offset of 0.11 and a scale of 0.81 by the placement table, and
    // 1800 / 1000 = 1.8 is the highest ratio there that changes nothing.
    for (const Ekran e : {Ekran{1000, 2200, true}, Ekran{1000, 1800, false}}) {
        SCOPED_TRACE(e.h);
        Build(e.w, e.h);
        // Both screens must fall into this class, or the second would prove nothing about the
        // ratio limit.
        ASSERT_EQ(Podesavanja::myAspectRatio, AspecRatio::_9_16);
        koren->SetActive(true);
        Frames(1);
        for (eng::GameObject* l : meni->Varijante_Za_Prvi_Red_9_16) {
            // A moved row loses its sideways offset as well, and its scale is set on all three
            // axes, depth included.
            const eng::Vec3 pos = e.menja ? eng::Vec3{0, 0.11f, 0} : eng::Vec3{0.3f, 0, 0};
            const eng::Vec3 skala = e.menja ? eng::Vec3{0.81f, 0.81f, 0.81f} : eng::Vec3{1.1f, 1.1f, 1};
            EXPECT_EQ(l->localPosition, pos);
            EXPECT_EQ(l->localScale, skala);
        }
        // Layouts of another class keep their place even on the tall screen.
        for (eng::GameObject* l : meni->Varijante_Za_Prvi_Red_9_15) EXPECT_EQ(l->localPosition, (eng::Vec3{0.3f, 0, 0}));
        engine.reset();
    }
}

TEST_F(ShareMenu, PressDarkensAndAnyReleaseRestores) {
    Build();
    PrviRed(2, {P::Instagram, P::DefaultShare});
    koren->SetActive(true);
    Frames(1);
    eng::GameObject* red = Rd("PrviRed_2");
    eng::GameObject *b0 = red->GetChild(0), *b1 = red->GetChild(1);
    kontrolaShareMenijaZaRedove d;

    // Only the button under the finger darkens, and it does so at the press, without waiting for a
    // frame.
    Press(Ekran(b0));
    EXPECT_EQ(Boja(b0), d.boja_instagram_pritisnuto);
    EXPECT_EQ(Boja(b1), d.boja_default_share);
    Release({5, 5});  // off every button
    EXPECT_EQ(Boja(b0), d.boja_instagram_normal);

    Press(Ekran(b0));
    // Letting go over another button starts a task for neither of them. The 1.2 seconds that
    // follow outlast the one-second wait, so an empty list means that nothing was started, not
    // that it is still pending.
    Release(Ekran(b1));  // a different button
    EXPECT_EQ(Boja(b0), d.boja_instagram_normal);
    Run(1.2);
    EXPECT_TRUE(galerija->paketi.empty());
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(ShareMenu, ReleaseSendsThePackageOneSecondLater) {
    Build();
    PrviRed(2, {P::Instagram, P::DefaultShare});
    koren->SetActive(true);
    Frames(1);
    eng::GameObject* red = Rd("PrviRed_2");
    Tap(red->GetChild(1));
    // The click sounds at the release, not when the package is sent.
    EXPECT_EQ(Clicks(), 1);
    // The first package is still waiting at 0.9 seconds and arrives once the next 0.15 take it to
    // about 1.05. The second tap comes at about 0.9, so its package is only 0.15 seconds into its
    // own wait by then and needs the last full second. Neither tap cancels or delays the other.
    Run(0.9);
    EXPECT_TRUE(galerija->paketi.empty());
    Tap(red->GetChild(0));  // a second task runs alongside the first
    Run(0.15);
    EXPECT_EQ(galerija->paketi, std::vector<std::string>{"default_share"});
    EXPECT_TRUE(eng::Log::Contains("share"));
    Run(1.0);
    EXPECT_EQ(galerija->paketi, (std::vector<std::string>{"default_share", "com.instagram.android"}));
}

TEST_F(ShareMenu, SecondRowSetUpAndPackages) {
    Build();
    PrviRed(1, {P::DefaultShare});
    DrugiRed(3, {D::ima_viber, D::ima_whatsapp, D::default_dugme});
    koren->SetActive(true);
    Frames(1);
    eng::GameObject* red = Rd("DrugiRed");
    red->SetActive(true);  // the scene could; the set-up runs at every switch-on
    kontrolaShareMenijaZaRedove d;
    // Viber, WhatsApp and the chooser use templates 1, 5 and 21 of the second-row list.
    const char* ikonice[3] = {"d1", "d5", "d21"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Boja(red->GetChild(i)), d.boja_normal) << i;
        EXPECT_EQ(Ikonice(red->GetChild(i)), std::vector<std::string>{ikonice[i]}) << i;
    }
    for (int i = 3; i < 5; ++i) {  // beyond the count: the scene's look
        EXPECT_EQ(Boja(red->GetChild(i)), kScenska) << i;
        EXPECT_TRUE(Ikonice(red->GetChild(i)).empty()) << i;
    }
    // Press and release on the same button make a full tap, so this colour check also starts
    // WhatsApp's task. That is why its package comes before the chooser's at the end, though only
    // the chooser is tapped by name.
    Press(Ekran(red->GetChild(1)));
    EXPECT_EQ(Boja(red->GetChild(1)), d.boja_pritisnuto);
    Release(Ekran(red->GetChild(1)));
    EXPECT_EQ(Boja(red->GetChild(1)), d.boja_normal);
    Tap(red->GetChild(2));
    Run(1.1);
    EXPECT_EQ(galerija->paketi, (std::vector<std::string>{"com.whatsapp", "default_share"}));
}

TEST_F(ShareMenu, MoreAppsRows) {
    Build();
    PrviRed(1, {P::DefaultShare});
    koren->SetActive(true);
    Frames(1);
    kontrolaShareMenijaZaRedove d;

    // A row with red = 3: click sound, then more apps after the second.
    eng::GameObject* red3 = Rd("TreciRed");
    red3->SetActive(true);
    EXPECT_EQ(Boja(red3->GetChild(0)), d.boja_normal);
    // In this row the button clicks at once, and "More Apps" is logged only after the same
    // one-second wait. Nothing goes to the gallery object.
    Tap(red3->GetChild(0));
    EXPECT_EQ(Clicks(), 1);
    EXPECT_FALSE(eng::Log::Contains("More Apps"));
    Run(1.05);
    EXPECT_EQ(eng::Log::Count("More Apps"), 1);
    EXPECT_TRUE(galerija->paketi.empty());
    red3->SetActive(false);

    // The separate more-apps row: its colour when it starts, more apps at once, no click.
    eng::GameObject* r = Klasa()->CreateChild("MoreApps");
    r->localPosition = {0, -4, 0};
    // The button is added before the component, so it is already there when the component starts
    // and colours both of its parts.
    Dugme(r, 0, 0);
    auto* t = r->AddComponent<kontrolaShareMenijaTreciRed>();
    Frames(1);
    EXPECT_EQ(Boja(r->GetChild(0), 0), t->boja_dugmeta_more_apps);
    EXPECT_EQ(Boja(r->GetChild(0), 1), t->boja_dugmeta_more_apps);
    Press(Ekran(r->GetChild(0)));
    // Released off the button, so the count stays at the 1 left by the third row.
    Release({5, 5});
    EXPECT_EQ(eng::Log::Count("More Apps"), 1);
    Tap(r->GetChild(0));
    // No time is run after the tap, so this row acts without a wait. The click count of 1 still
    // comes from the third row.
    EXPECT_EQ(eng::Log::Count("More Apps"), 2);
    EXPECT_EQ(Clicks(), 1);
}
