#pragma once
// Delayed calls and asynchronous waits, all resumed on the main thread after the
// frame's Update calls. Work tied to an owner (a component or object) is dropped
// when the owner is destroyed.
//
//   Scheduler::Delay(0.5f, [this] { Open(); }, this);
//
//   engine::Task StartLoader::Load() {          // a member coroutine is owned by *this
//       co_await engine::WaitForSecondsRealtime(0.1f);
//       auto op = SceneManager::LoadSceneAsync(1);
//       co_await engine::WaitUntil([op] { return op->Progress() >= 0.9f; });
//   }
#include "engine/core/Coroutine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Scheduler final : public EngineSystem {
public:
    using CallId = std::uint64_t;

    explicit Scheduler(Engine& engine) : _engine(engine) {}
    ~Scheduler() override;

    /// Calls `fn` once `seconds` of game time (or real time when `unscaled`) have passed.
    static CallId Delay(float seconds, std::function<void()> fn, const Object* owner = nullptr,
                        bool unscaled = false);
    /// Calls `fn` after the Update calls of the next frame.
    static CallId NextFrame(std::function<void()> fn, const Object* owner = nullptr);
    static void Cancel(CallId id);
    static void CancelAll(const Object* owner);

    // Coroutine plumbing (used by the awaiters below).
    void Resume(coro::coroutine_handle<> h, detail::LifeRef owner, bool owned, double due, bool unscaled,
                std::function<bool()> until);

    void OnUpdate(float) override;
    void OnShutdown() override;

private:
    struct Entry {
        CallId id;
        double due;
        bool unscaled;
        long long frame; // runs no earlier than this frame
        std::function<void()> fn;
        coro::coroutine_handle<> coroutine;
        std::function<bool()> until;
        detail::LifeRef owner;
        bool owned;
        const Object* ownerPtr;
    };
    CallId Add(Entry e);
    Engine& _engine;
    std::vector<Entry> _entries;
    std::vector<Entry> _due; // the calls due this frame; empty between frames, its storage kept
    std::vector<CallId> _cancelledWhileRunning;
    bool _running = false;
    CallId _next = 0;
};

/// A fire-and-forget coroutine. It starts at once and runs until its first wait.
/// When the coroutine is a member function of an engine object, it belongs to that
/// object: if the object is destroyed while it waits, it is dropped (its frame is
/// freed, its locals destroyed) and never resumes.
struct Task {
    struct promise_type {
        detail::LifeRef owner;
        bool owned = false;

        promise_type() = default;
        template <class Self, class... Args> explicit promise_type(Self&& self, Args&&...) {
            // decltype(*&self), not Self: GCC 12 hands member coroutines an
            // implicit object type that the usual traits do not see through.
            using S = std::remove_cvref_t<decltype(*&self)>;
            if constexpr (std::is_base_of_v<Object, S>) {
                owner = self.LifeToken();
                owned = true;
            }
        }
        Task get_return_object() noexcept { return {}; }
        coro::suspend_never initial_suspend() noexcept { return {}; }
        coro::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
};

namespace detail {
Scheduler& CurrentScheduler();
double CurrentTime(bool unscaled);
} // namespace detail

// The awaitables have constructors so that `WaitForSeconds(0.5f)` also compiles where
// aggregates cannot be built with parentheses (the web toolchain's compiler).
struct WaitForSeconds {
    WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Task::promise_type> h) const {
        detail::CurrentScheduler().Resume(h, h.promise().owner, h.promise().owned,
                                          detail::CurrentTime(false) + seconds, false, {});
    }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Task::promise_type> h) const {
        detail::CurrentScheduler().Resume(h, h.promise().owner, h.promise().owned,
                                          detail::CurrentTime(true) + seconds, true, {});
    }
    void await_resume() const noexcept {}
};

/// Resumes after the Update calls of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Task::promise_type> h) const {
        detail::CurrentScheduler().Resume(h, h.promise().owner, h.promise().owned, 0.0, false, {});
    }
    void await_resume() const noexcept {}
};

/// Resumes at the first frame (from the next one on) in which `condition` holds.
struct WaitUntil {
    WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return false; }
    void await_suspend(coro::coroutine_handle<Task::promise_type> h) const {
        detail::CurrentScheduler().Resume(h, h.promise().owner, h.promise().owned, 0.0, false, condition);
    }
    void await_resume() const noexcept {}
};

} // namespace engine
