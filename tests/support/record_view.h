#pragma once
// A record encoded by the writer tool, kept alive together with its view.

#include <vector>

#include "character_db_writer.h"
#include "ranking/character_db.h"

namespace kelvash::testing {

class EncodedRecord {
 public:
  explicit EncodedRecord(const tools::CharacterSpec& person, std::uint64_t seed = 11) {
    tools::FillerBytes filler(seed);
    const auto bytes = tools::EncodeRecord(person, filler);
    for (const std::uint8_t b : bytes) bytes_.push_back(std::byte{b});
  }
  ranking::CharacterDbRecord View() const {
    return ranking::CharacterDbRecord(
        std::span<const std::byte, ranking::kCharacterDbRecordSize>(bytes_.data(), bytes_.size()));
  }

 private:
  std::vector<std::byte> bytes_;
};

}  // namespace kelvash::testing
