#pragma once
// How long a step that meets another process's brief hold on a file is tried again. Scanners,
// indexers and backup agents open a file for some hundred milliseconds; the operator waits for
// the answer, so the retries end after about two seconds, waiting longer each time.
//
// The time counts from the first hold that a step meets, not from when the work began: writing
// and flushing a large page to a slow share must not use it up before the step that can meet a
// hold is even tried.

#include <cstdint>
#include <functional>
#include <utility>

namespace kelvash::platform {

class RetryBudget {
 public:
  static constexpr std::uint64_t kTotalMs = 2000;

  // `now` gives milliseconds from any fixed point; `sleep` waits that many milliseconds.
  RetryBudget(std::function<std::uint64_t()> now, std::function<void(std::uint32_t)> sleep)
      : now_(std::move(now)), sleep_(std::move(sleep)) {}

  // Waits a little before the step is tried again; false once the time for retries is up.
  bool WaitBeforeRetry();
  // The next step that meets a hold gets the whole time again.
  void Restart();

 private:
  std::function<std::uint64_t()> now_;
  std::function<void(std::uint32_t)> sleep_;
  bool started_ = false;
  std::uint64_t deadline_ = 0;
  std::uint32_t delay_ = 10;
};

}  // namespace kelvash::platform
