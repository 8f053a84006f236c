/*
 * Checks how the character database is read, one record at a time. Some tests build a file image
 * from CharacterSpec values, open it on disk or in memory, and call ReadNext before looking at
 * Current; others lay out raw record bytes by hand to pin a single field. ReadNext goes by the
 * header's count but ends earlier where the file lacks a whole record. It also returns slots that
 * aren't live, so callers have to ask IsLive.
 */
#include "ranking/character_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character_db_writer.h"
#include "support/db_image.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace kelvash::ranking {
namespace {

using testing::Character;
using testing::DbImage;
using tools::CharacterSpec;

// Reads the file to its end and returns the names in file order; count and hasHeader are filled
// only when not null, before the first record is read.
std::vector<std::string> ReadNames(platform::IReadOnlyFile& file, std::int32_t* count = nullptr,
                                   bool* hasHeader = nullptr) {
  CharacterDbReader reader(file);
  if (count) *count = reader.RecordCount();
  if (hasHeader) *hasHeader = reader.HasHeader();
  // Owned copies, because Name() is only a view into the record's bytes.
  std::vector<std::string> names;
  while (reader.ReadNext()) names.emplace_back(reader.Current().Name());
  return names;
}

TEST(CharacterDb, ReadsEveryFieldAtItsOffsetWhateverSurroundsIt) {
  CharacterSpec c;
  // The literal is split because a hex escape takes all the hex digits that follow it, and A and b
  // are hex digits.
  c.Name = "\xd5\xc5\xc8\xfd" "Ab";  // 张三Ab
  c.Gender = 1;
  c.Job = 2;
  // The mixed byte patterns show a wrong offset or byte order, and values with the top bit set,
  // such as 0xABCD, show sign extension.
  c.Gold = 0x11223344;
  c.Level = 0xABCD;
  c.Attack = 0xFEDC;
  c.Magic = 0x1234;
  c.Taoism = 0x8001;
  c.LevelProgress = 0xF0E0D0C0;
  c.Reputation = 0x01020304;
  c.GoldExtra = 0x0A0B0C0D;
  c.PkValue = 0x99887766;
  c.ApprenticeCount = 0xBEEF;
  c.LiteraryMerit = 0x13572468;
  c.EscortCount = 0x80000001;
  c.RobberyCount = 0x7FFFFFFF;

  // Different seeds put different random bytes around the fields.
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    testing::TempDir dir;
    const std::string path = dir.File("Qel.DB");
    // c goes second, so its offsets must count from the record's start and not the file's; with no
    // count given, the header says 2.
    tools::WriteCharacterDb(path, {Character("first"), c}, {.RecordCount = std::nullopt, .PartialTailBytes = 0, .Seed = seed});

    auto file = platform::NativeFileSystem().OpenReadShared(path);
    CharacterDbReader reader(*file);
    ASSERT_EQ(reader.RecordCount(), 2);
    ASSERT_TRUE(reader.ReadNext());
    ASSERT_TRUE(reader.ReadNext());
    const CharacterDbRecord r = reader.Current();
    EXPECT_TRUE(r.IsLive());
    EXPECT_EQ(r.Name(), c.Name);
    EXPECT_EQ(r.Gender(), 1);
    EXPECT_EQ(r.Job(), 2);
    EXPECT_EQ(r.Gold(), 0x11223344u);
    EXPECT_EQ(r.Level(), 0xABCD);
    EXPECT_EQ(r.AttackValue(), 0xFEDC);
    EXPECT_EQ(r.MagicValue(), 0x1234);
    EXPECT_EQ(r.TaoismValue(), 0x8001);
    EXPECT_EQ(r.LevelProgress(), 0xF0E0D0C0u);
    EXPECT_EQ(r.Reputation(), 0x01020304u);
    EXPECT_EQ(r.GoldExtra(), 0x0A0B0C0Du);
    EXPECT_EQ(r.PkValue(), 0x99887766u);
    EXPECT_EQ(r.ApprenticeCount(), 0xBEEF);
    EXPECT_EQ(r.LiteraryMerit(), 0x13572468u);
    EXPECT_EQ(r.EscortCount(), 0x80000001u);
    EXPECT_EQ(r.RobberyCount(), 0x7FFFFFFFu);
    EXPECT_FALSE(reader.ReadNext());
  }
}

TEST(CharacterDb, PowerValuesAreTheHighHalfOfTheirFields) {
  std::vector<std::byte> bytes(kCharacterDbRecordSize);
  // Little-endian 0x012C0005: the upper 16 bits are 0x012C = 300, and the low half, 5, must be
  // dropped.
  const std::uint8_t attack[4] = {0x05, 0x00, 0x2C, 0x01};  // 19660805
  for (int i = 0; i < 4; ++i) bytes[db_offset::kAttack + static_cast<std::size_t>(i)] = std::byte{attack[i]};
  const CharacterDbRecord r(std::span<const std::byte, kCharacterDbRecordSize>(bytes.data(), bytes.size()));
  EXPECT_EQ(r.AttackValue(), 300);
}

TEST(CharacterDb, NameTakesAllTheBytesItsLengthAnnounces) {
  // 255 is the most a one-byte length can hold. The 300 letters written below go past each of
  // these lengths, so a name that runs on too far shows.
  for (const int length : {0, 1, 20, 37, 255}) {
    std::vector<std::byte> bytes(kCharacterDbRecordSize);
    bytes[db_offset::kNameLength] = std::byte(static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < 300; ++i) bytes[db_offset::kNameText + i] = std::byte(static_cast<std::uint8_t>('a' + i % 26));
    const CharacterDbRecord r(std::span<const std::byte, kCharacterDbRecordSize>(bytes.data(), bytes.size()));
    const std::string_view name = r.Name();
    ASSERT_EQ(name.size(), static_cast<std::size_t>(length));
    // The view starts at byte 38 of the record itself, even for an empty name, and is valid only
    // as long as those bytes are.
    EXPECT_EQ(name.data(), reinterpret_cast<const char*>(bytes.data() + 38));
  }
}

TEST(CharacterDb, OnlyUndeletedInUseSlotsAreLive) {
  struct Case {
    std::uint8_t deleted, inUse;
    bool live;
  };
  // Any non-zero mark counts: 0xFF is in use though it isn't 1, and 0x80 means deleted though its
  // lowest bit is clear.
  for (const Case c : {Case{0, 1, true}, Case{0, 0xFF, true}, Case{1, 1, false}, Case{0x80, 1, false},
                       Case{0, 0, false}, Case{1, 0, false}}) {
    CharacterSpec person = Character("x");
    person.DeletedMark = c.deleted;
    person.InUseMark = c.inUse;
    testing::MemoryFileSystem files;
    files.Files["db"].Bytes = DbImage({person});
    auto file = files.OpenReadShared("db");
    CharacterDbReader reader(*file);
    // ReadNext succeeds for dead slots too; leaving them out is up to the caller.
    ASSERT_TRUE(reader.ReadNext());
    EXPECT_EQ(reader.Current().IsLive(), c.live) << int{c.deleted} << "/" << int{c.inUse};
  }
}

TEST(CharacterDb, GoesByTheCountAndStopsAtTheFirstIncompleteRecord) {
  const std::vector<CharacterSpec> three = {Character("a"), Character("b"), Character("c")};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
    bool hasHeader;
    std::vector<std::string> names;
  };
  // Five records announced and none present: the count is only an upper limit.
  std::vector<std::uint8_t> headerOnly = DbImage({}, 5);
  std::vector<std::uint8_t> shortHeader = DbImage({}, 5);
  // One byte short of the 124-byte header, which is enough for the reader to report no header and
  // no records.
  shortHeader.resize(123);
  // The third DbImage argument is how many bytes of the last record are kept; a single missing
  // byte already drops that record.
  const std::vector<Case> cases = {
      {"empty file", {}, false, {}},
      {"shorter than the header", shortHeader, false, {}},
      {"header only, count 5", headerOnly, true, {}},
      {"count 0", DbImage(three, 0), true, {}},
      {"negative count", DbImage(three, -1), true, {}},
      {"count below the records present", DbImage(three, 2), true, {"a", "b"}},
      {"count above the records present", DbImage(three, 7), true, {"a", "b", "c"}},
      {"half a third record", DbImage(three, 3, kCharacterDbRecordSize / 2), true, {"a", "b"}},
      {"third record one byte short", DbImage(three, 3, kCharacterDbRecordSize - 1), true, {"a", "b"}},
  };
  for (const Case& c : cases) {
    testing::MemoryFileSystem files;
    files.Files["db"].Bytes = c.image;
    auto file = files.OpenReadShared("db");
    bool hasHeader = false;
    EXPECT_EQ(ReadNames(*file, nullptr, &hasHeader), c.names) << c.what;
    EXPECT_EQ(hasHeader, c.hasHeader) << c.what;
  }
}

}  // namespace
}  // namespace kelvash::ranking
