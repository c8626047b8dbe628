// Figures that let a benchmark reader tell the program from the machine: the load average beside
// each result, and the calling thread's own CPU time for ratios of two things measured in turn.
#pragma once

#include <cstdlib>
#include <ctime>

namespace bench {

// The one-minute load average, or -1 when it cannot be read.
inline double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// CPU seconds the calling thread has used: other threads (a software rasteriser's among them) and
// time spent waiting do not count.
inline double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace bench
