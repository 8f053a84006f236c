#pragma once
// The ranks of a rankings.json read the quick way: only a text laid out exactly as this program
// writes it, byte for byte outside the strings and numbers, is read here; anything else gives
// nullopt and goes to the general reader. What this accepts, the general reader reads the same.

#include <optional>
#include <string_view>

#include "export/ranking_snapshot.h"

namespace kelvash::web {

std::optional<PreviousRanks> ReadRanksAsWritten(std::string_view json);

}  // namespace kelvash::web
