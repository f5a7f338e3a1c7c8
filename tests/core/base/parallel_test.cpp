#include "core/base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tv {
namespace parallel_test {
namespace {

TEST(ForEachIndex, VisitsEveryIndexOnce) {
  struct Case {
    std::size_t n, workers, batch;
  };
  const Case cases[] = {{0, 3, 16}, {1, 3, 16}, {5, 1, 16}, {17, 3, 16}, {100, 4, 16},
                        {5, 3, 1},  {100, 4, 1}, {40, 2, 7}, {9, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " items, " << c.workers << " threads, batch " << c.batch);
    std::vector<std::atomic<int>> seen(c.n);
    for_each_index(c.n, c.workers, [&](std::size_t i) { ++seen[i]; }, c.batch);
    for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(seen[i].load(), 1) << "item " << i;
  }
}

// One at a time, two long items go to two threads: each sees the other
// started while it runs. In one batch of 16 both would fall to one thread,
// and neither would see the other. The wait is long so that a loaded
// machine starting the second thread late is not taken for that fault.
TEST(ForEachIndex, ABatchOfOneSharesFewLongItemsOut) {
  std::atomic<int> started{0};
  std::atomic<int> saw_other{0};
  for_each_index(
      2, 2,
      [&](std::size_t) {
        ++started;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (started.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        saw_other += started.load() == 2;
      },
      1);
  EXPECT_EQ(saw_other.load(), 2);
}

}  // namespace
}  // namespace parallel_test
}  // namespace tv
