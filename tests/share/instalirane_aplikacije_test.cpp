// Share-row detection: which button kind stands in each slot of both rows, from the
// packages installed on the device.
#include <gtest/gtest.h>

#include "core/komunikacija.h"
#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/prefs/prefs.h"
#include "share/instalirane_aplikacije.h"
#include "tests/support/fake_device.h"

namespace {

using P = Vrsta_Dugmeta_Prvi_Red;
using D = Vrsta_Dugmeta_Drugi_red;

// The row tests hand package lists straight to a hub that belongs to no scene and read the outcome
// from the static slot fields of Podesavanja. Because those fields are shared by the tests, SetUp
// puts them back to their starting values first. The switch-on test instead puts a hub into a
// loaded scene and lets it decide both rows from the fake device, and the last two tests cover the
// package lookup and the calls passed on to the device.
class ShareRows : public ::testing::Test {
protected:
    void SetUp() override {
        Podesavanja::VratiPocetneVrednosti();
        eng::Log::ClearRecent();
        device = FakeDevice::Install();
    }
    std::array<P, 4> Prvi() const {
        return {Podesavanja::Dugme_Prvi_Red_1, Podesavanja::Dugme_Prvi_Red_2, Podesavanja::Dugme_Prvi_Red_3,
                Podesavanja::Dugme_Prvi_Red_4};
    }
    std::array<D, 5> Drugi() const {
        return {Podesavanja::Dugme_Drugi_red_1, Podesavanja::Dugme_Drugi_red_2, Podesavanja::Dugme_Drugi_red_3,
                Podesavanja::Dugme_Drugi_red_4, Podesavanja::Dugme_Drugi_red_5};
    }
    Komunikacija hub;
    FakeDevice* device = nullptr;
};

TEST_F(ShareRows, FirstRow) {
    struct Slucaj {
        const char* ime;
        std::vector<std::string> ss;
        int broj;
        std::array<P, 4> slotovi;  // starting from all Save
        int brojac;
    };
    // The stored count is the list length capped at four, unknown entries included, while brojac
    // counts the recognised applications among the first four entries. The chooser takes the slot
    // after the last recognised one, but no later than slot four: in the six-entry case Weibo is
    // counted fourth, yet slot four holds DefaultShare. In the case with "x.y", the count is 3,
    // brojac is 1 and the chooser stands in slot two.
    const Slucaj slucajevi[] = {
        {"the fixed list", {"default_share"}, 1, {P::DefaultShare, P::Save, P::Save, P::Save}, 0},
        {"five applications and the chooser",
         {"com.instagram.android", "com.facebook.katana", "com.twitter.android", "com.sina.weibo", "com.tencent.mm",
          "default_share"},
         4,
         {P::Instagram, P::Facebook, P::Twitter, P::DefaultShare},
         4},
        {"two applications", {"ru.ok.android", "com.tencent.mm"}, 2, {P::OK, P::Wechat, P::DefaultShare, P::Save}, 2},
        {"unknown entries do not count", {"x.y", "com.vkontakte.android", "default_share"}, 3,
         {P::VK, P::DefaultShare, P::Save, P::Save}, 1},
        {"three applications", {"com.sina.weibo", "com.facebook.katana", "com.instagram.android"}, 3,
         {P::Weibo, P::Facebook, P::Instagram, P::DefaultShare}, 3},
        {"empty", {}, 0, {P::DefaultShare, P::Save, P::Save, P::Save}, 0},
        {"only the first four entries are walked",
         {"a", "b", "c", "d", "com.instagram.android"}, 4, {P::DefaultShare, P::Save, P::Save, P::Save}, 0},
    };
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(s.ime);
        // Both resets are needed for each case: slots that a case does not reach must read Save,
        // and several cases log the same brojac, so an old line could satisfy the check.
        Podesavanja::VratiPocetneVrednosti();
        eng::Log::ClearRecent();
        hub.Instalirane_Aplikacije_Za_Prvi_Red(s.ss);
        EXPECT_EQ(Podesavanja::share_varijanta_prvi_red, s.broj);
        EXPECT_EQ(Prvi(), s.slotovi);
        EXPECT_TRUE(eng::Log::Contains("brojac : " + std::to_string(s.brojac)));
        // Each entry must be logged, even a fifth or sixth one that can no longer affect a slot.
        for (const std::string& e : s.ss) EXPECT_TRUE(eng::Log::Contains(e)) << e;
    }
    EXPECT_EQ(hub.GetFirstRowInstalledApps(), std::vector<std::string>{"default_share"});
}

TEST_F(ShareRows, SecondRow) {
    struct Slucaj {
        const char* ime;
        std::vector<std::string> ss;
        int broj;
        std::array<D, 5> slotovi;  // starting from all ima_facebook_mess… except where noted
    };
    const D m = D::ima_facebook_mess;
    // The count is the list length plus one for the chooser, so an empty list gives 1 and four
    // applications give 5. Only recognised entries use up slots: "x.y" with Kik gives 3, though
    // just two slots are written. The starting value m is also Messenger's own kind, so in the
    // Messenger case it is the chooser in slot two that shows slot one was taken.
    const Slucaj slucajevi[] = {
        {"nothing installed", {}, 1, {D::default_dugme, m, m, m, m}},
        {"Viber and WhatsApp", {"com.viber.voip", "com.whatsapp"}, 3, {D::ima_viber, D::ima_whatsapp, D::default_dugme, m, m}},
        {"Messenger alone", {"com.facebook.orca"}, 2, {D::ima_facebook_mess, D::default_dugme, m, m, m}},
        {"WeChat is ima_tencent here", {"com.tencent.mm"}, 2, {D::ima_tencent, D::default_dugme, m, m, m}},
        {"unknown entries are skipped but counted", {"x.y", "kik.android"}, 3, {D::ima_kik, D::default_dugme, m, m, m}},
        {"four applications",
         {"com.bbm", "com.kakao.talk", "com.tumblr", "com.tencent.WBlog"}, 5,
         {D::ima_bbm, D::ima_kakaotalk, D::ima_tumblr, D::ima_tencentWB, D::default_dugme}},
    };
    for (const Slucaj& s : slucajevi) {
        SCOPED_TRACE(s.ime);
        Podesavanja::VratiPocetneVrednosti();
        hub.Instalirane_Aplikacije_Za_Drugi_Red(s.ss);
        EXPECT_EQ(Podesavanja::share_varijanta_drugi_red, s.broj);
        EXPECT_EQ(Drugi(), s.slotovi);
    }
}

TEST_F(ShareRows, FiveOrMoreApplicationsLeaveTheLastSlotAlone) {
    // The value put in slot five belongs to no package in the list below, so a write to that slot
    // would show. Six applications give a count of 7, but only the first four reach a slot.
    Podesavanja::Dugme_Drugi_red_5 = D::ima_line;
    hub.Instalirane_Aplikacije_Za_Drugi_Red(
        {"com.viber.voip", "com.whatsapp", "com.skype.raider", "com.tumblr", "com.snapchat.android", "com.bbm"});
    EXPECT_EQ(Podesavanja::share_varijanta_drugi_red, 7);
    EXPECT_EQ(Drugi(), (std::array<D, 5>{D::ima_viber, D::ima_whatsapp, D::ima_skype, D::ima_tumblr, D::ima_line}));
    // Exactly five: the chooser does not get in either.
    Podesavanja::Dugme_Drugi_red_5 = D::ima_kik;
    hub.Instalirane_Aplikacije_Za_Drugi_Red(
        {"com.viber.voip", "com.whatsapp", "com.skype.raider", "com.tumblr", "com.snapchat.android"});
    EXPECT_EQ(Podesavanja::share_varijanta_drugi_red, 6);
    EXPECT_EQ(Podesavanja::Dugme_Drugi_red_5, D::ima_kik);
}

TEST_F(ShareRows, SecondRowCandidatesInTableOrder) {
    EXPECT_TRUE(hub.GetSecondRowInstalledApps().empty());
    // Installed in any order; asked in the table's order. First-row-only apps do not count.
    device->installed = {"com.tencent.mobileqq", "com.whatsapp", "com.instagram.android", "com.facebook.orca",
                         "com.tencent.mm"};
    // The expected order differs from the installed order above, and Instagram drops out, which
    // shows that the hub walks its own table and not the device's list.
    EXPECT_EQ(hub.GetSecondRowInstalledApps(),
              (std::vector<std::string>{"com.facebook.orca", "com.whatsapp", "com.tencent.mm", "com.tencent.mobileqq"}));
}

TEST_F(ShareRows, HubSwitchOnDecidesBothRows) {
    ASSERT_TRUE(eng::Prefs::Open(""));
    device->installed = {"com.viber.voip", "com.whatsapp"};
    {
        eng::EngineConfig cfg;
        cfg.render = false;
        eng::Engine engine(cfg);
        engine.scene().CreateObject("Komunikacija")->AddComponent<Komunikacija>();
        // Loading the scene is enough to run the detection for both rows. The first row gets its
        // fixed one-entry list, hence 1, and the second gets two installed applications plus the
        // chooser, hence 3.
        engine.scene().Load();
        EXPECT_EQ(Podesavanja::share_varijanta_prvi_red, 1);
        EXPECT_EQ(Podesavanja::Dugme_Prvi_Red_1, P::DefaultShare);
        EXPECT_EQ(Podesavanja::share_varijanta_drugi_red, 3);
        EXPECT_EQ(Drugi()[0], D::ima_viber);
        EXPECT_EQ(Drugi()[1], D::ima_whatsapp);
        EXPECT_EQ(Drugi()[2], D::default_dugme);
    }
    eng::Prefs::Close();
}

TEST(SharePackages, KindsMapBackToTheirPackages) {
    EXPECT_EQ(PaketZaPrviRed(P::Instagram), "com.instagram.android");
    EXPECT_EQ(PaketZaPrviRed(P::Wechat), "com.tencent.mm");
    EXPECT_EQ(PaketZaPrviRed(P::DefaultShare), "default_share");
    // Save and values outside the enumeration give an empty package instead of failing.
    EXPECT_EQ(PaketZaPrviRed(P::Save), "");
    EXPECT_EQ(PaketZaPrviRed(P(42)), "");
    EXPECT_EQ(PaketZaDrugiRed(D::ima_facebook_mess), "com.facebook.orca");
    EXPECT_EQ(PaketZaDrugiRed(D::ima_tencent_mobileqq), "com.tencent.mobileqq");
    EXPECT_EQ(PaketZaDrugiRed(D::default_dugme), "default_share");
    EXPECT_EQ(PaketZaDrugiRed(D(-1)), "");
}

TEST(ShareForwarding, ShareAndRefreshGoThroughTheBridge) {
    FakeDevice* d = FakeDevice::Install();
    Komunikacija hub;
    hub.Share_uj_sliku("/p/Photo0.png", "default_share");
    hub.Share_uj_sliku("/p/Photo0.png", "");
    hub.OsveziGaleriju("/p/Photo0.png");
    ASSERT_EQ(d->shares.size(), 2u);
    EXPECT_EQ(d->shares[0], std::make_pair(std::string("/p/Photo0.png"), std::string("default_share")));
    // An empty package is passed on unchanged and is not replaced by the chooser.
    EXPECT_EQ(d->shares[1].second, "");
    ASSERT_EQ(d->refreshed.size(), 1u);
    // The caller gives only the path; the hub adds the second string itself.
    EXPECT_EQ(d->refreshed[0], std::make_pair(std::string("/p/Photo0.png"), std::string("Velmora")));
}

}  // namespace
