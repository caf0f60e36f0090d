#pragma once
// A particle emitter simulated as data (headless too), drawn by the app as camera-facing sprites.
// Particles live in world space; they leave from the object's position into a cone around its +z.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct Particle {
    Vector3 position;  // world, m
    Vector3 velocity;  // world, m/s
    Color color;
    float size = 0;      // diameter, m
    float age = 0;       // s since emission
    float lifetime = 0;  // s it lives
};

class ParticleSystem : public Behaviour {
public:
    float duration = 5;  // length of one emission cycle, s
    bool loop = true;    // start the next cycle when one ends
    bool playOnAwake = true;
    float startDelay = 0;     // s between Play and the first emission
    float startLifetime = 2;  // s each particle lives
    float startSpeed = 5;     // m/s along the emission direction
    float startSize = 0.2f;   // m
    Color startColor = Color::white;
    Color endColor = Color{1, 1, 1, 0};  // colour at the end of a particle's life
    float gravityModifier = 0;           // times the standard gravity (9.81 m/s² down)
    float emissionRate = 10;             // particles per second while emitting
    int maxParticles = 1000;             // emission stops while this many are alive
    float shapeAngle = 25;               // half-angle of the emission cone around +z, degrees
    float shapeRadius = 0;               // radius of the emitting disc, m

    void Play();
    // Stops emitting; the living particles fade out (clear: they vanish at once).
    void Stop(bool clear = false);
    void Pause();
    void Clear();
    // Emits count particles now (up to maxParticles).
    void Emit(int count);
    // Runs the simulation forward by seconds (for tools and tests).
    void Simulate(float seconds);

    // Playing from Play until Stop or the end of a non-looping cycle.
    bool isPlaying() const { return run_.playing && !run_.paused; }
    bool isPaused() const { return run_.paused; }
    bool isEmitting() const { return isPlaying() && run_.time >= startDelay; }
    // Not playing and no particle alive.
    bool isStopped() const { return !run_.playing && run_.particles.empty(); }
    int particleCount() const { return int(run_.particles.size()); }
    float time() const { return run_.time; }  // s into the current cycle
    const std::vector<Particle>& particles() const { return run_.particles; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void DumpState(StateWriter& out) const override;

private:
    void Step(float dt);
    void EmitOne();

    // Simulation state; a clone starts afresh.
    struct Runtime {
        Runtime() = default;
        Runtime(const Runtime&) {}
        Runtime& operator=(const Runtime&) { return *this; }
        std::vector<Particle> particles;
        float time = 0;
        float emitCarry = 0;  // fraction of a particle owed to the next step
        bool playing = false;
        bool paused = false;
    };
    Runtime run_;
};

}  // namespace engine
