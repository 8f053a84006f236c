#include "platform/clock.h"

#include <cstdio>

namespace kelvash::platform {

std::string FormatDateTime(const LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace kelvash::platform
