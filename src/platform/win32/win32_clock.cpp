#include <windows.h>

#include "platform/clock.h"

namespace kelvash::platform {

namespace {
class Win32Clock final : public IClock {
 public:
  LocalDateTime LocalNow() override {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }
};
}  // namespace

IClock& NativeClock() {
  static Win32Clock instance;
  return instance;
}

}  // namespace kelvash::platform
