// The database server writes the file while we read it: records rewritten and appended, the
// count raised and lowered, the file cut short. Every computation must finish with well-formed
// lists made only of records as they were written.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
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

// A character whose name tells its level; its PK value is three times the level. Every name has
// the same length, so a record read while it is being rewritten still carries a name of this form.
tools::CharacterSpec Person(std::uint16_t level) {
  tools::CharacterSpec c;
  char name[8];
  std::snprintf(name, sizeof name, "L%03u", static_cast<unsigned>(level));
  c.Name = name;
  c.Level = level;
  c.PkValue = 3u * level;
  c.Job = static_cast<std::uint8_t>(level % 3);
  return c;
}

bool Truncate(std::FILE* f, long size) {
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _chsize(_fileno(f), size) == 0;
#else
  return ::ftruncate(fileno(f), size) == 0;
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
  // Set when the writer gives up; the readers then stop and the test reports it, instead of
  // waiting for writes that never come. (Assertions stay on the test's own thread.)
  std::atomic<const char*> writerFailure{nullptr};
  std::thread writer([&] {
    std::mt19937 rng(5);
    tools::FillerBytes filler(9);
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (f == nullptr) {
      writerFailure = "the writer could not open the database";
      return;
    }
    while (!stop) {
      std::fseek(f, 0, SEEK_END);
      const long size = std::ftell(f);
      const long complete = size < 124 ? 0 : (size - 124) / 51589;  // whole records in the file
      // Records are only ever written whole at their own place, or cut off at the end: every
      // complete record in the file is one the writer wrote (possibly being rewritten).
      switch (rng() % 4) {
        case 0: {  // rewrite a record in place
          if (complete == 0) break;
          const auto bytes = tools::EncodeRecord(Person(static_cast<std::uint16_t>(1 + rng() % 150)), filler);
          std::fseek(f, 124 + 51589 * static_cast<long>(rng() % static_cast<unsigned long>(complete)), SEEK_SET);
          std::fwrite(bytes.data(), 1, bytes.size(), f);
          break;
        }
        case 1: {  // append at the next record's place, possibly only part of the record
          if (size < 124) break;
          const auto bytes = tools::EncodeRecord(Person(static_cast<std::uint16_t>(1 + rng() % 150)), filler);
          std::fseek(f, 124 + 51589 * complete, SEEK_SET);
          std::fwrite(bytes.data(), 1, rng() % 2 == 0 ? bytes.size() : 1 + rng() % bytes.size(), f);
          break;
        }
        case 2: {  // a new count, larger or smaller than the records, or none
          const auto header = tools::EncodeHeader(static_cast<std::int32_t>(rng() % 80) - 10, filler);
          std::fseek(f, 0, SEEK_SET);
          std::fwrite(header.data(), 1, header.size(), f);
          break;
        }
        default:  // cut the file short, possibly inside the header
          if (!Truncate(f, static_cast<long>(rng() % static_cast<unsigned long>(size + 1)))) {
            writerFailure = "cutting the database short failed";
          }
          break;
      }
      if (std::fflush(f) != 0 || std::ferror(f)) writerFailure = "a write to the database failed";
      if (writerFailure != nullptr) break;
      ++writes;
    }
    std::fclose(f);
  });

  struct StopWriter {
    std::atomic<bool>& stop;
    std::thread& writer;
    ~StopWriter() {
      stop = true;
      if (writer.joinable()) writer.join();
    }
  } stopWriter{stop, writer};

  NoObserver observer;
  RankingFilter filter;
  filter.MaxCount = 20;
  int runs = 0;
  std::int64_t recordsRead = 0;
  std::int64_t listed = 0;
  for (; writerFailure == nullptr && (runs < 150 || writes < 50 || recordsRead < 1000); ++runs) {
    RankingLists lists;
    ComputationSummary summary;
    ASSERT_NO_THROW(summary = ComputeRankings(lists, filter, platform::NativeFileSystem(), path,
                                              platform::NativeClock(), observer));
    ASSERT_LE(summary.RecordsRead, std::max(summary.RecordCount, 0));
    recordsRead += summary.RecordsRead;
    for (const RankingCategory c : kAllCategories) {
      const TQuickPointList& list = lists[c];
      ASSERT_LE(list.Count(), 20);
      listed += list.Count();
      for (std::int32_t i = 0; i < list.Count(); ++i) {
        const RankEntry& e = *list.GetData(i);
        ASSERT_LE(e.NameLength, 14);
        // A record may be read half old, half new; its fields still come from what was written.
        const std::string name(EntryName(e));
        ASSERT_EQ(name.size(), 4u);
        ASSERT_EQ(name[0], 'L') << name;
        ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(name[1])) && std::isdigit(static_cast<unsigned char>(name[2])) &&
                    std::isdigit(static_cast<unsigned char>(name[3])))
            << name;
        const std::uint32_t value = e.Value;
        if (c == RankingCategory::Overall) {
          ASSERT_GE(value, 1u);
          ASSERT_LE(value, 255u);
        }
        if (c == RankingCategory::Villain) {
          ASSERT_LE(value, 511u);
        }
        if (i > 0) {
          ASSERT_GE(list.GetKey(i - 1), list.GetKey(i));
        }
      }
    }
  }
  ASSERT_EQ(writerFailure.load(), nullptr) << writerFailure.load();
  EXPECT_GE(writes, 50);
  EXPECT_GT(listed, 0);
  std::printf("%d runs read %lld records while %d writes changed the file\n", runs,
              static_cast<long long>(recordsRead), writes.load());
}

}  // namespace
}  // namespace kelvash::ranking
