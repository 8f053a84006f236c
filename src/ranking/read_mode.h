#pragma once
// How the database reader reads: only the spans of each record while they come from the file
// cache, where skipping the rest is what makes a warm computation fast and leaves the cache to
// the game server; whole records in large sequential reads while the disk is what it waits for,
// where one large request costs about what a small one does and read-ahead keeps several under
// way (a span per record is one request per record: on a volume that caps operations per second,
// or a disk that serves one request at a time, that is slower than reading everything).
//
// Which one is faster is measured while reading, not guessed: the reader asks the chooser at every
// record, and the chooser times batches of records in each mode.

#include <cstdint>
#include <functional>

namespace kelvash::ranking {

// WholeOnTrial reads as Whole does, to time it beside spans; the file may well be in the cache then,
// so nothing read is dropped from there afterwards.
enum class ReadMode { Spans, Whole, WholeOnTrial };

class IReadModeChooser {
 public:
  virtual ~IReadModeChooser() = default;
  // The mode to read record `index` in. Called once per record, in rising order.
  virtual ReadMode ModeFor(std::int64_t index) = 0;
};

// Reads a batch of records in spans and a batch whole, and goes on in the faster mode, trying
// the other again now and then:
//  - from spans, at once when a span batch takes far longer than the fastest one did (the reads
//    have started to wait for the disk), else after a number of batches that doubles each time
//    spans win again;
//  - from whole records, only while spans lost by little, with the same doubling; a file that
//    made span reads several times slower is cold and stays so for the rest of the run.
class MeasuredReadModeChooser final : public IReadModeChooser {
 public:
  // `seconds` is a steady clock; the default is the system's.
  explicit MeasuredReadModeChooser(std::function<double()> seconds = {});
  ReadMode ModeFor(std::int64_t index) override;

  // Records per batch; a try of spans while whole records are faster is shorter, as it costs.
  static constexpr std::int64_t kBatchRecords = 32;
  static constexpr std::int64_t kSpansTryRecords = 8;

 private:
  void Measured(double perRecord);
  ReadMode Decide();

  std::function<double()> seconds_;
  ReadMode mode_ = ReadMode::Spans;  // of the batch under way
  std::int64_t batchEnd_ = 0;        // the first record after it
  std::int64_t batchFirst_ = 0;
  double batchStart_ = 0;
  // Seconds per record of the last batch in each mode; negative: none yet.
  double lastSpans_ = -1;
  double lastWhole_ = -1;
  double fastestSpans_ = -1;
  bool trying_ = false;                // the batch under way tries the other mode
  ReadMode steady_ = ReadMode::Spans;  // the mode the last comparison chose
  std::int64_t batchesUntilTry_ = 0;
  std::int64_t tryInterval_ = kFirstTryInterval;

  static constexpr std::int64_t kFirstTryInterval = 16;
  static constexpr std::int64_t kColdTryInterval = 64;
};

}  // namespace kelvash::ranking
