#pragma once
// Behaviours attached to controller states by type name. Each Animator creates its own instances
// when it binds its controller, with the field values the controller file gives, and calls them
// as its states are entered, updated and left.
//
//   struct RootMotionOff : StateMachineBehaviour {
//       void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override {
//           a.applyRootMotion = false;
//       }
//   };
//   ENGINE_REGISTER_STATE_BEHAVIOUR(RootMotionOff) { b.Field("note", &RootMotionOff::note); }
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/anim/AnimationTypes.h"
#include "engine/core/Reflection.h"
#include "engine/core/Value.h"

namespace engine {

class Animator;

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    // The update the state starts in (as the current state or as a cross-fade's destination).
    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    // Every later update while the state is current or fading in or out.
    virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    // The update the state stops being evaluated (a cross-fade away from it ended, or a jump).
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
};

// One field a controller file may set on a behaviour.
struct StateBehaviourField {
    std::string name;
    ValueKind kind = ValueKind::Int;      // Bool, Int, Float, String or Enum
    const ValueType* enumType = nullptr;  // Enum: its names
    void (*set)(StateMachineBehaviour& self, const Value& v, const void* member) = nullptr;
    std::shared_ptr<const void> member;

    void Set(StateMachineBehaviour& self, const Value& v) const { set(self, v, member.get()); }
};

struct StateBehaviourType {
    std::string name;
    std::unique_ptr<StateMachineBehaviour> (*create)() = nullptr;
    std::vector<StateBehaviourField> fields;

    const StateBehaviourField* FindField(std::string_view fieldName) const;
};

class StateBehaviourRegistry {
public:
    static const StateBehaviourType* Find(std::string_view name);
    static const std::map<std::string, const StateBehaviourType*, std::less<>>& All();
    static void Add(const StateBehaviourType& type);
};

template <class T>
class StateBehaviourBuilder {
public:
    static_assert(std::is_base_of_v<StateMachineBehaviour, T>);

    // A field of type bool, an integer, float, std::string or an enumeration (named through
    // RegisterEnum, or given as a number).
    template <class M>
    StateBehaviourBuilder& Field(std::string_view name, M T::*member) {
        StateBehaviourField f;
        f.name = std::string(name);
        using U = std::remove_cv_t<M>;
        if constexpr (std::is_same_v<U, bool>) {
            f.kind = ValueKind::Bool;
        } else if constexpr (std::is_enum_v<U>) {
            f.kind = ValueKind::Enum;
            f.enumType = &ValueTypeOf<U>();
        } else if constexpr (std::is_integral_v<U>) {
            f.kind = ValueKind::Int;
        } else if constexpr (std::is_same_v<U, float>) {
            f.kind = ValueKind::Float;
        } else {
            static_assert(std::is_same_v<U, std::string>, "unsupported behaviour field type");
            f.kind = ValueKind::String;
        }
        f.member = std::make_shared<M T::*>(member);
        f.set = [](StateMachineBehaviour& self, const Value& v, const void* pm) {
            auto m = *static_cast<M T::*const*>(pm);
            U& field = static_cast<T&>(self).*m;
            if constexpr (std::is_same_v<U, bool>)
                field = ValueToBool(v);
            else if constexpr (std::is_enum_v<U>)
                field = U(ValueToInt(v));
            else if constexpr (std::is_integral_v<U>)
                field = U(ValueToInt(v));
            else if constexpr (std::is_same_v<U, float>)
                field = ValueToFloat(v);
            else
                field = ValueToString(v);
        };
        type_.fields.push_back(std::move(f));
        return *this;
    }

    static bool Register(std::string_view name, void (*body)(StateBehaviourBuilder&)) {
        StateBehaviourBuilder b;
        b.type_.name = std::string(name);
        b.type_.create = []() -> std::unique_ptr<StateMachineBehaviour> {
            return std::make_unique<T>();
        };
        body(b);
        StateBehaviourRegistry::Add(b.type_);
        return true;
    }

private:
    StateBehaviourType type_;
};

#define ENGINE_REGISTER_STATE_BEHAVIOUR(T)                                              \
    static void EngineRegisterBehaviour_##T(::engine::StateBehaviourBuilder<T>& b);     \
    [[maybe_unused]] static const bool kEngineRegisteredBehaviour_##T =                 \
        ::engine::StateBehaviourBuilder<T>::Register(#T, &EngineRegisterBehaviour_##T); \
    static void EngineRegisterBehaviour_##T([[maybe_unused]] ::engine::StateBehaviourBuilder<T>& b)

// A behaviour every controller may use without game code: sends named messages to the animated
// object's components as its state is entered, while it is updated within a window of
// normalised time, and as it is left. Empty names send nothing.
class StateMessageBehaviour : public StateMachineBehaviour {
public:
    std::string enterMessage;   // sent once on entering
    std::string updateMessage;  // sent on each update with startTime <= time <= endTime
    std::string exitMessage;    // sent once on leaving
    int argument = 0;           // the int argument of every message
    float startTime = 0;        // normalised state time the update window opens
    float endTime = 1;          // normalised state time the update window closes

    void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layer) override;
    void OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int layer) override;
    void OnStateExit(Animator& animator, const AnimatorStateInfo& info, int layer) override;
};

}  // namespace engine
