/*
 * Packs a notice's code and text into the wParam and byte block of one message.
 */
#include "app/host_channel.h"

#include <algorithm>

namespace kelvash::app {

HostNotice BuildHostNotice(std::uint16_t code, std::string_view text) {
  HostNotice notice;
  // Widening first keeps the shift unsigned; code 1000 gives 0x03E80009.
  notice.wParam = (static_cast<std::uint32_t>(code) << 16) | kHostTag;
  notice.block.resize(text.size() + 1);
  std::transform(text.begin(), text.end(), notice.block.begin(), [](char c) { return static_cast<std::byte>(c); });
  notice.block.back() = std::byte{0};
  return notice;
}

}  // namespace kelvash::app
