// The rating dialogs' buttons and hand-over, the hub's outward links with their web
// fallbacks on the desktop, and a URL opener that fails.
#include <fstream>
#include <sstream>

#include "tests/settings/settings_scene.h"
#include "tests/support/log_expectations.h"

namespace {

class Rating : public SettingsScene {
protected:
    eng::GameObject *d1 = nullptr, *d2 = nullptr;
    // Fills d1 and d2, so each test calls it before touching either dialog. The first dialog is
    // picked by its component, because a search by name alone could return the other object of
    // that name.
    void Sastavi() {
        BuildAt(1080, 1920);
        // The core scene has a stand-in of its own by the first dialog's name.
        for (eng::GameObject* o : engine->scene().FindAllByName("RateDijalog_1"))
            if (o->GetComponent<kontrolaRateDijalog1>()) d1 = o;
        d2 = engine->scene().Find("RateDijalog_2");
        ASSERT_NE(d1, nullptr);
        ASSERT_NE(d2, nullptr);
    }
    eng::GameObject* U(eng::GameObject* d, const char* ime) { return d->FindDescendant(ime); }
};

TEST_F(Rating, ButtonsOfBothDialogs) {
    Sastavi();
    struct Slucaj {
        bool prvi;
        const char* dugme;
        // Whether the second dialog must be open after the tap. Of the first dialog's buttons,
        // dugme_ok alone hands over to it.
        bool drugiOtvoren;
        // The number of addresses expected, not an index: 1 for the second dialog's dugme_ok and 0
        // for the rest.
        size_t adresa;
    };
    for (const Slucaj& s : {Slucaj{true, "dugme_back", false, 0}, Slucaj{true, "dugme_maybe", false, 0},
                            Slucaj{true, "dugme_no", false, 0}, Slucaj{true, "dugme_ok", true, 0},
                            Slucaj{false, "dugme_back", false, 0}, Slucaj{false, "dugme_no", false, 0},
                            Slucaj{false, "dugme_ok", false, 1}}) {
        SCOPED_TRACE(std::string(s.prvi ? "first " : "second ") + s.dugme);
        device->urls.clear();
        // The first dialog's dugme_ok row leaves the second dialog open, so it is switched off
        // before each row.
        d2->SetActive(false);
        eng::GameObject* d = s.prvi ? d1 : d2;
        d->SetActive(true);
        Frames(1);
        const int klikovi = Clicks();
        Tap(U(d, s.dugme));
        EXPECT_FALSE(d->activeSelf());
        // For the second dialog's rows d is d2 itself, and its closing has already been checked
        // just above.
        if (s.prvi) {
            EXPECT_EQ(d2->activeSelf(), s.drugiOtvoren);
        }
        EXPECT_EQ(device->urls.size(), s.adresa);
        if (s.adresa) {
            EXPECT_EQ(device->urls[0], Komunikacija::store_app_scheme + Komunikacija::package_id);
        }
        EXPECT_EQ(Clicks(), klikovi + 1);
    }
}

TEST_F(Rating, ADialogSwallowsTouchesAndAReleaseOffTheButtonDoesNothing) {
    Sastavi();
    d1->SetActive(true);
    Frames(1);
    // Both buttons would leave a trace if they acted: dugme_ok would open the second dialog and
    // dugme_no would close the first. Both dialogs keep their state, so neither did.
    Press(Ekran(U(d1, "dugme_ok")));
    Release(Ekran(U(d1, "dugme_no")));
    EXPECT_TRUE(d1->activeSelf());
    EXPECT_FALSE(d2->activeSelf());
    EXPECT_TRUE(eng::Log::Contains("kontrolaRateDijalog1: pressed dugme_ok, released on dugme_no; nothing done"));
    // The start screen's camera button lies under the dialog's backdrop.
    Tap(start->dugme_camera);
    EXPECT_FALSE(kamera->activeSelf());
}

TEST_F(Rating, DesktopOpensTheWebPagesWhenTheAppSchemesDoNotOpen) {
    Sastavi();
    eng::DesktopDeviceOptions o;
    o.headless = true;
    o.dataDir = dataDir.string();
    o.picturesDir = (dataDir / "Pictures").string();
    // From here on the hub talks to the desktop device instead of the fake, so the results are
    // read from its log file and not from device->urls.
    eng::Device::Install(eng::MakeDesktopDevice(o));
    hub->Rate();
    hub->LikeUsOnFacebook();
    hub->MailTo();
    hub->MoreApps();
    std::ifstream in(dataDir / "url-requests.log");
    std::stringstream ss;
    ss << in.rdbuf();
    // The four lines follow the order of the calls. The application addresses tried first leave no
    // line, just the web pages opened in their place, and MailTo opens the privacy policy page.
    EXPECT_EQ(ss.str(), "url " + Komunikacija::store_web + "/store/apps/details?id=" + Komunikacija::package_id +
                            "\nurl https://www.facebook.com/" + Komunikacija::facebook_page_name + "\nurl " +
                            Komunikacija::privacy_policy_url + "\nurl " + Komunikacija::more_apps_url + "\n");
    EXPECT_TRUE(eng::Log::Contains("Market is not installed!"));
    EXPECT_TRUE(eng::Log::Contains("Market not installed!"));
}

TEST_F(Rating, AFailingUrlOpenerIsLoggedAndNothingElseHappens) {
    Sastavi();
    device->urlFails = true;
    testsupport::ExpectError ocekivano(", cought an error!");
    hub->MailTo();
    hub->Rate();
    EXPECT_TRUE(eng::Log::Contains("URL: " + Komunikacija::privacy_policy_url + ", cought an error!"));
    EXPECT_TRUE(eng::Log::Contains("URL: " + Komunikacija::store_web + "/store/apps/details?id=" +
                                   Komunikacija::package_id + ", cought an error!"));
    // The fake notes an address even when opening it fails: one for MailTo and two for Rate, which
    // tries its web page after the store application and then stops.
    EXPECT_EQ(device->urls.size(), 3u);  // feedback, store application, store web page
}

}  // namespace
