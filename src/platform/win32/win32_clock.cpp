#include <windows.h>

#include "platform/clock.h"

namespace kelvash::platform {

namespace {

int OffsetMinutes(const SYSTEMTIME& utc, const SYSTEMTIME& local) {
  FILETIME u{}, l{};
  ::SystemTimeToFileTime(&utc, &u);
  ::SystemTimeToFileTime(&local, &l);
  auto ticks = [](const FILETIME& f) {
    return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
  };
  // 100-ns ticks; offsets are whole minutes.
  return static_cast<int>((ticks(l) - ticks(u)) / 600000000LL);
}

class Win32Clock final : public IClock {
 public:
  LocalDateTime LocalNow() override {
    // Local time and its offset from one reading of UTC, so the two always agree.
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    SYSTEMTIME t{};
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &t)) {
      ::GetLocalTime(&t);
      return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, 0};
    }
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, OffsetMinutes(utc, t)};
  }

  int UtcOffsetMinutesAt(const LocalDateTime& t) override {
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(t.year);
    local.wMonth = static_cast<WORD>(t.month);
    local.wDay = static_cast<WORD>(t.day);
    local.wHour = static_cast<WORD>(t.hour);
    local.wMinute = static_cast<WORD>(t.minute);
    local.wSecond = static_cast<WORD>(t.second);
    SYSTEMTIME utc{};
    // The zone's rule for that year and date, daylight saving included.
    if (!::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return LocalNow().utcOffsetMinutes;
    return OffsetMinutes(utc, local);
  }
};
}  // namespace

IClock& NativeClock() {
  static Win32Clock instance;
  return instance;
}

}  // namespace kelvash::platform
