#include "ranking/read_mode.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace kelvash::ranking {

namespace {

// Span reads this many times slower than they were at their fastest have started to wait for
// the disk.
constexpr double kSlowdown = 4;

// At the opening, spans go on only when they take clearly less time than whole records: from the
// cache they take a fraction of it. On a disk that serves one request at a time, a span and a
// whole record cost about the same, and which one a short trial shows faster is chance; whole
// records are then kept, as a tie costs them nothing, while spans would stop now and then for a
// new trial of whole records.
constexpr double kSpansWinAtTheOpening = 0.75;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MeasuredReadModeChooser::MeasuredReadModeChooser(std::function<double()> seconds, bool openWhole)
    : seconds_(seconds ? std::move(seconds) : std::function<double()>(SteadySeconds)),
      opening_(openWhole ? Opening::Whole : Opening::Done),
      mode_(openWhole ? ReadMode::WholeOnTrial : ReadMode::Spans) {}

void MeasuredReadModeChooser::Cached(std::int64_t, std::int64_t records, std::int64_t cached) {
  if (records <= 0) return;
  cacheKnown_ = true;
  if (cached * 8 >= records * 7) {
    byCache_ = ReadMode::Spans;
  } else if (cached * 2 < records) {
    byCache_ = ReadMode::Whole;
  }
}

ReadMode MeasuredReadModeChooser::ModeFor(std::int64_t index) {
  if (cacheKnown_) return byCache_;
  if (index < batchEnd_) return mode_;
  const double now = seconds_();
  const double perRecord = (now - batchStart_) / static_cast<double>(std::max<std::int64_t>(1, index - batchFirst_));
  batchFirst_ = index;
  batchStart_ = now;
  batchEnd_ = index + kBatchRecords;
  if (index == 0) return mode_;
  if (opening_ != Opening::Done) return Open(index, perRecord);
  // The first batches after a switch also wait for what the other mode left under way (its
  // prefetches queue before the new reads, and their bytes split the new mode's reads): they
  // are not timed.
  if (settlingBatches_ > 0) {
    --settlingBatches_;
    return mode_;
  }
  if (mode_ == ReadMode::Spans) {
    recentSpans_[spansSeen_++ % recentSpans_.size()] = perRecord;
  } else {
    lastWhole_ = perRecord;
  }
  const ReadMode next = Decide();
  if ((next == ReadMode::Spans) != (mode_ == ReadMode::Spans)) {
    settlingBatches_ = mode_ == ReadMode::Spans ? static_cast<int>(kSpanPrefetchRecords / kBatchRecords) : 1;
  }
  mode_ = next;
  return mode_;
}

// The middle of the last span batches: their prefetches run two batches ahead, so they come
// alternately slow and fast on a disk that caps operations, and a program that shares the
// processor can stretch any one of them.
double MeasuredReadModeChooser::TypicalSpans() const {
  const std::size_t n = std::min(spansSeen_, recentSpans_.size());
  std::array<double, 4> sorted = recentSpans_;
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// The run opens in whole records: their second batch is timed (the first also opens the file
// and starts its read-ahead); unless the file said that its last read waited for the disk, a few
// records are then read in spans, the first of them untimed, as the whole records' read-ahead may
// have brought their spans already; the next ones are timed, and spans go on only if clearly
// faster.
ReadMode MeasuredReadModeChooser::Open(std::int64_t index, double perRecord) {
  switch (opening_) {
    case Opening::Whole:
      if (index < kOpeningWholeRecords) return mode_;
      lastWhole_ = perRecord;
      if (lastWholeWaited_) {
        opening_ = Opening::Done;
        mode_ = ReadMode::Whole;
        return mode_;
      }
      opening_ = Opening::SpansUntimed;
      mode_ = ReadMode::Spans;
      batchEnd_ = index + kOpeningSpansUntimed;
      return mode_;
    case Opening::SpansUntimed:
      opening_ = Opening::SpansTimed;
      batchEnd_ = index + kOpeningSpansTimed;
      return mode_;
    case Opening::SpansTimed:
    case Opening::Done:
      break;
  }
  opening_ = Opening::Done;
  if (perRecord < kSpansWinAtTheOpening * lastWhole_) {
    // Spans go on, timed afresh in whole batches, and are next weighed against whole records
    // as any later stretch of spans is.
    spansSeen_ = 0;
    return mode_;
  }
  // Whole records were the faster from the start: the disk is cold, or every read costs its
  // system enough that fewer larger ones win even from the cache (as under Wine's file
  // server). Either way they stay, as whole records do once faster.
  mode_ = ReadMode::Whole;
  return mode_;
}

ReadMode MeasuredReadModeChooser::Decide() {
  if (mode_ == ReadMode::Whole) return ReadMode::Whole;
  if (mode_ == ReadMode::WholeOnTrial) {
    if (lastWhole_ < TypicalSpans()) return ReadMode::Whole;
    // Spans stay the faster: whole records are tried again after twice as many batches as last
    // time, and the span batches are timed afresh.
    tryInterval_ *= 2;
    batchesUntilTry_ = tryInterval_;
    spansSeen_ = 0;
    return ReadMode::Spans;
  }
  if (spansSeen_ < recentSpans_.size()) return ReadMode::Spans;
  const double spans = TypicalSpans();
  fastestSpans_ = fastestSpans_ < 0 ? spans : std::min(fastestSpans_, spans);
  if (lastWhole_ < 0 || spans > kSlowdown * fastestSpans_ || --batchesUntilTry_ <= 0) return ReadMode::WholeOnTrial;
  return ReadMode::Spans;
}

}  // namespace kelvash::ranking
