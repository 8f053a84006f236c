/*
 * Turns dates into day counts and recorded local times into hours or UTC seconds, and reads and
 * writes their text forms. DayNumber is the base of the arithmetic. Both parsers share
 * DateAndMinute, which accepts longer text, so each checks the exact length itself.
 */
#include "export/history_time.h"

#include <cstdio>
#include <string>

namespace kelvash::web {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `digits` decimal digits at `at`.
bool Digits(std::string_view text, std::size_t at, std::size_t digits, int& out) {
  if (at + digits > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// "yyyy-mm-dd?hh:mm" with the given separator between date and time.
bool DateAndMinute(std::string_view text, char separator, platform::LocalDateTime& t) {
  return text.size() >= 16 && Digits(text, 0, 4, t.year) && text[4] == '-' && Digits(text, 5, 2, t.month) &&
         text[7] == '-' && Digits(text, 8, 2, t.day) && text[10] == separator && Digits(text, 11, 2, t.hour) &&
         text[13] == ':' && Digits(text, 14, 2, t.minute) && IsValidDate(t.year, t.month, t.day) && t.hour < 24 &&
         t.minute < 60;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  // The month is tested before DaysInMonth uses it as an array index.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

std::int64_t DayNumber(int year, int month, int day) {
  // Counted in years that start on 1 March, so that the leap day is the last of its year.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too, so that yearOfEra stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  // March counts as month 0 and February as 11. The fraction reproduces the uneven month lengths:
  // 1 March gives 0, 1 April (153 + 2) / 5 = 31.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years have 146097 days, and the last number moves day 0 to 1970-01-01. That date gives era
  // 4 and day 135080 of it: 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

std::int64_t LocalDay(const platform::LocalDateTime& t) { return DayNumber(t.year, t.month, t.day); }

std::int64_t LocalHour(const platform::LocalDateTime& t) { return LocalDay(t) * 24 + t.hour; }

std::int64_t UtcSeconds(const platform::LocalDateTime& t) {
  // The offset is subtracted because local time runs ahead of UTC by it: 08:00 on 1970-01-01 at
  // +480 minutes gives 0.
  return ((LocalDay(t) * 24 + t.hour) * 60 + t.minute - t.utcOffsetMinutes) * 60 + t.second;
}

std::optional<platform::LocalDateTime> ParseIso8601(std::string_view text) {
  platform::LocalDateTime t;
  int offsetHours = 0;
  int offsetMinutes = 0;
  if (text.size() != 25 || !DateAndMinute(text, 'T', t) || text[16] != ':' || !Digits(text, 17, 2, t.second) ||
      t.second > 59 || (text[19] != '+' && text[19] != '-') || !Digits(text, 20, 2, offsetHours) ||
      text[22] != ':' || !Digits(text, 23, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
    return std::nullopt;
  }
  t.utcOffsetMinutes = (text[19] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
  return t;
}

std::optional<platform::LocalDateTime> ParseLocalMinute(std::string_view text) {
  platform::LocalDateTime t;
  // An hour before 10 may be written with one digit, as "9:00".
  std::string padded;
  // "2024-05-01 9:00" has 15 characters with the colon at 12, and becomes "2024-05-01 09:00".
  // `padded` lives outside this block because `text` then points into it.
  if (text.size() == 15 && text[12] == ':') {
    padded = std::string(text.substr(0, 11)) + "0" + std::string(text.substr(11));
    text = padded;
  }
  if (text.size() != 16 || !DateAndMinute(text, ' ', t)) return std::nullopt;
  return t;
}

std::string FormatLocalMinute(const platform::LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  return text;
}

}  // namespace kelvash::web
