#pragma once
// Hand-offs that the thread sanitizer cannot see by itself: Qt's mutexes
// and its blocking queued calls synchronise inside the uninstrumented Qt
// library. The releasing side announces a release on an address, the side
// that takes over announces an acquire on the same address. Nothing in
// other builds.

#if defined(__SANITIZE_THREAD__)
#define VORLA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORLA_TSAN 1
#endif
#endif

#if defined(VORLA_TSAN)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace Vorla {

inline void handOffRelease(void* addr)
{
#if defined(VORLA_TSAN)
    __tsan_release(addr);
#else
    (void)addr;
#endif
}

inline void handOffAcquire(void* addr)
{
#if defined(VORLA_TSAN)
    __tsan_acquire(addr);
#else
    (void)addr;
#endif
}

} // namespace Vorla
