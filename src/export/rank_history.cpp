/*
 * Keeps past ranks on a timeline, thins it out, and turns it into bytes and back. Each ranking
 * holds a list of characters and one column of ranks per computation; a column is as long as that
 * list, and 0 in it means unlisted. RecordComputation passes new ranks to AddComputation, which
 * ends in Prune; KeepOnly does the cutting. Computations stay in order of UTC time, on which the
 * backward scans rest. Indexes of computations and characters hold only until the next change.
 */
#include "export/rank_history.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "export/history_time.h"

namespace kelvash::web {

namespace {

constexpr std::string_view kMagic = "KVRH";
// DecodeHistory refuses any other number, so a change to the byte layout needs a new one here.
constexpr std::uint16_t kVersion = 2;
constexpr std::int64_t kHourSeconds = 60 * 60;
constexpr std::int64_t kDaySeconds = 24 * kHourSeconds;
// Far above what is ever kept; a count beyond it can only come from a damaged file.
constexpr std::uint32_t kMostComputations = 4096;
// Ranks held in memory for one ranking: far above 300 computations of 65,535 rows and as many
// characters again that came and went.
constexpr std::uint64_t kMostRanksPerRanking = std::uint64_t{1} << 26;

// 32-bit FNV-1a, there to notice accidental damage. The cast to unsigned char keeps bytes from
// 0x80 up from spreading their sign over the upper bits.
std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// Appends numbers to a string it does not own, in a byte order that does not depend on the
// machine. Reader mirrors each method, so the two must change together.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void Fixed(std::uint64_t value, int bytes) {
    // Lowest byte first; anything above `bytes` bytes is cut off.
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
  void Varint(std::uint64_t value) {
    while (value >= 0x80) {
      out_.push_back(static_cast<char>((value & 0x7F) | 0x80));
      value >>= 7;
    }
    out_.push_back(static_cast<char>(value));
  }
  void SignedVarint(std::int64_t value) {
    // Moves the sign into the lowest bit so that small steps either way stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    Varint((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
  }

 private:
  std::string& out_;
};

// Every read fails for good once the bytes run out.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : s_(bytes) {}
  bool Fixed(std::uint64_t& value, int bytes) {
    // Compares with what is left rather than adding to p_, so a huge count from a damaged file
    // cannot overflow the test.
    if (s_.size() - p_ < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(s_[p_++])} << (8 * i);
    return true;
  }
  bool Varint(std::uint64_t& value) {
    value = 0;
    // Ten bytes are enough for 64 bits; a number that still continues after them is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ >= s_.size()) return false;
      const auto byte = static_cast<unsigned char>(s_[p_++]);
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }
  bool SignedVarint(std::int64_t& value) {
    std::uint64_t raw = 0;
    if (!Varint(raw)) return false;
    // Undoes the writer's folding: 3 gives 1 ^ -1 = -2.
    value = static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
    return true;
  }
  bool Bytes(std::string& out, std::size_t count) {
    if (s_.size() - p_ < count) return false;
    out.assign(s_.substr(p_, count));
    p_ += count;
    return true;
  }
  bool AtEnd() const { return p_ == s_.size(); }

 private:
  std::string_view s_;
  std::size_t p_ = 0;
};

struct CharacterHash {
  std::size_t operator()(const RankedCharacter& c) const {
    // Mixing in the occurrence spreads rows that share a name over different hash values.
    return std::hash<std::string>()(c.NameGbk) ^ (std::size_t{c.Occurrence} * 0x9E3779B97F4A7C15ull);
  }
};

std::int64_t Seconds(const RankHistory& h, std::size_t i) { return UtcSeconds(h.Computations[i].Time); }

std::int64_t UtcHour(const platform::LocalDateTime& t) {
  const std::int64_t s = UtcSeconds(t);
  // Rounds down before 1970 as well: -1 belongs to hour -1, where plain division would put it in
  // hour 0.
  return (s >= 0 ? s : s - 3599) / 3600;
}

// Whether computation i is the last of its period among the first `end` computations.
bool LastOfItsPeriod(const RankHistory& h, std::size_t i, std::size_t end,
                     std::int64_t (*period)(const platform::LocalDateTime&)) {
  // The test against `end` comes first, so the next computation is read only where there is one.
  // Periods are compared with the direct neighbour alone.
  return i + 1 == end || period(h.Computations[i + 1].Time) != period(h.Computations[i].Time);
}

// Among the computations before `newest`, the one nearest to `target` seconds that `accept`
// takes; of two equally near, the older.
template <typename Accept>
std::optional<std::size_t> Nearest(const RankHistory& h, std::size_t newest, std::int64_t target, Accept accept) {
  std::optional<std::size_t> best;
  std::int64_t bestDistance = 0;
  for (std::size_t i = 0; i < newest; ++i) {
    const std::int64_t distance = Seconds(h, i) > target ? Seconds(h, i) - target : target - Seconds(h, i);
    if (!accept(i, distance)) continue;
    if (!best || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

std::optional<std::size_t> NewestAtLeastOlder(const RankHistory& h, std::size_t newest, std::int64_t seconds) {
  const std::int64_t limit = Seconds(h, newest) - seconds;
  for (std::size_t i = newest; i-- > 0;) {
    if (Seconds(h, i) <= limit) return i;
  }
  return std::nullopt;
}

// For the day spans, a computation close enough to the exact target wins, then for seven days the
// nearest on that local day, and last the newest that is at least the span old. With computations
// 20 and 30 hours back, both outside the tolerance, OneDay takes the one at 30 hours, though 20 is
// nearer to 24.
std::optional<std::size_t> BaselineOf(const RankHistory& h, std::size_t newest, Baseline baseline) {
  if (baseline == Baseline::Previous) return newest == 0 ? std::nullopt : std::optional<std::size_t>(newest - 1);
  const int days = baseline == Baseline::OneDay ? 1 : 7;
  const std::int64_t span = days * kDaySeconds;
  const std::int64_t target = Seconds(h, newest) - span;
  const auto withinTolerance = [](std::size_t, std::int64_t distance) { return distance <= kBaselineToleranceSeconds; };
  if (const auto near = Nearest(h, newest, target, withinTolerance)) return near;
  if (baseline == Baseline::SevenDays) {
    // A computation on the same local day a week ago counts even when its hour differs, and so may
    // be somewhat younger than seven full days.
    const std::int64_t day = LocalDay(h.Computations[newest].Time) - days;
    const auto sameDay = [&h, day](std::size_t i, std::int64_t) { return LocalDay(h.Computations[i].Time) == day; };
    if (const auto onTheDay = Nearest(h, newest, target, sameDay)) return onTheDay;
  }
  return NewestAtLeastOlder(h, newest, span);
}

// `keep` needs one entry per computation. Stamps, columns and characters are cut together, so that
// every column still matches the character list afterwards.
void KeepOnly(RankHistory& h, const std::vector<bool>& keep) {
  std::vector<HistoryStamp> stamps;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (keep[i]) stamps.push_back(h.Computations[i]);
  }
  h.Computations = std::move(stamps);
  for (RankingHistory& r : h.Rankings) {
    std::vector<std::vector<std::uint32_t>> columns;
    for (std::size_t i = 0; i < keep.size(); ++i) {
      if (keep[i]) columns.push_back(std::move(r.Ranks[i]));
    }
    // A character listed in none of the kept computations has nothing left to show.
    std::vector<bool> listed(r.Characters.size(), false);
    for (const auto& column : columns) {
      for (std::size_t c = 0; c < column.size(); ++c) listed[c] = listed[c] || column[c] != 0;
    }
    std::size_t kept = 0;
    for (std::size_t c = 0; c < r.Characters.size(); ++c) {
      if (!listed[c]) continue;
      // Characters slide left in place and keep their order. `kept` never passes `c`, so nothing
      // is overwritten before it is read: if only the middle one of three goes, the third moves to
      // place 1.
      if (kept != c) {
        r.Characters[kept] = std::move(r.Characters[c]);
        for (auto& column : columns) column[kept] = column[c];
      }
      ++kept;
    }
    r.Characters.resize(kept);
    for (auto& column : columns) column.resize(kept);
    r.Ranks = std::move(columns);
  }
}

// What the history keeps while computation `newest` is its newest.
void MarkKept(const RankHistory& h, std::size_t newest, std::vector<bool>& keep) {
  const std::int64_t nowSeconds = Seconds(h, newest);
  const std::int64_t today = LocalDay(h.Computations[newest].Time);
  keep[newest] = true;
  if (newest > 0) keep[newest - 1] = true;
  for (const Baseline b : {Baseline::OneDay, Baseline::SevenDays}) {
    if (const auto i = BaselineOf(h, newest, b)) keep[*i] = true;
  }
  // Any computation of the last 7 days and an hour may yet be the 7天 baseline of a later one.
  const std::int64_t hourlySince = nowSeconds - 7 * kDaySeconds - kBaselineToleranceSeconds;
  for (std::size_t i = 0; i < newest; ++i) {
    const platform::LocalDateTime& t = h.Computations[i].Time;
    // Ends the periods at `newest`, so that later computations have no say when this runs for the
    // one before the last. Of computations at 10:05, 10:40 and 11:10 UTC, this rule keeps 10:40
    // and 11:10.
    if (Seconds(h, i) >= hourlySince && LastOfItsPeriod(h, i, newest + 1, UtcHour)) keep[i] = true;
    // The strict comparison makes today one of the kHistoryDays days. ChartComputations selects by
    // the same rule, so pruning must go on keeping at least these.
    if (LocalDay(t) > today - kHistoryDays && LastOfItsPeriod(h, i, newest + 1, LocalDay)) keep[i] = true;
  }
}

void Prune(RankHistory& h) {
  const std::size_t count = h.Computations.size();
  // The newest two are kept in any case, and the subtractions below need at least two
  // computations.
  if (count <= 2) return;
  std::vector<bool> keep(count, false);
  MarkKept(h, count - 1, keep);
  // What the one before kept stays too: a newest computation at a wrong time, far ahead, cuts
  // nothing that the next right one still needs.
  MarkKept(h, count - 2, keep);
  KeepOnly(h, keep);
}

void DropOldest(RankHistory& h, std::size_t count) {
  std::vector<bool> keep(h.Computations.size(), true);
  for (std::size_t i = 0; i < count && i < keep.size(); ++i) keep[i] = false;
  KeepOnly(h, keep);
}

void WriteTime(Writer& w, const platform::LocalDateTime& t) {
  w.Fixed(static_cast<std::uint64_t>(t.year), 2);
  for (const int part : {t.month, t.day, t.hour, t.minute, t.second}) w.Fixed(static_cast<std::uint64_t>(part), 1);
  // A negative offset is stored as its 16-bit pattern, -300 as 65236; ReadTime casts it back to a
  // signed 16-bit value.
  w.Fixed(static_cast<std::uint16_t>(static_cast<std::int16_t>(t.utcOffsetMinutes)), 2);
}

bool ReadTime(Reader& in, platform::LocalDateTime& t) {
  std::uint64_t year = 0, offset = 0;
  std::array<std::uint64_t, 5> parts{};
  if (!in.Fixed(year, 2)) return false;
  for (auto& part : parts) {
    if (!in.Fixed(part, 1)) return false;
  }
  if (!in.Fixed(offset, 2)) return false;
  t = {static_cast<int>(year), static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]),
       static_cast<int>(parts[3]), static_cast<int>(parts[4]),
       static_cast<std::int16_t>(static_cast<std::uint16_t>(offset))};
  // A byte can hold a month 13 or an hour 200, so the ranges are checked before any calendar
  // arithmetic sees them.
  return IsValidDate(t.year, t.month, t.day) && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

}  // namespace

// 64-bit FNV-1a. Its constants are fixed, so equal bytes give the same value in every run, and the
// value can be stored.
std::uint64_t Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

ComputedRanks RanksOf(const ExportSnapshot& snapshot) {
  // Rows keep their order, since AddComputation tells rows of the same name apart by the order in
  // which they come.
  ComputedRanks ranks;
  for (std::size_t r = 0; r < ranks.size(); ++r) {
    ranks[r].reserve(snapshot.Rankings[r].Rows.size());
    for (const ExportRow& row : snapshot.Rankings[r].Rows) {
      ranks[r].emplace_back(row.NameGbk, static_cast<std::uint32_t>(row.Rank));
    }
  }
  return ranks;
}

std::string EncodeHistory(const RankHistory& history) {
  std::string out(kMagic);
  Writer w(out);
  w.Fixed(kVersion, 2);
  w.Fixed(history.Computations.size(), 2);
  // Bit 0 is the export flag; bit 1 says that a held-back time follows the fingerprint.
  // DecodeHistory refuses flags above 3.
  w.Fixed((history.NewestAddedByLastExport ? 1u : 0u) | (history.HeldBackSince ? 2u : 0u), 1);
  w.Fixed(history.PublishedFingerprint, 8);
  if (history.HeldBackSince) WriteTime(w, *history.HeldBackSince);
  for (const HistoryStamp& stamp : history.Computations) WriteTime(w, stamp.Time);
  for (const RankingHistory& r : history.Rankings) {
    w.Varint(r.Characters.size());
    for (std::size_t c = 0; c < r.Characters.size(); ++c) {
      const RankedCharacter& character = r.Characters[c];
      w.Varint(character.NameGbk.size());
      out += character.NameGbk;
      w.Varint(character.Occurrence);
      // Ranks change little from one computation to the next: each is stored as the step from
      // the one before, and a step of 0 with the count of further 0 steps after it, as a
      // character keeps its rank, or stays unlisted, for long runs.
      std::int64_t before = 0;
      // Ranks 5, 5, 5, 3 give step 5, step 0 with a run of 1, then step -2, which makes the four
      // bytes 0A 00 01 03.
      for (std::size_t i = 0; i < r.Ranks.size(); ++i) {
        const std::int64_t step = static_cast<std::int64_t>(r.Ranks[i][c]) - before;
        w.SignedVarint(step);
        before = r.Ranks[i][c];
        if (step != 0) continue;
        std::size_t run = 0;
        while (i + 1 < r.Ranks.size() && r.Ranks[i + 1][c] == before) {
          ++run;
          ++i;
        }
        w.Varint(run);
      }
    }
  }
  // Taken over everything written so far, the magic included, and before its own four bytes are
  // appended.
  const std::uint32_t sum = Checksum(out);
  w.Fixed(sum, 4);
  return out;
}

// Shrinks the caller's history along with the bytes, so both still agree. The last two
// computations always stay, so the result can exceed `limit`.
std::string EncodeHistoryWithin(RankHistory& history, std::size_t limit) {
  for (;;) {
    std::string bytes = EncodeHistory(history);
    const std::size_t count = history.Computations.size();
    if (bytes.size() <= limit || count <= 2) return bytes;
    // As many of the oldest as their share of the bytes says, and at least one.
    const std::size_t each = std::max<std::size_t>(1, bytes.size() / count);
    // With 1000 bytes, 10 computations and a limit of 850, each counts for 100 bytes and 150 / 100
    // + 1 = 2 are dropped. Shares are only an estimate, so the loop encodes and measures again.
    DropOldest(history, std::min(count - 2, (bytes.size() - limit) / each + 1));
  }
}

// Gives a whole history or nothing. The checksum is compared before any field is read, and the
// checks after it still refuse values that the rest of the code could not work with.
std::optional<RankHistory> DecodeHistory(std::string_view bytes) {
  // The minimum length also makes it valid to split off the last four bytes as the checksum.
  if (bytes.size() < kMagic.size() + 8 || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader tail(bytes.substr(body.size()));
  std::uint64_t sum = 0;
  if (!tail.Fixed(sum, 4) || sum != Checksum(body)) return std::nullopt;

  Reader in(body.substr(kMagic.size()));
  std::uint64_t version = 0;
  std::uint64_t count = 0;
  std::uint64_t flags = 0;
  if (!in.Fixed(version, 2) || version != kVersion || !in.Fixed(count, 2) || count > kMostComputations ||
      !in.Fixed(flags, 1) || flags > 3) {
    return std::nullopt;
  }
  RankHistory history;
  history.NewestAddedByLastExport = (flags & 1) != 0;
  if (!in.Fixed(history.PublishedFingerprint, 8)) return std::nullopt;
  if ((flags & 2) != 0) {
    platform::LocalDateTime heldBack;
    if (!ReadTime(in, heldBack)) return std::nullopt;
    history.HeldBackSince = heldBack;
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    HistoryStamp stamp;
    // Times must not run backwards, because CountAfter stops at the first computation that is not
    // later. Equal times are accepted.
    if (!ReadTime(in, stamp.Time) ||
        (!history.Computations.empty() && UtcSeconds(history.Computations.back().Time) > UtcSeconds(stamp.Time))) {
      return std::nullopt;
    }
    history.Computations.push_back(stamp);
  }
  for (RankingHistory& r : history.Rankings) {
    std::uint64_t characters = 0;
    // Each character takes at least three bytes: a count beyond what the bytes can hold is
    // damage, and is refused before anything is allocated for it.
    if (!in.Varint(characters) || characters > bytes.size() / 3 || characters * count > kMostRanksPerRanking) {
      return std::nullopt;
    }
    r.Characters.resize(characters);
    r.Ranks.assign(count, std::vector<std::uint32_t>(characters, 0));
    std::unordered_set<RankedCharacter, CharacterHash> seen;
    for (std::size_t c = 0; c < characters; ++c) {
      std::uint64_t length = 0, occurrence = 0;
      RankedCharacter& character = r.Characters[c];
      if (!in.Varint(length) || length > 255 || !in.Bytes(character.NameGbk, length) || !in.Varint(occurrence) ||
          occurrence > UINT32_MAX) {
        return std::nullopt;
      }
      character.Occurrence = static_cast<std::uint32_t>(occurrence);
      // Name and occurrence together identify one column entry, so a second character with the
      // same pair is refused.
      if (!seen.insert(character).second) return std::nullopt;
      std::int64_t rank = 0;
      for (std::uint64_t i = 0; i < count; ++i) {
        std::int64_t step = 0;
        if (!in.SignedVarint(step)) return std::nullopt;
        rank += step;
        if (rank < 0 || rank > UINT32_MAX) return std::nullopt;
        r.Ranks[i][c] = static_cast<std::uint32_t>(rank);
        if (step != 0) continue;
        std::uint64_t run = 0;
        // After place i only count - 1 - i places remain, and the limit keeps ++i below inside the
        // columns: with 4 computations and i at 1, a run may be 2 at most.
        if (!in.Varint(run) || run > count - 1 - i) return std::nullopt;
        for (; run > 0; --run) r.Ranks[++i][c] = static_cast<std::uint32_t>(rank);
      }
    }
  }
  // Bytes left over mean that the content does not match its own counts.
  if (!in.AtEnd()) return std::nullopt;
  return history;
}

void DropNewest(RankHistory& history) {
  if (history.Computations.empty()) return;
  std::vector<bool> keep(history.Computations.size(), true);
  keep.back() = false;
  KeepOnly(history, keep);
}

// Scans from the newest back and stops at the first that is not later. A computation at exactly
// `time` is not counted.
std::size_t CountAfter(const RankHistory& history, const platform::LocalDateTime& time) {
  const std::int64_t seconds = UtcSeconds(time);
  std::size_t later = 0;
  for (std::size_t i = history.Computations.size(); i-- > 0 && Seconds(history, i) > seconds;) ++later;
  return later;
}

// The count is taken once, before the first drop. What Prune removed earlier does not come back.
void DiscardAfter(RankHistory& history, const platform::LocalDateTime& time) {
  for (std::size_t later = CountAfter(history, time); later > 0; --later) DropNewest(history);
}

void AddComputation(RankHistory& history, const platform::LocalDateTime& time, const ComputedRanks& ranks) {
  // Later computations go first, so that the new one can be appended at the end without breaking
  // the time order.
  DiscardAfter(history, time);
  history.HeldBackSince.reset();
  history.Computations.push_back({time});
  for (std::size_t r = 0; r < ranks.size(); ++r) {
    RankingHistory& ranking = history.Rankings[r];
    std::unordered_map<RankedCharacter, std::size_t, CharacterHash> known;
    known.reserve(ranking.Characters.size() + ranks[r].size());
    for (std::size_t c = 0; c < ranking.Characters.size(); ++c) known.emplace(ranking.Characters[c], c);
    std::vector<std::uint32_t> column(ranking.Characters.size(), 0);
    std::unordered_map<std::string_view, std::uint32_t> occurrences;
    for (const auto& [name, rank] : ranks[r]) {
      // Rows named A, B, A become A 0, B 0 and A 1. The numbers start afresh for each ranking and
      // computation, so the second A is matched with the second A of earlier ones.
      RankedCharacter character{name, occurrences[name]++};
      // Offers the next free place: a known character keeps its old index, and a new one takes
      // this place and is appended to both lists at once.
      const auto [it, added] = known.emplace(character, ranking.Characters.size());
      if (added) {
        ranking.Characters.push_back(std::move(character));
        column.push_back(0);
      }
      column[it->second] = rank;
    }
    // Older columns get 0 for the characters that are new now. Known characters missing from this
    // computation already have 0 in the new column.
    for (auto& older : ranking.Ranks) older.resize(ranking.Characters.size(), 0);
    ranking.Ranks.push_back(std::move(column));
  }
  Prune(history);
}

// A time that would wipe out two or more later computations is held back until such times have
// gone on for an hour. With 10:00, 11:00 and 12:00 stored, 9:30 is held back, 10:00 is still
// refused, and 10:30 is accepted and removes 11:00 and 12:00. If just one is later, it is replaced
// at once. HeldBackSince can change even when the result is false, so the history has to be saved
// then too.
bool RecordComputation(RankHistory& history, const platform::LocalDateTime& time, const ComputedRanks& ranks) {
  if (CountAfter(history, time) >= 2) {
    const std::int64_t seconds = UtcSeconds(time);
    // A time earlier than the held-back one starts the hour again from there.
    if (!history.HeldBackSince || seconds < UtcSeconds(*history.HeldBackSince)) {
      history.HeldBackSince = time;
      return false;
    }
    if (seconds < UtcSeconds(*history.HeldBackSince) + kHourSeconds) return false;
  }
  AddComputation(history, time, ranks);
  return true;
}

std::optional<std::size_t> BaselineComputation(const RankHistory& history, Baseline baseline) {
  if (history.Computations.empty()) return std::nullopt;
  return BaselineOf(history, history.Computations.size() - 1, baseline);
}

// `computation` must be an index into the current Computations. Each name maps to its ranks by
// occurrence, with 0 where an occurrence was unlisted.
PreviousRanks RanksAt(const RankHistory& history, std::size_t computation) {
  PreviousRanks ranks;
  for (std::size_t r = 0; r < ranks.size(); ++r) {
    const RankingHistory& ranking = history.Rankings[r];
    const auto& column = ranking.Ranks[computation];
    for (std::size_t c = 0; c < ranking.Characters.size(); ++c) {
      if (column[c] == 0) continue;
      std::vector<int>& rows = ranks[r][ranking.Characters[c].NameGbk];
      const std::size_t k = ranking.Characters[c].Occurrence;
      if (rows.size() <= k) rows.resize(k + 1, 0);
      rows[k] = static_cast<int>(column[c]);
    }
  }
  return ranks;
}

// Returns indexes from oldest to newest, one for each run of computations on the same local day.
// The newest computation always ends the list, standing for today.
std::vector<std::size_t> ChartComputations(const RankHistory& history) {
  std::vector<std::size_t> chart;
  if (history.Computations.empty()) return chart;
  const std::int64_t today = LocalDay(history.Computations.back().Time);
  for (std::size_t i = 0; i < history.Computations.size(); ++i) {
    if (LocalDay(history.Computations[i].Time) > today - kHistoryDays && LastOfItsPeriod(history, i, history.Computations.size(), LocalDay)) {
      chart.push_back(i);
    }
  }
  return chart;
}

}  // namespace kelvash::web
