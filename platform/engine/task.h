// Timed tasks: C++20 coroutines owned by a component.
//
//   eng::Task MyComponent::CekajKrajAnimacije() {
//       co_await eng::WaitSeconds(0.83f);   // scaled game time
//       ...
//   }
//   StartTask("CekajKrajAnimacije", CekajKrajAnimacije());
//
// A task runs at once, up to its first co_await, when it is started (so a task's first
// steps happen inside the call that starts it). It then resumes in the task phase of a
// later frame (after the per-frame calls) or, for WaitEndOfFrame, after that frame has
// been rendered. A task can co_await another Task: the inner one runs to its end first.
// Tasks are started and stopped by name on their component (Component::StartTask);
// starting a name that runs stops the running one first, and every task of a component
// stops when its object is switched off or destroyed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

class Scene;

enum class WaitKind : uint8_t { None, Seconds, Realtime, Frames, EndOfFrame, Until, Inner };

struct WaitSeconds { float seconds; };     // scaled game time (Time::Seconds)
struct WaitRealtime { float seconds; };    // real time, unaffected by the time scale
struct WaitFrames { int frames = 1; };     // resumes that many frames later
struct WaitEndOfFrame {};                  // resumes after this frame is rendered
struct WaitUntil { std::function<bool()> condition; };  // checked once per frame

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double resumeAt = 0;          // seconds, for Seconds and Realtime
        int64_t resumeFrame = 0;      // for Frames
        int64_t suspendFrame = 0;     // frame in which the wait began
        std::function<bool()> until;  // for Until
        Handle inner;                 // awaited inner task (WaitKind::Inner)
        std::coroutine_handle<> continuation;  // outer task awaiting this one
        bool finished = false;
        const Scene* scene = nullptr;  // the scene running the task (inner tasks inherit it)

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                h.promise().finished = true;
                if (h.promise().continuation) return h.promise().continuation;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        // Waits record their condition in the promise; the scheduler resumes the task.
        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(WaitRealtime w);
        std::suspend_always await_transform(WaitFrames w);
        std::suspend_always await_transform(WaitEndOfFrame w);
        std::suspend_always await_transform(WaitUntil w);
        struct InnerAwaiter;
        InnerAwaiter await_transform(Task&& inner);
    };

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return !h_ || h_.promise().finished; }
    Handle handle() const { return h_; }
    // The innermost task that is waiting (this one, or the one it awaits, recursively).
    Handle Innermost() const;
    void Reset();

private:
    Handle h_;
};

// Awaiting another task: the inner task starts at once and the outer one continues
// when it has finished. The awaiter owns the inner task, so stopping the outer task
// also ends the inner one.
struct Task::promise_type::InnerAwaiter {
    Task inner;
    Handle outer;
    bool await_ready() noexcept { return !inner.valid() || inner.done(); }
    std::coroutine_handle<> await_suspend(Handle o) noexcept;
    void await_resume() noexcept;
};

}  // namespace eng
