#pragma once
// A character database built in memory, byte for byte as the writer tool writes it to disk.

#include <vector>

#include "character_db_writer.h"

namespace kelvash::testing {

inline std::vector<std::uint8_t> DbImage(const std::vector<tools::CharacterSpec>& characters,
                                         std::optional<std::int32_t> recordCount = std::nullopt,
                                         std::size_t partialTailBytes = 0, std::uint64_t seed = 7) {
  tools::FillerBytes filler(seed);
  const auto complete = characters.size() - (partialTailBytes > 0 ? 1 : 0);
  std::vector<std::uint8_t> image =
      tools::EncodeHeader(recordCount.value_or(static_cast<std::int32_t>(complete)), filler);
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const auto record = tools::EncodeRecord(characters[i], filler);
    const std::size_t n = (i == complete) ? partialTailBytes : record.size();
    image.insert(image.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return image;
}

// A live character with the given name, job and level, everything else zero.
inline tools::CharacterSpec Character(std::string name, std::uint8_t job = 0, std::uint16_t level = 10) {
  tools::CharacterSpec c;
  c.Name = std::move(name);
  c.Job = job;
  c.Level = level;
  return c;
}

}  // namespace kelvash::testing
