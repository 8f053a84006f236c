#pragma once
// One character's place in one ranking, exactly as the game server receives it: 21 packed
// little-endian bytes. The publication copies these bytes unchanged, so the layout is fixed.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvash::ranking {

inline constexpr std::size_t kRankEntryNameCapacity = 14;

#pragma pack(push, 1)
struct RankEntry {
  std::uint8_t NameLength;              // 0..14
  char NameText[kRankEntryNameCapacity];  // GBK; the bytes after the name are 0
  std::uint8_t Job;
  std::uint8_t Gender;
  std::uint32_t Value;  // little-endian on the wire; the host order below guarantees it
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little,
              "RankEntry is sent as raw bytes and must be little-endian in memory");
static_assert(sizeof(RankEntry) == 21);
static_assert(offsetof(RankEntry, NameLength) == 0);
static_assert(offsetof(RankEntry, NameText) == 1);
static_assert(offsetof(RankEntry, Job) == 15);
static_assert(offsetof(RankEntry, Gender) == 16);
static_assert(offsetof(RankEntry, Value) == 17);

// The name is cut to its first 14 bytes (a two-byte character on the cut keeps its lead byte,
// as the wire format counts bytes) and zero-filled to the end of the field.
RankEntry MakeRankEntry(std::string_view name, std::uint8_t job, std::uint8_t gender,
                        std::uint32_t value);

inline std::string_view EntryName(const RankEntry& entry) {
  const std::size_t n = entry.NameLength <= kRankEntryNameCapacity ? entry.NameLength
                                                                   : kRankEntryNameCapacity;
  return {entry.NameText, n};
}

inline std::span<const std::byte, sizeof(RankEntry)> EntryBytes(const RankEntry& entry) {
  return std::span<const std::byte, sizeof(RankEntry)>(reinterpret_cast<const std::byte*>(&entry),
                                                       sizeof(RankEntry));
}

}  // namespace kelvash::ranking
