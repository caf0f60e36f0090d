/*
 * Finds the game's input component by type name and tag, then reads its fields through reflection.
 * Bind must succeed before Read gives anything but zeros: it stores the component and the field
 * descriptors, and Read uses these each time to fetch the current values, with both axes passed
 * through SafeAxis.
 */
#include "engine/kits/DriverInput.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
const FieldInfo* FieldOfKind(const TypeInfo& type, std::string_view name, ValueKind kind) {
    for (const TypeInfo* t = &type; t; t = t->base) {
        const FieldInfo* f = t->FindField(name);
        // The most derived declaration wins: a field of the wrong kind ends the search, even if a
        // base has one of the right kind. ReadFloat and ReadBool cast without checking, so they
        // depend on this test.
        if (f) return f->type && f->type->kind == kind ? f : nullptr;
    }
    return nullptr;
}

float ReadFloat(const FieldInfo* f, const Component& c) {
    return f ? *static_cast<const float*>(f->Address(static_cast<const void*>(&c))) : 0.0f;
}

bool ReadBool(const FieldInfo* f, const Component& c) {
    return f && *static_cast<const bool*>(f->Address(static_cast<const void*>(&c)));
}
}  // namespace

float SafeAxis(float value) {
    if (!std::isfinite(value)) return 0;
    return value < -1 ? -1.0f : (value > 1 ? 1.0f : value);
}

bool InputHandlerReader::Bind(std::string_view who, std::string_view tag,
                              std::string_view typeName) {
    // Clearing first means a failed rebind leaves the reader unbound instead of on the old
    // handler.
    handler_.reset();
    horizontal_ = vertical_ = run_ = fire_ = fireDown_ = nullptr;
    std::string missing;
    const TypeInfo* type = TypeRegistry::Find(typeName);
    SceneObject* holder = FindWithTag(tag);
    Component* c = nullptr;
    if (!type) {
        missing = "no component type \"" + std::string(typeName) + "\" is registered";
    } else if (!holder) {
        missing = "no object is tagged \"" + std::string(tag) + "\"";
    } else if (!(c = holder->GetComponent(*type))) {
        missing = "\"" + holder->name() + "\" has no " + std::string(typeName);
    } else {
        horizontal_ = FieldOfKind(*type, "horizontal", ValueKind::Float);
        vertical_ = FieldOfKind(*type, "vertical", ValueKind::Float);
        run_ = FieldOfKind(*type, "run", ValueKind::Bool);
        fire_ = FieldOfKind(*type, "fire", ValueKind::Bool);
        fireDown_ = FieldOfKind(*type, "fireDown", ValueKind::Bool);
        if (!horizontal_ || !vertical_)
            missing =
                std::string(typeName) + " has no float fields \"horizontal\" and \"vertical\"";
    }
    if (!missing.empty()) {
        horizontal_ = vertical_ = nullptr;
        if (!warned_) Log::Warning(std::string(who) + ": no driver input: " + missing);
        // Later failures of this reader stay silent, since nothing resets the flag.
        warned_ = true;
        return false;
    }
    handler_ = c;
    return true;
}

DriverInput InputHandlerReader::Read() const {
    DriverInput in;
    const Component* c = handler_.get();
    // Checked at every read, as the handler may be destroyed after binding.
    if (!c || !horizontal_ || !vertical_) return in;
    in.horizontal = SafeAxis(ReadFloat(horizontal_, *c));
    in.vertical = SafeAxis(ReadFloat(vertical_, *c));
    in.run = ReadBool(run_, *c);
    in.fire = ReadBool(fire_, *c);
    in.fireDown = ReadBool(fireDown_, *c);
    return in;
}

}  // namespace engine
