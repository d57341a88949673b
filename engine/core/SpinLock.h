#pragma once
// A lock for a few instructions' work shared between threads: copying or swapping a pointer that
// another thread reads. Taking it free is one atomic exchange and giving it back one store, where a
// mutex costs a call into the thread library each way; a waiter yields its time slice while it spins.
// Hold it for nothing that allocates, frees, blocks or calls out. Usable with std::lock_guard, and
// constant-initialised, so it can sit in static objects used before main.
#include <atomic>
#include <thread>

namespace engine {

class SpinLock {
public:
    constexpr SpinLock() noexcept = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock() noexcept {
        while (_busy.exchange(true, std::memory_order_acquire))
            while (_busy.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    bool try_lock() noexcept {
        return !_busy.load(std::memory_order_relaxed) && !_busy.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { _busy.store(false, std::memory_order_release); }

private:
    std::atomic<bool> _busy{false};
};

} // namespace engine
