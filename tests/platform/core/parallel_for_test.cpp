#include "platform/core/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace paseo {
namespace {

// Every item runs once, on however many threads; with one thread, in order on the caller's.
TEST(ParallelForTest, EveryItemRunsOnce) {
  for (const unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> runs(1000);
    ParallelFor(runs.size(), threads, [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i;
  }
  std::vector<std::size_t> order;
  ParallelFor(5, 1, [&](std::size_t i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  ParallelFor(0, 8, [](std::size_t) { FAIL() << "no item to run"; });
}

// When items fail, the others still run, and the failure of the lowest item is the one thrown,
// whichever thread met its failure first.
TEST(ParallelForTest, TheLowestItemsFailureIsThrown) {
  for (const unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    std::atomic<int> ran{0};
    try {
      ParallelFor(1000, threads, [&](std::size_t i) {
        ++ran;
        if (i == 700 || i == 300 || i == 999) throw std::runtime_error("item " + std::to_string(i));
      });
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 300");
    }
    EXPECT_EQ(ran.load(), 1000);
  }
}

}  // namespace
}  // namespace paseo
