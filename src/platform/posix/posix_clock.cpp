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
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec,
            static_cast<int>(parts.tm_gmtoff / 60)};
  }
};
}  // namespace

IClock& NativeClock() {
  static PosixClock instance;
  return instance;
}

}  // namespace kelvash::platform
