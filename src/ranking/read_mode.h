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

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kelvash::ranking {

// How many records ahead of the one being read in spans the reader asks the file to fetch the
// spans of: enough to keep a cold disk busy, a few megabytes.
inline constexpr std::int64_t kSpanPrefetchRecords = 64;

// WholeOnTrial reads as Whole does, to time it beside spans or while it is not known yet whether
// the file is cold; the file may well be in the cache then, so nothing read is dropped from there
// afterwards.
enum class ReadMode { Spans, Whole, WholeOnTrial };

class IReadModeChooser {
 public:
  virtual ~IReadModeChooser() = default;
  // The mode to read record `index` in. Called once per record, in rising order.
  virtual ReadMode ModeFor(std::int64_t index) = 0;
  // Where the file can tell what its cache holds: of `records` records asked about from `first`
  // on (a few of the next batch that the reader has not asked the file for yet), `cached` have
  // all their spans in the cache. Told at the start of a batch of records, before ModeFor for its
  // first one.
  virtual void Cached(std::int64_t /*first*/, std::int64_t /*records*/, std::int64_t /*cached*/) {}
  // Where the file can tell (IReadOnlyFile::LastSequentialReadWaited): whether the large read just
  // made for whole records had to wait for the disk, which each span would wait for in turn.
  virtual void WholeReadWaited(bool /*waited*/) {}
};

// Where the file tells what its cache holds (Linux), the cache decides, and nothing is timed: the
// records ahead are read in spans while their spans are cached, and whole, with the bytes between
// the spans dropped again, while they are not. A cold disk is read as the plain read does, from
// the first record on: a try of spans on a cold file costs one request per record, which on a
// volume that caps operations is as slow as reading everything, and on a disk that is not capped
// whole records keep many large requests under way and read as fast as the disk allows. Between
// the two marks (at least 7 in 8 cached: spans; fewer than half: whole) the mode stays, so that a
// file cached in patches does not make it switch at every batch.
//
// Elsewhere (Windows), the reads are timed. The run opens in whole records, which cost a cold
// disk the least and a warm file only memory copies: the first computation after a boot, with
// nothing cached, is the one an operator waits for. After two batches of them, unless the file
// says that the last of their reads waited for the disk (then spans, which it reads one request at
// a time, would each wait for it too, and whole records stay), a few records are read in spans, timed after the first of them (those the whole records' read-ahead may have
// brought already), and spans go on only if they took clearly less time (a quarter less: from the
// cache they take a fraction of it, and on a disk that serves one request at a time about the
// same); whole records then stay as below. From spans on, spans are judged by the middle of their
// last four batches:
//  - from spans, whole records are tried again at once when span batches take far longer than
//    they did at their fastest (the reads have started to wait for the disk), else after a number of
//    batches that doubles each time spans win again;
//  - whole records, once faster, stay for the rest of the run: a disk that made them faster is
//    cold and stays so, and a try of spans would find their bytes already fetched by the whole
//    records' read-ahead, so it could not show otherwise.
// The batches after a switch carry what the other mode left under way and are not timed: after
// spans, the records up to their prefetches' reach, whose spans a whole read would find cached
// already and fetch only the gaps between, one request each, as if it read in spans; after a
// try, one batch. A try of whole records fetches no further ahead than its own reads, so that it
// is timed by what it costs, not by a deep read-ahead's queue.
class MeasuredReadModeChooser final : public IReadModeChooser {
 public:
  // `seconds` is a steady clock; the default is the system's. `openWhole`: the run opens in whole
  // records as above; without, it opens in four timed batches of spans, for a file whose reads
  // never wait for a disk.
  explicit MeasuredReadModeChooser(std::function<double()> seconds = {}, bool openWhole = false);
  ReadMode ModeFor(std::int64_t index) override;
  void Cached(std::int64_t first, std::int64_t records, std::int64_t cached) override;
  void WholeReadWaited(bool waited) override { lastWholeWaited_ = waited; }

  static constexpr std::int64_t kBatchRecords = 32;
  // The opening: whole records up to this one, then spans, the first few untimed.
  static constexpr std::int64_t kOpeningWholeRecords = 2 * kBatchRecords;
  static constexpr std::int64_t kOpeningSpansUntimed = 8;
  static constexpr std::int64_t kOpeningSpansTimed = 16;

 private:
  enum class Opening { Whole, SpansUntimed, SpansTimed, Done };
  ReadMode Open(std::int64_t index, double perRecord);
  ReadMode Decide();
  double TypicalSpans() const;

  std::function<double()> seconds_;
  bool cacheKnown_ = false;  // the file has told what its cache holds: no timing
  ReadMode byCache_ = ReadMode::Spans;
  Opening opening_;
  ReadMode mode_;  // of the batch under way
  std::int64_t batchFirst_ = 0;
  std::int64_t batchEnd_ = 0;  // the first record after the batch
  double batchStart_ = 0;
  int settlingBatches_ = 0;  // batches not to time, from the one under way on
  // Seconds per record of the last timed batch in each mode; negative: none yet.
  std::array<double, 4> recentSpans_{};  // the last span batches since spans were last chosen
  std::size_t spansSeen_ = 0;
  double lastWhole_ = -1;
  bool lastWholeWaited_ = false;
  double fastestSpans_ = -1;
  std::int64_t tryInterval_ = 16;
  std::int64_t batchesUntilTry_ = 16;
};

}  // namespace kelvash::ranking
