#pragma once
// Where the workers of a spread loop spend the wall time: each job (a call
// of the loop's function on some thread) records its start and end on the
// wall clock and on its thread's processor clock, and the processor it
// started and ended on. A job whose wall time exceeds its processor time
// was held off its core (another runnable thread had it) or blocked; a
// thread with no job running is idle. summary() adds these up per thread.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class JobTimeline {
public:
  struct Job {
    std::thread::id thread;
    int cpuStart = -1, cpuEnd = -1;
    double start = 0, end = 0;       // wall seconds since begin()
    double cpuTime = 0;              // the thread's processor seconds in the job
  };

  void begin()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    origin_ = std::chrono::steady_clock::now();
  }
  void finish() { wall_ = since(); }

  // Runs work() as one job of the timeline.
  template <typename Work>
  void job(Work&& work)
  {
    Job j;
    j.thread = std::this_thread::get_id();
    j.cpuStart = sched_getcpu();
    const double c0 = threadCpu();
    j.start = since();
    work();
    j.end = since();
    j.cpuTime = threadCpu() - c0;
    j.cpuEnd = sched_getcpu();
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(j);
  }

  struct Totals {
    double wall = 0;       // begin() to finish()
    double busy = 0;       // summed wall time inside jobs, all threads
    double onCore = 0;     // summed processor time inside jobs
    double lastEnd = 0;    // the last job's end
    double firstFree = 0;  // the first thread to finish its last job
    int threads = 0, jobs = 0;
  };

  Totals totals() const
  {
    Totals t;
    t.wall = wall_;
    std::map<std::thread::id, double> lastOf;
    for (const Job& j : jobs_) {
      t.busy += j.end - j.start;
      t.onCore += j.cpuTime;
      t.lastEnd = std::max(t.lastEnd, j.end);
      double& l = lastOf[j.thread];
      l = std::max(l, j.end);
    }
    t.firstFree = t.lastEnd;
    for (const auto& e : lastOf)
      t.firstFree = std::min(t.firstFree, e.second);
    t.threads = int(lastOf.size());
    t.jobs = int(jobs_.size());
    return t;
  }

  // One line per thread: jobs, first start, last end, time in jobs on the
  // wall clock and on the processor clock (ms), and the processors seen.
  void print(const char* title) const
  {
    std::map<std::thread::id, std::vector<Job>> byThread;
    for (const Job& j : jobs_)
      byThread[j.thread].push_back(j);
    std::printf("%s: wall %.2f ms\n", title, wall_ * 1e3);
    int n = 0;
    for (const auto& e : byThread) {
      double first = 1e9, last = 0, busy = 0, cpu = 0;
      std::string cpus;
      for (const Job& j : e.second) {
        first = std::min(first, j.start);
        last = std::max(last, j.end);
        busy += j.end - j.start;
        cpu += j.cpuTime;
        for (int c : {j.cpuStart, j.cpuEnd}) {
          const std::string s = std::to_string(c);
          if (cpus.find("," + s + ",") == std::string::npos && cpus.rfind(s + ",", 0) != 0)
            cpus += s + ",";
        }
      }
      std::printf("  thread %d: %2zu jobs, %6.2f - %6.2f ms, in jobs %6.2f ms wall, %6.2f ms on core; cpus %s\n", n++,
                  e.second.size(), first * 1e3, last * 1e3, busy * 1e3, cpu * 1e3, cpus.c_str());
    }
  }

private:
  double since() const
  {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
  }
  static double threadCpu()
  {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }

  std::mutex mutex_;
  std::vector<Job> jobs_;
  std::chrono::steady_clock::time_point origin_;
  double wall_ = 0;
};
