// The particle emitter: a fixed pool, aged and moved in birth order, refilled at the
// emission rate.
#include "platform/engine/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

// Keeps the live particles packed in the first alive_ slots of the pool, oldest first. Births
// append at the end; each Simulate step ages and moves the particles, closes the gaps left by
// expired ones, then births what the rate owes. Play sizes the pool and resets the counters, so
// before the first Play there are no slots and Emit does nothing.
void ParticleSystem::Play() {
    const size_t slots = size_t(std::max(0, maxParticles));
    if (pool_.size() != slots) {
        pool_.clear();
        pool_.shrink_to_fit();
        pool_.resize(slots);
    }
    alive_ = 0;
    debt_ = 0;
    // The + 1 gives seed 0 a state of 1; from a zero state the generator would return zeros
    // forever.
    rng_ = uint64_t(seed) * 0x9E3779B97F4A7C15ull + 1;
    emitting_ = true;
    if (prewarm && lifetime > 0) {
        constexpr float kStep = 1.0f / 30.0f;
        for (float t = 0; t < lifetime; t += kStep) Simulate(kStep);
    }
}

void ParticleSystem::Stop() { emitting_ = false; }

void ParticleSystem::Clear() {
    alive_ = 0;
    debt_ = 0;
}

void ParticleSystem::OnEnable() {
    if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
    Stop();
    Clear();
}

std::unique_ptr<Component> ParticleSystem::Clone() const {
    auto c = std::make_unique<ParticleSystem>(*this);
    c->pool_ = {};
    c->alive_ = 0;
    c->emitting_ = false;
    c->debt_ = 0;
    return c;
}

float ParticleSystem::Random01() {
    // xorshift64*: quick, and the same sequence on every machine for a seed.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    return float((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / float(1 << 24);
}

void ParticleSystem::Birth() {
    Particle& p = pool_[size_t(alive_++)];
    constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
    // The square root evens out the area: a draw of 0.25 gives half the radius, and that inner
    // disc is a quarter of the whole.
    const float r = emitRadius * std::sqrt(Random01());
    const float theta = 2 * std::numbers::pi_v<float> * Random01();
    p.position = {r * std::cos(theta), r * std::sin(theta)};
    float angle = direction * kDeg;
    if (outward) angle = r > 0 ? theta : 2 * std::numbers::pi_v<float> * Random01();
    angle += spread * kDeg * (2 * Random01() - 1);
    const float v = speed * (1 + speedVariation * (2 * Random01() - 1));
    p.velocity = {v * std::cos(angle), v * std::sin(angle)};
    p.size = std::max(0.0f, size * (1 + sizeVariation * (2 * Random01() - 1)));
    p.age = 0;
    p.life = lifetime;
    p.color = startColor;
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && alive_ < int(pool_.size()); ++i) Birth();
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0)) return;
    int kept = 0;
    for (int i = 0; i < alive_; ++i) {
        Particle p = pool_[size_t(i)];
        p.age += dt;
        if (p.age >= p.life) continue;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        // kept never passes i, so no unread particle is overwritten.
        pool_[size_t(kept++)] = p;
    }
    alive_ = kept;
    if (!emitting_ || !(rate > 0) || !(lifetime > 0)) return;
    debt_ += double(rate) * dt;
    // Whole particles are born and the fraction waits: at rate 10, a step of 0.25 owes 2.5, births
    // 2 and carries 0.5, so the next such step births 3.
    const int due = int(debt_);
    debt_ -= due;
    // What the pool has no room for is dropped, not saved up for later.
    Emit(due);
}

float ParticleSystem::ParticleAlpha(const Particle& p) const {
    float a = p.color.a;
    const float t = p.life > 0 ? p.age / p.life : 1;
    if (fadeIn > 0 && t < fadeIn) a *= t / fadeIn;
    // With fadeOut 0.5, a particle at 0.75 of its life keeps half its alpha; where the two fades
    // overlap they multiply.
    if (fadeOut > 0 && t > 1 - fadeOut) a *= std::max(0.0f, 1 - t) / fadeOut;
    return a;
}

}  // namespace eng
