// A small particle system: an emitter that releases particles at a steady rate from a
// disc around its object, each flying straight at its own speed for a set lifetime,
// fading in after its birth and out before its end. Particles live in the object's own
// space, so moving or turning the object carries the whole cloud with it.
//
// The particles are held in a pool of maxParticles slots made when the emitter starts
// playing; the frame's simulation (the animation phase, through Animate) and the
// renderer's drawing of them never allocate. When the pool is full, the particles due
// are not born. The renderer draws every live particle as a quad of its size, centred on
// its position, in the emitter's sorting layer and order, oldest first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/renderers.h"
#include "platform/engine/resources.h"

namespace eng {

class ParticleSystem : public Renderable {
public:
    struct Particle {
        Vec2 position;  // in the object's space
        Vec2 velocity;  // units per second
        float age = 0, life = 1;
        float size = 0.1f;
        Color color;    // the start colour at its birth
    };

    // Settings (read when a particle is born; maxParticles when the emitter plays).
    float rate = 10;           // particles per second
    float lifetime = 2;        // seconds
    float speed = 0.5f;        // units per second
    float speedVariation = 0;  // each particle's speed is speed × (1 ± this), uniformly
    float size = 0.1f;         // edge of the quad, in units of the object
    float sizeVariation = 0;   // likewise for the size
    Color startColor = Color::White();
    float direction = 90;      // degrees counter-clockwise from +x: where particles fly
    float spread = 0;          // degrees to either side of the direction
    bool outward = false;      // fly away from the centre (± spread) instead of `direction`
    float emitRadius = 0;      // particles are born uniformly on a disc of this radius
    float fadeIn = 0;          // fractions of a particle's life spent appearing ...
    float fadeOut = 0;         // ... and disappearing (alpha ramps linearly)
    int maxParticles = 64;
    TexturePtr sprite;         // nullptr: a plain square of the colour
    bool playOnEnable = true;
    // Playing starts with a cloud as it stands after one lifetime of emission, rather
    // than an empty one.
    bool prewarm = false;
    uint32_t seed = 1;         // the particles' random source starts here on each Play

    // Starts emitting from an empty pool (sized to maxParticles here).
    void Play();
    // Stops emitting; the live particles go on until their lifetime ends.
    void Stop();
    // Removes every particle at once (the emitter keeps its state).
    void Clear();
    bool isEmitting() const { return emitting_; }
    // Births `count` particles now (as many as the pool has room for).
    void Emit(int count);
    // Advances the particles and the emission by dt seconds.
    void Simulate(float dt);

    int aliveCount() const { return alive_; }
    const Particle& particle(int i) const { return pool_[size_t(i)]; }
    // The particle's opacity at its age (its colour's alpha × the fades).
    float ParticleAlpha(const Particle& p) const;

    // Switched on it plays (with playOnEnable); switched off it stops and its particles go.
    void OnEnable() override;
    void OnDisable() override;
    bool IsAnimating() const override { return emitting_ || alive_ > 0; }
    void Animate(float dt) override { Simulate(dt); }
    std::unique_ptr<Component> Clone() const override;

private:
    float Random01();
    void Birth();
    std::vector<Particle> pool_;
    int alive_ = 0;
    bool emitting_ = false;
    double debt_ = 0;  // particles due but not yet born
    uint64_t rng_ = 1;
};

}  // namespace eng
