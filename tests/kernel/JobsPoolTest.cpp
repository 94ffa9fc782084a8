/*
 * Checks how JobsPool and the two loops built on it split a range, which thread runs each part,
 * and how exceptions, nesting and a full queue are handled. Most loop tests go through
 * recordChunks, which turns the calls of a loop body into a sorted list that can be compared with
 * worked numbers. The pool width is shared by the whole process, so the PoolWidth fixture pins it
 * for a test and clears it afterwards. Tests that need a process where no pool exists yet run a
 * disabled test case in a subprocess and read what it prints.
 */
#include "kernel/JobsPool.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// One call of a loop body: the half-open range it was given and whether it ran on the thread that
// started the loop. The equality operator lets whole vectors of chunks be compared with EXPECT_EQ.
struct Chunk {
    uint32_t from, to;
    bool onCaller;
    bool operator==(const Chunk& o) const { return from == o.from && to == o.to && onCaller == o.onCaller; }
};

// parallel_for, or parallel_for_pieces (grain is then the piece length).
using Loop = void (*)(uint32_t, uint32_t, const std::function<void(uint32_t, uint32_t)>&, uint32_t, uint32_t);

// Runs the loop with a body that only records its arguments. Calls arrive from several threads at
// once, so the push is guarded by the mutex, and they finish in no fixed order, so the list is
// sorted by start before it is returned. The vector is read without the lock because the loop
// returns only after its last call.
std::vector<Chunk> recordChunks(uint32_t begin, uint32_t end, uint32_t grain, uint32_t maxThreads,
                                Loop loop = parallel_for)
{
    std::mutex m;
    std::vector<Chunk> chunks;
    const auto caller = std::this_thread::get_id();
    loop(begin, end, [&](uint32_t from, uint32_t to) {
        std::lock_guard<std::mutex> lock(m);
        chunks.push_back({from, to, std::this_thread::get_id() == caller});
    }, grain, maxThreads);
    std::sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.from < b.from; });
    return chunks;
}

// Reads the name of each thread of this process from /proc/self/task, which has one numbered
// folder per thread; the kernel keeps the thread's name in the file comm there.
std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    while (dirent* e = readdir(dir)) {
        // Skips the "." and ".." entries, which are not threads.
        if (e->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Fixes the width at 16 so that the expected chunk sizes do not depend on the CPUs of the machine.
// The override outlives a single test, so TearDown must clear it, also after a test that sets
// another value itself.
class PoolWidth : public ::testing::Test {
protected:
    void SetUp() override { JobsPool::overrideMaxThreads(16); }
    void TearDown() override { JobsPool::clearMaxThreadsOverride(); }
};

} // namespace

TEST(JobsPoolCap, ClampsHardwareCountToOneThroughSixteen)
{
    EXPECT_EQ(JobsPool::threadCap(0), 1u);
    EXPECT_EQ(JobsPool::threadCap(1), 1u);
    EXPECT_EQ(JobsPool::threadCap(8), 8u);
    EXPECT_EQ(JobsPool::threadCap(16), 16u);
    EXPECT_EQ(JobsPool::threadCap(64), 16u);
    // No override is set here, so this checks the real machine's count, which can only be bounded,
    // not predicted.
    EXPECT_GE(JobsPool::maxThreads(), 1u);
    EXPECT_LE(JobsPool::maxThreads(), 16u);
}

// The range is cut into as many jobs as there are threads, but no more than whole grains fit, and
// the job length is rounded up. For 0..1000 with grain 64, 1000 / 64 gives 15 jobs, and 1000 / 15
// rounded up gives 67; fourteen jobs end at 938 and the caller takes 938..1000.
TEST_F(PoolWidth, ChunkingFollowsTheWorkedExamples)
{
    struct Case {
        const char* name;
        uint32_t begin, end, grain, maxThreads;
        uint32_t size;          // every job's length
        uint32_t callerFrom;    // the caller's last chunk starts here
    };
    const Case cases[] = {
        {"0..100 full width", 0, 100, 1, 0, 7, 98},
        {"0..100 eight threads", 0, 100, 1, 8, 13, 91},
        {"0..17", 0, 17, 1, 0, 2, 16},
        {"0..1000 grain 64", 0, 1000, 64, 0, 67, 938},
        {"0..10 three threads", 0, 10, 1, 3, 4, 8},
        {"0..100 maxThreads 17 acts as 16", 0, 100, 1, 17, 7, 98},
        {"offset range", 5, 105, 0, 0, 7, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chunks = recordChunks(c.begin, c.end, c.grain, c.maxThreads);
        ASSERT_FALSE(chunks.empty());
        uint32_t expectFrom = c.begin;
        // Walks all chunks but the last: each must start where the one before ended and have the
        // full length. The last may be shorter, so it is compared on its own below.
        for (size_t i = 0; i + 1 < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].from, expectFrom);
            EXPECT_EQ(chunks[i].to - chunks[i].from, c.size);
            expectFrom = chunks[i].to;
        }
        // The caller runs the last chunk itself. For 0..100 at full width that is 98..100, after
        // fourteen chunks of 7.
        EXPECT_EQ(chunks.back(), (Chunk{c.callerFrom, c.end, true}));
        EXPECT_EQ(expectFrom, c.callerFrom);
    }
}

// When only one job would result, the body gets the whole range in a single call on the calling
// thread. With grain 60, 100 / 60 gives one job. The empty range 7..7 also gives one call, so a
// body must cope with from == to; parallel_for_pieces makes no call for it.
TEST_F(PoolWidth, SingleCallCasesRunOnTheCaller)
{
    struct Case {
        const char* name;
        uint32_t begin, end, grain, maxThreads;
    };
    const Case cases[] = {
        {"empty range", 7, 7, 1, 0},
        {"range equal to grain", 0, 64, 64, 0},
        {"one element, grain 0", 3, 4, 0, 0},
        {"maxThreads 1", 0, 1000, 1, 1},
        {"grain leaves one chunk", 0, 100, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordChunks(c.begin, c.end, c.grain, c.maxThreads),
                  (std::vector<Chunk>{{c.begin, c.end, true}}));
    }
}

// Covers ranges shorter than the width (2 and 3), and ones that do not divide evenly: 65537
// indexes over 16 threads give jobs of 4097 and a shorter last one. A gap shows as a count of 0,
// an overlap as 2.
TEST_F(PoolWidth, EveryIndexIsVisitedExactlyOnce)
{
    for (uint32_t n : {2u, 3u, 31u, 1000u, 65537u}) {
        std::vector<std::atomic<int>> hits(n);
        parallel_for(0, n, [&](uint32_t from, uint32_t to) {
            for (uint32_t i = from; i < to; ++i)
                hits[i].fetch_add(1);
        }, 1, 0);
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(hits[i].load(), 1) << "n=" << n << " i=" << i;
    }
}

TEST_F(PoolWidth, PlatformCountOfZeroStillRunsLoops)
{
    // Replaces the fixture's 16; zero is raised to one thread, so the loop becomes a single call
    // on the caller.
    JobsPool::overrideMaxThreads(0);
    EXPECT_EQ(JobsPool::maxThreads(), 1u);
    const auto chunks = recordChunks(0, 100, 1, 0);
    EXPECT_EQ(chunks, (std::vector<Chunk>{{0, 100, true}}));
}

TEST_F(PoolWidth, FirstExceptionIsThrownAfterEveryChunkReturned)
{
    std::atomic<int> finished{0};
    int thrown = 0;
    try {
        parallel_for(0, 16, [&](uint32_t from, uint32_t) {
            // With 16 indexes on 16 threads each chunk holds one index. Chunk 3 throws at once
            // while the others still sleep, so a loop that rethrew early would be caught with
            // fewer than 16 finished.
            std::this_thread::sleep_for(std::chrono::milliseconds(from == 3 ? 0 : 20));
            finished.fetch_add(1);
            if (from == 3 || from == 9)
                throw std::runtime_error("chunk " + std::to_string(from));
        }, 1, 0);
    } catch (const std::runtime_error& e) {
        ++thrown;
        EXPECT_EQ(finished.load(), 16) << "thrown before every chunk returned";
        // Chunks 3 and 9 both throw but one exception comes out. Either is accepted because
        // scheduling decides which is first.
        EXPECT_TRUE(std::string(e.what()) == "chunk 3" || std::string(e.what()) == "chunk 9");
    }
    EXPECT_EQ(thrown, 1);

    // The caller's own chunk throwing is reported the same way.
    EXPECT_THROW(parallel_for(0, 16, [](uint32_t, uint32_t to) {
        // Only the last chunk, 15..16, ends at 16, and that is the one the caller runs.
        if (to == 16)
            throw std::logic_error("last");
    }, 1, 0), std::logic_error);
}

// The first range is wide enough to be split, the second is a single call on the caller; both
// paths must report the empty function the same way.
TEST_F(PoolWidth, EmptyFunctionGivesBadFunctionCall)
{
    std::function<void(uint32_t, uint32_t)> empty;
    EXPECT_THROW(parallel_for(0, 100, empty, 1, 0), std::bad_function_call);
    EXPECT_THROW(parallel_for(0, 1, empty, 1, 0), std::bad_function_call);
}

// Outer jobs start inner loops while they occupy the workers themselves. If an inner loop merely
// waited for a free worker, all of them could wait on each other and the test would hang. The
// total is 64 inner loops of 100 indexes, 6400.
TEST_F(PoolWidth, NestedLoopsCompleteWhileEveryWorkerIsBusy)
{
    std::atomic<uint32_t> total{0};
    parallel_for(0, 64, [&](uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i)
            parallel_for(0, 100, [&](uint32_t f, uint32_t t) { total.fetch_add(t - f); }, 1, 0);
    }, 1, 0);
    EXPECT_EQ(total.load(), 6400u);
}

// Four threads start 50 loops each at the same time. A job lost or run for the wrong caller would
// change the sum of 200000 or keep a loop from returning.
TEST_F(PoolWidth, ConcurrentCallersShareThePool)
{
    std::atomic<uint64_t> sum{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int r = 0; r < 50; ++r)
                parallel_for(0, 1000, [&](uint32_t f, uint32_t to) { sum.fetch_add(to - f); }, 1, 0);
        });
    for (auto& t : callers)
        t.join();
    EXPECT_EQ(sum.load(), 4u * 50u * 1000u);
}

// ---- parallel_for_pieces ----

TEST_F(PoolWidth, PiecesCoverTheRangeOnceInPiecesOfTheGivenLength)
{
    struct Case {
        const char* name;
        uint32_t begin, end, piece, maxThreads;
        size_t count;  // pieces
    };
    const Case cases[] = {
        {"0..100 by 7, full width", 0, 100, 7, 0, 15},
        {"offset range, piece 0 counts as 1", 5, 105, 0, 3, 100},
        {"one piece longer than the range", 0, 5, 64, 0, 1},
        {"one thread", 0, 1000, 10, 1, 100},
        {"range ending at the top of uint32", 0xFFFFFFF0u, 0xFFFFFFFFu, 4, 0, 4},
        {"empty range", 7, 7, 1, 0, 0},
        {"reversed range", 9, 3, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = recordChunks(c.begin, c.end, c.piece, c.maxThreads, parallel_for_pieces);
        ASSERT_EQ(pieces.size(), c.count);
        // A piece length of 0 counts as 1, so 5..105 gives 100 pieces.
        const uint32_t length = c.piece ? c.piece : 1;
        uint32_t expectFrom = c.begin;
        for (const Chunk& p : pieces) {
            EXPECT_EQ(p.from, expectFrom);
            // Compares the remaining length rather than p.from + length, which would wrap near the
            // top of uint32. In the range from 0xFFFFFFF0 the last piece starts at 0xFFFFFFFC, and
            // adding 4 would give 0; three indexes remain, so it must end at c.end.
            EXPECT_EQ(p.to, c.end - p.from > length ? p.from + length : c.end);
            expectFrom = p.to;
        }
        if (c.count) {
            EXPECT_EQ(expectFrom, c.end);
        }
    }
    std::function<void(uint32_t, uint32_t)> empty;
    EXPECT_THROW(parallel_for_pieces(0, 100, empty, 1, 0), std::bad_function_call);
}

TEST_F(PoolWidth, PiecesRunOnAtMostMaxThreadsAndSlowThreadsTakeFewer)
{
    // The caller's pieces take 40 ms, the others' 1 ms: an even split would
    // give the caller a quarter of the 40 pieces (400 ms); taken in turn, the
    // other three threads run nearly all of them while it is on its first.
    std::atomic<int> running{0}, most{0}, callerPieces{0};
    const auto caller = std::this_thread::get_id();
    parallel_for_pieces(0, 40, [&](uint32_t, uint32_t) {
        const int now = running.fetch_add(1) + 1;
        // Keeps the highest number of pieces seen running at once. When the exchange fails, seen
        // is reloaded with the current value, so the loop ends as soon as another thread has
        // stored an equal or higher one.
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        const bool onCaller = std::this_thread::get_id() == caller;
        callerPieces.fetch_add(onCaller ? 1 : 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(onCaller ? 40 : 1));
        running.fetch_sub(1);
    }, 1, 4);
    EXPECT_LE(most.load(), 4);
    EXPECT_GE(callerPieces.load(), 1);
    // An even share would be 10 of the 40 pieces; 5 leaves room for uneven scheduling.
    EXPECT_LE(callerPieces.load(), 5) << "the slow thread took close to an even share";
}

TEST_F(PoolWidth, NoPieceStartsAfterOneThrows)
{
    for (uint32_t threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::atomic<int> started{0};
        EXPECT_THROW(parallel_for_pieces(0, 1000, [&](uint32_t from, uint32_t) {
            started.fetch_add(1);
            if (from == 2)
                throw std::runtime_error("piece 2");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }, 1, threads), std::runtime_error);
        // One thread stops at the piece that threw; with more, the threads
        // busy with a piece when it threw start no other (the bound leaves
        // room for a thrower held off its core on a loaded machine).
        if (threads == 1) {
            // Pieces 0, 1 and 2 start in order on the single thread, and the third throws.
            EXPECT_EQ(started.load(), 3);
        } else {
            EXPECT_LT(started.load(), 100);
        }
    }
}

// Holds the only worker inside a job so that nothing leaves the queue, fills the queue, and then
// checks that one more push blocks until the worker is let go.
TEST(JobsPoolRing, FullRingMakesPushWait)
{
    JobsPool pool(1);
    std::mutex m;
    std::condition_variable cv;
    bool release = false, blockerRunning = false;

    const int blocker = pool.enqueueRange([&](uint64_t, uint64_t) {
        std::unique_lock<std::mutex> lock(m);
        blockerRunning = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    }, 0, 1, 1);
    {
        // Waits until the blocker has been taken off the queue; otherwise it could still be
        // counted among the queued jobs below.
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return blockerRunning; });
    }

    std::atomic<int> ran{0};
    const int filler = pool.enqueueRange([&](uint64_t, uint64_t) { ran.fetch_add(1); },
                                         0, JobsPool::RingSlots - 1, 1);
    // RingSlots - 1 waiting jobs are as many as the ring takes before a push has to wait.
    EXPECT_EQ(pool.queuedJobs(), JobsPool::RingSlots - 1);

    std::atomic<bool> pushed{false};
    int extra = -1;
    std::thread pusher([&] {
        extra = pool.enqueueRange([&](uint64_t, uint64_t) { ran.fetch_add(1); }, 0, 1, 1);
        pushed = true;
    });
    // Gives the pusher ample time to get through if it did not block.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(pushed.load()) << "push did not wait for a free slot";

    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // The push can finish only after the worker has taken a queued job, so joining before the
    // release would hang. The join also makes extra readable here without a lock.
    pusher.join();
    EXPECT_TRUE(pushed.load());
    // The jobs refer to local variables by reference, so every group must be finished before the
    // test returns.
    pool.waitGroup(blocker);
    pool.waitGroup(filler);
    pool.waitGroup(extra);
    EXPECT_EQ(ran.load(), JobsPool::RingSlots);
}

// A pool as wide as the CPUs the process may use binds each worker to one of
// them, no two to the same; a narrower pool leaves its workers free to move.
TEST(JobsPoolCpus, AFullWidthPoolGivesEachWorkerACpuOfItsOwn)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    std::set<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            allowed.insert(cpu);

    JobsPool narrow(2);
    for (int i = 0; i < narrow.threadCount(); ++i) {
        EXPECT_EQ(narrow.workerCpu(i), -1) << "worker " << i;
    }
    // Index 2 is past the last worker of a pool of two and also gives -1.
    EXPECT_EQ(narrow.workerCpu(2), -1);

    if (allowed.size() > JobsPool::MaxWorkers)
        GTEST_SKIP() << allowed.size() << " CPUs: wider than a pool";
    JobsPool full(int(allowed.size()));
    ASSERT_EQ(full.threadCount(), int(allowed.size()));
    std::set<int> bound;
    for (int i = 0; i < full.threadCount(); ++i) {
        const int cpu = full.workerCpu(i);
        // With fewer than three CPUs even a full-width pool leaves its workers unbound.
        if (allowed.size() < 3) {
            EXPECT_EQ(cpu, -1) << "worker " << i << ": bound on a machine of " << allowed.size() << " CPUs";
            continue;
        }
        EXPECT_TRUE(allowed.count(cpu)) << "worker " << i << " on CPU " << cpu;
        bound.insert(cpu);
    }
    if (allowed.size() >= 3) {
        // There are as many workers as allowed CPUs, so the sets can be equal only if no CPU was
        // used twice.
        EXPECT_EQ(bound, allowed) << "two workers share a CPU";
    }
}

// ---- process-wide state: one subprocess per case ----

TEST(JobsPoolChild, DISABLED_ReportWorkers)
{
    // This must come before any loop that is split, since the pool is created on first use and
    // stays. It holds only in a fresh process, which is why the case is disabled and started by
    // the test below.
    EXPECT_FALSE(JobsPool::instanceCreated());
    parallel_for(0, 1, [](uint32_t, uint32_t) {}, 1, 0);       // single chunk: no pool
    parallel_for(0, 100, [](uint32_t, uint32_t) {}, 1, 1);
    EXPECT_FALSE(JobsPool::instanceCreated());
    JobsPool::overrideMaxThreads(8);
    parallel_for(0, 100, [](uint32_t, uint32_t) {}, 1, 0);
    EXPECT_TRUE(JobsPool::instanceCreated());
    // Workers name themselves as they start: give them a moment.
    const int expected = JobsPool::instance().threadCount();
    std::vector<std::string> names;
    // Polls for up to 200 times 10 ms, about two seconds, until as many named workers as expected
    // are seen.
    for (int tries = 0; tries < 200; ++tries) {
        names = threadNames();
        if (std::count_if(names.begin(), names.end(), [](const std::string& n) {
                return n.rfind("JobsPool #", 0) == 0; }) == expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The numbers have two digits, so sorting by text also sorts by number, which the parent
    // relies on.
    std::sort(names.begin(), names.end());
    for (const auto& n : names)
        if (n.rfind("JobsPool #", 0) == 0)
            std::printf("worker:%s\n", n.c_str());
    std::printf("workers=%d\n", JobsPool::instance().threadCount());
}

// The child asks for a width of 8, so 8 means the variable was ignored: zero, negative,
// non-numeric and too large values all have no effect. Leading blanks and trailing text are
// accepted, so " 5xyz" gives 5.
TEST(JobsPoolEnv, OverrideThreadsSetsOnlyTheWorkerCount)
{
    struct Case {
        const char* value;   // nullptr: unset
        int workers;
    };
    const Case cases[] = {{nullptr, 8}, {"0", 8}, {"-3", 8}, {"abc", 8}, {"64", 8},
                          {"3", 3}, {" 5xyz", 5}, {"99999999999999", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        std::map<std::string, std::optional<std::string>> env;
        // An empty optional removes the variable from the child's environment, so a value set for
        // the test run itself cannot leak in.
        env["VORLA_OVERRIDE_THREADS"] = c.value ? std::optional<std::string>(c.value) : std::nullopt;
        const auto r = TestSupport::runTestCase("JobsPoolChild.DISABLED_ReportWorkers", env);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("workers=" + std::to_string(c.workers) + "\n"), std::string::npos) << r.out;
        std::string expectNames;
        for (int i = 0; i < c.workers; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "worker:JobsPool #%02d\n", i);
            expectNames += line;
        }
        // Looks for the names as one unbroken block, from #00 up to the last worker, so a missing
        // or misnumbered one fails.
        EXPECT_NE(r.out.find(expectNames), std::string::npos) << r.out;
    }
}
