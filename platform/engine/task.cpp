// Coroutine plumbing of timed tasks: waits record their condition in the promise and the
// scene's task phase resumes the innermost waiting coroutine when its condition holds.
#include "platform/engine/task.h"

#include "platform/engine/scene.h"
#include "platform/engine/time.h"

namespace eng {

namespace {
void BeginWait(Task::promise_type& p, WaitKind kind) {
    p.wait = kind;
    p.suspendFrame = Time::Frame();
}
}  // namespace

std::suspend_always Task::promise_type::await_transform(WaitSeconds w) {
    BeginWait(*this, WaitKind::Seconds);
    resumeAt = Time::Seconds() + double(w.seconds);
    return {};
}

std::suspend_always Task::promise_type::await_transform(WaitRealtime w) {
    BeginWait(*this, WaitKind::Realtime);
    resumeAt = Time::Realtime() + double(w.seconds);
    return {};
}

std::suspend_always Task::promise_type::await_transform(WaitFrames w) {
    BeginWait(*this, WaitKind::Frames);
    resumeFrame = suspendFrame + (w.frames < 1 ? 1 : w.frames);
    return {};
}

std::suspend_always Task::promise_type::await_transform(WaitEndOfFrame) {
    BeginWait(*this, WaitKind::EndOfFrame);
    // Begun in the end-of-frame phase, it waits for the next frame's end.
    resumeFrame = scene && scene->inEndOfFramePhase() ? suspendFrame + 1 : suspendFrame;
    return {};
}

std::suspend_always Task::promise_type::await_transform(WaitUntil w) {
    BeginWait(*this, WaitKind::Until);
    until = std::move(w.condition);
    return {};
}

Task::promise_type::InnerAwaiter Task::promise_type::await_transform(Task&& inner) {
    return InnerAwaiter{std::move(inner), {}};
}

std::coroutine_handle<> Task::promise_type::InnerAwaiter::await_suspend(Handle o) noexcept {
    outer = o;
    inner.handle().promise().scene = o.promise().scene;
    o.promise().wait = WaitKind::Inner;
    o.promise().inner = inner.handle();
    inner.handle().promise().continuation = o;
    return inner.handle();  // run the inner task now, up to its first wait
}

void Task::promise_type::InnerAwaiter::await_resume() noexcept {
    if (outer) {
        outer.promise().wait = WaitKind::None;
        outer.promise().inner = {};
    }
}

Task::Handle Task::Innermost() const {
    Handle h = h_;
    while (h && h.promise().wait == WaitKind::Inner && h.promise().inner) h = h.promise().inner;
    return h;
}

void Task::Reset() {
    if (h_) {
        h_.destroy();
        h_ = {};
    }
}

}  // namespace eng
