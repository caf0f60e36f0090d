/*
 * Simulates an emitter's particles on the CPU. Update passes each frame's time to Step, which
 * ages, removes and moves the living particles, then works out how many new ones are due and hands
 * them to Emit, which calls EmitOne up to the capacity. Playing and paused are separate flags:
 * pausing freezes everything, while stopping ends only emission and lets living particles finish.
 * Simulate drives the same Step without waiting for frames.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ParticleSystem) {
    t.Field("duration", &ParticleSystem::duration);
    t.Field("loop", &ParticleSystem::loop);
    t.Field("playOnAwake", &ParticleSystem::playOnAwake);
    t.Field("startDelay", &ParticleSystem::startDelay);
    t.Field("startLifetime", &ParticleSystem::startLifetime);
    t.Field("startSpeed", &ParticleSystem::startSpeed);
    t.Field("startSize", &ParticleSystem::startSize);
    t.Field("startColor", &ParticleSystem::startColor);
    t.Field("endColor", &ParticleSystem::endColor);
    t.Field("gravityModifier", &ParticleSystem::gravityModifier);
    t.Field("emissionRate", &ParticleSystem::emissionRate);
    t.Field("maxParticles", &ParticleSystem::maxParticles);
    t.Field("shapeAngle", &ParticleSystem::shapeAngle);
    t.Field("shapeRadius", &ParticleSystem::shapeRadius);
    t.Method("Play", &ParticleSystem::Play);
    // A member pointer carries no default argument, so the declaration's clear = false does not
    // apply to calls made through it.
    t.Method("Stop", static_cast<void (ParticleSystem::*)(bool)>(&ParticleSystem::Stop));
    t.Method("Pause", &ParticleSystem::Pause);
    t.Method("Clear", &ParticleSystem::Clear);
    t.Method("Emit", &ParticleSystem::Emit);
}

namespace {
constexpr float kGravity = 9.81f;         // m/s²
constexpr int kParticleHardCap = 100000;  // keeps a bad maxParticles from eating memory
constexpr float kSimulateStep = 0.02f;    // s

float Positive(float v, float fallback) {
    return Mathf::IsFinite(v) && v > 0 ? v : fallback;
}
int Capacity(int maxParticles) {
    return Mathf::Clamp(maxParticles, 0, kParticleHardCap);
}
}  // namespace

void ParticleSystem::Awake() {
    // The whole pool up front so emitting never allocates in a frame.
    run_.particles.reserve(size_t(Mathf::Min(Capacity(maxParticles), 4096)));
}

void ParticleSystem::OnEnable() {
    RenderSystem::Current().AddParticleSystem(*this);
    // Runs at every enable, not just the first. OnDisable has stopped and cleared the system, so
    // this starts a new cycle from time 0.
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    RenderSystem::Current().RemoveParticleSystem(*this);
    Stop(true);
}

void ParticleSystem::Play() {
    // Resuming keeps the cycle time and the carried fraction, and calling Play while already
    // playing changes nothing. Only a stopped or finished system starts over, and any particles
    // still alive are kept.
    if (run_.paused) {
        run_.paused = false;
        return;
    }
    if (run_.playing) return;
    run_.playing = true;
    run_.time = 0;
    run_.emitCarry = 0;
}

void ParticleSystem::Stop(bool clear) {
    run_.playing = false;
    run_.paused = false;
    if (clear) Clear();
}

void ParticleSystem::Pause() {
    // Ignored unless playing, so a paused system is also a playing one, and Play can tell a resume
    // from a fresh start.
    if (run_.playing) run_.paused = true;
}

void ParticleSystem::Clear() {
    run_.particles.clear();
    run_.emitCarry = 0;
}

void ParticleSystem::Emit(int count) {
    // Capacity is checked before each particle: with 995 alive and a maximum of 1000, Emit(20)
    // adds 5. A zero or negative count adds none. The playing flag is not consulted, so bursts
    // work on a stopped system too.
    for (int i = 0; i < count && int(run_.particles.size()) < Capacity(maxParticles); ++i)
        EmitOne();
}

void ParticleSystem::Simulate(float seconds) {
    // Infinity would never count down to zero in the loop below.
    if (!Mathf::IsFinite(seconds)) return;
    while (seconds > 0) {
        // Small steps keep the motion close to that of normal frames: 0.05 s runs as 0.02, 0.02
        // and about 0.01.
        const float dt = Mathf::Min(seconds, kSimulateStep);
        Step(dt);
        seconds -= dt;
    }
}

void ParticleSystem::Update() {
    Step(Time::deltaTime());
}

void ParticleSystem::Step(float dt) {
    // Written as !(dt > 0) so that NaN is rejected along with zero and negative steps.
    if (run_.paused || !(dt > 0)) return;
    auto& ps = run_.particles;
    const Vector3 g =
        Vector3::down * (kGravity * (Mathf::IsFinite(gravityModifier) ? gravityModifier : 0));
    for (Particle& p : ps)
        p.age += dt;
    // Expired particles go before the colour is computed, so age / lifetime below stays under 1.
    std::erase_if(ps, [](const Particle& p) { return p.age >= p.lifetime; });
    for (Particle& p : ps) {
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        p.color = Color::Lerp(startColor, endColor, p.age / p.lifetime);
    }

    // Comes after the motion above, so particles left by a stopped system still move and die.
    if (!run_.playing) return;
    const float cycle = Positive(duration, 5);
    const float delay = Mathf::IsFinite(startDelay) ? Mathf::Max(0.0f, startDelay) : 0;
    const float before = run_.time;
    run_.time += dt;
    // Only the part of the step inside the emitting window emits.
    const float from = Mathf::Max(before, delay), to = Mathf::Min(run_.time, delay + cycle);
    if (to > from && Mathf::IsFinite(emissionRate) && emissionRate > 0) {
        // Low rates build up over several steps: 10 per second at 0.02 s adds 0.2 each time, so
        // one particle leaves every fifth step.
        run_.emitCarry += emissionRate * (to - from);
        // A hair over: frame times like 0.02 are a hair under in float, and 50 of them should
        // still emit the tenth particle of a second at 10/s.
        const int n = int(run_.emitCarry + 1e-4f);
        // All n are deducted even if Emit hits the capacity, so refused particles are dropped and
        // do not burst out later.
        run_.emitCarry -= float(n);
        Emit(n);
    }
    // A loop wraps to just after the delay, so the delay is served once per Play: with delay 1 and
    // cycle 5, time 6.1 becomes 1.1.
    if (run_.time >= delay + cycle) {
        if (loop)
            run_.time = delay + Mathf::Repeat(run_.time - delay, cycle);
        else
            run_.playing = false;
    }
}

void ParticleSystem::EmitOne() {
    RandomStream& rng = Random::Cosmetic();
    const Transform& t = transform();
    const Quaternion rot = t.rotation();
    // A direction inside the cone around +z, and a start point on the disc across it.
    const float half = Mathf::Clamp(Mathf::IsFinite(shapeAngle) ? shapeAngle : 0.0f, 0.0f, 180.0f) *
                       Mathf::Deg2Rad;
    // Picking the cosine evenly, rather than the angle, spreads directions evenly over the cone's
    // solid angle; an even angle would crowd them around the axis. A half-angle of 90 degrees
    // covers a hemisphere and 180 the full sphere.
    const float cosTheta = Mathf::LerpUnclamped(1, std::cos(half), rng.value());
    // Rounding can push 1 - cos² slightly below zero, which would make the root NaN.
    const float sinTheta = std::sqrt(Mathf::Max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = rng.value() * 2 * Mathf::PI;
    const Vector3 dir{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    const Vector2 disc = rng.insideUnitCircle() * (Mathf::IsFinite(shapeRadius) ? shapeRadius : 0);

    Particle p;
    // Fixed in world space here, so moving the emitter later does not drag living particles along.
    p.position = t.position() + rot * Vector3{disc.x, disc.y, 0};
    p.velocity = rot * dir * (Mathf::IsFinite(startSpeed) ? startSpeed : 0);
    p.color = startColor;
    p.size = Mathf::IsFinite(startSize) ? Mathf::Max(0.0f, startSize) : 0;
    // Must be above zero because Step divides by it; a zero, negative or non-finite setting
    // becomes 1 s.
    p.lifetime = Positive(startLifetime, 1);
    run_.particles.push_back(p);
}

void ParticleSystem::DumpState(StateWriter& out) const {
    out.Bool("isPlaying", isPlaying());
    out.Bool("isEmitting", isEmitting());
    out.Number("particleCount", particleCount());
}

}  // namespace engine
