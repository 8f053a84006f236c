#pragma once
// Calendar arithmetic on the local times that computations carry: which local day and hour a
// computation fell on, and how far apart two computations are whatever the offsets they were
// recorded with.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace kelvash::web {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DayNumber(int year, int month, int day);
bool IsValidDate(int year, int month, int day);

// The local calendar day and hour of the time, as counted from 1970-01-01.
std::int64_t LocalDay(const platform::LocalDateTime& t);
std::int64_t LocalHour(const platform::LocalDateTime& t);
// Seconds since 1970-01-01 00:00 UTC.
std::int64_t UtcSeconds(const platform::LocalDateTime& t);

// "yyyy-mm-ddThh:mm:ss+hh:mm" as FormatIso8601 writes it.
std::optional<platform::LocalDateTime> ParseIso8601(std::string_view text);
// "yyyy-mm-dd hh:mm" (or "h:mm" for an hour before 10), what an operator types; seconds are 0
// and the offset is left at 0.
std::optional<platform::LocalDateTime> ParseLocalMinute(std::string_view text);
// "yyyy-mm-dd hh:mm", as the page and the history files show a computation's time.
std::string FormatLocalMinute(const platform::LocalDateTime& t);

}  // namespace kelvash::web
