#pragma once

#include <time.h>

namespace paseo::bench {

// CPU time of this thread in milliseconds: other work on a shared machine does not count.
inline double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace paseo::bench
