// Where the file tells what its cache holds, the cache decides how the reader reads: spans while
// the spans ahead are cached, whole records while they are not, and nothing is timed.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ranking/character_db.h"
#include "ranking/read_mode.h"
#include "support/db_image.h"
#include "support/memory_file_system.h"
#include "support/numbered_records.h"

namespace kelvash::ranking {
namespace {

constexpr std::int64_t kBatch = MeasuredReadModeChooser::kBatchRecords;

// The chooser told, at each batch, how many of 4 records asked about are cached; its clock makes
// spans look ten times slower than whole records, which must not matter.
std::vector<ReadMode> BatchModes(const std::function<int(std::int64_t)>& cachedOf4, std::int64_t batches) {
  double now = 0;
  MeasuredReadModeChooser chooser([&now] { return now; });
  std::vector<ReadMode> modes;
  for (std::int64_t i = 0; i < batches * kBatch; ++i) {
    if (i % kBatch == 0) chooser.Cached(i, 4, cachedOf4(i / kBatch));
    const ReadMode mode = chooser.ModeFor(i);
    now += mode == ReadMode::Spans ? 1e-3 : 0.1e-3;
    if (i % kBatch == 0) modes.push_back(mode);
  }
  return modes;
}

std::string Letters(const std::vector<ReadMode>& modes) {
  std::string s;
  for (ReadMode m : modes) s += m == ReadMode::Spans ? 's' : m == ReadMode::Whole ? 'w' : 't';
  return s;
}

TEST(ReadModeByCache, SpansWhileTheSpansAheadAreCachedWholeRecordsWhileNot) {
  struct Case {
    const char* what;
    std::function<int(std::int64_t)> cachedOf4;  // by batch
    const char* expected;                        // the mode of each batch
  };
  const Case cases[] = {
      {"cold from the first record", [](std::int64_t) { return 0; }, "wwwwwwwwwwww"},
      {"warm", [](std::int64_t) { return 4; }, "ssssssssssss"},
      {"warm, cold from batch 5", [](std::int64_t b) { return b < 5 ? 4 : 0; }, "ssssswwwwwww"},
      {"cold, warm from batch 5", [](std::int64_t b) { return b < 5 ? 0 : 4; }, "wwwwwsssssss"},
      // Between the marks the mode stays: 2 or 3 of 4 cached is neither warm nor cold.
      {"warm, then cached in patches", [](std::int64_t b) { return b < 3 ? 4 : 2 + static_cast<int>(b % 2); },
       "ssssssssssss"},
      {"cold, then cached in patches", [](std::int64_t b) { return b < 3 ? 0 : 2 + static_cast<int>(b % 2); },
       "wwwwwwwwwwww"},
      {"one of 4 cached is cold", [](std::int64_t b) { return b < 3 ? 4 : 1; }, "ssswwwwwwwww"},
  };
  for (const Case& c : cases) EXPECT_EQ(Letters(BatchModes(c.cachedOf4, 12)), c.expected) << c.what;
}

// A file in memory with a file cache of 4 KiB pages: what was cached at the start, and what the
// reader's reads and prefetches bring in since (a prefetch is taken as done at once); drops let
// pages go. It keeps the size of every read. `SeesItsOwnPages` false: it answers, but never sees
// anything cached, as Linux does for a file the caller neither owns nor may write.
class CachedFile final : public platform::IReadOnlyFile {
 public:
  CachedFile(std::unique_ptr<platform::IReadOnlyFile> inner, std::function<bool(std::uint64_t)> cachedAtStart,
             bool seesItsOwnPages = true)
      : inner_(std::move(inner)), cachedAtStart_(std::move(cachedAtStart)), sees_(seesItsOwnPages) {}
  std::size_t Read(std::span<std::byte> buffer) override { return inner_->Read(buffer); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    ReadSizes.push_back({offset, buffer.size()});
    Bring(offset, buffer.size());
    return inner_->ReadAt(offset, buffer);
  }
  void Prefetch(std::uint64_t offset, std::size_t length) override { Bring(offset, length); }
  void DropFromCache(std::uint64_t offset, std::size_t length) override {
    for (std::uint64_t p = (offset + kPage - 1) / kPage; (p + 1) * kPage <= offset + length; ++p) {
      dropped_.insert(p);
      brought_.erase(p);
    }
  }
  std::optional<std::size_t> CachedRanges(std::span<const platform::ByteRange> ranges) override {
    std::size_t held = 0;
    for (const auto& r : ranges) {
      bool all = sees_;
      for (std::uint64_t p = r.Offset / kPage; all && p * kPage < r.Offset + r.Length; ++p) all = Cached(p);
      held += all ? 1 : 0;
    }
    return held;
  }

  std::vector<std::pair<std::uint64_t, std::size_t>> ReadSizes;

 private:
  static constexpr std::uint64_t kPage = 4096;
  bool Cached(std::uint64_t page) const {
    return brought_.count(page) != 0 || (dropped_.count(page) == 0 && cachedAtStart_(page * kPage));
  }
  void Bring(std::uint64_t offset, std::size_t length) {
    for (std::uint64_t p = offset / kPage; p * kPage < offset + length; ++p) brought_.insert(p);
  }

  std::unique_ptr<platform::IReadOnlyFile> inner_;
  std::function<bool(std::uint64_t)> cachedAtStart_;
  bool sees_;
  std::set<std::uint64_t> brought_, dropped_;
};

// Counts what the reader tells the chooser, and chooses as the measured chooser would.
class CountingChooser final : public IReadModeChooser {
 public:
  ReadMode ModeFor(std::int64_t index) override { return inner_.ModeFor(index); }
  void Cached(std::int64_t first, std::int64_t records, std::int64_t cached) override {
    ++Told;
    inner_.Cached(first, records, cached);
  }
  int Told = 0;

 private:
  MeasuredReadModeChooser inner_;
};

using testing::RecordOffset;

TEST(ReadModeByCache, TheReaderReadsWhatTheCacheHoldsInSpansAndTheRestWhole) {
  constexpr int kRecords = 512;
  testing::MemoryFileSystem files;
  files.Files["db"].Bytes = testing::CountedRecordsImage(kRecords);
  const auto inSpan = [](std::uint64_t at) {
    if (at < kCharacterDbHeaderSize) return true;
    const std::uint64_t within = (at - kCharacterDbHeaderSize) % kCharacterDbRecordSize;
    return within + 4096 > kRecordTailStart || within < kRecordHeadSize;  // a page that holds span bytes
  };
  struct Case {
    const char* what;
    std::function<bool(std::uint64_t)> cachedAtStart;
    char first, then;          // how the records are read ('w' whole, 's' spans) before and after the switch
    std::int64_t switchFrom, switchTo;  // the switch comes within these records
  };
  // The cache is asked about the records past what the reader fetches ahead: the spans'
  // prefetches reach 64 records, the large reads 8 MB (about 163 records), so a switch comes that
  // much before the part of the file that causes it.
  const Case cases[] = {
      {"cold", [](std::uint64_t at) { return at < 4096; }, 'w', 'w', kRecords, kRecords},
      {"warm", [](std::uint64_t) { return true; }, 's', 's', kRecords, kRecords},
      {"spans cached, as a cold run leaves them", inSpan, 's', 's', kRecords, kRecords},
      {"cold from record 256 on", [](std::uint64_t at) { return at < RecordOffset(256); }, 's', 'w', 160, 256},
      {"cold up to record 256", [](std::uint64_t at) { return at >= RecordOffset(256) || at < 4096; }, 'w', 's', 64,
       256},
  };
  for (const Case& c : cases) {
    CachedFile file(files.OpenReadShared("db"), c.cachedAtStart);
    CountingChooser chooser;
    CharacterDbReader reader(file, &chooser);
    std::vector<std::uint32_t> seen;
    while (reader.ReadNext()) seen.push_back(reader.Current().RobberyCount());
    ASSERT_EQ(seen.size(), std::size_t{kRecords}) << c.what;
    for (int n = 0; n < kRecords; ++n) ASSERT_EQ(seen[static_cast<std::size_t>(n)], static_cast<std::uint32_t>(n)) << c.what;
    EXPECT_GT(chooser.Told, 0) << c.what;
    // How each record's tail was read: by a read of whole records, or by a span read.
    std::string how(kRecords, '?');
    for (const auto& [offset, size] : file.ReadSizes) {
      if (offset < RecordOffset(0)) continue;  // the header and the first head
      const auto record = static_cast<std::int64_t>((offset - kCharacterDbHeaderSize) / kCharacterDbRecordSize);
      if (size >= kCharacterDbRecordSize) {
        for (std::int64_t r = record; r < record + static_cast<std::int64_t>(size / kCharacterDbRecordSize); ++r) {
          how[static_cast<std::size_t>(r)] = 'w';
        }
      } else if (offset == RecordOffset(record) + kRecordTailStart) {
        how[static_cast<std::size_t>(record)] = 's';
      }
    }
    EXPECT_EQ(how.substr(0, static_cast<std::size_t>(c.switchFrom)), std::string(static_cast<std::size_t>(c.switchFrom), c.first))
        << c.what;
    EXPECT_EQ(how.substr(static_cast<std::size_t>(c.switchTo)), std::string(static_cast<std::size_t>(kRecords - c.switchTo), c.then))
        << c.what;
  }
}

TEST(ReadModeByCache, AFileThatDoesNotShowThePagesJustReadIsTimedInstead) {
  testing::MemoryFileSystem files;
  files.Files["db"].Bytes = testing::DbImage(std::vector<tools::CharacterSpec>(100, testing::Character("a")));
  CachedFile file(files.OpenReadShared("db"), [](std::uint64_t) { return true; }, /*seesItsOwnPages=*/false);
  CountingChooser chooser;
  CharacterDbReader reader(file, &chooser);
  int read = 0;
  while (reader.ReadNext()) ++read;
  EXPECT_EQ(read, 100);
  EXPECT_EQ(chooser.Told, 0);
}

}  // namespace
}  // namespace kelvash::ranking
