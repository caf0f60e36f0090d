#pragma once
// Handles for scene objects and components: a reference that outlives a call is a Ref<T>,
// which reads null once its target is destroyed (index + generation into one table).
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = null
    bool null() const { return generation == 0; }
    friend bool operator==(Handle, Handle) = default;
};

class Object {
public:
    Object() = default;
    // A copy is a new object: it gets its own handle when it is registered.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    Handle handle() const { return handle_; }

private:
    friend class ObjectTable;
    Handle handle_;
};

// The table every Ref resolves through. One per engine; the current engine's is used.
class ObjectTable {
public:
    Handle Add(Object* object);
    void Remove(Object* object);
    Object* Get(Handle h) const {
        if (h.generation == 0 || h.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.object : nullptr;
    }
    size_t liveCount() const { return live_; }

    static ObjectTable*& Current();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* object) : handle_(object ? object->handle() : Handle{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : handle_(other.handle()) {}

    static Ref FromHandle(Handle h) {
        Ref r;
        r.handle_ = h;
        return r;
    }

    T* get() const {
        ObjectTable* table = ObjectTable::Current();
        return table ? static_cast<T*>(table->Get(handle_)) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    Handle handle() const { return handle_; }
    void reset() { handle_ = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    Handle handle_;
};

}  // namespace engine
