#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace wabah {

// The cores the process may run on (its CPU affinity: taskset, a container's cpuset), not
// every core of the machine.
inline unsigned UsableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace wabah
