// UI sounds: each number plays its own source, nothing plays with sound off or for an
// unknown number, the generated clips load, and a second player destroys itself.
#include <gtest/gtest.h>

#include <functional>

#include "core/podesavanja.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "core/zvuci.h"

namespace {

class Sounds : public ::testing::Test {
protected:
    void SetUp() override {
        // sound_on is static and SoundOffPlaysNothing leaves it false, so without this reset a
        // later test in the same process would start muted.
        Podesavanja::VratiPocetneVrednosti();
        eng::EngineConfig cfg;
        cfg.render = false;
        engine = std::make_unique<eng::Engine>(cfg);
        eng::GameObject* o = engine->scene().CreateObject("Zvuci");
        zvuci = o->AddComponent<Zvuci>();
        for (int i = 0; i < 4; ++i) {
            auto* src = o->CreateChild("zvuk" + std::to_string(i))->AddComponent<eng::AudioSource>();
            auto clip = std::make_shared<eng::AudioClip>();
            clip->name = "clip" + std::to_string(i);
            clip->samples.assign(441, 0);
            src->clip = clip;
            // The position in zvuci_sve is the sound's number, so the sources must be pushed in
            // the order 0 to 3.
            zvuci->zvuci_sve.push_back(src);
        }
        engine->scene().Load();
    }
    // The component and its sources belong to the engine's scene, so zvuci must not be used after
    // this.
    void TearDown() override { engine.reset(); }
    std::vector<int> Counts() const {
        std::vector<int> n;
        for (auto* s : zvuci->zvuci_sve) n.push_back(s->playCount());
        return n;
    }
    std::unique_ptr<eng::Engine> engine;
    Zvuci* zvuci = nullptr;
};

TEST_F(Sounds, EachNumberPlaysItsSource) {
    // A lambda cannot capture a member by name, so the pointer is copied into a local first.
    Zvuci* z = zvuci;
    const std::function<void()> ops[4] = {[z] { z->Pusti_Zvuk_0(); }, [z] { z->Pusti_Zvuk_1(); },
                                          [z] { z->Pusti_Zvuk_2(); }, [z] { z->Pusti_Zvuk_3(); }};
    for (int i = 0; i < 4; ++i) {
        // Comparing all four counts also catches a wrong or extra source playing. For i = 1 they
        // go from {2, 0, 0, 0} to {2, 1, 0, 0} by the named method, then to {2, 2, 0, 0} by index.
        std::vector<int> ocekivano = Counts();
        ops[i]();
        ++ocekivano[size_t(i)];
        EXPECT_EQ(Counts(), ocekivano) << i;
        zvuci->Pusti_Zvuk_Po_Indeksu(i);
        ++ocekivano[size_t(i)];
        EXPECT_EQ(Counts(), ocekivano) << i;
    }
    // -1 and 4 are the nearest numbers outside the valid 0 to 3; the counts must stay at two each.
    for (int los : {-1, 4, 100}) zvuci->Pusti_Zvuk_Po_Indeksu(los);
    EXPECT_EQ(Counts(), (std::vector<int>{2, 2, 2, 2}));
}

TEST_F(Sounds, SoundOffPlaysNothing) {
    Podesavanja::sound_on = false;
    // With the history emptied first, any entry found at the end comes from the calls below, even
    // one that went through none of the four sources.
    eng::Audio::ClearHistory();
    zvuci->Pusti_Zvuk_0();
    zvuci->Pusti_Zvuk_1();
    zvuci->Pusti_Zvuk_2();
    zvuci->Pusti_Zvuk_3();
    for (int i = 0; i < 4; ++i) zvuci->Pusti_Zvuk_Po_Indeksu(i);
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(eng::Audio::History().empty());
}

TEST_F(Sounds, SecondPlayerDestroysItsOwnObject) {
    ASSERT_EQ(Zvuci::mZvuci, zvuci);
    eng::GameObject* drugi = engine->scene().CreateObject("Zvuci2");
    drugi->AddComponent<Zvuci>();
    // The second object is looked up only after a full frame has run, and drugi must not be used
    // from here on.
    engine->Frame();
    EXPECT_EQ(engine->scene().Find("Zvuci2"), nullptr);
    // The second player's removal must leave the shared pointer on the first one.
    EXPECT_EQ(Zvuci::mZvuci, zvuci);
}

TEST(SoundClips, GeneratedClipsLoad) {
    for (const char* putanja : Zvuci::putanje_zvukova) {
        auto clip = eng::LoadWav(std::string(VELMORA_ASSETS_DIR) + "/" + putanja);
        // The fatal check leaves the test at the first clip that fails to load, so value() below
        // is reached only with a loaded clip.
        ASSERT_TRUE(clip) << putanja << ": " << clip.error();
        EXPECT_GT(clip.value()->lengthSeconds(), 0.01f) << putanja;
    }
}

}  // namespace
