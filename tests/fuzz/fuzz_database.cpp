// The database reader and the computation on any file. The first bytes choose the list size,
// the level range and an excluded name; the rest is either the file itself (small, odd files) or
// a compact description of records that are expanded to full size (to reach deep into a file).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "character_db_writer.h"
#include "fuzz_check.h"
#include "ranking/category_rules.h"
#include "ranking/compute_rankings.h"
#include "ranking/show_ranking.h"
#include "serverlink/ranking_block.h"
#include "settings/name_filter.h"
#include "support/memory_file_system.h"

namespace {

using namespace kelvash;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  std::uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
  std::uint32_t U32() { return U16() | (static_cast<std::uint32_t>(U16()) << 16); }
  std::string Bytes(std::size_t n) {
    std::string s;
    while (n-- > 0 && p_ < end_) s.push_back(static_cast<char>(*p_++));
    return s;
  }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  std::vector<std::uint8_t> Rest() { return std::vector<std::uint8_t>(std::exchange(p_, end_), end_); }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

class NoObserver final : public ranking::IComputationObserver {
 public:
  void SetProgress(int percent) override { FUZZ_CHECK(percent >= 0 && percent <= 100); }
  void SetStatusText(std::string_view) override {}
};

class NoClock final : public platform::IClock {
 public:
  platform::LocalDateTime LocalNow() override { return {2026, 1, 1, 0, 0, 0}; }
};

class CountingGrid final : public ranking::IStringGrid {
 public:
  int rows = 50;  // the designed grid
  void SetCellText(int column, int row, std::string_view) override {
    FUZZ_CHECK(column >= 0 && column < 5 && row >= 0 && row < rows);
  }
  void SetRowCount(int r) override { rows = r; }
};

// Every list as the plain steps leave it: each listed character is inserted, and a list that has
// grown past maxCount loses its last entry. The computation skips entries that would leave again
// at once; what survives must be the same entries in the same places.
class InsertThenTrim {
 public:
  InsertThenTrim(platform::IFileSystem& files, const std::string& path, const ranking::RankingFilter& filter) {
    const auto file = files.OpenReadShared(path);
    ranking::CharacterDbReader reader(*file);
    while (reader.ReadNext()) {
      const ranking::CharacterDbRecord record = reader.Current();
      if (!ranking::Qualifies(record, filter)) continue;
      for (const ranking::RankingCategory c : ranking::kAllCategories) {
        auto& list = lists_[static_cast<std::size_t>(ranking::Index(c))];
        if (const auto score = ranking::ScoreFor(c, record)) {
          entries_.push_back(ranking::MakeRankEntry(record.Name(), record.Job(), record.Gender(), score->Value));
          list.InsertSorted(score->Key, &entries_.back(), true);
        }
        if (list.Count() > filter.MaxCount) list.DeleteAt(list.Count() - 1);
      }
    }
  }
  const ranking::TQuickPointList& operator[](ranking::RankingCategory c) const { return lists_[static_cast<std::size_t>(ranking::Index(c))]; }

 private:
  std::deque<ranking::RankEntry> entries_;  // stays where it is as it grows
  std::array<ranking::TQuickPointList, ranking::kRankingCategoryCount> lists_;
};

bool SameEntry(const ranking::RankEntry& a, const ranking::RankEntry& b) {
  return std::memcmp(&a, &b, sizeof(ranking::RankEntry)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const bool sparse = (in.U8() & 1) != 0;
  ranking::RankingFilter filter;
  filter.MaxCount = in.U16() % 2100;
  filter.MinLevel = static_cast<std::int16_t>(in.U16());
  filter.MaxLevel = static_cast<std::int16_t>(in.U16());
  const std::vector<std::string> excluded = {in.Bytes(in.U8() % 20)};
  filter.IsExcluded = [&excluded](std::string_view name) { return settings::ContainsName(excluded, name); };

  std::vector<std::uint8_t> file;
  std::set<std::string> names;  // every name a record carries, as the entries may show it
  if (!sparse) {
    file = in.Rest();
    for (std::size_t at = 124; at + 51589 <= file.size(); at += 51589) {
      names.insert(std::string(reinterpret_cast<const char*>(&file[at + 38]), file[at + 37]));
    }
  } else {
    tools::FillerBytes filler(7);
    const auto recordCount = static_cast<std::int32_t>(in.U32());
    file = tools::EncodeHeader(recordCount, filler);
    file.reserve(ranking::kCharacterDbHeaderSize + 8 * ranking::kCharacterDbRecordSize);
    const std::size_t tail = in.U16() % 51589;
    // Records are written straight into zeroed space: filling 51589 random bytes per record
    // would spend the fuzzer's time on the filler.
    auto put = [&file](std::size_t record, std::size_t offset, std::uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) file[record + offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    namespace at = ranking::db_offset;
    for (int i = 0; i < 8 && in.Left() > 0; ++i) {
      const std::size_t r = file.size();
      file.resize(r + ranking::kCharacterDbRecordSize);
      put(r, at::kDeletedMark, in.U8() % 3 == 0 ? 1 : 0, 1);
      put(r, at::kInUseMark, in.U8(), 1);
      const std::uint8_t nameLength = in.U8();
      const std::string name = in.Bytes(in.U8() % 24);
      std::memcpy(&file[r + at::kNameText], name.data(), name.size());
      put(r, at::kNameLength, nameLength, 1);
      put(r, at::kGender, in.U8(), 1);
      put(r, at::kJob, in.U8() % 5, 1);
      put(r, at::kGold, in.U32(), 4);
      put(r, at::kLevel, in.U16(), 2);
      put(r, at::kAttack, in.U32(), 4);
      put(r, at::kMagic, in.U32(), 4);
      put(r, at::kTaoism, in.U32(), 4);
      put(r, at::kLevelProgress, in.U32(), 4);
      put(r, at::kReputation, in.U32(), 4);
      put(r, at::kGoldExtra, in.U32(), 4);
      put(r, at::kPkValue, in.U32(), 4);
      put(r, at::kApprenticeCount, in.U16(), 2);
      put(r, at::kLiteraryMerit, in.U32(), 4);
      put(r, at::kEscortCount, in.U32(), 4);
      put(r, at::kRobberyCount, in.U32(), 4);
      names.insert(std::string(reinterpret_cast<const char*>(&file[r + at::kNameText]), file[r + at::kNameLength]));
    }
    if (tail > 0 && tail < file.size()) file.resize(file.size() - tail);  // a partial last record
  }

  testing::MemoryFileSystem files;
  files.Files["db"].Bytes = std::move(file);
  NoObserver observer;
  NoClock clock;
  ranking::RankingLists lists;
  const auto summary = ranking::ComputeRankings(lists, filter, files, "db", clock, observer);
  FUZZ_CHECK(files.OpenFiles == 0);
  FUZZ_CHECK(summary.RecordsRead >= 0 && summary.RecordsQualified <= summary.RecordsRead);

  const InsertThenTrim reference(files, "db", filter);
  FUZZ_CHECK(files.OpenFiles == 0);

  std::int64_t listed = 0;
  for (const ranking::RankingCategory c : ranking::kAllCategories) {
    const auto& list = lists[c];
    FUZZ_CHECK(list.Count() <= filter.MaxCount);
    FUZZ_CHECK(list.Count() == reference[c].Count());
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      FUZZ_CHECK(list.GetKey(i) == reference[c].GetKey(i));
      FUZZ_CHECK(SameEntry(*list.GetData(i), *reference[c].GetData(i)));
    }
    listed += list.Count();
    bool narrowKeys = true;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      const ranking::RankEntry& e = *list.GetData(i);
      FUZZ_CHECK(e.NameLength <= 14);
      // The entry is the image of a record that was read: its name is the start of one.
      bool known = false;
      for (const std::string& name : names) known = known || name.compare(0, e.NameLength, ranking::EntryName(e)) == 0;
      FUZZ_CHECK(known);
      narrowKeys = narrowKeys && list.GetKey(i) < 0x80000000u;
    }
    if (narrowKeys) {
      for (std::int32_t i = 1; i < list.Count(); ++i) FUZZ_CHECK(list.GetKey(i - 1) >= list.GetKey(i));
    }
    if (list.Count() > 0) {
      const auto block = serverlink::BuildRankingBlock(c, list);
      FUZZ_CHECK(block.size() == 3 + 21 * static_cast<std::size_t>(list.Count()));
    }
    CountingGrid grid;
    ranking::ShowRanking(lists, ranking::Index(c), grid);
    FUZZ_CHECK(grid.rows == std::max(list.Count() + 1, 2));
  }
  FUZZ_CHECK(listed == lists.LiveEntries());
  return 0;
}
