#pragma once
// The one-byte spin lock of storage objects: an atomic exchange to take it,
// spinning on plain reads while another thread holds it. Not recursive.

#include <atomic>
#include <cstdint>

#include <emmintrin.h>

namespace Vorla {

inline void spinLock(std::atomic<uint8_t>& lock)
{
    while (lock.exchange(1, std::memory_order_acquire) & 1)
        while (lock.load(std::memory_order_relaxed) & 1)
            _mm_pause();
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
