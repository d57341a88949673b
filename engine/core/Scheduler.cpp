#include "engine/core/Scheduler.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <exception>

namespace engine {

CF_REGISTER_SYSTEM(Scheduler, 300);

namespace detail {
Scheduler& CurrentScheduler() { return *Engine::Get().GetSystem<Scheduler>(); }
double CurrentTime(bool unscaled) {
    auto& t = Engine::Get().TimeData();
    return unscaled ? t.unscaledTime : t.time;
}
} // namespace detail

void Task::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Unhandled exception in a task: ") + e.what());
    } catch (...) {
        Log::Error("Unhandled exception in a task");
    }
}

Scheduler::~Scheduler() { OnShutdown(); }

Scheduler::CallId Scheduler::Add(Entry e) {
    e.id = ++_next;
    _entries.push_back(std::move(e));
    return _next;
}

Scheduler::CallId Scheduler::Delay(float seconds, std::function<void()> fn, const Object* owner, bool unscaled) {
    auto& s = detail::CurrentScheduler();
    Entry e{0, detail::CurrentTime(unscaled) + seconds, unscaled, 0, std::move(fn), {}, {},
            owner ? owner->LifeToken() : nullptr, owner != nullptr, owner};
    return s.Add(std::move(e));
}

Scheduler::CallId Scheduler::NextFrame(std::function<void()> fn, const Object* owner) {
    auto& s = detail::CurrentScheduler();
    Entry e{0, 0.0, false, Engine::Get().TimeData().frameCount + 1, std::move(fn), {}, {},
            owner ? owner->LifeToken() : nullptr, owner != nullptr, owner};
    return s.Add(std::move(e));
}

void Scheduler::Cancel(CallId id) {
    auto& s = detail::CurrentScheduler();
    if (id == 0) return;
    if (s._running) s._cancelledWhileRunning.push_back(id);
    for (auto& e : s._entries)
        if (e.id == id && !e.coroutine) e.fn = nullptr, e.id = 0;
}

void Scheduler::CancelAll(const Object* owner) {
    auto& s = detail::CurrentScheduler();
    for (auto& e : s._entries)
        if (e.ownerPtr == owner && !e.coroutine) e.fn = nullptr, e.id = 0;
}

void Scheduler::Resume(coro::coroutine_handle<> h, detail::LifeRef owner, bool owned, double due,
                       bool unscaled, std::function<bool()> until) {
    const long long frame = Engine::Get().TimeData().frameCount + 1;
    Add(Entry{0, due, unscaled, frame, {}, h, std::move(until), std::move(owner), owned, nullptr});
}

void Scheduler::OnUpdate(float) {
    if (_entries.empty()) return;
    const TimeState& t = _engine.TimeData();
    // Only the entries present now: work scheduled by these calls waits a frame. The waiting ones
    // close up in place, in their order, so a frame with nothing due moves and allocates nothing.
    const std::size_t n = _entries.size();
    // _due is this call's own: nothing else touches it, so its storage stays from frame to frame.
    std::vector<Entry>& due = _due;
    due.clear(); // a call that threw last frame left its batch
    // A condition below may cancel a call that is already taken out as due.
    _running = true;
    _cancelledWhileRunning.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Entry* e = &_entries[i];
        const bool cancelled = !e->coroutine && !e->fn;
        const bool ownerGone = e->owned && (!e->owner || !e->owner->alive);
        if (cancelled || ownerGone) {
            if (e->coroutine) e->coroutine.destroy();
            continue;
        }
        const double now = e->unscaled ? t.unscaledTime : t.time;
        bool ready = t.frameCount >= e->frame && now + 1e-9 >= e->due;
        if (ready && e->until) {
            ready = e->until();
            // The condition may have scheduled work, which can move the list.
            e = &_entries[i];
        }
        if (ready) {
            due.push_back(std::move(*e));
        } else {
            if (kept != i) _entries[kept] = std::move(*e);
            ++kept;
        }
    }
    for (std::size_t i = n; i < _entries.size(); ++i) _entries[kept++] = std::move(_entries[i]);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(kept), _entries.end());
    if (due.empty()) {
        _running = false;
        return;
    }
    std::stable_sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
    for (auto& e : due) {
        if (!e.coroutine && std::find(_cancelledWhileRunning.begin(), _cancelledWhileRunning.end(), e.id) !=
                                _cancelledWhileRunning.end())
            continue;
        if (e.owned && (!e.owner || !e.owner->alive)) {
            if (e.coroutine) e.coroutine.destroy();
            continue;
        }
        if (e.coroutine)
            e.coroutine.resume();
        else if (e.fn)
            e.fn();
    }
    _running = false;
    // The calls are done: let go of what they held now.
    due.clear();
}

void Scheduler::OnShutdown() {
    auto entries = std::move(_entries);
    _entries.clear();
    for (auto& e : entries)
        if (e.coroutine) e.coroutine.destroy();
}

} // namespace engine
