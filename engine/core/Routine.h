#pragma once
// Timed routines as C++20 coroutines. A component method returns Routine and awaits
// WaitForSeconds, WaitForSecondsRealtime, NextFrame, WaitUntil or another Routine; the engine
// resumes routines once per frame after Update. A routine ends with its component (destroyed, or
// its object deactivated) or when stopped.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct Wait {
        enum class Kind { None, NextFrame, ScaledTime, RealTime, Predicate } kind = Kind::None;
        double until = 0;      // seconds (scaled or real), or the frame it was set in
        std::function<bool()> predicate;
    };

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        Wait wait;
        promise_type* top = this;            // the routine the engine schedules
        std::coroutine_handle<> leaf;        // the innermost suspended routine (top only)
        std::coroutine_handle<> continuation;  // the routine awaiting this one
        bool done = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return !h_ || h_.promise().done || h_.done(); }

    // Runs until the first wait (or the end). Returns false once finished.
    bool Begin();
    // Resumes the innermost waiting routine if its wait is over. Returns false once finished.
    bool Poll();

    // Awaiting a routine runs it as a child; the parent resumes when it ends.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent);
        void await_resume() const {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{h_}; }

private:
    explicit Routine(Handle h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
void SetWait(Routine::Handle h, Routine::Wait wait);
}

// Waits this many seconds of scaled game time.
struct WaitForSeconds {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

// Waits this many seconds of real time, whatever the time scale.
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

// Resumes in the next frame's routine pass.
struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

// Resumes in the first routine pass where the predicate holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate && predicate(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};

// Identifies a running routine for StopRoutine.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(RoutineId, RoutineId) = default;
};

}  // namespace engine
