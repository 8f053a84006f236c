#pragma once
// The text notices to the host console and its close command, as WM_COPYDATA messages: the
// code in the high 16 bits of wParam, the tag 9 in the low 16 bits, and the GBK text with a
// terminating zero byte as the block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvash::app {

inline constexpr std::uint16_t kHostTag = 9;
inline constexpr std::uint16_t kHostHandleNotice = 1000;
inline constexpr std::uint16_t kHostStartingNotice = 1001;
inline constexpr std::uint16_t kHostStartedNotice = 1002;
inline constexpr std::uint16_t kHostCloseCommand = 2000;

inline constexpr std::string_view kHostStartingText =
    "\xc5\xc5\xd0\xd0\xb0\xf1\xb2\xe5\xbc\xfe\xd5\xfd\xd4\xda\xc6\xf4\xb6\xaf...";  // 排行榜插件正在启动...
inline constexpr std::string_view kHostStartedText =
    "\xc5\xc5\xd0\xd0\xb0\xf1\xb2\xe5\xbc\xfe\xc6\xf4\xb6\xaf\xb3\xc9\xb9\xa6...";  // 排行榜插件启动成功...

struct HostNotice {
  std::uint32_t wParam;
  std::vector<std::byte> block;  // the text, then one zero byte
};

HostNotice BuildHostNotice(std::uint16_t code, std::string_view text);

// Only the code in the high 16 bits counts; the low 16 bits may hold anything.
inline bool IsHostCloseCommand(std::uint32_t wParam) { return (wParam >> 16) == kHostCloseCommand; }

}  // namespace kelvash::app
