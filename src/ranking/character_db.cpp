#include "ranking/character_db.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelvash::ranking {

namespace {

// From the start of a record's tail span to the end of the next record's head.
constexpr std::size_t kTailSpanSize = kCharacterDbRecordSize - kRecordTailStart;
// Whole: records per read (about 1.6 MB), and how far ahead of the read the file is told to
// fetch: deep enough that a disk which serves many requests at once gets many. Not deeper: where
// requests queue up (a capped volume, a FUSE mount past its congestion threshold) the system
// drops read-ahead it cannot queue, and the reads then fetch those bytes themselves in small
// pieces. The fetch is asked for in pieces of one large request each: Linux fetches no more of
// one hint than the larger of the device's request size and its read-ahead (256 KiB on FUSE,
// where a 4 MB hint was seen to fetch its first 256 KiB only; 128 KiB and up elsewhere) and
// leaves the rest to the read, which then waits for it one request at a time. A block device
// merges neighbouring pieces back into its own large requests.
constexpr std::int64_t kWholeRecords = 32;
constexpr std::uint64_t kFetchAheadBytes = 8u << 20;
constexpr std::uint64_t kFetchPieceBytes = 256u << 10;

}  // namespace

CharacterDbReader::CharacterDbReader(platform::IReadOnlyFile& file, IReadModeChooser* chooser)
    : file_(file),
      ownChooser_(chooser ? nullptr
                          : std::make_unique<MeasuredReadModeChooser>(std::function<double()>{},
                                                                      file.ReadsMayWaitForADisk())),
      chooser_(chooser ? *chooser : *ownChooser_),
      buffer_(kCharacterDbRecordSize + kRecordHeadSize) {
  current_ = buffer_.data();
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
  // The header was just read, so a file cache that does not show it cached cannot be asked.
  const platform::ByteRange header{0, kCharacterDbHeaderSize};
  askCache_ = hasHeader_ && file_.CachedRanges(std::span(&header, 1)) == std::size_t{1};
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
  if (askCache_ && index % MeasuredReadModeChooser::kBatchRecords == 0) TellChooserWhatIsCached(index);
  const ReadMode mode = chooser_.ModeFor(index);
  if (index == 0 && mode == ReadMode::Spans) {
    for (std::int64_t i = 0; i < std::min<std::int64_t>(kSpanPrefetchRecords, recordCount_); ++i) PrefetchRecord(i);
  }
  if (mode != mode_) SwitchTo(mode, index);
  const bool complete = mode == ReadMode::Spans ? ReadSpans(index) : ReadWhole(index, mode);
  if (!complete) {
    ended_ = true;
    return false;
  }
  ++recordsRead_;
  if (recordsRead_ >= recordCount_) ended_ = true;
  return true;
}

// What the cache holds of the next batch of records that the reader has not asked the file for:
// past the spans' prefetches, or past what the large reads have fetched ahead (the spans of the
// records just ahead would be found cached because the reader itself asked for them). Asking
// costs a system call per record asked about, and warm every record's share of that counts, so
// only a few records of each batch are asked about.
void CharacterDbReader::TellChooserWhatIsCached(std::int64_t index) {
  constexpr std::int64_t kAskedPerBatch = 4;
  constexpr std::int64_t kBatch = MeasuredReadModeChooser::kBatchRecords;
  std::int64_t first = index;
  if (index > 0 && mode_ == ReadMode::Spans) {
    first = index + kSpanPrefetchRecords;
  } else if (index > 0 && fetchedTo_ > RecordStart(index)) {
    first = static_cast<std::int64_t>((fetchedTo_ - kCharacterDbHeaderSize + kCharacterDbRecordSize - 1) / kCharacterDbRecordSize);
  }
  std::array<platform::ByteRange, kAskedPerBatch> spans{};
  std::size_t asked = 0;
  for (std::int64_t i = first; i < std::min(first + kBatch, std::int64_t{recordCount_}); i += kBatch / kAskedPerBatch) {
    spans[asked++] = {RecordStart(i) + kRecordTailStart, kTailSpanSize + (i + 1 < recordCount_ ? kRecordHeadSize : 0)};
  }
  if (asked == 0) return;
  const auto cached = file_.CachedRanges(std::span(spans.data(), asked));
  if (!cached) {
    askCache_ = false;
    return;
  }
  chooser_.Cached(first, static_cast<std::int64_t>(asked), static_cast<std::int64_t>(*cached));
}

void CharacterDbReader::SwitchTo(ReadMode mode, std::int64_t index) {
  const bool wasSpans = mode_ == ReadMode::Spans;
  mode_ = mode;
  if (mode == ReadMode::Spans) {
    // The large reads may have brought the record's head already; it is read again here, as the
    // file may have changed since.
    nextHeadBytes_ = 0;
    chunkRecords_ = 0;
    file_.ExpectScatteredReads();
    const std::int64_t end = std::min<std::int64_t>(index + kSpanPrefetchRecords, recordCount_);
    for (std::int64_t i = index; i < end; ++i) PrefetchRecord(i);
  } else if (wasSpans) {
    file_.ExpectSequentialReads();
    fetchedTo_ = 0;
  }
}

bool CharacterDbReader::ReadSpans(std::int64_t index) {
  const std::uint64_t start = RecordStart(index);
  std::byte* const record = buffer_.data();
  current_ = record;

  // The head, as far as the previous read brought it, and the rest of it now.
  std::memcpy(record, record + kCharacterDbRecordSize, nextHeadBytes_);
  if (nextHeadBytes_ < kRecordHeadSize) {
    const std::span<std::byte> missing(record + nextHeadBytes_, kRecordHeadSize - nextHeadBytes_);
    if (file_.ReadAt(start + nextHeadBytes_, missing) != missing.size()) return false;
  }

  // The tail to the record's last byte, and the next counted record's head behind it.
  if (index + kSpanPrefetchRecords < recordCount_) PrefetchRecord(index + kSpanPrefetchRecords);
  const bool last = index + 1 >= recordCount_;
  const std::span<std::byte> span(record + kRecordTailStart, kTailSpanSize + (last ? 0 : kRecordHeadSize));
  const std::size_t got = file_.ReadAt(start + kRecordTailStart, span);
  if (got < kTailSpanSize) return false;
  nextHeadBytes_ = got - kTailSpanSize;
  return true;
}

bool CharacterDbReader::ReadWhole(std::int64_t index, ReadMode mode) {
  if (index < chunkFirst_ || index >= chunkFirst_ + chunkRecords_) {
    const std::int64_t records = std::min<std::int64_t>(kWholeRecords, recordCount_ - index);
    const std::uint64_t start = RecordStart(index);
    const std::uint64_t end = RecordStart(index + records);
    // From this read on, as far ahead as the counted records go; on trial only this read, in
    // pieces that the disk may serve side by side.
    const std::uint64_t last = RecordStart(recordCount_);
    const std::uint64_t fetchEnd = std::min(end + (mode == ReadMode::Whole ? kFetchAheadBytes : 0), last);
    fetchedTo_ = std::max(fetchedTo_, start);
    const bool wholeWay = mode != ReadMode::Whole || fetchEnd == last;
    while (fetchedTo_ < fetchEnd && (wholeWay || fetchEnd - fetchedTo_ >= kFetchPieceBytes)) {
      const std::uint64_t piece = std::min(kFetchPieceBytes, fetchEnd - fetchedTo_);
      file_.Prefetch(fetchedTo_, static_cast<std::size_t>(piece));
      fetchedTo_ += piece;
    }
    chunk_.resize(static_cast<std::size_t>(kWholeRecords) * kCharacterDbRecordSize);
    const std::size_t got = file_.ReadAt(start, std::span(chunk_.data(), static_cast<std::size_t>(end - start)));
    if (const auto waited = file_.LastSequentialReadWaited()) chooser_.WholeReadWaited(*waited);
    chunkFirst_ = index;
    chunkRecords_ = static_cast<std::int64_t>(got / kCharacterDbRecordSize);
    if (chunkRecords_ == 0) return false;
    // What lies between the fields of these records is of no further use; on a cold disk the
    // game server did not have it cached either.
    if (mode == ReadMode::Whole) {
      for (std::int64_t i = 0; i < chunkRecords_; ++i) {
        file_.DropFromCache(RecordStart(index + i) + kRecordHeadSize, kRecordTailStart - kRecordHeadSize);
      }
    }
  }
  current_ = chunk_.data() + static_cast<std::size_t>(index - chunkFirst_) * kCharacterDbRecordSize;
  return true;
}

}  // namespace kelvash::ranking
