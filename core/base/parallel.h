#pragma once
// Independent work over many items, on a few threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace tv {

// The cores this process may run on (a CPU mask or a container limit makes
// it fewer than the machine has).
std::size_t usable_cores();

// How many threads `n` items deserve: one below `min_parallel` items (the
// threads' start would cost more than they save), else a few, never more
// than one per `min_parallel` items.
std::size_t worker_count(std::size_t n, std::size_t min_parallel);

// Calls work(i) once for every i below n, on `workers` threads, this one
// among them; returns when all are done. Items are handed out in batches in
// increasing order, so that neighbouring items share a thread; a few long
// items go one at a time (`batch` 1). A thread that cannot start leaves its
// share to those that did, this one at least.
template <class Work>
void for_each_index(std::size_t n, std::size_t workers, Work&& work, std::size_t batch = 16) {
  batch = std::max<std::size_t>(batch, 1);
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (;;) {
      const std::size_t from = next.fetch_add(batch, std::memory_order_relaxed);
      if (from >= n) return;
      const std::size_t to = std::min(from + batch, n);
      for (std::size_t i = from; i < to; ++i) work(i);
    }
  };
  std::vector<std::thread> threads;
  if (workers > 1) threads.reserve(workers - 1);
  for (std::size_t t = 1; t < workers; ++t) {
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      break;
    }
  }
  run();
  for (std::thread& t : threads) t.join();
}

}  // namespace tv
