// The reader switches between reading spans and reading whole records at any record; whichever
// way each record was read, and however the file grows meanwhile, the records are the same.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "character_db_writer.h"
#include "ranking/character_db.h"
#include "support/db_image.h"
#include "support/numbered_records.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace kelvash::ranking {
namespace {

using tools::CharacterSpec;

using testing::Describe;
using testing::ExpectedNumbered;
using testing::Numbered;
using testing::NumberedCharacters;
using testing::ReadAll;
using testing::WriteBytes;

// Modes from a script, one letter per record ('s' spans, 'w' whole, 't' whole on trial); the
// last letter holds for the records after it.
class ScriptedChooser final : public IReadModeChooser {
 public:
  explicit ScriptedChooser(std::string script) : script_(std::move(script)) {}
  ReadMode ModeFor(std::int64_t index) override {
    const char c = script_[std::min<std::size_t>(static_cast<std::size_t>(index), script_.size() - 1)];
    return c == 's' ? ReadMode::Spans : c == 'w' ? ReadMode::Whole : ReadMode::WholeOnTrial;
  }

 private:
  std::string script_;
};

const char* const kScripts[] = {"s", "w", "t", "sw", "ws", "swsw", "wsws", "sstw", "wwss", "wtsw"};

TEST(CharacterDbModes, EverySwitchGivesTheSameRecordsWhereverTheFileEnds) {
  // Whole files, and a last record cut in its head, between the spans and in its tail.
  const std::size_t cuts[] = {0, 300, 20000, 47405, 51588};
  for (const char* script : kScripts) {
    for (const std::size_t cut : cuts) {
      for (const int extraCount : {0, 2}) {
        const int written = 4;
        const int complete = cut == 0 ? written : written - 1;
        const auto image = testing::DbImage(NumberedCharacters(written), written + extraCount, cut);
        const std::string what = std::string(script) + ", cut " + std::to_string(cut) + ", count +" +
                                 std::to_string(extraCount);
        testing::MemoryFileSystem memory;
        memory.Files["db"].Bytes = image;
        // Reads past the counted records fail: neither way of reading may go there.
        memory.Files["db"].FailReadAfter = kCharacterDbHeaderSize + kCharacterDbRecordSize * (written + extraCount);
        auto inMemory = memory.OpenReadShared("db");
        ScriptedChooser chooser(script);
        CharacterDbReader fromMemory(*inMemory, &chooser);
        EXPECT_EQ(ReadAll(fromMemory), ExpectedNumbered(0, complete)) << what << " (memory)";

        testing::TempDir dir;
        WriteBytes(dir.File("Qel.DB"), image, std::ios::trunc);
        auto onDisk = platform::NativeFileSystem().OpenReadShared(dir.File("Qel.DB"));
        ScriptedChooser again(script);
        CharacterDbReader fromDisk(*onDisk, &again);
        EXPECT_EQ(ReadAll(fromDisk), ExpectedNumbered(0, complete)) << what << " (disk)";
      }
    }
  }
}

// The database server appends while a computation runs, whichever way the reader reads: a
// record that was partly there when a read reached into it is read again at its turn.
TEST(CharacterDbModes, FollowsAFileThatGrowsInEitherMode) {
  const auto full = testing::DbImage(NumberedCharacters(4), 4);
  const std::size_t secondRecord = kCharacterDbHeaderSize + kCharacterDbRecordSize;
  for (const char* script : kScripts) {
    for (const std::size_t headBytes : {std::size_t{0}, std::size_t{1}, std::size_t{501}, std::size_t{502},
                                        std::size_t{47400}, std::size_t{51588}}) {
      const auto cutAt = static_cast<std::ptrdiff_t>(secondRecord + headBytes);
      testing::TempDir dir;
      const std::string path = dir.File("Qel.DB");
      WriteBytes(path, std::vector<std::uint8_t>(full.begin(), full.begin() + cutAt), std::ios::trunc);
      auto file = platform::NativeFileSystem().OpenReadShared(path);
      ScriptedChooser chooser(script);
      CharacterDbReader reader(*file, &chooser);
      ASSERT_TRUE(reader.ReadNext()) << script << " " << headBytes;
      EXPECT_EQ(Describe(reader.Current()), ExpectedNumbered(0, 1)[0]);
      WriteBytes(path, std::vector<std::uint8_t>(full.begin() + cutAt, full.end()), std::ios::app);
      EXPECT_EQ(ReadAll(reader), ExpectedNumbered(1, 4)) << script << ", second record had " << headBytes << " bytes";
    }
  }
}

// Reading whole records, the reader tells the file what to fetch ahead in pieces that Linux
// fetches in full (it fetches no more of one hint than the device's request or read-ahead size,
// 256 KiB on FUSE), without gaps, and far enough ahead to keep many requests under way.
class PrefetchLog final : public platform::IReadOnlyFile {
 public:
  explicit PrefetchLog(std::unique_ptr<platform::IReadOnlyFile> inner) : inner_(std::move(inner)) {}
  std::size_t Read(std::span<std::byte> buffer) override { return inner_->Read(buffer); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    if (buffer.size() >= kCharacterDbRecordSize) AheadAtLargeReads.push_back(FetchedTo - (offset + buffer.size()));
    return inner_->ReadAt(offset, buffer);
  }
  void Prefetch(std::uint64_t offset, std::size_t length) override {
    // The spans of the first records, fetched before the first record's mode is known, are not
    // part of this.
    const std::size_t tailSpan = kCharacterDbRecordSize - kRecordTailStart;
    if (length == tailSpan || length == tailSpan + kRecordHeadSize) return;
    EXPECT_LE(length, std::size_t{256} << 10) << "at " << offset;
    if (FetchedTo != 0) {
      EXPECT_EQ(offset, FetchedTo) << "a gap or an overlap";
    }
    FetchedTo = offset + length;
  }
  std::uint64_t FetchedTo = 0;
  std::vector<std::int64_t> AheadAtLargeReads;  // how far the fetches reached past each large read

 private:
  std::unique_ptr<platform::IReadOnlyFile> inner_;
};

TEST(CharacterDbModes, WholeRecordsAreFetchedAheadInPiecesTheSystemFetchesInFull) {
  const int records = 600;  // about 31 MB
  testing::MemoryFileSystem memory;
  memory.Files["db"].Bytes = testing::DbImage(NumberedCharacters(records), records);
  PrefetchLog file(memory.OpenReadShared("db"));
  ScriptedChooser chooser("w");
  CharacterDbReader reader(file, &chooser);
  EXPECT_EQ(ReadAll(reader), ExpectedNumbered(0, records));
  EXPECT_EQ(file.FetchedTo, kCharacterDbHeaderSize + std::uint64_t{records} * kCharacterDbRecordSize);
  ASSERT_GT(file.AheadAtLargeReads.size(), 10u);
  // Until the fetches reach the end of the records, each large read finds at least 6 MB asked
  // for beyond it.
  for (std::size_t i = 0; i + 5 < file.AheadAtLargeReads.size(); ++i) {
    EXPECT_GE(file.AheadAtLargeReads[i], 6 << 20) << "large read " << i;
  }
}

}  // namespace
}  // namespace kelvash::ranking
