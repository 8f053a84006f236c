#pragma once
// The database server's character file: a 124-byte header, then fixed 51589-byte records.
// Integers are little-endian and packed at any offset; spans not named here belong to the
// database server and are never interpreted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "ranking/read_mode.h"

namespace kelvash::ranking {

inline constexpr std::string_view kCharacterDbPath = "../VIZuvida/DB/Qel.DB";
inline constexpr std::size_t kCharacterDbHeaderSize = 124;
inline constexpr std::size_t kCharacterDbRecordSize = 51589;

// Field offsets within the header and within a record.
namespace db_offset {
inline constexpr std::size_t kRecordCount = 104;

inline constexpr std::size_t kDeletedMark = 0;
inline constexpr std::size_t kInUseMark = 18;
inline constexpr std::size_t kNameLength = 37;
inline constexpr std::size_t kNameText = 38;
inline constexpr std::size_t kGender = 75;
inline constexpr std::size_t kJob = 76;
inline constexpr std::size_t kGold = 77;
inline constexpr std::size_t kLevel = 85;
inline constexpr std::size_t kAttack = 103;
inline constexpr std::size_t kMagic = 111;
inline constexpr std::size_t kTaoism = 119;
inline constexpr std::size_t kLevelProgress = 143;
inline constexpr std::size_t kReputation = 388;
inline constexpr std::size_t kGoldExtra = 405;
inline constexpr std::size_t kPkValue = 436;
inline constexpr std::size_t kApprenticeCount = 500;
inline constexpr std::size_t kLiteraryMerit = 47399;
inline constexpr std::size_t kEscortCount = 47403;
inline constexpr std::size_t kRobberyCount = 47407;
}  // namespace db_offset

inline std::uint16_t LoadU16(const std::byte* p) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(p[0]) |
                                    (std::to_integer<unsigned>(p[1]) << 8));
}
inline std::uint32_t LoadU32(const std::byte* p) {
  return std::to_integer<std::uint32_t>(p[0]) | (std::to_integer<std::uint32_t>(p[1]) << 8) |
         (std::to_integer<std::uint32_t>(p[2]) << 16) | (std::to_integer<std::uint32_t>(p[3]) << 24);
}

struct CharacterDbHeader {
  std::int32_t RecordCount = 0;  // slots that follow, deleted and empty ones included

  static CharacterDbHeader Parse(std::span<const std::byte, kCharacterDbHeaderSize> bytes) {
    return {static_cast<std::int32_t>(LoadU32(bytes.data() + db_offset::kRecordCount))};
  }
};

// A view over one complete record; valid while the buffer it looks at is.
class CharacterDbRecord {
 public:
  explicit CharacterDbRecord(std::span<const std::byte, kCharacterDbRecordSize> bytes)
      : p_(bytes.data()) {}

  std::uint8_t DeletedMark() const { return U8(db_offset::kDeletedMark); }
  std::uint8_t InUseMark() const { return U8(db_offset::kInUseMark); }
  // Only live records take part in the rankings.
  bool IsLive() const { return DeletedMark() == 0 && InUseMark() != 0; }

  // All n bytes that the length byte announces (up to 255, which still ends inside the record).
  std::string_view Name() const {
    return {reinterpret_cast<const char*>(p_ + db_offset::kNameText), U8(db_offset::kNameLength)};
  }
  std::uint8_t Gender() const { return U8(db_offset::kGender); }
  std::uint8_t Job() const { return U8(db_offset::kJob); }
  std::uint32_t Gold() const { return U32(db_offset::kGold); }
  std::uint16_t Level() const { return LoadU16(p_ + db_offset::kLevel); }
  // The high 16 bits of these three fields are the values; the low 16 bits are not ours.
  std::uint16_t AttackValue() const { return static_cast<std::uint16_t>(U32(db_offset::kAttack) >> 16); }
  std::uint16_t MagicValue() const { return static_cast<std::uint16_t>(U32(db_offset::kMagic) >> 16); }
  std::uint16_t TaoismValue() const { return static_cast<std::uint16_t>(U32(db_offset::kTaoism) >> 16); }
  std::uint32_t LevelProgress() const { return U32(db_offset::kLevelProgress); }
  std::uint32_t Reputation() const { return U32(db_offset::kReputation); }
  std::uint32_t GoldExtra() const { return U32(db_offset::kGoldExtra); }
  std::uint32_t PkValue() const { return U32(db_offset::kPkValue); }
  std::uint16_t ApprenticeCount() const { return LoadU16(p_ + db_offset::kApprenticeCount); }
  std::uint32_t LiteraryMerit() const { return U32(db_offset::kLiteraryMerit); }
  std::uint32_t EscortCount() const { return U32(db_offset::kEscortCount); }
  std::uint32_t RobberyCount() const { return U32(db_offset::kRobberyCount); }

 private:
  std::uint8_t U8(std::size_t offset) const { return std::to_integer<std::uint8_t>(p_[offset]); }
  std::uint32_t U32(std::size_t offset) const { return LoadU32(p_ + offset); }

  const std::byte* p_;
};

// The fields above lie in a record's first 502 bytes and in its tail from the literary merit
// on; the bytes between are never read.
inline constexpr std::size_t kRecordHeadSize = db_offset::kApprenticeCount + 2;
inline constexpr std::size_t kRecordTailStart = db_offset::kLiteraryMerit;

// One forward pass over an open file: the header, then up to RecordCount records. Stops at the
// first record that the file does not hold in full; works on whatever the database server has
// written so far.
//
// Two ways of reading, switched between at any record as the chooser decides (see read_mode.h):
//  - spans: only the spans that the fields lie in, and the file is told so: one read per record
//    from its literary merit to the end of the next record's head, which also shows that the
//    record's last byte is there;
//  - whole: several whole records in one large read, with the file told to fetch further ahead.
// Where the file can tell what its cache holds, the chooser is told, at each batch of records,
// about the records ahead that the reader has not asked for yet (see read_mode.h).
// Either way a record counts exactly when a sequential reader would have got all its 51589
// bytes. A record that the file did not yet hold in full at a read that reached into it (a head
// read with the record before, the last record of a large read) is read again when its turn
// comes, so a file that grows meanwhile is followed.
class CharacterDbReader {
 public:
  // Without a chooser, the reader times its reads (MeasuredReadModeChooser), opening in whole
  // records when the file's reads may wait for a disk.
  explicit CharacterDbReader(platform::IReadOnlyFile& file, IReadModeChooser* chooser = nullptr);

  // False when the header was shorter than 124 bytes.
  bool HasHeader() const { return hasHeader_; }
  // The header's count, or 0 without a header.
  std::int32_t RecordCount() const { return recordCount_; }
  // Reads the next counted record; false once RecordCount records were read or a read came up
  // short. Throws platform::FileError on a read failure.
  bool ReadNext();
  // The record that the last successful ReadNext read. The bytes between its head and its
  // literary merit are not part of any field: they are zero when it was read in spans.
  CharacterDbRecord Current() const {
    return CharacterDbRecord(std::span<const std::byte, kCharacterDbRecordSize>(current_, kCharacterDbRecordSize));
  }
  // Records read in full so far.
  std::int32_t RecordsRead() const { return recordsRead_; }

 private:
  std::uint64_t RecordStart(std::int64_t index) const;
  void PrefetchRecord(std::int64_t index);
  void TellChooserWhatIsCached(std::int64_t index);
  void SwitchTo(ReadMode mode, std::int64_t index);
  bool ReadSpans(std::int64_t index);
  bool ReadWhole(std::int64_t index, ReadMode mode);

  platform::IReadOnlyFile& file_;
  std::unique_ptr<IReadModeChooser> ownChooser_;
  IReadModeChooser& chooser_;
  ReadMode mode_ = ReadMode::Spans;
  // Spans: the current record, followed by room for the next record's head, so that one read
  // fills the tail of one and the head of the other.
  std::vector<std::byte> buffer_;
  std::size_t nextHeadBytes_ = 0;  // bytes of the next record's head already read
  // Whole: the records of the last large read, the complete ones from chunkFirst_ on.
  std::vector<std::byte> chunk_;
  std::int64_t chunkFirst_ = 0;
  std::int64_t chunkRecords_ = 0;
  std::uint64_t fetchedTo_ = 0;  // how far the file was told to fetch ahead
  const std::byte* current_ = nullptr;
  bool hasHeader_ = false;
  bool askCache_ = false;  // the file can tell what its cache holds
  bool ended_ = false;
  std::int32_t recordCount_ = 0;
  std::int32_t recordsRead_ = 0;
};

}  // namespace kelvash::ranking
