#pragma once
// Runs the enabled Animators at their stage of the frame: those in AnimatePhysics mode in each
// fixed step before the physics step, the others after Update. Order: first enabled first.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Animator;

class AnimatorSystem : public Subsystem {
public:
    explicit AnimatorSystem(Engine& engine);
    ~AnimatorSystem() override;
    AnimatorSystem(const AnimatorSystem&) = delete;
    AnimatorSystem& operator=(const AnimatorSystem&) = delete;

    void Add(Animator& animator);
    void Remove(Animator& animator);
    size_t count() const;

private:
    void Run(bool fixedStep);

    Engine& engine_;
    HookId fixedHook_;
    HookId frameHook_;
    std::vector<Animator*> animators_;  // by registration order; null holes while iterating
    std::vector<Animator*> pending_;    // added while iterating
    bool iterating_ = false;
    bool holes_ = false;
    uint64_t nextOrder_ = 1;
};

}  // namespace engine
