#include "ranking/read_mode.h"

#include <algorithm>
#include <chrono>

namespace kelvash::ranking {

namespace {

// Span reads this many times slower than their fastest batch have started to wait for the disk.
constexpr double kSlowdown = 4;
// Whole records this many times faster than spans: the file is cold, and spans are tried
// again only seldom, since each try costs a batch of waits.
constexpr double kColdAdvantage = 3;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MeasuredReadModeChooser::MeasuredReadModeChooser(std::function<double()> seconds)
    : seconds_(seconds ? std::move(seconds) : std::function<double()>(SteadySeconds)) {}

ReadMode MeasuredReadModeChooser::ModeFor(std::int64_t index) {
  if (index < batchEnd_) return mode_;
  const double now = seconds_();
  if (index > 0) Measured((now - batchStart_) / static_cast<double>(std::max<std::int64_t>(1, index - batchFirst_)));
  mode_ = Decide();
  if (trying_ && mode_ == ReadMode::Whole) mode_ = ReadMode::WholeOnTrial;
  batchFirst_ = index;
  batchEnd_ = index + (trying_ && mode_ == ReadMode::Spans ? kSpansTryRecords : kBatchRecords);
  batchStart_ = now;
  return mode_;
}

void MeasuredReadModeChooser::Measured(double perRecord) {
  if (mode_ == ReadMode::Spans) {
    lastSpans_ = perRecord;
    fastestSpans_ = fastestSpans_ < 0 ? perRecord : std::min(fastestSpans_, perRecord);
  } else {
    lastWhole_ = perRecord;
  }
}

ReadMode MeasuredReadModeChooser::Decide() {
  const auto other = [](ReadMode m) { return m == ReadMode::Spans ? ReadMode::Whole : ReadMode::Spans; };

  const auto tryOther = [&] {
    trying_ = true;
    return other(steady_);
  };
  if (lastSpans_ < 0) return ReadMode::Spans;
  if (lastWhole_ < 0) return tryOther();
  if (trying_) {
    trying_ = false;
    const ReadMode faster = lastWhole_ < lastSpans_ ? ReadMode::Whole : ReadMode::Spans;
    tryInterval_ = faster == steady_ ? tryInterval_ * 2 : kFirstTryInterval;
    steady_ = faster;
    // Spans that stay the faster set the pace that a later slowdown is measured against.
    if (steady_ == ReadMode::Spans) fastestSpans_ = lastSpans_;
    if (steady_ == ReadMode::Whole && lastSpans_ > kColdAdvantage * lastWhole_) {
      tryInterval_ = std::max(tryInterval_, kColdTryInterval);
    }
    batchesUntilTry_ = tryInterval_;
    return steady_;
  }
  if (steady_ == ReadMode::Spans && lastSpans_ > kSlowdown * fastestSpans_) return tryOther();
  if (--batchesUntilTry_ <= 0) return tryOther();
  return steady_;
}

}  // namespace kelvash::ranking
