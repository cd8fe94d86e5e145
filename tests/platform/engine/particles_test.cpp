// The particle emitter through the engine's frames: emission at its rate, the pool's
// limit, lifetimes, stopping, switching its object off and on, a warmed-up start, copies
// and the repeatable random source.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/particles.h"

namespace eng {
namespace {

std::unique_ptr<Engine> Headless() {
    EngineConfig c;
    c.render = false;  // 60 frames per second of a fixed clock
    return std::make_unique<Engine>(c);
}

ParticleSystem* Emitter(Scene& s, float rate, float lifetime, int max) {
    auto* ps = s.CreateObject("Iskre")->AddComponent<ParticleSystem>();
    ps->rate = rate;
    ps->lifetime = lifetime;
    ps->maxParticles = max;
    ps->speed = 1;
    return ps;
}

void Frames(Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.Frame();
}

TEST(Particles, EmitAtTheirRateLiveTheirLifetimeAndStayInThePool) {
    auto engine = Headless();
    ParticleSystem* ps = Emitter(engine->scene(), 30, 1, 40);
    EXPECT_FALSE(ps->isEmitting()) << "nothing happens before the scene loads";
    engine->scene().Load();
    EXPECT_TRUE(ps->isEmitting());
    EXPECT_EQ(ps->aliveCount(), 0);

    Frames(*engine, 10);  // 30 a second at 60 frames a second: one every other frame
    EXPECT_EQ(ps->aliveCount(), 5);
    const ParticleSystem::Particle first = ps->particle(0);
    EXPECT_NEAR(first.age, 8.0f / 60, 1e-4) << "the oldest comes first";
    EXPECT_NEAR(std::hypot(first.position.x, first.position.y), first.age * 1.0f, 1e-4)
        << "it flew at its speed for its age";

    Frames(*engine, 110);  // past one lifetime: as many are born as die
    EXPECT_GE(ps->aliveCount(), 29);
    EXPECT_LE(ps->aliveCount(), 31);
    for (int i = 0; i < ps->aliveCount(); ++i) EXPECT_LT(ps->particle(i).age, 1.0f);

    ps->rate = 600;  // far more than the pool holds
    Frames(*engine, 30);
    EXPECT_EQ(ps->aliveCount(), 40);

    ps->Stop();
    Frames(*engine, 30);
    EXPECT_LT(ps->aliveCount(), 40);
    EXPECT_GT(ps->aliveCount(), 0) << "the live ones go on after a stop";
    Frames(*engine, 31);
    EXPECT_EQ(ps->aliveCount(), 0);
    EXPECT_FALSE(ps->IsAnimating()) << "a stopped, empty emitter costs the frame nothing";
}

TEST(Particles, SwitchedOffTheyGoSwitchedOnTheyStartAgain) {
    auto engine = Headless();
    ParticleSystem* ps = Emitter(engine->scene(), 60, 2, 200);
    engine->scene().Load();
    Frames(*engine, 30);
    ASSERT_GT(ps->aliveCount(), 20);
    ps->gameObject()->SetActive(false);
    EXPECT_EQ(ps->aliveCount(), 0) << "switched off, its particles go";
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_FALSE(ps->IsAnimating());
    ps->gameObject()->SetActive(true);
    EXPECT_EQ(ps->aliveCount(), 0) << "switched on, it plays from the start";
    EXPECT_TRUE(ps->isEmitting());

    // Warmed up, it starts with the cloud of one lifetime (60 a second for 2 seconds).
    ps->prewarm = true;
    ps->gameObject()->SetActive(false);
    ps->gameObject()->SetActive(true);
    EXPECT_GE(ps->aliveCount(), 115);
    EXPECT_LE(ps->aliveCount(), 122);

    // Without playOnEnable it waits for Play.
    ps->playOnEnable = false;
    ps->gameObject()->SetActive(false);
    ps->gameObject()->SetActive(true);
    Frames(*engine, 10);
    EXPECT_EQ(ps->aliveCount(), 0);
    ps->Play();
    Frames(*engine, 10);
    EXPECT_GT(ps->aliveCount(), 0);
}

TEST(Particles, CopiesTakeTheSettingsAndTheSeedRepeatsTheCloud) {
    auto engine = Headless();
    Scene& s = engine->scene();
    ParticleSystem* a = Emitter(s, 50, 1, 64);
    a->outward = true;
    a->emitRadius = 0.5f;
    a->spread = 30;
    a->speedVariation = 0.5f;
    a->sizeVariation = 0.5f;
    a->seed = 7;
    s.Load();
    Frames(*engine, 20);
    GameObject* copy = s.Instantiate(a->gameObject(), nullptr);
    auto* b = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->aliveCount(), 0) << "a copy starts with no particles of its own";
    EXPECT_EQ(b->seed, 7u);
    EXPECT_FLOAT_EQ(b->emitRadius, 0.5f);
    a->Play();  // both from the start, with the same seed, on the same frames
    Frames(*engine, 20);
    ASSERT_EQ(a->aliveCount(), b->aliveCount());
    ASSERT_GT(a->aliveCount(), 10);
    bool varied = false;
    for (int i = 0; i < a->aliveCount(); ++i) {
        EXPECT_EQ(a->particle(i).position, b->particle(i).position);
        EXPECT_EQ(a->particle(i).size, b->particle(i).size);
        varied = varied || a->particle(i).size != a->particle(0).size;
        // Born on the disc and flying away from its centre.
        const auto& p = a->particle(i);
        EXPECT_GT(p.position.x * p.velocity.x + p.position.y * p.velocity.y, -1e-6f);
    }
    EXPECT_TRUE(varied) << "sizes vary";
}

}  // namespace
}  // namespace eng
