/*
 * Holds the name-to-type table and the lookups over the reflection data. Types enter the table
 * once at registration; afterwards a caller finds a type by name and walks its base chain for
 * fields or methods. ReadInteger and WriteInteger move integers of differing widths through one
 * int64_t.
 */
#include "engine/core/Reflection.h"

#include <cstring>

#include "engine/core/Component.h"

namespace engine {

namespace {
// A function-local static is built on first use, so registrations that run during static
// initialisation of other files find a constructed map.
std::map<std::string, const TypeInfo*, std::less<>>& Registry() {
    static std::map<std::string, const TypeInfo*, std::less<>> registry;
    return registry;
}
}  // namespace

const FieldInfo* ValueType::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const char* ValueType::EnumName(int64_t v) const {
    for (const EnumEntry& e : enumEntries)
        if (e.value == v) return e.name.c_str();
    return nullptr;
}

// Widens by the stored signedness: the byte 0xFF reads as -1 when signed and 255 when unsigned.
int64_t ReadInteger(const ValueType& t, const void* address) {
    switch (t.intSize) {
        case 1: {
            if (t.kind == ValueKind::Bool) return *static_cast<const bool*>(address);
            return t.intSigned ? int64_t(*static_cast<const int8_t*>(address))
                               : int64_t(*static_cast<const uint8_t*>(address));
        }
        case 2:
            return t.intSigned ? int64_t(*static_cast<const int16_t*>(address))
                               : int64_t(*static_cast<const uint16_t*>(address));
        case 4:
            return t.intSigned ? int64_t(*static_cast<const int32_t*>(address))
                               : int64_t(*static_cast<const uint32_t*>(address));
        default: {
            int64_t v;
            std::memcpy(&v, address, sizeof v);
            return v;
        }
    }
}

// Keeps just the low bits, without a range check: 300 written to one byte stores 44.
void WriteInteger(const ValueType& t, void* address, int64_t v) {
    switch (t.intSize) {
        case 1: *static_cast<int8_t*>(address) = int8_t(v); break;
        case 2: *static_cast<int16_t*>(address) = int16_t(v); break;
        case 4: *static_cast<int32_t*>(address) = int32_t(v); break;
        default: std::memcpy(address, &v, sizeof v); break;
    }
}

// Searches the most derived type first, so its field hides a base field of the same name.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.name == methodName) return &m;
    return nullptr;
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    if (base) base->ForEachField(fn);
    for (const FieldInfo& f : fields) fn(f);
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = Registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

const std::map<std::string, const TypeInfo*, std::less<>>& TypeRegistry::All() {
    return Registry();
}

// Keeps a pointer, so the TypeInfo must outlive the table and have its name set beforehand; a
// repeated name replaces the earlier entry.
void TypeRegistry::Add(const TypeInfo& type) { Registry()[type.name] = &type; }

}  // namespace engine
