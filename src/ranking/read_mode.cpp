#include "ranking/read_mode.h"

#include <algorithm>
#include <chrono>

namespace kelvash::ranking {

namespace {

// Span reads this many times slower than their fastest batch, two batches running, have started
// to wait for the disk.
constexpr double kSlowdown = 4;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MeasuredReadModeChooser::MeasuredReadModeChooser(std::function<double()> seconds)
    : seconds_(seconds ? std::move(seconds) : std::function<double()>(SteadySeconds)) {}

ReadMode MeasuredReadModeChooser::ModeFor(std::int64_t index) {
  if (index < batchEnd_) return mode_;
  const double now = seconds_();
  const double perRecord = (now - batchStart_) / static_cast<double>(std::max<std::int64_t>(1, index - batchFirst_));
  batchFirst_ = index;
  batchStart_ = now;
  batchEnd_ = index + kBatchRecords;
  if (index == 0) return mode_;
  // The first batch after a switch also waits for what the other mode left under way (its
  // prefetches queue before the new reads): it is not timed.
  if (settling_) {
    settling_ = false;
    return mode_;
  }
  if (mode_ == ReadMode::Spans) {
    previousSpans_ = lastSpans_;
    lastSpans_ = perRecord;
    fastestSpans_ = fastestSpans_ < 0 ? perRecord : std::min(fastestSpans_, perRecord);
  } else {
    lastWhole_ = perRecord;
  }
  const ReadMode next = Decide();
  settling_ = (next == ReadMode::Spans) != (mode_ == ReadMode::Spans);
  mode_ = next;
  return mode_;
}

ReadMode MeasuredReadModeChooser::Decide() {
  // Spans are judged by the faster of their last two batches: a program that shares the
  // processor can stretch any one batch, and whole records, once chosen, stay.
  const double spans = previousSpans_ < 0 ? lastSpans_ : std::min(lastSpans_, previousSpans_);
  if (mode_ == ReadMode::Whole) return ReadMode::Whole;
  if (mode_ == ReadMode::WholeOnTrial) {
    if (lastWhole_ < spans) return ReadMode::Whole;
    // Spans stay the faster: they set the pace that a later slowdown is measured against, and
    // whole records are tried again after twice as many batches as last time.
    fastestSpans_ = spans;
    previousSpans_ = -1;
    tryInterval_ *= 2;
    batchesUntilTry_ = tryInterval_;
    return ReadMode::Spans;
  }
  if (previousSpans_ < 0) return ReadMode::Spans;
  if (lastWhole_ < 0 || spans > kSlowdown * fastestSpans_ || --batchesUntilTry_ <= 0) return ReadMode::WholeOnTrial;
  return ReadMode::Spans;
}

}  // namespace kelvash::ranking
