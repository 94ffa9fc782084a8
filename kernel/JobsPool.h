#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// The process-wide pool of worker threads behind parallel_for. Created by the
// first loop that needs more than one chunk, stopped and joined at exit.
class JobsPool {
public:
    using Job = std::function<void()>;
    using RangeFn = std::function<void(uint64_t, uint64_t)>;

    static constexpr int RingSlots = 16384;          // holds at most RingSlots - 1 jobs
    static constexpr int GroupRecords = 16384;
    static constexpr unsigned MaxWorkers = 16;

    // The pool's full width: the hardware thread count, at most 16 and at
    // least 1. Fixed at first use.
    static unsigned maxThreads();
    // The cap rule on its own: hardwareThreads clamped to [1, 16].
    static unsigned threadCap(unsigned hardwareThreads);
    // Tests: replace the platform's hardware thread count (the cap rule still
    // applies, so 0 gives 1). clearMaxThreadsOverride restores the platform's.
    static void overrideMaxThreads(unsigned hardwareThreads);
    static void clearMaxThreadsOverride();

    // The shared instance, created on first call (serialised by a spin flag).
    static JobsPool& instance();
    // Whether the shared instance exists yet (tests).
    static bool instanceCreated();

    // requested: worker count, 0 (or out of range) meaning maxThreads();
    // VORLA_OVERRIDE_THREADS may lower it.
    explicit JobsPool(int requested = 0);
    ~JobsPool();
    JobsPool(const JobsPool&) = delete;
    JobsPool& operator=(const JobsPool&) = delete;

    // Queues one job per step elements of [begin, end) in a new group and
    // returns the group number.
    int enqueueRange(const RangeFn& fn, uint64_t begin, uint64_t end, uint64_t step);
    // Runs queued jobs (of any group) while the group is pending, then frees
    // the group and rethrows its first recorded exception.
    void waitGroup(int group);
    // Runs the oldest queued job; blocks for one unless nonBlocking.
    void runOneJob(bool nonBlocking);
    // From inside a catch handler: keeps the current exception unless the
    // group already holds one.
    void recordException(int group);
    // With the mutex held: queues the job unless the ring is full.
    bool tryPush(Job& job, int group);
    // Queues the job, waiting while the ring is full. Dropped at stop.
    void push(Job job, int group);

    int threadCount() const { return workerCount; }
    // The CPU a worker is bound to, or -1 while it may run on several.
    int workerCpu(int index);
    int queuedJobs();

private:
    struct Slot {
        Job job;
        int group = 0;
    };
    struct Group {
        int pending = 0;
        std::exception_ptr error;
        std::atomic<uint8_t> used{0};
    };

    void workerMain(int index);
    // Binds each worker to a CPU of its own when the pool is as wide as the
    // CPUs the process may use.
    void bindWorkers();
    int allocateGroup();

    Slot jobs[RingSlots];
    Group groups[GroupRecords];
    std::mutex mutex;
    std::atomic<int> nextGroup{0};
    int head = 0;
    int count = 0;
    bool stopping = false;
    std::condition_variable groupDone;
    std::condition_variable jobReady;
    std::condition_variable spaceFree;
    std::thread threads[MaxWorkers];
    int workerCount = 0;
};

// Runs fn over [begin, end) in consecutive chunks, at most maxThreads at once
// (0 or above JobsPool::maxThreads() meaning the pool's width); grain is the
// least number of elements worth a chunk (0 counts as 1). The calling thread
// takes the last chunk and helps with queued jobs while it waits. The first
// exception thrown by any chunk is rethrown after every chunk has returned.
void parallel_for(uint32_t begin, uint32_t end, const std::function<void(uint32_t, uint32_t)>& fn,
                  uint32_t grain = 1, uint32_t maxThreads = 0);

// Runs fn over [begin, end) in pieces of `piece` elements (0 counts as 1),
// in order of their start, each taken by the next thread that comes free:
// at most maxThreads threads at once (0 or above JobsPool::maxThreads()
// meaning the pool's width), the caller one of them. A thread that runs
// slower than the others (its core shared with other work, or woken late)
// takes fewer pieces instead of holding up the whole loop, as an even split
// into one chunk per thread would. After a piece throws, no thread starts a
// new piece; the first exception is rethrown once every thread has stopped.
void parallel_for_pieces(uint32_t begin, uint32_t end, const std::function<void(uint32_t, uint32_t)>& fn,
                         uint32_t piece = 1, uint32_t maxThreads = 0);

// Per-worker scope hooks; they do nothing today.
void jobsPoolThreadStarted();
void jobsPoolThreadFinished();
