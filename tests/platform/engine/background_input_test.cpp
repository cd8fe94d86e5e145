// A click or key the window receives while the application is in the background (a
// system screen in front, or minimised) is not saved up and replayed on the return;
// a finger held when the application left is let go.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

namespace {

class Ulaz : public eng::Component {
public:
    int pritisci = 0, tasteri = 0;
    bool drzi = false;
    void OnUpdate() override {
        if (eng::Input::PrimaryDown()) ++pritisci;
        if (eng::Input::KeyDown(eng::Key::J) || eng::Input::KeyUp(eng::Key::J)) ++tasteri;
        drzi = eng::Input::PrimaryHeld();
    }
};

TEST(BackgroundInput, IsDroppedNotReplayedOnTheReturn) {
    eng::EngineConfig cfg;
    cfg.screenWidth = 64;
    cfg.screenHeight = 64;
    eng::Engine engine(cfg);
    auto* u = engine.scene().CreateObject("u")->AddComponent<Ulaz>();
    engine.Frame();
    eng::Input::FeedPress(0, {10, 10});
    engine.Frame();
    ASSERT_TRUE(u->drzi);
    ASSERT_EQ(u->pritisci, 1);

    engine.SetPaused(true);
    eng::Input::FeedRelease(0);
    eng::Input::FeedPress(0, {20, 20});
    eng::Input::FeedMove(0, {25, 25});
    eng::Input::FeedRelease(0);
    eng::Input::FeedKey(eng::Key::J, true);
    eng::Input::FeedKeyRepeat(eng::Key::J);
    eng::Input::FeedKey(eng::Key::J, false);
    engine.SetPaused(false);
    for (int i = 0; i < 4; ++i) engine.Frame();
    EXPECT_EQ(u->pritisci, 1) << "a press made in the background came through";
    EXPECT_EQ(u->tasteri, 0) << "a key pressed in the background came through";
    EXPECT_FALSE(u->drzi) << "the finger let go in the background is still held";

    // Back in front, input arrives again.
    eng::Input::FeedPress(0, {30, 30});
    eng::Input::FeedKey(eng::Key::J, true);
    engine.Frame();
    EXPECT_EQ(u->pritisci, 2);
    EXPECT_EQ(u->tasteri, 1);
}

}  // namespace
