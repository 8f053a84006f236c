#pragma once
// Conversions between the GBK bytes (code page 936) that the game's files and peers use and
// UTF-8, for the command line and the terminal. A byte sequence that is not valid in the source
// encoding becomes U+FFFD (to UTF-8) or '?' (to GBK); nothing is dropped silently.

#include <string>
#include <string_view>

namespace kelvash::platform {

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace kelvash::platform
