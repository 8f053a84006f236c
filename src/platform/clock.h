#pragma once
// The wall clock as the logic needs it: local date and time, read through an interface so a
// test can fix the moment.

#include <string>

namespace kelvash::platform {

struct LocalDateTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int utcOffsetMinutes = 0;  // local time minus UTC at that moment, daylight saving included
};

// "yyyy-mm-dd hh:mm:ss", the form operators see in the status line.
std::string FormatDateTime(const LocalDateTime& t);
// ISO 8601 with the offset from UTC: "yyyy-mm-ddThh:mm:ss+hh:mm".
std::string FormatIso8601(const LocalDateTime& t);

// The wall-clock time `seconds` later (or earlier), by the calendar; the offset from UTC is
// carried over as it is.
LocalDateTime AddSeconds(const LocalDateTime& t, long long seconds);

class IClock {
 public:
  virtual ~IClock() = default;
  virtual LocalDateTime LocalNow() = 0;
  // The offset from UTC, in minutes, that the local zone had at the local time `t` (its own
  // offset ignored): the daylight-saving rule of that date, not of today. The default, for clocks
  // that know no zone, is the offset of now.
  virtual int UtcOffsetMinutesAt(const LocalDateTime& /*t*/) { return LocalNow().utcOffsetMinutes; }
};

IClock& NativeClock();

}  // namespace kelvash::platform
