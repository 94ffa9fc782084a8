#include "kernel/JobsPool.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::atomic<unsigned> g_maxThreadsOverride{0};

// The pool's single instance hangs off this holder; its destructor runs at
// process exit and stops the workers.
struct PoolHolder {
    std::atomic<uint8_t> flag{0};
    JobsPool* pool = nullptr;

    void lock()
    {
        while (flag.exchange(1, std::memory_order_acquire) == 1) {
            while (flag.load(std::memory_order_relaxed) == 1)
                std::this_thread::yield();
        }
    }
    void unlock() { flag.store(0, std::memory_order_release); }

    ~PoolHolder()
    {
        lock();
        delete pool;
        pool = nullptr;
        unlock();
    }
};

PoolHolder g_holder;

// The CPUs of a set, in order.
std::vector<int> cpusOf(const cpu_set_t& set)
{
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

// The CPUs this process may run on, in order; empty when the system does not
// say.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return {};
    return cpusOf(set);
}

} // namespace

void jobsPoolThreadStarted() {}
void jobsPoolThreadFinished() {}

unsigned JobsPool::threadCap(unsigned hardwareThreads)
{
    if (hardwareThreads < 1)
        return 1;
    return hardwareThreads > MaxWorkers ? MaxWorkers : hardwareThreads;
}

unsigned JobsPool::maxThreads()
{
    const unsigned forced = g_maxThreadsOverride.load(std::memory_order_relaxed);
    if (forced)
        return forced;
    // Computed on first use rather than during static initialisation, so a
    // caller can never see 0 and a platform that reports 0 still gets 1.
    static const unsigned cap = threadCap(std::thread::hardware_concurrency());
    return cap;
}

void JobsPool::overrideMaxThreads(unsigned hardwareThreads)
{
    g_maxThreadsOverride.store(threadCap(hardwareThreads), std::memory_order_relaxed);
}

void JobsPool::clearMaxThreadsOverride()
{
    g_maxThreadsOverride.store(0, std::memory_order_relaxed);
}

JobsPool& JobsPool::instance()
{
    g_holder.lock();
    if (!g_holder.pool) {
        try {
            g_holder.pool = new JobsPool(0);
        } catch (...) {
            g_holder.unlock();
            throw;
        }
    }
    JobsPool* pool = g_holder.pool;
    g_holder.unlock();
    return *pool;
}

bool JobsPool::instanceCreated()
{
    g_holder.lock();
    const bool created = g_holder.pool != nullptr;
    g_holder.unlock();
    return created;
}

JobsPool::JobsPool(int requested)
{
    const unsigned cap = maxThreads();
    int n = (requested >= 1 && unsigned(requested) <= cap) ? requested : int(cap);

    if (const char* env = std::getenv("VORLA_OVERRIDE_THREADS")) {
        try {
            const int value = std::stoi(env);
            if (value > 0)
                n = int(unsigned(value) < cap ? unsigned(value) : cap);
        } catch (const std::exception&) {
            // Not a number, or out of range: keep the count.
        }
    }

    try {
        for (int i = 0; i < n; ++i) {
            threads[i] = std::thread(&JobsPool::workerMain, this, i);
            workerCount = i + 1;
        }
        bindWorkers();
    } catch (...) {
        // Stop the workers that did start before the error reaches the caller.
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        jobReady.notify_all();
        for (int i = 0; i < workerCount; ++i)
            threads[i].join();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread constructor failed");
    }
}

JobsPool::~JobsPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    jobReady.notify_all();
    groupDone.notify_all();
    spaceFree.notify_all();
    for (int i = 0; i < workerCount; ++i)
        if (threads[i].joinable())
            threads[i].join();
}

void JobsPool::bindWorkers()
{
    // A pool as wide as the CPUs the process may use gives each worker a CPU
    // of its own. Workers woken together for one loop otherwise often land
    // two on one CPU while another stays idle, and the loop waits for the
    // pair until the scheduler moves one (measured: a whole-plane colour
    // conversion on 8 workers ran 4.4-5.1 times one worker's speed unbound,
    // 6.1-6.7 bound). A narrower pool, one from VORLA_OVERRIDE_THREADS, or a
    // process on fewer than three CPUs stays free to move. The first worker's
    // CPU follows the process id, so that two processes using only a few
    // workers each seldom meet on the same CPUs.
    const std::vector<int> cpus = allowedCpus();
    if (cpus.size() < 3 || cpus.size() != size_t(workerCount))
        return;
    const size_t offset = size_t(getpid()) % cpus.size();
    for (int i = 0; i < workerCount; ++i) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpus[(size_t(i) + offset) % cpus.size()], &set);
        // Best effort: a worker the system will not bind keeps running unbound.
        pthread_setaffinity_np(threads[i].native_handle(), sizeof set, &set);
    }
}

int JobsPool::workerCpu(int index)
{
    if (index < 0 || index >= workerCount)
        return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(threads[index].native_handle(), sizeof set, &set) != 0)
        return -1;
    const std::vector<int> cpus = cpusOf(set);
    return cpus.size() == 1 ? cpus[0] : -1;
}

void JobsPool::workerMain(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "JobsPool #%02d", index);
    pthread_setname_np(pthread_self(), name);

    jobsPoolThreadStarted();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
                break;
        }
        runOneJob(false);
    }
    jobsPoolThreadFinished();
}

int JobsPool::allocateGroup()
{
    for (;;) {
        int current = nextGroup.load(std::memory_order_relaxed);
        int next;
        do {
            next = (current + 1) % GroupRecords;
        } while (!nextGroup.compare_exchange_weak(current, next, std::memory_order_acq_rel));
        if (groups[current].used.exchange(1, std::memory_order_acq_rel) == 0)
            return current;
    }
}

int JobsPool::enqueueRange(const RangeFn& fn, uint64_t begin, uint64_t end, uint64_t step)
{
    if (step == 0)
        step = 1;
    const uint64_t n = end > begin ? (end - begin + step - 1) / step : 0;

    const int group = allocateGroup();
    Group& g = groups[group];
    g.error = nullptr;
    g.pending = int(n);

    for (uint64_t from = begin; from < end; from += step) {
        const uint64_t to = (end - from > step) ? from + step : end;
        push([fn, from, to] { fn(from, to); }, group);
    }
    return group;
}

bool JobsPool::tryPush(Job& job, int group)
{
    if (count >= RingSlots - 1)
        return false;
    Slot& slot = jobs[(head + count) % RingSlots];
    slot.job = std::move(job);
    slot.group = group;
    ++count;
    jobReady.notify_one();
    return true;
}

void JobsPool::push(Job job, int group)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (stopping) {
            // Dropped: the group will never finish, but at stop nobody waits.
            --groups[group].pending;
            return;
        }
        if (tryPush(job, group))
            return;
        spaceFree.wait(lock, [this] { return count < RingSlots - 1 || stopping; });
    }
}

void JobsPool::runOneJob(bool nonBlocking)
{
    Job job;
    int group;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (count <= 0) {
            if (nonBlocking)
                return;
            jobReady.wait(lock, [this] { return count > 0 || stopping; });
        }
        if (stopping || count <= 0)
            return;
        --count;
        Slot& slot = jobs[head];
        head = (head + 1) % RingSlots;
        job = std::move(slot.job);
        slot.job = nullptr;
        group = slot.group;
        spaceFree.notify_one();
    }

    try {
        job();
    } catch (...) {
        recordException(group);
    }
    job = nullptr;   // release the job's copy of the function before the group can end

    {
        std::lock_guard<std::mutex> lock(mutex);
        --groups[group].pending;
    }
    groupDone.notify_all();
}

void JobsPool::waitGroup(int group)
{
    Group& g = groups[group];
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        if (g.pending == 0 || stopping)
            break;
        if (count > 0) {
            lock.unlock();
            runOneJob(true);
            continue;
        }
        groupDone.wait(lock, [&] { return g.pending == 0 || stopping; });
    }

    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> lock(mutex);
        error = std::move(g.error);
        g.error = nullptr;
        g.pending = 0;
    }
    g.used.store(0, std::memory_order_release);
    if (error)
        std::rethrow_exception(error);
}

void JobsPool::recordException(int group)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!groups[group].error)
        groups[group].error = std::current_exception();
}

int JobsPool::queuedJobs()
{
    std::lock_guard<std::mutex> lock(mutex);
    return count;
}

void parallel_for(uint32_t begin, uint32_t end, const std::function<void(uint32_t, uint32_t)>& fn,
                  uint32_t grain, uint32_t maxThreads)
{
    if (!fn)
        throw std::bad_function_call();

    const uint32_t cap = JobsPool::maxThreads();
    const uint32_t limit = (maxThreads >= 1 && maxThreads <= cap) ? maxThreads : cap;
    const uint32_t g = grain ? grain : 1;
    const uint32_t range = end - begin;

    if (g >= range) {
        fn(begin, end);
        return;
    }

    const uint32_t byGrain = grain < 2 ? range : range / g;
    const uint32_t n = limit < byGrain ? limit : byGrain;
    uint32_t size = uint32_t((uint64_t(range) + n - 1) / n);
    if (size == 0)
        size = 1;
    const uint32_t chunks = uint32_t((uint64_t(range) + size - 1) / size);
    if (chunks == 1) {
        fn(begin, end);
        return;
    }

    JobsPool& pool = JobsPool::instance();
    const uint32_t split = begin + size * (chunks - 1);
    const JobsPool::RangeFn wrapper = [&fn](uint64_t from, uint64_t to) {
        fn(uint32_t(from), uint32_t(to));
    };
    const int group = pool.enqueueRange(wrapper, begin, split, size);
    try {
        fn(split, end);
    } catch (...) {
        pool.recordException(group);
    }
    pool.waitGroup(group);
}

void parallel_for_pieces(uint32_t begin, uint32_t end, const std::function<void(uint32_t, uint32_t)>& fn,
                         uint32_t piece, uint32_t maxThreads)
{
    if (!fn)
        throw std::bad_function_call();
    if (end <= begin)
        return;
    const uint64_t size = piece ? piece : 1;
    const uint64_t pieces = (uint64_t(end - begin) + size - 1) / size;
    const uint32_t cap = JobsPool::maxThreads();
    const uint32_t limit = (maxThreads >= 1 && maxThreads <= cap) ? maxThreads : cap;
    const uint32_t threads = uint32_t(std::min<uint64_t>(limit, pieces));
    if (threads <= 1) {
        for (uint64_t from = begin; from < end; from += size)
            fn(uint32_t(from), uint32_t(std::min<uint64_t>(end, from + size)));
        return;
    }

    // 64-bit, so that taking pieces past the end never wraps.
    std::atomic<uint64_t> next(begin);
    std::atomic<bool> failed(false);
    parallel_for(
        0, threads,
        [&](uint32_t, uint32_t) {
            for (;;) {
                const uint64_t from = next.fetch_add(size, std::memory_order_relaxed);
                if (from >= end || failed.load(std::memory_order_relaxed))
                    return;
                try {
                    fn(uint32_t(from), uint32_t(std::min<uint64_t>(end, from + size)));
                } catch (...) {
                    failed.store(true, std::memory_order_relaxed);
                    throw;
                }
            }
        },
        1, threads);
}
