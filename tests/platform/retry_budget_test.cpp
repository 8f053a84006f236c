/*
 * Runs RetryBudget on a clock that moves only when a test or a sleep moves it, so whole waiting
 * periods pass at once and the sums are exact.
 */
#include "platform/retry_budget.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvash::platform {
namespace {

struct FakeTime {
  std::uint64_t now = 0;
  std::uint64_t slept = 0;
  RetryBudget Budget() {
    // Both functions hold a pointer to this object, which must outlive the budget and stay where
    // it is.
    return RetryBudget([this] { return now; }, [this](std::uint32_t ms) {
      slept += ms;
      now += ms;
    });
  }
};

TEST(RetryBudget, CountsFromTheFirstHoldNotFromWhenTheWorkBegan) {
  FakeTime time;
  RetryBudget budget = time.Budget();
  time.now += 30000;  // writing and flushing a large page to a slow share
  int retries = 0;
  while (budget.WaitBeforeRetry()) ++retries;
  EXPECT_GT(retries, 5);
  EXPECT_EQ(time.slept, RetryBudget::kTotalMs);
}

TEST(RetryBudget, ARestartGivesTheNextStepTheWholeTimeAgain) {
  FakeTime time;
  RetryBudget budget = time.Budget();
  while (budget.WaitBeforeRetry()) {
  }
  EXPECT_FALSE(budget.WaitBeforeRetry());
  budget.Restart();
  // Time between a restart and the next wait is not charged either: the full total still follows.
  time.now += 500;
  const std::uint64_t before = time.slept;
  EXPECT_TRUE(budget.WaitBeforeRetry());
  EXPECT_EQ(time.slept - before, 10u) << "the short first wait again";
  while (budget.WaitBeforeRetry()) {
  }
  EXPECT_EQ(time.slept - before, RetryBudget::kTotalMs);
}

}  // namespace
}  // namespace kelvash::platform
