/*
 * Registers objects in reusable slots, giving each a handle that stops resolving once the object
 * is removed.
 */
#include "engine/core/Object.h"

namespace engine {

ObjectTable*& ObjectTable::Current() {
    static ObjectTable* current = nullptr;
    return current;
}

Handle ObjectTable::Add(Object* object) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.object = object;
    // Zero means null, so wraparound skips it; a slot's first tenant gets 1, the next 3, since
    // Remove bumps too.
    if (++s.generation == 0) s.generation = 1;
    object->handle_ = {index, s.generation};
    ++live_;
    return object->handle_;
}

void ObjectTable::Remove(Object* object) {
    Handle h = object->handle_;
    // A repeated Remove stops here on the cleared handle, so no index is freed twice.
    if (Get(h) != object) return;
    Slot& s = slots_[h.index];
    s.object = nullptr;
    // Bump now so stale handles never match the slot's next tenant.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(h.index);
    object->handle_ = {};
    --live_;
}

}  // namespace engine
