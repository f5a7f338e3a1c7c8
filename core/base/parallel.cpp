/*
 * Picks a thread count from the amount of work and the cores the process may use.
 */
#include "core/base/parallel.h"

#include <sched.h>

namespace tv {

std::size_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t worker_count(std::size_t n, std::size_t min_parallel) {
  if (n < min_parallel) return 1;
  // With min_parallel 100 and 8 usable cores, 350 items get 3 threads.
  return std::clamp<std::size_t>(n / min_parallel, 1, std::min<std::size_t>(usable_cores(), 8));
}

}  // namespace tv
