// In the background (paused) a frame runs nothing of the scene: no input, updates, tasks,
// rendering or clock; only the posted callbacks arrive, and one of them may bring the
// application back, whose frame then runs in full.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/task.h"
#include "platform/engine/time.h"

namespace {

class Brojac : public eng::Component {
public:
    int azuriranja = 0, koraci = 0, pritisci = 0, pauze = 0;
    void OnStart() override { StartTask("korak", Korak()); }
    void OnUpdate() override {
        ++azuriranja;
        if (eng::Input::PrimaryDown()) ++pritisci;
    }
    void OnPause(bool) override { ++pauze; }
    eng::Task Korak() {
        for (;;) {
            ++koraci;
            co_await eng::WaitFrames{1};
        }
    }
};

TEST(Pause, TheBackgroundRunsOnlyPostedCallbacks) {
    eng::EngineConfig cfg;
    cfg.screenWidth = 64;
    cfg.screenHeight = 64;
    eng::Engine engine(cfg);
    auto* b = engine.scene().CreateObject("b")->AddComponent<Brojac>();
    for (int i = 0; i < 3; ++i) engine.Frame();
    const int azuriranja = b->azuriranja, koraci = b->koraci;
    const double sada = eng::Time::Seconds();
    const int64_t frejm = engine.frameCount();

    engine.SetPaused(true);
    EXPECT_EQ(b->pauze, 1);
    int poslato = 0;
    engine.Post([&] { ++poslato; });
    for (int i = 0; i < 5; ++i) engine.Frame();
    EXPECT_EQ(poslato, 1) << "callbacks still arrive";
    EXPECT_EQ(b->azuriranja, azuriranja);
    EXPECT_EQ(b->koraci, koraci);
    EXPECT_EQ(eng::Time::Seconds(), sada);
    EXPECT_EQ(engine.frameCount(), frejm);

    // The return comes as a callback (a system screen closing): that frame runs.
    engine.Post([&] { engine.SetPaused(false); });
    engine.Frame();
    EXPECT_EQ(b->pauze, 2);
    EXPECT_EQ(b->azuriranja, azuriranja + 1);
    EXPECT_EQ(b->koraci, koraci + 1);
    EXPECT_GT(eng::Time::Seconds(), sada);
}

}  // namespace
