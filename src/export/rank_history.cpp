#include "export/rank_history.h"

#include <unordered_map>
#include <unordered_set>

#include "export/history_time.h"

namespace kelvash::web {

namespace {

constexpr std::string_view kMagic = "KVRH";
constexpr std::uint16_t kVersion = 1;
constexpr std::int64_t kDaySeconds = 24 * 60 * 60;
// Far above what is ever kept; a count beyond it can only come from a damaged file.
constexpr std::uint32_t kMostComputations = 4096;

std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void Fixed(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void Varint(std::uint64_t value) {
    while (value >= 0x80) {
      out_.push_back(static_cast<char>((value & 0x7F) | 0x80));
      value >>= 7;
    }
    out_.push_back(static_cast<char>(value));
  }
  void SignedVarint(std::int64_t value) {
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
    if (s_.size() - p_ < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(s_[p_++])} << (8 * i);
    return true;
  }
  bool Varint(std::uint64_t& value) {
    value = 0;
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
    return std::hash<std::string>()(c.NameGbk) ^ (std::size_t{c.Occurrence} * 0x9E3779B97F4A7C15ull);
  }
};

bool LastOfItsPeriod(const RankHistory& h, std::size_t i, std::int64_t (*period)(const platform::LocalDateTime&)) {
  return i + 1 == h.Computations.size() || period(h.Computations[i + 1].Time) != period(h.Computations[i].Time);
}

std::optional<std::size_t> NewestAtLeastOlder(const RankHistory& h, std::int64_t seconds) {
  if (h.Computations.size() < 2) return std::nullopt;
  const std::int64_t limit = UtcSeconds(h.Computations.back().Time) - seconds;
  for (std::size_t i = h.Computations.size() - 1; i-- > 0;) {
    if (UtcSeconds(h.Computations[i].Time) <= limit) return i;
  }
  return std::nullopt;
}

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

void Prune(RankHistory& h) {
  const std::size_t count = h.Computations.size();
  if (count <= 2) return;
  const platform::LocalDateTime& now = h.Computations.back().Time;
  const std::int64_t nowSeconds = UtcSeconds(now);
  const std::int64_t today = LocalDay(now);
  std::vector<bool> keep(count, false);
  keep[count - 1] = keep[count - 2] = true;
  for (const std::int64_t span : {kDaySeconds, 7 * kDaySeconds}) {
    if (const auto i = NewestAtLeastOlder(h, span)) keep[*i] = true;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const platform::LocalDateTime& t = h.Computations[i].Time;
    if (UtcSeconds(t) > nowSeconds - kDaySeconds && LastOfItsPeriod(h, i, LocalHour)) keep[i] = true;
    if (LocalDay(t) > today - kHistoryDays && LastOfItsPeriod(h, i, LocalDay)) keep[i] = true;
  }
  KeepOnly(h, keep);
}

}  // namespace

std::uint64_t Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

ComputedRanks RanksOf(const ExportSnapshot& snapshot) {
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
  for (const HistoryStamp& stamp : history.Computations) {
    const platform::LocalDateTime& t = stamp.Time;
    w.Fixed(static_cast<std::uint64_t>(t.year), 2);
    for (const int part : {t.month, t.day, t.hour, t.minute, t.second}) w.Fixed(static_cast<std::uint64_t>(part), 1);
    w.Fixed(static_cast<std::uint16_t>(static_cast<std::int16_t>(t.utcOffsetMinutes)), 2);
    w.Fixed(stamp.PageFingerprint, 8);
  }
  for (const RankingHistory& r : history.Rankings) {
    w.Varint(r.Characters.size());
    for (std::size_t c = 0; c < r.Characters.size(); ++c) {
      const RankedCharacter& character = r.Characters[c];
      w.Varint(character.NameGbk.size());
      out += character.NameGbk;
      w.Varint(character.Occurrence);
      // Ranks change little from one computation to the next: each is stored as the step from
      // the one before.
      std::int64_t before = 0;
      for (const auto& column : r.Ranks) {
        w.SignedVarint(static_cast<std::int64_t>(column[c]) - before);
        before = column[c];
      }
    }
  }
  const std::uint32_t sum = Checksum(out);
  w.Fixed(sum, 4);
  return out;
}

std::optional<RankHistory> DecodeHistory(std::string_view bytes) {
  if (bytes.size() < kMagic.size() + 8 || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader tail(bytes.substr(body.size()));
  std::uint64_t sum = 0;
  if (!tail.Fixed(sum, 4) || sum != Checksum(body)) return std::nullopt;

  Reader in(body.substr(kMagic.size()));
  std::uint64_t version = 0;
  std::uint64_t count = 0;
  if (!in.Fixed(version, 2) || version != kVersion || !in.Fixed(count, 2) || count > kMostComputations) {
    return std::nullopt;
  }
  RankHistory history;
  for (std::uint64_t i = 0; i < count; ++i) {
    HistoryStamp stamp;
    std::uint64_t year = 0, offset = 0;
    std::array<std::uint64_t, 5> parts{};
    if (!in.Fixed(year, 2)) return std::nullopt;
    for (auto& part : parts) {
      if (!in.Fixed(part, 1)) return std::nullopt;
    }
    if (!in.Fixed(offset, 2) || !in.Fixed(stamp.PageFingerprint, 8)) return std::nullopt;
    platform::LocalDateTime& t = stamp.Time;
    t = {static_cast<int>(year), static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]),
         static_cast<int>(parts[3]), static_cast<int>(parts[4]),
         static_cast<std::int16_t>(static_cast<std::uint16_t>(offset))};
    if (!IsValidDate(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59 ||
        (!history.Computations.empty() && UtcSeconds(history.Computations.back().Time) > UtcSeconds(t))) {
      return std::nullopt;
    }
    history.Computations.push_back(stamp);
  }
  for (RankingHistory& r : history.Rankings) {
    std::uint64_t characters = 0;
    // Each character takes at least two bytes and one per computation: a count beyond what the
    // bytes can hold is damage, and is refused before anything is allocated for it.
    if (!in.Varint(characters) || characters > bytes.size() / (2 + count)) return std::nullopt;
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
      if (!seen.insert(character).second) return std::nullopt;
      std::int64_t rank = 0;
      for (std::uint64_t i = 0; i < count; ++i) {
        std::int64_t step = 0;
        if (!in.SignedVarint(step)) return std::nullopt;
        rank += step;
        if (rank < 0 || rank > UINT32_MAX) return std::nullopt;
        r.Ranks[i][c] = static_cast<std::uint32_t>(rank);
      }
    }
  }
  if (!in.AtEnd()) return std::nullopt;
  return history;
}

void DropNewest(RankHistory& history) {
  if (history.Computations.empty()) return;
  std::vector<bool> keep(history.Computations.size(), true);
  keep.back() = false;
  KeepOnly(history, keep);
}

void RecordComputation(RankHistory& history, const HistoryStamp& stamp, const ComputedRanks& ranks) {
  while (!history.Computations.empty() &&
         UtcSeconds(history.Computations.back().Time) > UtcSeconds(stamp.Time)) {
    DropNewest(history);
  }
  history.Computations.push_back(stamp);
  for (std::size_t r = 0; r < ranks.size(); ++r) {
    RankingHistory& ranking = history.Rankings[r];
    std::unordered_map<RankedCharacter, std::size_t, CharacterHash> known;
    known.reserve(ranking.Characters.size() + ranks[r].size());
    for (std::size_t c = 0; c < ranking.Characters.size(); ++c) known.emplace(ranking.Characters[c], c);
    std::vector<std::uint32_t> column(ranking.Characters.size(), 0);
    std::unordered_map<std::string_view, std::uint32_t> occurrences;
    for (const auto& [name, rank] : ranks[r]) {
      RankedCharacter character{name, occurrences[name]++};
      const auto [it, added] = known.emplace(character, ranking.Characters.size());
      if (added) {
        ranking.Characters.push_back(std::move(character));
        column.push_back(0);
      }
      column[it->second] = rank;
    }
    for (auto& older : ranking.Ranks) older.resize(ranking.Characters.size(), 0);
    ranking.Ranks.push_back(std::move(column));
  }
  Prune(history);
}

std::optional<std::size_t> BaselineComputation(const RankHistory& history, Baseline baseline) {
  switch (baseline) {
    case Baseline::Previous:
      if (history.Computations.size() < 2) return std::nullopt;
      return history.Computations.size() - 2;
    case Baseline::OneDay: return NewestAtLeastOlder(history, kDaySeconds);
    case Baseline::SevenDays: return NewestAtLeastOlder(history, 7 * kDaySeconds);
  }
  return std::nullopt;
}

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

std::vector<std::size_t> ChartComputations(const RankHistory& history) {
  std::vector<std::size_t> chart;
  if (history.Computations.empty()) return chart;
  const std::int64_t today = LocalDay(history.Computations.back().Time);
  for (std::size_t i = 0; i < history.Computations.size(); ++i) {
    if (LocalDay(history.Computations[i].Time) > today - kHistoryDays && LastOfItsPeriod(history, i, LocalDay)) {
      chart.push_back(i);
    }
  }
  return chart;
}

}  // namespace kelvash::web
