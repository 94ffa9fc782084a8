#pragma once
// The calling thread's own processor time, in seconds. On a shared, loaded
// machine a timed thread spends much of its wall-clock time waiting for a
// core; its processor time still counts only the work, so speeds taken
// from it stay comparable between runs (cache pollution by other programs
// remains).
#include <ctime>

inline double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The processor time of every thread of the process, in seconds: for work
// spread over a pool, its sum over the workers.
inline double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
