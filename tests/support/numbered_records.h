#pragma once
// Characters whose every span of the record carries their number, so that a record put together
// from the wrong reads shows; and the reader's records described the same way.

#include <cstdint>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "character_db_writer.h"
#include "ranking/character_db.h"
#include "support/db_image.h"

namespace kelvash::testing {

inline tools::CharacterSpec Numbered(int n) {
  tools::CharacterSpec c = Character("c" + std::to_string(n));
  c.ApprenticeCount = static_cast<std::uint16_t>(100 + n);
  c.LiteraryMerit = 1000u + static_cast<std::uint32_t>(n);
  c.RobberyCount = 2000u + static_cast<std::uint32_t>(n);
  return c;
}

inline std::vector<tools::CharacterSpec> NumberedCharacters(int count) {
  std::vector<tools::CharacterSpec> characters;
  for (int n = 0; n < count; ++n) characters.push_back(Numbered(n));
  return characters;
}

// "c7/107/1007/2007"
inline std::string Describe(const ranking::CharacterDbRecord& r) {
  return std::string(r.Name()) + "/" + std::to_string(r.ApprenticeCount()) + "/" + std::to_string(r.LiteraryMerit()) +
         "/" + std::to_string(r.RobberyCount());
}

inline std::vector<std::string> ReadAll(ranking::CharacterDbReader& reader) {
  std::vector<std::string> seen;
  while (reader.ReadNext()) seen.push_back(Describe(reader.Current()));
  return seen;
}

// What ReadAll gives for the numbered records from `from` to before `to`.
inline std::vector<std::string> ExpectedNumbered(int from, int to) {
  std::vector<std::string> seen;
  for (int n = from; n < to; ++n) {
    seen.push_back("c" + std::to_string(n) + "/" + std::to_string(100 + n) + "/" + std::to_string(1000 + n) + "/" +
                   std::to_string(2000 + n));
  }
  return seen;
}

// A database of `records` characters "c0", "c1"... whose robbery count is their number, so that a
// reader's records can be told apart and counted in order.
inline std::vector<std::uint8_t> CountedRecordsImage(int records) {
  std::vector<tools::CharacterSpec> characters;
  for (int n = 0; n < records; ++n) {
    characters.push_back(Character("c" + std::to_string(n)));
    characters.back().RobberyCount = static_cast<std::uint32_t>(n);
  }
  return DbImage(characters);
}

// Where record `i` begins in the file.
inline std::uint64_t RecordOffset(std::int64_t i) {
  return ranking::kCharacterDbHeaderSize + static_cast<std::uint64_t>(i) * ranking::kCharacterDbRecordSize;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kelvash::testing
