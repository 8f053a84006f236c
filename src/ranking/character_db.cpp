#include "ranking/character_db.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelvash::ranking {

namespace {

// Records fetched ahead of the one being read: enough to keep a cold disk busy, a few megabytes.
constexpr std::int64_t kPrefetchRecords = 64;
// From the start of a record's tail span to the end of the next record's head.
constexpr std::size_t kTailSpanSize = kCharacterDbRecordSize - kRecordTailStart;

}  // namespace

CharacterDbReader::CharacterDbReader(platform::IReadOnlyFile& file)
    : file_(file), buffer_(kCharacterDbRecordSize + kRecordHeadSize) {
  file_.ExpectScatteredReads();
  // The header and the first record's head in one read.
  std::array<std::byte, kCharacterDbHeaderSize + kRecordHeadSize> start{};
  const std::size_t got = file_.ReadAt(0, start);
  hasHeader_ = got >= kCharacterDbHeaderSize;
  if (hasHeader_) {
    recordCount_ = CharacterDbHeader::Parse(std::span(start).first<kCharacterDbHeaderSize>()).RecordCount;
    nextHeadBytes_ = got - kCharacterDbHeaderSize;
    std::memcpy(buffer_.data() + kCharacterDbRecordSize, start.data() + kCharacterDbHeaderSize, nextHeadBytes_);
  }
  ended_ = !hasHeader_ || recordCount_ <= 0;
  if (!ended_) {
    for (std::int64_t i = 0; i < std::min<std::int64_t>(kPrefetchRecords, recordCount_); ++i) PrefetchRecord(i);
  }
}

std::uint64_t CharacterDbReader::RecordStart(std::int64_t index) const {
  return kCharacterDbHeaderSize + static_cast<std::uint64_t>(index) * kCharacterDbRecordSize;
}

void CharacterDbReader::PrefetchRecord(std::int64_t index) {
  const bool last = index + 1 >= recordCount_;
  file_.Prefetch(RecordStart(index) + kRecordTailStart, kTailSpanSize + (last ? 0 : kRecordHeadSize));
}

bool CharacterDbReader::ReadNext() {
  if (ended_) return false;
  const std::int64_t index = recordsRead_;
  const std::uint64_t start = RecordStart(index);
  std::byte* const record = buffer_.data();

  // The head, as far as the previous read brought it, and the rest of it now.
  std::memcpy(record, record + kCharacterDbRecordSize, nextHeadBytes_);
  if (nextHeadBytes_ < kRecordHeadSize) {
    const std::span<std::byte> missing(record + nextHeadBytes_, kRecordHeadSize - nextHeadBytes_);
    if (file_.ReadAt(start + nextHeadBytes_, missing) != missing.size()) {
      ended_ = true;
      return false;
    }
  }

  // The tail to the record's last byte, and the next counted record's head behind it.
  if (index + kPrefetchRecords < recordCount_) PrefetchRecord(index + kPrefetchRecords);
  const bool last = index + 1 >= recordCount_;
  const std::span<std::byte> span(record + kRecordTailStart, kTailSpanSize + (last ? 0 : kRecordHeadSize));
  const std::size_t got = file_.ReadAt(start + kRecordTailStart, span);
  if (got < kTailSpanSize) {
    ended_ = true;
    return false;
  }
  nextHeadBytes_ = got - kTailSpanSize;

  ++recordsRead_;
  if (recordsRead_ >= recordCount_) ended_ = true;
  return true;
}

}  // namespace kelvash::ranking
