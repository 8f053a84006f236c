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

}  // namespace
}  // namespace kelvash::ranking
