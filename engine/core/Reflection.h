#pragma once
// Component types and their serialised fields and callable methods, registered in one place next
// to each class. Scene files, prefab cloning, widget bindings, named messages and the runner's
// dumps all read the same tables.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Value.h"

namespace engine {

class Component;
class SceneObject;
struct TypeInfo;
struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;
struct Color;
class AnimationCurve;

enum class ValueKind {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Color,
    Curve,
    Enum,
    ObjectRef,     // Ref<SceneObject>
    ComponentRef,  // Ref<T> for a component type T
    List,          // std::vector<E>
    Struct,        // a plain struct with registered fields
};

struct EnumEntry {
    std::string name;
    int64_t value;
};

struct ValueType;

struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    void* (*address)(void* owner, const void* member) = nullptr;
    std::shared_ptr<const void> member;  // the type-erased member pointer

    void* Address(void* owner) const { return address(owner, member.get()); }
    const void* Address(const void* owner) const {
        return address(const_cast<void*>(owner), member.get());
    }
};

// Describes one C++ value type as the scene files see it.
struct ValueType {
    ValueKind kind = ValueKind::Int;
    std::string name;
    // Int and Enum: the size and signedness of the stored integer.
    size_t intSize = sizeof(int);
    bool intSigned = true;
    // Enum: its names (optional: scene data may also give the number).
    std::vector<EnumEntry> enumEntries;
    // ComponentRef: accepts a component of the referenced type, and names it.
    bool (*accepts)(const Component&) = nullptr;
    const TypeInfo* (*target)() = nullptr;
    // List: element type and operations on the std::vector.
    const ValueType* element = nullptr;
    size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, size_t n) = nullptr;
    void* (*listAt)(void* list, size_t i) = nullptr;
    // Struct: its fields.
    std::vector<FieldInfo> fields;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const char* EnumName(int64_t v) const;
};

int64_t ReadInteger(const ValueType& t, const void* address);
void WriteInteger(const ValueType& t, void* address, int64_t v);

template <class T>
ValueType& ValueTypeOf();

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
    using Element = E;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class Owner, class M>
void* MemberAddress(void* owner, const void* member) {
    auto pm = *static_cast<M Owner::* const*>(member);
    return &(static_cast<Owner*>(owner)->*pm);
}

// Component fields are addressed from the Component* (passed as void*), struct fields from the
// struct itself; the two differ once a class has more than one base.
template <class Owner, class M>
void* ComponentMemberAddress(void* owner, const void* member) {
    auto pm = *static_cast<M Owner::* const*>(member);
    return &(static_cast<Owner*>(static_cast<Component*>(owner))->*pm);
}

template <bool OfComponent, class Owner, class M>
FieldInfo MakeField(std::string_view name, M Owner::* member) {
    FieldInfo f;
    f.name = std::string(name);
    f.type = &ValueTypeOf<M>();
    if constexpr (OfComponent) f.address = &ComponentMemberAddress<Owner, M>;
    else f.address = &MemberAddress<Owner, M>;
    f.member = std::make_shared<M Owner::*>(member);
    return f;
}

ValueType& MakeBuiltin(ValueKind kind, const char* name);
}  // namespace detail

template <class T>
const TypeInfo& TypeOf();

namespace detail {
template <class T>
bool IsInstanceOf(const Component& c) {
    if constexpr (std::is_same_v<T, Component>) {
        (void)c;
        return true;
    } else {
        return dynamic_cast<const T*>(&c) != nullptr;
    }
}
}  // namespace detail

template <class T>
ValueType& ValueTypeOf() {
    static ValueType* type = [] {
        auto* t = new ValueType();
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            t->kind = ValueKind::Bool;
        } else if constexpr (std::is_enum_v<U>) {
            t->kind = ValueKind::Enum;
            t->intSize = sizeof(U);
            t->intSigned = std::is_signed_v<std::underlying_type_t<U>>;
        } else if constexpr (std::is_integral_v<U>) {
            t->kind = ValueKind::Int;
            t->intSize = sizeof(U);
            t->intSigned = std::is_signed_v<U>;
        } else if constexpr (std::is_same_v<U, float>) {
            t->kind = ValueKind::Float;
        } else if constexpr (std::is_same_v<U, std::string>) {
            t->kind = ValueKind::String;
        } else if constexpr (std::is_same_v<U, Vector2>) {
            t->kind = ValueKind::Vector2;
        } else if constexpr (std::is_same_v<U, Vector3>) {
            t->kind = ValueKind::Vector3;
        } else if constexpr (std::is_same_v<U, Vector4>) {
            t->kind = ValueKind::Vector4;
        } else if constexpr (std::is_same_v<U, Quaternion>) {
            t->kind = ValueKind::Quaternion;
        } else if constexpr (std::is_same_v<U, Color>) {
            t->kind = ValueKind::Color;
        } else if constexpr (std::is_same_v<U, AnimationCurve>) {
            t->kind = ValueKind::Curve;
        } else if constexpr (detail::IsRef<U>::value) {
            using Target = typename detail::IsRef<U>::Target;
            if constexpr (std::is_same_v<Target, SceneObject>) {
                t->kind = ValueKind::ObjectRef;
            } else {
                t->kind = ValueKind::ComponentRef;
                t->accepts = [](const Component& c) { return detail::IsInstanceOf<Target>(c); };
                t->target = [] { return &TypeOf<Target>(); };
            }
        } else if constexpr (detail::IsVector<U>::value) {
            using E = typename detail::IsVector<U>::Element;
            t->kind = ValueKind::List;
            t->element = &ValueTypeOf<E>();
            t->listSize = [](const void* l) { return static_cast<const U*>(l)->size(); };
            t->listResize = [](void* l, size_t n) { static_cast<U*>(l)->resize(n); };
            t->listAt = [](void* l, size_t i) -> void* { return &(*static_cast<U*>(l))[i]; };
        } else {
            static_assert(std::is_class_v<U>, "unsupported field type");
            t->kind = ValueKind::Struct;
        }
        return t;
    }();
    return *type;
}

// Gives a plain struct its serialised fields. Call from a registration block.
template <class S>
class StructBuilder {
public:
    explicit StructBuilder(std::string_view name) { ValueTypeOf<S>().name = std::string(name); }
    template <class M>
    StructBuilder& Field(std::string_view name, M S::* member) {
        ValueTypeOf<S>().fields.push_back(detail::MakeField<false>(name, member));
        return *this;
    }
};

// Names for an enumeration (scene files may give either the name or the number).
template <class E>
void RegisterEnum(std::string_view name, std::initializer_list<std::pair<const char*, E>> entries) {
    ValueType& t = ValueTypeOf<E>();
    t.name = std::string(name);
    t.enumEntries.clear();
    for (auto& [n, v] : entries) t.enumEntries.push_back({n, int64_t(v)});
}

// ---------------------------------------------------------------------------------------------
// Component types.

// Callbacks a type overrides; the engine only lists a component in the phases it overrides.
enum Callback : uint32_t {
    kAwake = 1u << 0,
    kOnEnable = 1u << 1,
    kStart = 1u << 2,
    kFixedUpdate = 1u << 3,
    kUpdate = 1u << 4,
    kLateUpdate = 1u << 5,
    kOnDisable = 1u << 6,
    kOnDestroy = 1u << 7,
    kOnTrigger = 1u << 8,    // any of enter/stay/exit
    kOnCollision = 1u << 9,  // any of enter/stay/exit
    kOnVisibility = 1u << 10,
    kOnApplicationPause = 1u << 11,
    kOnApplicationQuit = 1u << 12,
    kOnAnimatorMove = 1u << 13,
    kOnAnimatorIK = 1u << 14,
};

struct MethodInfo {
    std::string name;
    void (*invoke)(Component& self, const Value& arg, const void* method) = nullptr;
    std::shared_ptr<const void> method;
    bool takesArgument = false;

    void Invoke(Component& self, const Value& arg) const { invoke(self, arg, method.get()); }
};

struct TypeInfo {
    std::string name;  // "" until registered
    const TypeInfo* base = nullptr;
    int executionOrder = 0;
    uint32_t callbacks = 0;
    std::unique_ptr<Component> (*create)() = nullptr;  // null for abstract types
    std::unique_ptr<Component> (*clone)(const Component&) = nullptr;
    bool (*isInstance)(const Component&) = nullptr;
    std::vector<FieldInfo> fields;  // this type's own; base fields live in the base
    std::vector<MethodInfo> methods;

    bool registered() const { return !name.empty(); }
    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
    // Fields of the whole chain, base first.
    void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;
    bool IsA(const TypeInfo& other) const;
};

class TypeRegistry {
public:
    static const TypeInfo* Find(std::string_view name);
    static const std::map<std::string, const TypeInfo*, std::less<>>& All();
    static void Add(const TypeInfo& type);
};

namespace detail {
template <class T>
uint32_t CallbacksOf();
template <class T>
const TypeInfo* DefaultBase();

// By value (a string_view argument is held as a std::string): the method's parameter binds to
// the temporary, which lives until the call returns.
template <class Arg>
using ArgStorage = std::conditional_t<std::is_same_v<std::remove_cvref_t<Arg>, std::string_view>,
                                      std::string, std::remove_cvref_t<Arg>>;

template <class T, class Arg>
ArgStorage<Arg> ConvertArg(const Value& v) {
    using A = std::remove_cvref_t<Arg>;
    if constexpr (std::is_same_v<A, int>) return ValueToInt(v);
    else if constexpr (std::is_same_v<A, float>) return ValueToFloat(v);
    else if constexpr (std::is_same_v<A, bool>) return ValueToBool(v);
    else if constexpr (std::is_enum_v<A>) return A(ValueToInt(v));
    else return ValueToString(v);
}
}  // namespace detail

template <class T>
const TypeInfo& TypeOf() {
    static TypeInfo* info = [] {
        auto* t = new TypeInfo();
        t->callbacks = detail::CallbacksOf<T>();
        t->base = detail::DefaultBase<T>();
        t->isInstance = [](const Component& c) { return detail::IsInstanceOf<T>(c); };
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            t->create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        }
        if constexpr (!std::is_abstract_v<T> && std::is_copy_constructible_v<T>) {
            t->clone = [](const Component& c) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(c));
            };
        }
        return t;
    }();
    return *info;
}

// The registration block of a component type:
//   ENGINE_REGISTER_COMPONENT(OrbitCam) {
//       t.Order(10);
//       t.Field("distance", &OrbitCam::distance);
//       t.Method("Shake", &OrbitCam::Shake);
//   }
template <class T>
class TypeBuilder {
public:
    TypeInfo& info() { return const_cast<TypeInfo&>(TypeOf<T>()); }

    TypeBuilder& Order(int order) {
        info().executionOrder = order;
        return *this;
    }
    template <class B>
    TypeBuilder& Inherits() {
        static_assert(std::is_base_of_v<B, T>);
        info().base = &TypeOf<B>();
        return *this;
    }
    template <class Owner, class M>
    TypeBuilder& Field(std::string_view name, M Owner::* member) {
        static_assert(std::is_base_of_v<Owner, T>);
        info().fields.push_back(detail::MakeField<true, Owner, M>(name, member));
        return *this;
    }
    // A method callable by named messages, widget bindings and scripts: no argument or one of
    // int, float, bool, an enum or a string.
    template <class Owner, class R, class... Args>
    TypeBuilder& Method(std::string_view name, R (Owner::*method)(Args...)) {
        static_assert(sizeof...(Args) <= 1, "a bound method takes at most one argument");
        using PM = R (Owner::*)(Args...);
        MethodInfo m;
        m.name = std::string(name);
        m.takesArgument = sizeof...(Args) == 1;
        m.method = std::make_shared<PM>(method);
        m.invoke = [](Component& self, const Value& arg, const void* pm) {
            auto fn = *static_cast<const PM*>(pm);
            auto& obj = static_cast<Owner&>(static_cast<T&>(self));
            if constexpr (sizeof...(Args) == 0) {
                (void)arg;
                (obj.*fn)();
            } else {
                (obj.*fn)(detail::ConvertArg<T, Args...>(arg));
            }
        };
        info().methods.push_back(std::move(m));
        return *this;
    }

    static bool Register(std::string_view name, void (*body)(TypeBuilder&)) {
        TypeBuilder b;
        b.info().name = std::string(name);
        body(b);
        TypeRegistry::Add(b.info());
        return true;
    }
};

#define ENGINE_REGISTER_COMPONENT(T)                                                          \
    static void EngineRegister_##T(::engine::TypeBuilder<T>& t);                              \
    [[maybe_unused]] static const bool kEngineRegistered_##T =                                \
        ::engine::TypeBuilder<T>::Register(#T, &EngineRegister_##T);                          \
    static void EngineRegister_##T([[maybe_unused]] ::engine::TypeBuilder<T>& t)

// Registers a plain struct's fields: ENGINE_REGISTER_STRUCT(JointSpring) { s.Field(...); }
#define ENGINE_REGISTER_STRUCT(S)                                                             \
    static void EngineRegisterStruct_##S(::engine::StructBuilder<S>& s);                      \
    [[maybe_unused]] static const bool kEngineRegisteredStruct_##S = [] {                     \
        ::engine::StructBuilder<S> s(#S);                                                     \
        EngineRegisterStruct_##S(s);                                                          \
        return true;                                                                          \
    }();                                                                                      \
    static void EngineRegisterStruct_##S([[maybe_unused]] ::engine::StructBuilder<S>& s)

}  // namespace engine
