// The desktop share sheet as the scene builds it: sharing without a target opens it with
// a row for each action the desktop offers, stacked above Cancel; a row acts on a release
// over the row the press hit; Cancel, the back key and a tap beside the card close it;
// while it is open nothing behind it sees a touch or a key.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/scene_context.h"
#include "platform/device/desktop_share.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/files/files.h"
#include "share/meni_za_deljenje.h"
#include "tests/support/run_app.h"
#include "tests/support/scene_kit.h"
#include "tests/support/temp_dir.h"

namespace {

// Counts what it sees of the input, from behind the sheet (later in the tree).
class Iza : public eng::Component {
public:
    int pritisaka = 0, nazad = 0;
    void OnUpdate() override {
        if (eng::Input::PrimaryDown()) ++pritisaka;
        if (eng::Input::KeyUp(eng::Key::Escape)) ++nazad;
    }
};

class ShareSheet : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Input::Reset();
        eng::Files::SetPersistentDataPath(dir_.path());
        eng::ConfigureDesktopShare({true, dir_.path()});
        picture_ = dir_ / "Photo0261224101010.png";
        testsupport::WriteFile(picture_, "png");
        Build();
    }
    void TearDown() override {
        engine_.reset();
        eng::ConfigureDesktopShare({true, ""});
        eng::Input::Reset();
    }
    void Build() {
        engine_.reset();
        eng::EngineConfig cfg;
        cfg.render = false;
        cfg.screenWidth = 540;
        cfg.screenHeight = 960;
        engine_ = std::make_unique<eng::Engine>(cfg);
        cam_ = testsupport::AddMainCamera(engine_->scene());
        SceneContext ctx(engine_->scene(), 540, 960);
        BuildShareSheet(ctx);
        iza_ = engine_->scene().CreateObject("Iza")->AddComponent<Iza>();
        engine_->scene().Load();
        testsupport::RunFrames(*engine_, 1);
        ASSERT_NE(MeniZaDeljenje::meni, nullptr);
    }
    eng::GameObject* Red(const char* ime) { return engine_->scene().Find(std::string("MeniZaDeljenje/sadrzaj/") + ime); }
    std::string Requests() const { return testsupport::ReadFile(dir_ / "share-requests.log"); }
    void Tap(const eng::GameObject* o) { testsupport::Tap(*engine_, cam_, o); }

    testsupport::TempDir dir_{"share-sheet"};
    std::string picture_;
    std::unique_ptr<eng::Engine> engine_;
    eng::Camera* cam_ = nullptr;
    Iza* iza_ = nullptr;
};

TEST_F(ShareSheet, ARowActsOnItsReleaseAndCloses) {
    ASSERT_TRUE(eng::ShowShareSheet(picture_));
    MeniZaDeljenje& m = *MeniZaDeljenje::meni;
    EXPECT_TRUE(m.Otvoren());
    ASSERT_EQ(m.Prikazane().size(), 4u);
    EXPECT_TRUE(m.karte[3]->activeSelf());
    // Rows stack upwards from the last one, in the sheet's order.
    EXPECT_GT(Red("dugme_kopiraj")->worldPosition().y, Red("dugme_email")->worldPosition().y);
    EXPECT_GT(Red("dugme_folder")->worldPosition().y, Red("dugme_otvori_sa")->worldPosition().y);
    EXPECT_GT(Red("dugme_otvori_sa")->worldPosition().y, Red("dugme_otkazi")->worldPosition().y);

    // Pressed on one row and released over another: nothing.
    testsupport::Press(*engine_, testsupport::OnScreen(cam_, Red("dugme_email")));
    testsupport::Release(*engine_, testsupport::OnScreen(cam_, Red("dugme_folder")));
    EXPECT_TRUE(m.Otvoren());
    EXPECT_EQ(Requests(), "");

    Tap(Red("dugme_email"));
    EXPECT_FALSE(m.Otvoren());
    EXPECT_EQ(Requests(), picture_ + "\temail\n");
    EXPECT_EQ(iza_->pritisaka, 0) << "the sheet took every touch while it was open";

    // Closed, the input reaches what is behind again.
    Tap(Red("dugme_otkazi")->parent());
    EXPECT_EQ(iza_->pritisaka, 1);
}

TEST_F(ShareSheet, CancelBackKeyAndTheBackdropCloseWithoutActing) {
    const auto zatvori = [&](const std::function<void()>& kako) {
        ASSERT_TRUE(eng::ShowShareSheet(picture_));
        kako();
        EXPECT_FALSE(MeniZaDeljenje::meni->Otvoren());
    };
    zatvori([&] { Tap(Red("dugme_otkazi")); });
    zatvori([&] {
        eng::Input::FeedKey(eng::Key::Escape, true);
        eng::Input::FeedKey(eng::Key::Escape, false);
        testsupport::RunFrames(*engine_, 2);
    });
    // Beside the card: near the top of the screen.
    zatvori([&] {
        testsupport::Press(*engine_, {270, 930});
        testsupport::Release(*engine_, {270, 930});
    });
    EXPECT_EQ(Requests(), "");
    EXPECT_EQ(iza_->nazad, 0);
    EXPECT_EQ(iza_->pritisaka, 0);
}

// On a desktop the rows are the actions whose programs are installed.
TEST_F(ShareSheet, OnlyWhatTheDesktopCanDoIsOffered) {
    const char* p = std::getenv("PATH");
    const std::optional<std::string> oldPath = p ? std::optional<std::string>(p) : std::nullopt;
    const std::string bin = dir_ / "bin";
    ::mkdir(bin.c_str(), 0755);
    for (const char* prog : {"xdg-email", "xdg-open"}) {
        std::ofstream(bin + "/" + prog) << "#!/bin/sh\nexit 0\n";
        ::chmod((bin + "/" + prog).c_str(), 0755);
    }
    setenv("PATH", bin.c_str(), 1);
    eng::ConfigureDesktopShare({false, dir_.path()});
    const bool shown = eng::ShowShareSheet(picture_);
    if (oldPath) setenv("PATH", oldPath->c_str(), 1);
    ASSERT_TRUE(shown);
    MeniZaDeljenje& m = *MeniZaDeljenje::meni;
    EXPECT_EQ(m.Prikazane(), (std::vector<eng::ShareAction>{eng::ShareAction::Email, eng::ShareAction::ShowInFolder,
                                                             eng::ShareAction::OpenWith}));
    EXPECT_FALSE(Red("dugme_kopiraj")->activeSelf());
    EXPECT_TRUE(m.karte[2]->activeSelf());
    EXPECT_FALSE(m.karte[3]->activeSelf());
    // The last row sits just above Cancel whatever the number of rows.
    EXPECT_FLOAT_EQ(Red("dugme_otvori_sa")->localPosition.y, m.najnizi_red_y);
    EXPECT_FLOAT_EQ(Red("dugme_email")->localPosition.y, m.najnizi_red_y + 2 * m.razmak_redova);
}

}  // namespace
