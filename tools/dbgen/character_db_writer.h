#pragma once
// Writes character database files for tests, the demo and the benchmark. Every byte that the
// ranking does not read (the opaque spans, the low halves of the power fields, the rest of the
// name field) is filled with seeded random bytes, so that a reader at a wrong offset or width
// shows at once.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kelvash::tools {

struct CharacterSpec {
  std::string Name;  // GBK bytes, written at offset 38
  // Overrides the length byte (a length that differs from Name's size, up to 255).
  std::optional<std::uint8_t> NameLength;
  std::uint8_t DeletedMark = 0;
  std::uint8_t InUseMark = 1;
  std::uint8_t Gender = 0;
  std::uint8_t Job = 0;
  std::uint32_t Gold = 0;
  std::uint16_t Level = 1;
  std::uint16_t Attack = 0;  // high 16 bits of the field; the low half is random
  std::uint16_t Magic = 0;
  std::uint16_t Taoism = 0;
  std::uint32_t LevelProgress = 0;
  std::uint32_t Reputation = 0;
  std::uint32_t GoldExtra = 0;
  std::uint32_t PkValue = 0;
  std::uint16_t ApprenticeCount = 0;
  std::uint32_t LiteraryMerit = 0;
  std::uint32_t EscortCount = 0;
  std::uint32_t RobberyCount = 0;
};

struct DbLayout {
  // The header's RecordCount; nullopt writes the number of complete records.
  std::optional<std::int32_t> RecordCount;
  // Bytes of one more record after the complete ones (0: none; must be < a record).
  std::size_t PartialTailBytes = 0;
  std::uint64_t Seed = 1;
};

// Fast seeded filler; the same seed gives the same file.
class FillerBytes {
 public:
  explicit FillerBytes(std::uint64_t seed) : state_(seed ^ 0x9E3779B97F4A7C15ull) {}
  void Fill(std::uint8_t* p, std::size_t n);
  std::uint64_t Next();

 private:
  std::uint64_t state_;
};

std::vector<std::uint8_t> EncodeHeader(std::int32_t recordCount, FillerBytes& filler);
std::vector<std::uint8_t> EncodeRecord(const CharacterSpec& c, FillerBytes& filler);

// Whole file in one call (small files).
void WriteCharacterDb(const std::string& path, const std::vector<CharacterSpec>& characters,
                      const DbLayout& layout = {});

// Record by record (large files, flat memory).
class CharacterDbFileWriter {
 public:
  CharacterDbFileWriter(const std::string& path, std::int32_t recordCount, std::uint64_t seed);
  ~CharacterDbFileWriter();
  CharacterDbFileWriter(const CharacterDbFileWriter&) = delete;
  CharacterDbFileWriter& operator=(const CharacterDbFileWriter&) = delete;
  void Add(const CharacterSpec& c);
  void AddPartial(const CharacterSpec& c, std::size_t bytes);
  void Close();

 private:
  void Write(const std::vector<std::uint8_t>& bytes, std::size_t n);
  std::FILE* file_;
  std::string path_;
  FillerBytes filler_;
};

// A random population for the demo and the benchmark: GBK and ASCII names, many ties in level
// and value, and some deleted or empty slots.
std::vector<CharacterSpec> RandomPopulation(std::size_t count, std::uint64_t seed);
CharacterSpec RandomCharacter(std::size_t index, std::mt19937_64& rng);

}  // namespace kelvash::tools
