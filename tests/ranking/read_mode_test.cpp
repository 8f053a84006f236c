// The reader's choice between spans and whole records, measured on a clock that the test moves:
// each read costs what a warm or a cold disk would make it cost.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ranking/character_db.h"
#include "ranking/read_mode.h"
#include "support/db_image.h"
#include "support/memory_file_system.h"
#include "support/numbered_records.h"

namespace kelvash::ranking {
namespace {

// Seconds per record in each mode, for the record at an index.
using Costs = std::function<double(ReadMode, std::int64_t)>;

std::vector<ReadMode> Choices(const Costs& costs, std::int64_t records) {
  double now = 0;
  MeasuredReadModeChooser chooser([&now] { return now; });
  std::vector<ReadMode> modes;
  for (std::int64_t i = 0; i < records; ++i) {
    modes.push_back(chooser.ModeFor(i));
    now += costs(modes.back(), i);
  }
  return modes;
}

double Share(const std::vector<ReadMode>& modes, ReadMode mode, std::size_t from) {
  std::size_t n = 0;
  for (std::size_t i = from; i < modes.size(); ++i) n += modes[i] == mode ? 1 : 0;
  return static_cast<double>(n) / static_cast<double>(modes.size() - from);
}

Costs Disk(double spans, double whole) {
  return [=](ReadMode m, std::int64_t) { return m == ReadMode::Spans ? spans : whole; };
}

Costs TurnsColdAt(std::int64_t at) {
  return [=](ReadMode m, std::int64_t i) {
    if (i < at) return m == ReadMode::Spans ? 10e-6 : 20e-6;
    return m == ReadMode::Spans ? 1e-3 : 0.1e-3;
  };
}

TEST(ReadModeChooser, FollowsTheFasterModeAndDropsNothingOnTrial) {
  struct Case {
    const char* what;
    Costs costs;
    std::size_t from;    // where the expected mode should hold
    ReadMode expected;   // at least 90 % of the records from `from` on
  };
  const Case cases[] = {
      {"warm: spans take half the time", Disk(10e-6, 20e-6), 0, ReadMode::Spans},
      {"cold, operations capped: whole records ten times faster", Disk(1e-3, 0.1e-3), 64, ReadMode::Whole},
      {"cold, deep queue: spans with their prefetch still faster", Disk(0.1e-3, 0.3e-3), 0, ReadMode::Spans},
      {"warm, then cold from record 1000 on", TurnsColdAt(1000), 1100, ReadMode::Whole},
      {"warm, then cold from record 1000 on: spans before", TurnsColdAt(1000), 0, ReadMode::Spans},
  };
  for (const Case& c : cases) {
    std::vector<ReadMode> modes = Choices(c.costs, 2000);
    if (c.from == 0 && c.expected == ReadMode::Spans && std::string(c.what).find("then cold") != std::string::npos) {
      modes.resize(1000);
    }
    EXPECT_GE(Share(modes, c.expected, c.from), 0.9) << c.what;
  }
  // Whole records read only to be timed beside spans are not taken for a cold file's: the
  // reader drops those of a cold file from the cache, and these may be the game server's.
  const auto warm = Choices(Disk(10e-6, 20e-6), 2000);
  EXPECT_GT(Share(warm, ReadMode::WholeOnTrial, 0), 0.0);
  EXPECT_EQ(Share(warm, ReadMode::Whole, 0), 0.0);
}

// A cold volume that caps operations per second: spans cost one request per record, whole records
// a few large requests per batch, except the records right after a stretch read in spans, whose
// spans those prefetched already: a whole read of one fetches only the gap between its spans,
// still one request for each record, so it costs what spans cost (a little more, with the bytes).
Costs CappedVolume(double spans, double whole) {
  auto lastSpans = std::make_shared<std::int64_t>(-1);
  return [=](ReadMode m, std::int64_t i) {
    if (m == ReadMode::Spans) {
      *lastSpans = i;
      return spans;
    }
    return *lastSpans >= 0 && i <= *lastSpans + kSpanPrefetchRecords ? spans * 1.05 : whole;
  };
}

TEST(ReadModeChooser, OnACappedVolumeWholeRecordsWinThoughTheFirstOnesAfterSpansCostAsMuch) {
  struct Case {
    const char* what;
    double spans, whole;  // seconds per record
    ReadMode expected;    // at least 90 % of the records from 512 on
  };
  const Case cases[] = {
      {"1 ms, 500 operations/s, 60 MB/s", 2e-3, 0.86e-3, ReadMode::Whole},
      {"1 ms, 3,000 operations/s", 0.34e-3, 0.08e-3, ReadMode::Whole},
      {"deep queue without a cap: spans stay", 0.03e-3, 0.1e-3, ReadMode::Spans},
  };
  for (const Case& c : cases) {
    EXPECT_GE(Share(Choices(CappedVolume(c.spans, c.whole), 4000), c.expected, 512), 0.9) << c.what;
  }
}

// A file whose reads cost a millisecond each from a given offset on, the clock moved by each
// read; it also keeps what the reader asked of it.
class TurningColdFile final : public platform::IReadOnlyFile {
 public:
  TurningColdFile(std::unique_ptr<platform::IReadOnlyFile> inner, double& clock, std::uint64_t coldFrom)
      : inner_(std::move(inner)), clock_(clock), coldFrom_(coldFrom) {}
  std::size_t Read(std::span<std::byte> buffer) override { return inner_->Read(buffer); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    clock_ += (offset >= coldFrom_ ? 1e-3 : 1e-6) + 1e-10 * static_cast<double>(buffer.size());
    Reads.push_back({offset, buffer.size()});
    return inner_->ReadAt(offset, buffer);
  }
  void DropFromCache(std::uint64_t offset, std::size_t) override { Drops.push_back(offset); }

  std::vector<std::pair<std::uint64_t, std::size_t>> Reads;
  std::vector<std::uint64_t> Drops;

 private:
  std::unique_ptr<platform::IReadOnlyFile> inner_;
  double& clock_;
  std::uint64_t coldFrom_;
};

TEST(ReadModeChooser, AFileThatTurnsColdHalfWayIsReadWholeFromThere) {
  const int records = 512;
  const int coldRecord = 256;
  testing::MemoryFileSystem files;
  files.Files["db"].Bytes = testing::CountedRecordsImage(records);
  double clock = 0;
  TurningColdFile file(files.OpenReadShared("db"), clock, testing::RecordOffset(coldRecord));
  MeasuredReadModeChooser chooser([&clock] { return clock; });
  CharacterDbReader reader(file, &chooser);
  std::vector<std::uint32_t> seen;
  while (reader.ReadNext()) seen.push_back(reader.Current().RobberyCount());
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(records));
  for (int n = 0; n < records; ++n) EXPECT_EQ(seen[static_cast<std::size_t>(n)], static_cast<std::uint32_t>(n));

  // Before the file turned cold: spans, and whole records only on trial, nothing dropped; the
  // last batch of records is read whole, and what lies between their fields is dropped.
  std::uint64_t lastSmallRead = 0;
  for (const auto& [offset, size] : file.Reads) {
    if (size < kCharacterDbRecordSize) lastSmallRead = std::max(lastSmallRead, offset);
  }
  EXPECT_LT(lastSmallRead, testing::RecordOffset(records - MeasuredReadModeChooser::kBatchRecords));
  ASSERT_FALSE(file.Drops.empty());
  EXPECT_GE(*std::min_element(file.Drops.begin(), file.Drops.end()), testing::RecordOffset(coldRecord));
  EXPECT_GT(file.Drops.back(), testing::RecordOffset(records - 1));
}

// Where the cache cannot be asked and reads may wait for a disk, the run opens in whole records,
// then tries spans for a few records: one letter per 8 records ('t' whole, nothing dropped; 'w'
// whole for good; 's' spans).
TEST(ReadModeChooser, OpensInWholeRecordsAndTriesSpansBriefly) {
  struct Case {
    const char* what;
    Costs costs;
    const char* expected;  // 256 records
    bool wholeWaited = false;  // what the file says of each whole-record read
  };
  const Case cases[] = {
      {"cold: whole records eight times faster", Disk(1e-3, 0.125e-3), "tttttttt" "sss" "wwwwwwwwwwwwwwwwwwwww"},
      {"the file says the whole-record reads waited for the disk", Disk(0.1e-3, 0.3e-3),
       "tttttttt" "www" "wwwwwwwwwwwwwwwwwwwww", true},
      {"every read a round trip, warm: whole records four times faster", Disk(140e-6, 34e-6),
       "tttttttt" "sss" "wwwwwwwwwwwwwwwwwwwww"},
      {"warm: spans take half the time", Disk(10e-6, 20e-6), "tttttttt" "sss" "sssssssssssssssssssss"},
      {"cold, deep queue: spans faster", Disk(0.1e-3, 0.3e-3), "tttttttt" "sss" "sssssssssssssssssssss"},
      {"one request at a time: a span costs nearly a whole record", Disk(0.32e-3, 0.34e-3),
       "tttttttt" "sss" "wwwwwwwwwwwwwwwwwwwww"},
  };
  for (const Case& c : cases) {
    double now = 0;
    MeasuredReadModeChooser chooser([&now] { return now; }, true);
    std::string letters;
    for (std::int64_t i = 0; i < 256; ++i) {
      const ReadMode mode = chooser.ModeFor(i);
      if (i % 8 == 0) letters += mode == ReadMode::Spans ? 's' : mode == ReadMode::Whole ? 'w' : 't';
      if (mode != ReadMode::Spans && i % 32 == 0) chooser.WholeReadWaited(c.wholeWaited);
      now += c.costs(mode, i);
    }
    EXPECT_EQ(letters, c.expected) << c.what;
  }
}

// A file in memory that says its reads may wait for a disk, or not; it keeps the size of each
// read and what was dropped.
class DiskLikeFile final : public platform::IReadOnlyFile {
 public:
  DiskLikeFile(std::unique_ptr<platform::IReadOnlyFile> inner, bool mayWait) : inner_(std::move(inner)), mayWait_(mayWait) {}
  std::size_t Read(std::span<std::byte> buffer) override { return inner_->Read(buffer); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    Reads.push_back({offset, buffer.size()});
    return inner_->ReadAt(offset, buffer);
  }
  void DropFromCache(std::uint64_t offset, std::size_t) override { Drops.push_back(offset); }
  bool ReadsMayWaitForADisk() const override { return mayWait_; }
  std::optional<bool> LastSequentialReadWaited() const override { return SequentialReadsWait; }

  std::vector<std::pair<std::uint64_t, std::size_t>> Reads;
  std::vector<std::uint64_t> Drops;
  std::optional<bool> SequentialReadsWait;

 private:
  std::unique_ptr<platform::IReadOnlyFile> inner_;
  bool mayWait_;
};

// The reader's own chooser opens in whole records exactly when the file's reads may wait for a
// disk; until whole records have won, nothing read is dropped from the cache.
TEST(ReadModeChooser, TheReaderOpensInWholeRecordsWhereReadsMayWaitForADisk) {
  const int records = 200;
  testing::MemoryFileSystem files;
  files.Files["db"].Bytes = testing::CountedRecordsImage(records);
  const auto readAll = [&](DiskLikeFile& file, IReadModeChooser* chooser) {
    CharacterDbReader reader(file, chooser);
    std::uint32_t n = 0;
    while (reader.ReadNext()) EXPECT_EQ(reader.Current().RobberyCount(), n++);
    EXPECT_EQ(n, static_cast<std::uint32_t>(records));
  };
  struct Case {
    bool mayWait;
    bool cold;  // with the chooser on a clock that the reads move
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
    // The first read after the header's opens the first record: whole, or its spans.
    DiskLikeFile own(files.OpenReadShared("db"), c.mayWait);
    readAll(own, nullptr);
    ASSERT_GE(own.Reads.size(), 2u);
    EXPECT_EQ(own.Reads[1].first, c.mayWait ? testing::RecordOffset(0) : testing::RecordOffset(0) + kRecordTailStart) << c.mayWait;
    EXPECT_EQ(own.Reads[1].second >= kCharacterDbRecordSize, c.mayWait) << c.mayWait;
    if (!c.mayWait) continue;

    // Cold, each read costs a millisecond, and whole records win; warm, only its bytes count.
    double clock = 0;
    std::size_t counted = 0;
    DiskLikeFile file(files.OpenReadShared("db"), true);
    MeasuredReadModeChooser chooser(
        [&] {
          for (; counted < file.Reads.size(); ++counted) {
            clock += (c.cold ? 1e-3 : 1e-6) + 1e-10 * static_cast<double>(file.Reads[counted].second);
          }
          return clock;
        },
        true);
    readAll(file, &chooser);
    const std::int64_t decided = MeasuredReadModeChooser::kOpeningWholeRecords +
                                 MeasuredReadModeChooser::kOpeningSpansUntimed +
                                 MeasuredReadModeChooser::kOpeningSpansTimed;
    if (c.cold) {
      ASSERT_FALSE(file.Drops.empty());
      EXPECT_GE(*std::min_element(file.Drops.begin(), file.Drops.end()), testing::RecordOffset(decided));
      EXPECT_GT(file.Drops.back(), testing::RecordOffset(records - 1));
    } else {
      EXPECT_TRUE(file.Drops.empty());
      for (const auto& [offset, size] : file.Reads) {
        if (offset >= testing::RecordOffset(decided)) {
          EXPECT_LT(size, kCharacterDbRecordSize) << offset;
        }
      }
    }
  }
}

// Where the file says that its whole-record reads wait for the disk, and that it reads spans one
// request at a time, no record is read in spans; where it says they do not, or cannot tell, the
// opening tries spans.
TEST(ReadModeChooser, NoSpansAreTriedWhereTheFileSaysWholeRecordsWaitedForTheDisk) {
  const int records = 200;
  testing::MemoryFileSystem files;
  files.Files["db"].Bytes = testing::CountedRecordsImage(records);
  for (const std::optional<bool> waited : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
    DiskLikeFile file(files.OpenReadShared("db"), true);
    file.SequentialReadsWait = waited;
    CharacterDbReader reader(file);
    std::uint32_t n = 0;
    while (reader.ReadNext()) EXPECT_EQ(reader.Current().RobberyCount(), n++);
    EXPECT_EQ(n, static_cast<std::uint32_t>(records));
    const auto spans = std::count_if(file.Reads.begin() + 1, file.Reads.end(),
                                     [](const auto& read) { return read.second < kCharacterDbRecordSize; });
    EXPECT_EQ(spans == 0, waited.value_or(false)) << (waited ? (*waited ? "waited" : "did not wait") : "cannot tell");
  }
}

}  // namespace
}  // namespace kelvash::ranking
