#pragma once
// Shared set-up for the animation tests: the sample controller and small scene helpers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "tests/support/World.h"

namespace engine::testing {

inline const char* kSampleFile = GAME_SOURCE_DIR "/content/anim/Sample.json";

// Loads content/anim/Sample.json (once per process; loading again replaces it in place).
inline void LoadSample() {
    std::string error;
    ASSERT_TRUE(AnimationAssets::LoadFile(kSampleFile, error)) << error;
}

// Loads a controller file given as text; the test fails on an error.
inline void LoadFixture(std::string_view name, std::string_view json) {
    std::string error;
    ASSERT_TRUE(AnimationAssets::LoadText(json, std::string(name) + ".json", error)) << error;
}

// An object with an Animator playing `controller`.
inline Animator& AddAnimator(World& world, const std::string& controller,
                             std::string name = "Character") {
    Animator& a = world.Add<Animator>(std::move(name));
    a.controller = controller;
    return a;
}

inline std::string StateName(const Animator& a, int layer = 0) {
    const AnimatorStateInfo info = a.GetCurrentStateInfo(layer);
    const AnimatorController* c = a.runtimeController();
    if (!c || !info.valid()) return "<none>";
    for (const AnimatorState& s : c->layers[size_t(layer)].states)
        if (s.fullPathHash == info.fullPathHash) return s.fullPath;
    return "<unknown>";
}

}  // namespace engine::testing
