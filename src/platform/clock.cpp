/*
 * Formats local times and shifts them by seconds. The shift goes through a count of days since
 * 1970, so month ends and leap years need no cases of their own. Nothing here reads a clock.
 */
#include "platform/clock.h"

#include <cstdio>

namespace kelvash::platform {

std::string FormatDateTime(const LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::string FormatIso8601(const LocalDateTime& t) {
  // The sign is printed apart: -30 gives "-00:30", where -30 / 60 would lose it.
  const int offset = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
long long DaysFromCivil(long long y, int m, int d) {
  // Years run from March, which puts the leap day last; January and February count to the year
  // before. 2024-03-01 has doy 0 and gives day 19783.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // The last term is 1 only on an era's final day, 146096, and keeps yoe at 399 instead of 400.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

LocalDateTime AddSeconds(const LocalDateTime& t, long long seconds) {
  const long long at = DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second + seconds;
  // Rounds down before 1970 too: -1 gives day -1 and inDay 86399, which is 23:59:59.
  const long long days = (at >= 0 ? at : at - 86399) / 86400;
  const long long inDay = at - days * 86400;
  LocalDateTime out = t;
  CivilFromDays(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(inDay / 3600);
  out.minute = static_cast<int>(inDay / 60 % 60);
  out.second = static_cast<int>(inDay % 60);
  return out;
}

}  // namespace kelvash::platform
