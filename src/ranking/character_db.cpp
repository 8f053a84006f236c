#include "ranking/character_db.h"

#include <array>

namespace kelvash::ranking {

CharacterDbReader::CharacterDbReader(platform::IReadOnlyFile& file)
    : file_(file), buffer_(kCharacterDbRecordSize) {
  std::array<std::byte, kCharacterDbHeaderSize> header{};
  hasHeader_ = file_.Read(header) == header.size();
  if (hasHeader_) recordCount_ = CharacterDbHeader::Parse(header).RecordCount;
  ended_ = !hasHeader_ || recordCount_ <= 0;
}

bool CharacterDbReader::ReadNext() {
  if (ended_) return false;
  if (file_.Read(buffer_) != buffer_.size()) {
    ended_ = true;
    return false;
  }
  ++recordsRead_;
  if (recordsRead_ >= recordCount_) ended_ = true;
  return true;
}

}  // namespace kelvash::ranking
