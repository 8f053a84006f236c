/*
 * Formats a LocalDateTime as fixed-width, zero-padded text in a stack buffer whose size bounds
 * snprintf.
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
  // The sign is printed apart from the size: -210 gives 210, then '-', 210 / 60 = 3 and 210 % 60 =
  // 30, so "-03:30".
  const int offset = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

}  // namespace kelvash::platform
