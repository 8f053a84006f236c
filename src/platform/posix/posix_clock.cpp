/*
 * Answers from the C library's idea of the local zone, through one instance that NativeClock
 * creates at its first call.
 */
#include <ctime>

#include "platform/clock.h"

namespace kelvash::platform {

namespace {
class PosixClock final : public IClock {
 public:
  LocalDateTime LocalNow() override {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // A tm counts years from 1900 and months from 0, and its offset is in seconds: 19800 / 60 =
    // 330 minutes.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec,
            static_cast<int>(parts.tm_gmtoff / 60)};
  }

  int UtcOffsetMinutesAt(const LocalDateTime& t) override {
    std::tm parts{};
    parts.tm_year = t.year - 1900;
    parts.tm_mon = t.month - 1;
    parts.tm_mday = t.day;
    parts.tm_hour = t.hour;
    parts.tm_min = t.minute;
    parts.tm_sec = t.second;
    parts.tm_isdst = -1;  // whatever the zone's rule says for that date
    // mktime also fills in tm_gmtoff for that date; when it reports failure, the offset of now
    // stands in.
    if (std::mktime(&parts) == static_cast<std::time_t>(-1)) return LocalNow().utcOffsetMinutes;
    return static_cast<int>(parts.tm_gmtoff / 60);
  }
};
}  // namespace

IClock& NativeClock() {
  static PosixClock instance;
  return instance;
}

}  // namespace kelvash::platform
