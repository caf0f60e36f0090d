/*
 * Keeps the process-wide table from a behaviour's type name to its factory and settable fields,
 * and implements a ready-made behaviour that sends messages to the animated object. Registration
 * macros reach Add during static initialisation, and lookups afterwards return pointers into
 * storage that is never emptied.
 */
#include "engine/anim/StateMachineBehaviour.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"

namespace engine {

// --- Behaviour registry -----------------------------------------------------------------------

namespace {
// A function-local static is built on first use, so registrations from other source files find a
// live map whatever order their initialisers run in.
std::map<std::string, const StateBehaviourType*, std::less<>>& BehaviourTypes() {
    static std::map<std::string, const StateBehaviourType*, std::less<>> types;
    return types;
}
std::vector<std::unique_ptr<StateBehaviourType>>& BehaviourStorage() {
    static std::vector<std::unique_ptr<StateBehaviourType>> storage;
    return storage;
}
}  // namespace

const StateBehaviourField* StateBehaviourType::FindField(std::string_view fieldName) const {
    for (const StateBehaviourField& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const StateBehaviourType* StateBehaviourRegistry::Find(std::string_view name) {
    auto& t = BehaviourTypes();
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

const std::map<std::string, const StateBehaviourType*, std::less<>>& StateBehaviourRegistry::All() {
    return BehaviourTypes();
}

void StateBehaviourRegistry::Add(const StateBehaviourType& type) {
    // Registered types live for the whole program (specs point at them).
    BehaviourStorage().push_back(std::make_unique<StateBehaviourType>(type));
    // Adding a name again points the map at the newer type while the older one stays in storage,
    // so pointers handed out before remain valid.
    BehaviourTypes()[type.name] = BehaviourStorage().back().get();
}

// --- StateMessageBehaviour --------------------------------------------------------------------

void StateMessageBehaviour::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    if (!enterMessage.empty()) animator.sceneObject().SendMessage(enterMessage, Value{argument});
}

void StateMessageBehaviour::OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int) {
    if (updateMessage.empty()) return;
    // Both ends are inclusive and the time is not wrapped here: with the default window of 0 to 1,
    // a time of 1.0 sends and 1.25 does not.
    if (info.normalizedTime >= startTime && info.normalizedTime <= endTime)
        animator.sceneObject().SendMessage(updateMessage, Value{argument});
}

void StateMessageBehaviour::OnStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    if (!exitMessage.empty()) animator.sceneObject().SendMessage(exitMessage, Value{argument});
}

// The macro opens the body of a function that Register calls once with the builder b. The strings
// are the names FindField matches.
ENGINE_REGISTER_STATE_BEHAVIOUR(StateMessageBehaviour) {
    b.Field("enterMessage", &StateMessageBehaviour::enterMessage);
    b.Field("updateMessage", &StateMessageBehaviour::updateMessage);
    b.Field("exitMessage", &StateMessageBehaviour::exitMessage);
    b.Field("argument", &StateMessageBehaviour::argument);
    b.Field("startTime", &StateMessageBehaviour::startTime);
    b.Field("endTime", &StateMessageBehaviour::endTime);
}

}  // namespace engine
