#pragma once
// Seeded random numbers that repeat on every platform: our own generator (xoshiro256**, seeded
// through splitmix64) and our own mapping to ranges, never std:: distributions or rand().
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class RandomStream {
public:
    // The whole generator state; save it to resume the exact sequence later.
    struct State {
        uint64_t s[4] = {};
    };

    explicit RandomStream(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    uint64_t NextU64();
    uint32_t NextU32() { return uint32_t(NextU64() >> 32); }  // the high bits are the best

    // [0, 1], both ends included (2^24 evenly spaced values).
    float value();
    // [min, max): max excluded, no modulo bias; min when max <= min.
    int Range(int min, int max);
    // [min, max], both ends included (either order).
    float Range(float min, float max);
    // Uniform over the disc / ball of radius 1 (boundary included).
    Vector2 insideUnitCircle();
    Vector3 insideUnitSphere();
    // Uniform over the sphere surface: unit length.
    Vector3 onUnitSphere();
    // Uniform over all rotations.
    Quaternion rotation();
    // Hue, saturation and value each drawn from its range (all in [0, 1]); alpha 1.
    Color ColorHSV(float hueMin = 0, float hueMax = 1, float saturationMin = 0,
                   float saturationMax = 1, float valueMin = 0, float valueMax = 1);

    State state() const { return state_; }
    // An all-zero state (which state() never returns) would stick at zero: it is ignored and the
    // current state kept.
    void SetState(const State& s);

private:
    State state_;
};

constexpr bool operator==(const RandomStream::State& a, const RandomStream::State& b) {
    return a.s[0] == b.s[0] && a.s[1] == b.s[1] && a.s[2] == b.s[2] && a.s[3] == b.s[3];
}
constexpr bool operator!=(const RandomStream::State& a, const RandomStream::State& b) {
    return !(a == b);
}

// The process-wide streams. Simulation randomness (spawns, AI choices, damage) draws from the
// simulation stream so a seeded run repeats; effects that do not change the game (particles,
// camera shake, sound variation) draw from the cosmetic stream so adding or removing them never
// shifts the simulation. Both start seeded with 1 (not from the clock): runs repeat by default.
// Not thread-safe: game logic runs on one thread.
class Random {
public:
    static RandomStream& Simulation();
    static RandomStream& Cosmetic();
    // Seeds both streams; the cosmetic one from a seed derived from this so they differ.
    static void InitState(uint64_t seed);

    // The simulation stream.
    static float value() { return Simulation().value(); }
    static int Range(int min, int max) { return Simulation().Range(min, max); }
    static float Range(float min, float max) { return Simulation().Range(min, max); }
    static Vector2 insideUnitCircle() { return Simulation().insideUnitCircle(); }
    static Vector3 insideUnitSphere() { return Simulation().insideUnitSphere(); }
    static Vector3 onUnitSphere() { return Simulation().onUnitSphere(); }
    static Quaternion rotation() { return Simulation().rotation(); }
    static Color ColorHSV(float hueMin = 0, float hueMax = 1, float saturationMin = 0,
                          float saturationMax = 1, float valueMin = 0, float valueMax = 1) {
        return Simulation().ColorHSV(hueMin, hueMax, saturationMin, saturationMax, valueMin,
                                     valueMax);
    }
    static RandomStream::State state() { return Simulation().state(); }
    static void SetState(const RandomStream::State& s) { Simulation().SetState(s); }
};

}  // namespace engine
