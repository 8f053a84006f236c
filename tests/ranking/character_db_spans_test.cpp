// The reader reads only the spans of each record that the fields lie in, yet a record still
// counts only when the file holds all of it, wherever the file ends and however it grows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "character_db_writer.h"
#include "ranking/character_db.h"
#include "support/db_image.h"
#include "support/forward_only_file.h"
#include "support/memory_file_system.h"
#include "support/numbered_records.h"
#include "support/temp_dir.h"

namespace kelvash::ranking {
namespace {

using testing::Character;
using testing::DbImage;
using tools::CharacterSpec;

using testing::Numbered;
using testing::ReadAll;
using testing::WriteBytes;

std::vector<std::string> Expected(int records) { return testing::ExpectedNumbered(0, records); }

TEST(CharacterDbSpans, ARecordCutAnywhereEndsTheRunBeforeIt) {
  // Inside the head, between the spans, inside the tail's fields, between them and the end.
  const std::size_t cuts[] = {1, 37, 300, 501, 502, 503, 20000, 47398, 47399, 47402, 47410,
                              47411, 47412, 50000, 51588};
  for (const int cutRecord : {0, 1, 2}) {
    for (const int extraCount : {0, 1, 5}) {
      for (const std::size_t cut : cuts) {
        std::vector<CharacterSpec> characters;
        for (int n = 0; n <= cutRecord; ++n) characters.push_back(Numbered(n));
        const auto image = DbImage(characters, cutRecord + 1 + extraCount, cut);
        const std::string what = "record " + std::to_string(cutRecord) + " cut after " + std::to_string(cut) +
                                 " bytes, count +" + std::to_string(extraCount);

        testing::MemoryFileSystem memory;
        memory.Files["db"].Bytes = image;
        auto inMemory = memory.OpenReadShared("db");
        CharacterDbReader fromMemory(*inMemory);
        EXPECT_EQ(ReadAll(fromMemory), Expected(cutRecord)) << what << " (memory)";
        EXPECT_EQ(fromMemory.RecordsRead(), cutRecord) << what;

        testing::TempDir dir;
        WriteBytes(dir.File("Qel.DB"), image, std::ios::trunc);
        auto onDisk = platform::NativeFileSystem().OpenReadShared(dir.File("Qel.DB"));
        CharacterDbReader fromDisk(*onDisk);
        EXPECT_EQ(ReadAll(fromDisk), Expected(cutRecord)) << what << " (disk)";
      }
    }
  }
}

TEST(CharacterDbSpans, TheCountDecidesWhichHeadsAreRead) {
  const std::vector<CharacterSpec> three = {Numbered(0), Numbered(1), Numbered(2)};
  for (const int count : {1, 2, 3}) {
    // A file that fails past the counted records: a reader that read further would throw.
    testing::MemoryFileSystem files;
    files.Files["db"].Bytes = DbImage(three, count);
    files.Files["db"].FailReadAfter = kCharacterDbHeaderSize + kCharacterDbRecordSize * static_cast<std::size_t>(count);
    auto file = files.OpenReadShared("db");
    CharacterDbReader reader(*file);
    EXPECT_EQ(ReadAll(reader), Expected(count)) << count;
  }
}

// The database server appends while a computation runs: a record whose head was only partly
// there at one read is complete by the time its turn comes.
TEST(CharacterDbSpans, FollowsAFileThatGrowsWhileItIsRead) {
  const std::vector<CharacterSpec> four = {Numbered(0), Numbered(1), Numbered(2), Numbered(3)};
  const auto full = DbImage(four, 4);
  const std::size_t secondRecord = kCharacterDbHeaderSize + kCharacterDbRecordSize;
  for (const std::size_t headBytes : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{501},
                                      std::size_t{502}, std::size_t{47400}}) {
    const auto cutAt = static_cast<std::ptrdiff_t>(secondRecord + headBytes);
    const std::vector<std::uint8_t> before(full.begin(), full.begin() + cutAt);
    const std::vector<std::uint8_t> rest(full.begin() + cutAt, full.end());

    testing::TempDir dir;
    const std::string path = dir.File("Qel.DB");
    WriteBytes(path, before, std::ios::trunc);
    auto file = platform::NativeFileSystem().OpenReadShared(path);
    CharacterDbReader reader(*file);
    ASSERT_TRUE(reader.ReadNext()) << headBytes;
    WriteBytes(path, rest, std::ios::app);
    std::vector<std::string> seen = Expected(1);
    const auto more = ReadAll(reader);
    seen.insert(seen.end(), more.begin(), more.end());
    EXPECT_EQ(seen, Expected(4)) << "second record had " << headBytes << " bytes";
  }
}

TEST(CharacterDbSpans, AnEndedRunStaysEndedWhenTheFileGrows) {
  const std::vector<CharacterSpec> two = {Numbered(0), Numbered(1)};
  testing::MemoryFileSystem files;
  files.Files["db"].Bytes = DbImage(two, 2, 47405);
  auto file = files.OpenReadShared("db");
  CharacterDbReader reader(*file);
  EXPECT_EQ(ReadAll(reader), Expected(1));
  files.Files["db"].Bytes = DbImage(two, 2);
  EXPECT_FALSE(reader.ReadNext());
  EXPECT_EQ(reader.RecordsRead(), 1);
}

// Counts what a file hands out, to show how little of the database a computation touches.
class CountingFile final : public platform::IReadOnlyFile {
 public:
  explicit CountingFile(std::unique_ptr<platform::IReadOnlyFile> inner) : inner_(std::move(inner)) {}
  std::size_t Read(std::span<std::byte> buffer) override { return Count(inner_->Read(buffer)); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    return Count(inner_->ReadAt(offset, buffer));
  }
  std::size_t bytes = 0;

 private:
  std::size_t Count(std::size_t n) {
    bytes += n;
    return n;
  }
  std::unique_ptr<platform::IReadOnlyFile> inner_;
};

TEST(CharacterDbSpans, ReadsOnlyAboutATenthOfEachRecord) {
  std::vector<CharacterSpec> characters;
  for (int n = 0; n < 20; ++n) characters.push_back(Numbered(n));
  testing::MemoryFileSystem files;
  files.Files["db"].Bytes = DbImage(characters);
  CountingFile file(files.OpenReadShared("db"));
  CharacterDbReader reader(file);
  EXPECT_EQ(ReadAll(reader), Expected(20));
  // The tail from the literary merit to the record's end, and the head: 4692 bytes a record.
  EXPECT_LE(file.bytes, kCharacterDbHeaderSize + 20 * std::size_t{4692});
}

// A file that offers only forward reads still gives every record.
TEST(CharacterDbSpans, AFileThatOnlyReadsForwardGivesTheSameRecords) {
  const std::vector<CharacterSpec> three = {Numbered(0), Numbered(1), Numbered(2)};
  for (const std::size_t tail : {std::size_t{0}, std::size_t{400}, std::size_t{47405}}) {
    const auto image = DbImage(three, 5, tail);
    testing::ForwardOnlyFile file(std::string(image.begin(), image.end()));
    CharacterDbReader reader(file);
    EXPECT_EQ(ReadAll(reader), Expected(tail == 0 ? 3 : 2)) << tail;
  }
}

}  // namespace
}  // namespace kelvash::ranking
