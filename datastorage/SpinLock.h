#pragma once
// The one-byte spin lock of storage objects: an atomic exchange to take it,
// spinning on plain reads while another thread holds it. Not recursive.
// After a short spin the waiter gives up its time slice between reads, so
// that a holder the scheduler has put aside (more threads than cores) gets
// the core back instead of waiters burning it.

#include <atomic>
#include <cstdint>
#include <thread>

#include <emmintrin.h>

namespace Vorla {

inline void spinLock(std::atomic<uint8_t>& lock)
{
    int spins = 0;
    while (lock.exchange(1, std::memory_order_acquire) & 1)
        while (lock.load(std::memory_order_relaxed) & 1) {
            if (++spins < 64)
                _mm_pause();
            else
                std::this_thread::yield();
        }
}

inline void spinUnlock(std::atomic<uint8_t>& lock) { lock.store(0, std::memory_order_release); }

class SpinGuard {
public:
    explicit SpinGuard(std::atomic<uint8_t>& lock) : m_lock(&lock) { spinLock(lock); }
    ~SpinGuard()
    {
        if (m_lock)
            spinUnlock(*m_lock);
    }
    // Takes lock again after unlock() (or another one).
    void relock(std::atomic<uint8_t>& lock)
    {
        spinLock(lock);
        m_lock = &lock;
    }
    void unlock()
    {
        spinUnlock(*m_lock);
        m_lock = nullptr;
    }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    std::atomic<uint8_t>* m_lock;
};

} // namespace Vorla
