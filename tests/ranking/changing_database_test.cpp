// The database server writes the file while we read it: records rewritten and appended, the
// count raised and lowered, the file cut short. Every computation must finish with well-formed
// lists made only of records as they were written.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "character_db_writer.h"
#include "ranking/compute_rankings.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kelvash::ranking {
namespace {

// A character whose name tells its level; its PK value is three times the level.
tools::CharacterSpec Person(std::uint16_t level) {
  tools::CharacterSpec c;
  c.Name = "L" + std::to_string(level);
  c.Level = level;
  c.PkValue = 3u * level;
  c.Job = static_cast<std::uint8_t>(level % 3);
  return c;
}

void Truncate(std::FILE* f, long size) {
  std::fflush(f);
#ifdef _WIN32
  _chsize(_fileno(f), size);
#else
  if (::ftruncate(fileno(f), size) != 0) std::perror("ftruncate");
#endif
}

class NoObserver final : public IComputationObserver {
 public:
  void SetProgress(int) override {}
  void SetStatusText(std::string_view) override {}
};

TEST(ChangingDatabase, EveryRunFinishesWithWellFormedLists) {
  testing::TempDir dir;
  const std::string path = dir.File("Qel.DB");
  std::vector<tools::CharacterSpec> start;
  for (std::uint16_t level = 1; level <= 30; ++level) start.push_back(Person(level));
  tools::WriteCharacterDb(path, start);

  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    std::mt19937 rng(5);
    tools::FillerBytes filler(9);
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    while (!stop) {
      const long records = 20 + static_cast<long>(rng() % 40);
      switch (rng() % 4) {
        case 0: {  // rewrite one record in place
          const auto bytes = tools::EncodeRecord(Person(static_cast<std::uint16_t>(1 + rng() % 150)), filler);
          std::fseek(f, 124 + 51589L * static_cast<long>(rng() % 30), SEEK_SET);
          std::fwrite(bytes.data(), 1, bytes.size(), f);
          break;
        }
        case 1: {  // append, part of a record included
          const auto bytes = tools::EncodeRecord(Person(static_cast<std::uint16_t>(1 + rng() % 150)), filler);
          std::fseek(f, 0, SEEK_END);
          std::fwrite(bytes.data(), 1, 1 + rng() % bytes.size(), f);
          break;
        }
        case 2: {  // a new count, larger or smaller than the records, or none
          const auto header = tools::EncodeHeader(static_cast<std::int32_t>(rng() % 80) - 10, filler);
          std::fseek(f, 0, SEEK_SET);
          std::fwrite(header.data(), 1, header.size(), f);
          break;
        }
        default:  // cut the file short, possibly inside the header
          Truncate(f, static_cast<long>(rng() % 2 == 0 ? rng() % 200 : 124 + 51589 * records + rng() % 51589));
          break;
      }
      std::fflush(f);
      ++writes;
    }
    std::fclose(f);
  });

  NoObserver observer;
  RankingFilter filter;
  filter.MaxCount = 20;
  int runs = 0;
  for (; runs < 150 || writes < 50; ++runs) {
    RankingLists lists;
    ComputationSummary summary;
    ASSERT_NO_THROW(summary = ComputeRankings(lists, filter, platform::NativeFileSystem(), path,
                                              platform::NativeClock(), observer));
    ASSERT_LE(summary.RecordsRead, std::max(summary.RecordCount, 0));
    for (const RankingCategory c : kAllCategories) {
      const TQuickPointList& list = lists[c];
      ASSERT_LE(list.Count(), 20);
      for (std::int32_t i = 0; i < list.Count(); ++i) {
        const RankEntry& e = *list.GetData(i);
        ASSERT_LE(e.NameLength, 14);
        const std::string name(EntryName(e));
        ASSERT_EQ(name[0], 'L');
        const std::uint32_t level = static_cast<std::uint32_t>(std::stoul(name.substr(1)));
        const std::uint32_t value = e.Value;
        if (c == RankingCategory::Overall) {
          ASSERT_EQ(value, level);
        }
        if (c == RankingCategory::Villain) {
          ASSERT_EQ(value, 3 * level);
        }
        if (i > 0) {
          ASSERT_GE(list.GetKey(i - 1), list.GetKey(i));
        }
      }
    }
  }
  stop = true;
  writer.join();
  EXPECT_GE(writes, 50);
}

}  // namespace
}  // namespace kelvash::ranking
