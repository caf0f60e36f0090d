#include "engine/core/Random.h"

namespace engine {

namespace {

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// The cosmetic seed is the simulation seed xor this, so the two never start alike.
constexpr uint64_t kCosmeticSalt = 0xC3A5C85C97CB3127ull;

}  // namespace

void RandomStream::Seed(uint64_t seed) {
    uint64_t x = seed;
    // splitmix64 is a bijection on its counter, so four outputs are never all zero.
    for (uint64_t& s : state_.s)
        s = SplitMix64(x);
}

uint64_t RandomStream::NextU64() {
    uint64_t* s = state_.s;
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

float RandomStream::value() {
    // 24 bits fit a float exactly; dividing by 2^24 - 1 makes 1 reachable.
    return float(NextU32() >> 8) / 16777215.0f;
}

int RandomStream::Range(int min, int max) {
    if (max <= min) return min;
    const uint32_t span = uint32_t(int64_t(max) - int64_t(min));  // at most 2^32 - 1
    // Multiply-shift with rejection of the few low products that would bias the result.
    uint64_t m = uint64_t(NextU32()) * span;
    uint32_t low = uint32_t(m);
    if (low < span) {
        const uint32_t threshold = uint32_t(-span) % span;
        while (low < threshold) {
            m = uint64_t(NextU32()) * span;
            low = uint32_t(m);
        }
    }
    return int(int64_t(min) + int64_t(m >> 32));
}

float RandomStream::Range(float min, float max) {
    const float t = value();
    const float r = min + (max - min) * t;
    // Rounding may step one ulp past an end; the ends themselves must stay reachable.
    const float lo = Mathf::Min(min, max), hi = Mathf::Max(min, max);
    if (t == 1.0f) return max;
    return Mathf::Clamp(r, lo, hi);
}

// Rejection sampling: no trigonometry, so the results match bit for bit everywhere.
Vector2 RandomStream::insideUnitCircle() {
    for (;;) {
        const Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomStream::insideUnitSphere() {
    for (;;) {
        const Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomStream::onUnitSphere() {
    for (;;) {
        const Vector3 p = insideUnitSphere();
        const float sq = p.sqrMagnitude();
        if (sq > 1e-4f) return p / std::sqrt(sq);  // near the centre the direction is too coarse
    }
}

Quaternion RandomStream::rotation() {
    for (;;) {
        const Quaternion q{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f),
                           Range(-1.0f, 1.0f)};
        const float sq = Quaternion::Dot(q, q);
        if (sq > 1e-4f && sq <= 1.0f) return Quaternion::Normalize(q);
    }
}

Color RandomStream::ColorHSV(float hueMin, float hueMax, float saturationMin, float saturationMax,
                             float valueMin, float valueMax) {
    const float h = Range(hueMin, hueMax);
    const float s = Range(saturationMin, saturationMax);
    const float v = Range(valueMin, valueMax);
    return Color::HSVToRGB(h, Mathf::Clamp01(s), Mathf::Clamp01(v));
}

void RandomStream::SetState(const State& s) {
    if ((s.s[0] | s.s[1] | s.s[2] | s.s[3]) == 0) return;
    state_ = s;
}

RandomStream& Random::Simulation() {
    static RandomStream stream(1);
    return stream;
}

RandomStream& Random::Cosmetic() {
    static RandomStream stream(1 ^ kCosmeticSalt);
    return stream;
}

void Random::InitState(uint64_t seed) {
    Simulation().Seed(seed);
    Cosmetic().Seed(seed ^ kCosmeticSalt);
}

}  // namespace engine
