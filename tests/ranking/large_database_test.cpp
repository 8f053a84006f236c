// A database past 2 and past 4 GiB, read through the real file system: the offsets where a
// 32-bit off_t or a DWORD offset would wrap. The file is sparse (only a few live records are
// written; the rest reads as zeros, which are empty slots), so the test needs next to no disk
// and runs in a moment.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "character_db_writer.h"
#include "ranking/compute_rankings.h"
#include "support/db_image.h"
#include "support/temp_dir.h"

namespace kelvash::ranking {
namespace {

constexpr std::uint64_t kTwoGiB = std::uint64_t{1} << 31;
constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

constexpr std::uint64_t RecordStart(std::uint64_t slot) {
  return kCharacterDbHeaderSize + slot * kCharacterDbRecordSize;
}
// The slot whose record holds the byte at `limit`.
constexpr std::uint64_t SlotAcross(std::uint64_t limit) {
  return (limit - kCharacterDbHeaderSize) / kCharacterDbRecordSize;
}

constexpr std::uint64_t kAcrossTwo = SlotAcross(kTwoGiB);
constexpr std::uint64_t kAcrossFour = SlotAcross(kFourGiB);
// Where the limit falls inside those records: after the name and level, before the counters
// at the far end of the record, so each record is split between the two sides.
static_assert(kTwoGiB - RecordStart(kAcrossTwo) > db_offset::kApprenticeCount + 4);
static_assert(kTwoGiB - RecordStart(kAcrossTwo) < db_offset::kLiteraryMerit);
static_assert(kFourGiB - RecordStart(kAcrossFour) > db_offset::kApprenticeCount + 4);
static_assert(kFourGiB - RecordStart(kAcrossFour) < db_offset::kLiteraryMerit);

class MorningClock final : public platform::IClock {
 public:
  platform::LocalDateTime LocalNow() override { return {2026, 12, 16, 6, 0, 0}; }
};

class QuietObserver final : public IComputationObserver {
 public:
  void SetProgress(int) override {}
  void SetStatusText(std::string_view) override {}
};

tools::CharacterSpec Escort(std::string name, std::uint16_t level, std::uint32_t escorts) {
  tools::CharacterSpec c = testing::Character(std::move(name), 0, level);
  c.EscortCount = escorts;
  return c;
}

// Writes the header for `slots` records, the given live records at their slots, and sizes the
// file to the end of the last slot; everything else is a hole.
void WriteSparseDatabase(const std::string& path, std::uint64_t slots,
                         const std::vector<std::pair<std::uint64_t, tools::CharacterSpec>>& live) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
  ASSERT_TRUE(out);
  tools::FillerBytes filler(11);
  const auto header = tools::EncodeHeader(static_cast<std::int32_t>(slots), filler);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  for (const auto& [slot, character] : live) {
    const auto record = tools::EncodeRecord(character, filler);
    out.seekp(static_cast<std::streamoff>(RecordStart(slot)));
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
  }
  out.close();
  ASSERT_TRUE(out) << "writing " << path;
  std::filesystem::resize_file(std::filesystem::u8path(path), RecordStart(slots));
}

std::vector<std::string> Names(const RankingLists& lists, RankingCategory c) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < lists[c].Count(); ++i) names.emplace_back(EntryName(*lists[c].GetData(i)));
  return names;
}

TEST(LargeDatabase, RanksRecordsOnBothSidesOfTwoAndFourGiB) {
  testing::TempDir dir;
  const std::string path = dir.File("Qel.DB");
  const std::uint64_t slots = kAcrossFour + 2;  // the last one lies wholly past 4 GiB
  WriteSparseDatabase(path, slots,
                      {{0, Escort("first", 20, 5)},
                       {kAcrossTwo - 1, Escort("below2", 30, 40)},
                       {kAcrossTwo, Escort("across2", 50, 10)},
                       {kAcrossTwo + 1, Escort("above2", 40, 30)},
                       {kAcrossFour - 1, Escort("below4", 60, 20)},
                       {kAcrossFour, Escort("across4", 10, 60)},
                       {kAcrossFour + 1, Escort("last", 45, 50)}});
  ASSERT_GT(std::filesystem::file_size(std::filesystem::u8path(path)), kFourGiB);

  RankingLists lists;
  MorningClock clock;
  QuietObserver observer;
  const ComputationSummary summary =
      ComputeRankings(lists, RankingFilter{}, platform::NativeFileSystem(), path, clock, observer);

  EXPECT_TRUE(summary.FileFound);
  EXPECT_EQ(summary.RecordCount, static_cast<std::int32_t>(slots));
  EXPECT_EQ(summary.RecordsRead, static_cast<std::int32_t>(slots));
  EXPECT_EQ(summary.RecordsQualified, 7);
  // The level sits before each limit in the records across it, the escort count after it.
  EXPECT_EQ(Names(lists, RankingCategory::Overall),
            (std::vector<std::string>{"below4", "across2", "last", "above2", "below2", "first", "across4"}));
  EXPECT_EQ(Names(lists, RankingCategory::Escort),
            (std::vector<std::string>{"across4", "last", "below2", "above2", "below4", "across2", "first"}));
}

}  // namespace
}  // namespace kelvash::ranking
