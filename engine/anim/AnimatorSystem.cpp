/*
 * Advances every registered Animator once per matching engine hook, in the order they were added.
 * Add and Remove may be called while Run walks the list, so additions then wait in a second list
 * and removals leave null holes, and both are settled after the walk. Each Animator's system_
 * pointer marks membership, which makes repeated Add or Remove calls harmless.
 */
#include "engine/anim/AnimatorSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"

namespace engine {

AnimatorSystem::AnimatorSystem(Engine& engine) : engine_(engine) {
    animators_.reserve(64);
    pending_.reserve(16);
    fixedHook_ = engine_.AddHook(Stage::FixedAnimation, [this] { Run(true); });
    frameHook_ = engine_.AddHook(Stage::Animation, [this] { Run(false); });
}

AnimatorSystem::~AnimatorSystem() {
    for (Animator* a : animators_)
        if (a) a->system_ = nullptr;
    for (Animator* a : pending_)
        a->system_ = nullptr;
    // Both hooks capture this, so they must be gone before the object is.
    engine_.RemoveHook(fixedHook_);
    engine_.RemoveHook(frameHook_);
}

void AnimatorSystem::Add(Animator& a) {
    if (a.system_ == this) return;
    a.system_ = this;
    a.order_ = nextOrder_++;
    if (iterating_)
        pending_.push_back(&a);
    else
        animators_.push_back(&a);  // newest order: goes last
}

void AnimatorSystem::Remove(Animator& a) {
    if (a.system_ != this) return;
    a.system_ = nullptr;
    // An Animator added during the walk is only in pending_, so erasing it there leaves no hole.
    if (std::erase(pending_, &a)) return;
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it == animators_.end()) return;
    if (iterating_) {
        *it = nullptr;
        holes_ = true;
    } else {
        animators_.erase(it);
    }
}

size_t AnimatorSystem::count() const {
    size_t n = pending_.size();
    for (Animator* a : animators_)
        if (a) ++n;
    return n;
}

void AnimatorSystem::Run(bool fixedStep) {
    const TimeState& t = engine_.time();
    iterating_ = true;
    for (size_t i = 0; i < animators_.size(); ++i) {
        Animator* a = animators_[i];
        if (!a) continue;
        const bool physics = a->updateMode == AnimatorUpdateMode::AnimatePhysics;
        if (physics != fixedStep) continue;
        float dt = t.deltaTime();
        if (a->updateMode == AnimatorUpdateMode::UnscaledTime) dt = t.unscaledDeltaTime();
        a->Advance(dt);
    }
    iterating_ = false;
    if (holes_) {
        std::erase(animators_, nullptr);
        holes_ = false;
    }
    if (!pending_.empty()) {
        // Pending Animators carry higher order_ values than those already listed, so appending
        // keeps the order. They first advance in a later Run.
        animators_.insert(animators_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
}

}  // namespace engine
