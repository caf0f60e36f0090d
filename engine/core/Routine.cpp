/*
 * Drives nested coroutines through the outermost one. That top routine's promise holds the single
 * current wait and the leaf, the innermost routine to resume. Awaiters record a wait there, Poll
 * tests it and resumes the leaf, and a finished child hands control back to its parent.
 */
#include "engine/core/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

// The exception stops here: after logging, the routine reaches its final suspend, so an awaiting
// parent continues as if the child had ended normally.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an exception");
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        p.top->leaf = p.continuation;
        return p.continuation;
    }
    p.done = true;
    return std::noop_coroutine();
}

// If A awaits B and B awaits C, all three share A as top and the leaf is C. Returning the child's
// handle starts its body at once.
std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) {
    child.promise().top = parent.promise().top;
    child.promise().continuation = parent;
    parent.promise().top->leaf = child;
    return child;
}

bool Routine::Begin() {
    if (!h_) return false;
    h_.promise().leaf = h_;
    h_.resume();
    return !done();
}

namespace {
bool WaitOver(const Routine::Wait& w, const TimeState& t) {
    using K = Routine::Wait::Kind;
    switch (w.kind) {
        case K::None: return true;
        // A wait set in frame 10 is over from frame 11.
        case K::NextFrame: return double(t.frameCount()) > w.until;
        case K::ScaledTime: return t.time() >= w.until;
        case K::RealTime: return t.unscaledTime() >= w.until;
        case K::Predicate: return !w.predicate || w.predicate();
    }
    return true;
}
}  // namespace

bool Routine::Poll() {
    if (done()) return false;
    promise_type& top = h_.promise();
    if (!WaitOver(top.wait, Engine::Current().time())) return true;
    // Cleared before resuming, because the resumed body may record its next wait here.
    top.wait = {};
    std::coroutine_handle<> leaf = top.leaf;
    leaf.resume();
    return !done();
}

void detail::SetWait(Routine::Handle h, Routine::Wait wait) {
    Routine::promise_type& p = h.promise();
    p.top->wait = std::move(wait);
    p.top->leaf = h;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    double now = Engine::Current().time().time();
    // The deadline is absolute: 2 seconds from 12.5 ends at the first poll at or after 14.5.
    detail::SetWait(h, {Routine::Wait::Kind::ScaledTime, now + seconds, {}});
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    double now = Engine::Current().time().unscaledTime();
    detail::SetWait(h, {Routine::Wait::Kind::RealTime, now + seconds, {}});
}

void NextFrame::await_suspend(Routine::Handle h) const {
    double frame = double(Engine::Current().time().frameCount());
    detail::SetWait(h, {Routine::Wait::Kind::NextFrame, frame, {}});
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    detail::SetWait(h, {Routine::Wait::Kind::Predicate, 0, predicate});
}

}  // namespace engine
