#pragma once

#include <time.h>

namespace paseo::bench {

// CPU time of this thread in milliseconds: other work on a shared machine does not count.
inline double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall-clock time in milliseconds, for work that runs on several threads (their CPU time is
// not this thread's).
inline double WallMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace paseo::bench
