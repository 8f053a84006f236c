/*
 * Spaces out retries with a growing delay until a deadline that the first wait sets.
 */
#include "platform/retry_budget.h"

#include <algorithm>

namespace kelvash::platform {

bool RetryBudget::WaitBeforeRetry() {
  const std::uint64_t now = now_();
  if (!started_) {
    started_ = true;
    deadline_ = now + kTotalMs;
  }
  if (now >= deadline_) return false;
  sleep_(static_cast<std::uint32_t>(std::min<std::uint64_t>(delay_, deadline_ - now)));
  // The delays run 10, 20, 40, 80, 160 and then 250 ms.
  delay_ = std::min<std::uint32_t>(delay_ * 2, 250);
  return true;
}

void RetryBudget::Restart() {
  started_ = false;
  delay_ = 10;
}

}  // namespace kelvash::platform
