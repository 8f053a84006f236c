/*
 * Turns character descriptions into the bytes of a database file: a header followed by fixed-size
 * records with no gap between them. Each block is first filled with seeded bytes and then
 * overwritten at fixed offsets. The file writer draws the header and all records from a single
 * filler stream, so a record's filler depends on the seed and on how many blocks came before it.
 * The header goes out on construction, records follow in call order, and closing reports errors
 * that buffering held back. Random characters come from a separate generator whose state carries
 * on from one character to the next.
 */
#include "character_db_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace kelvash::tools {

namespace {

constexpr std::size_t kHeaderSize = 124;
// Record i starts at 124 + i * 51589, so the second one starts at offset 51713.
constexpr std::size_t kRecordSize = 51589;

void Put8(std::vector<std::uint8_t>& b, std::size_t at, std::uint8_t v) { b[at] = v; }
// Low byte first: 0x1234 is stored as 34 12, whatever the host's byte order.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Only the high half of a power field is ours; the low half keeps its random filler.
void PutHigh16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { Put16(b, at + 2, v); }

// Two-byte GBK characters, UTF-8 in the comments. The last two given-name characters have a
// trail byte that is an ASCII letter ('A', 'B'), which name comparisons must not fold.
// 李王张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗梁宋郑谢韩唐冯于董萧程曹袁邓许傅沈曾彭吕苏卢蒋蔡
constexpr std::string_view kSurnames =
    "\xc0\xee\xcd\xf5\xd5\xc5\xc1\xf5\xb3\xc2\xd1\xee\xd5\xd4\xbb\xc6"
    "\xd6\xdc\xce\xe2\xd0\xec\xcb\xef\xba\xfa\xd6\xec\xb8\xdf\xc1\xd6"
    "\xba\xce\xb9\xf9\xc2\xed\xc2\xde\xc1\xba\xcb\xce\xd6\xa3\xd0\xbb"
    "\xba\xab\xcc\xc6\xb7\xeb\xd3\xda\xb6\xad\xcf\xf4\xb3\xcc\xb2\xdc"
    "\xd4\xac\xb5\xcb\xd0\xed\xb8\xb5\xc9\xf2\xd4\xf8\xc5\xed\xc2\xc0"
    "\xcb\xd5\xc2\xac\xbd\xaf\xb2\xcc";
// 伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂龙凤天翔云飞雪月星辰风雷剑刀侠客影狼虎豹鹰丄丅
constexpr std::string_view kGivenNames =
    "\xce\xb0\xb7\xbc\xc4\xc8\xd0\xe3\xd3\xa2\xc3\xf4\xbe\xb2\xc0\xf6"
    "\xc7\xbf\xc0\xda\xbe\xfc\xd1\xf3\xd3\xc2\xd1\xde\xbd\xdc\xbe\xea"
    "\xcc\xce\xc3\xf7\xb3\xac\xc0\xbc\xcf\xbc\xc6\xbd\xb8\xd5\xb9\xf0"
    "\xc1\xfa\xb7\xef\xcc\xec\xcf\xe8\xd4\xc6\xb7\xc9\xd1\xa9\xd4\xc2"
    "\xd0\xc7\xb3\xbd\xb7\xe7\xc0\xd7\xbd\xa3\xb5\xb6\xcf\xc0\xbf\xcd"
    "\xd3\xb0\xc0\xc7\xbb\xa2\xb1\xaa\xd3\xa5\x81\x41\x81\x42";

// Draws a whole two-byte character, so a pair is never split: a draw of 45 from the 44 surnames
// gives index 1, bytes 2 and 3.
std::string_view PickChar(std::string_view table, std::mt19937_64& rng) {
  const std::size_t n = table.size() / 2;
  return table.substr(2 * (rng() % n), 2);
}

}  // namespace

std::uint64_t FillerBytes::Next() {
  // splitmix64: fast enough to fill a gigabyte of records in a few seconds.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void FillerBytes::Fill(std::uint8_t* p, std::size_t n) {
  while (n >= 8) {
    const std::uint64_t v = Next();
    std::memcpy(p, &v, 8);
    p += 8;
    n -= 8;
  }
  // A short tail still uses up a whole draw. A record takes 6448 full words and one more for its
  // last 5 bytes; changing this would shift all the filler after it.
  if (n > 0) {
    const std::uint64_t v = Next();
    std::memcpy(p, &v, n);
  }
}

std::vector<std::uint8_t> EncodeHeader(std::int32_t recordCount, FillerBytes& filler) {
  std::vector<std::uint8_t> b(kHeaderSize);
  filler.Fill(b.data(), b.size());
  // The count is written as given and is not checked against the records that follow, so a test
  // can make the two disagree.
  Put32(b, 104, static_cast<std::uint32_t>(recordCount));
  return b;
}

std::vector<std::uint8_t> EncodeRecord(const CharacterSpec& c, FillerBytes& filler) {
  std::vector<std::uint8_t> b(kRecordSize);
  // The filler must come first, since it covers the whole record and would wipe out fields written
  // earlier.
  filler.Fill(b.data(), b.size());
  Put8(b, 0, c.DeletedMark);
  Put8(b, 18, c.InUseMark);
  // The length has to fit in one byte, so longer names are cut to 255 bytes.
  const std::size_t nameBytes = std::min<std::size_t>(c.Name.size(), 255);
  // An override changes only this byte; the bytes copied below still follow the size of Name.
  Put8(b, 37, c.NameLength.value_or(static_cast<std::uint8_t>(nameBytes)));
  // A 40-byte name spans offsets 38 to 77, so gender, job and the first byte of gold replace its
  // last three bytes.
  std::memcpy(b.data() + 38, c.Name.data(), nameBytes);
  // A name longer than 37 bytes runs over the fields below, which then overwrite it: the
  // reader must take the name's bytes as they stand in the record.
  Put8(b, 75, c.Gender);
  Put8(b, 76, c.Job);
  Put32(b, 77, c.Gold);
  Put16(b, 85, c.Level);
  // Attack 300 lands in bytes 105 and 106, so the 32-bit field at 103 reads as 300 * 65536 plus a
  // random low half.
  PutHigh16(b, 103, c.Attack);
  PutHigh16(b, 111, c.Magic);
  PutHigh16(b, 119, c.Taoism);
  Put32(b, 143, c.LevelProgress);
  Put32(b, 388, c.Reputation);
  Put32(b, 405, c.GoldExtra);
  Put32(b, 436, c.PkValue);
  Put16(b, 500, c.ApprenticeCount);
  Put32(b, 47399, c.LiteraryMerit);
  Put32(b, 47403, c.EscortCount);
  Put32(b, 47407, c.RobberyCount);
  return b;
}

CharacterDbFileWriter::CharacterDbFileWriter(const std::string& path, std::int32_t recordCount,
                                             std::uint64_t seed)
    : file_(std::fopen(path.c_str(), "wb")), path_(path), filler_(seed) {
  if (file_ == nullptr) {
    throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  }
  const auto header = EncodeHeader(recordCount, filler_);
  Write(header, header.size());
}

// Closes the file when Close was not reached, for example after an exception. A failure here goes
// unreported, so callers that need to know must call Close.
CharacterDbFileWriter::~CharacterDbFileWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void CharacterDbFileWriter::Write(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  if (std::fwrite(bytes.data(), 1, n, file_) != n) {
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
  }
}

void CharacterDbFileWriter::Add(const CharacterSpec& c) {
  const auto record = EncodeRecord(c, filler_);
  Write(record, record.size());
}

void CharacterDbFileWriter::AddPartial(const CharacterSpec& c, std::size_t bytes) {
  // The full record is encoded and then cut, so the tail matches the start of a complete record. A
  // size beyond the record writes all of it.
  const auto record = EncodeRecord(c, filler_);
  Write(record, std::min(bytes, record.size()));
}

void CharacterDbFileWriter::Close() {
  if (file_ == nullptr) return;
  const int rc = std::fclose(file_);
  // Cleared before the throw, because the stream is gone even when fclose fails and the destructor
  // must not close it again.
  file_ = nullptr;
  if (rc != 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
}

void WriteCharacterDb(const std::string& path, const std::vector<CharacterSpec>& characters,
                      const DbLayout& layout) {
  // With a partial tail the last character is held back for it: 5 characters and 100 tail bytes
  // give 4 complete records, a default header count of 4, then 100 bytes of the fifth.
  const auto complete = static_cast<std::int32_t>(characters.size()) - (layout.PartialTailBytes > 0 ? 1 : 0);
  CharacterDbFileWriter writer(path, layout.RecordCount.value_or(std::max(complete, 0)), layout.Seed);
  for (std::int32_t i = 0; i < complete; ++i) writer.Add(characters[static_cast<std::size_t>(i)]);
  if (layout.PartialTailBytes > 0) {
    if (characters.empty()) throw std::invalid_argument("a partial tail needs a character to cut");
    writer.AddPartial(characters.back(), layout.PartialTailBytes);
  }
  writer.Close();
}

CharacterSpec RandomCharacter(std::size_t index, std::mt19937_64& rng) {
  CharacterSpec c;
  const auto roll = rng() % 100;
  // Rolls 0 to 2 mark about 3% as deleted, and rolls 3 and 4 clear the in-use mark on another 2%.
  if (roll < 3) c.DeletedMark = 1;
  if (roll >= 3 && roll < 5) c.InUseMark = 0;

  if (rng() % 5 == 0) {
    // ASCII names, some of them long enough to be cut to 14 bytes in an entry.
    static constexpr std::array<std::string_view, 8> kLatin = {"Hero", "shadow", "Knight", "mage",
                                                               "DarkLord", "xiaoyao", "Blade", "Storm"};
    c.Name = std::string(kLatin[rng() % kLatin.size()]) + "_" + std::to_string(index);
  } else {
    c.Name = std::string(PickChar(kSurnames, rng));
    const auto given = 1 + rng() % 3;
    for (std::uint64_t i = 0; i < given; ++i) c.Name += PickChar(kGivenNames, rng);
    // At most 2 + 6 + 3 = 11 bytes. The number wraps at 1000, so unlike the ASCII names these can
    // repeat.
    c.Name += std::to_string(index % 1000);
  }
  c.Job = static_cast<std::uint8_t>(rng() % 3);
  c.Gender = static_cast<std::uint8_t>(rng() % 2);
  // Narrow ranges give many ties in level and in each value.
  c.Level = static_cast<std::uint16_t>(1 + rng() % 60 + (rng() % 4 == 0 ? rng() % 100 : 0));
  c.LevelProgress = static_cast<std::uint32_t>(rng() % 4000000000u);
  c.Attack = static_cast<std::uint16_t>(rng() % 400);
  c.Magic = static_cast<std::uint16_t>(rng() % 400);
  c.Taoism = static_cast<std::uint16_t>(rng() % 400);
  // One draw decides whether the value is zero and a second, made only if needed, gives the
  // amount. Adding or reordering draws changes every later character for the same seed.
  c.Gold = static_cast<std::uint32_t>(rng() % 3 == 0 ? 0 : rng() % 5000000);
  c.GoldExtra = static_cast<std::uint32_t>(rng() % 2 == 0 ? 0 : rng() % 100000);
  c.Reputation = static_cast<std::uint32_t>(rng() % 2 == 0 ? 0 : rng() % 500);
  c.PkValue = static_cast<std::uint32_t>(rng() % 3 == 0 ? rng() % 300 : 0);
  c.ApprenticeCount = static_cast<std::uint16_t>(rng() % 4 == 0 ? rng() % 8 : 0);
  c.LiteraryMerit = static_cast<std::uint32_t>(rng() % 3 == 0 ? rng() % 50 : 0);
  c.EscortCount = static_cast<std::uint32_t>(rng() % 3 == 0 ? rng() % 40 : 0);
  c.RobberyCount = static_cast<std::uint32_t>(rng() % 4 == 0 ? rng() % 40 : 0);
  return c;
}

std::vector<CharacterSpec> RandomPopulation(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<CharacterSpec> people;
  people.reserve(count);
  // One generator serves the whole list, so with the same seed a larger count begins with the same
  // characters as a smaller one.
  for (std::size_t i = 0; i < count; ++i) people.push_back(RandomCharacter(i, rng));
  return people;
}

}  // namespace kelvash::tools
