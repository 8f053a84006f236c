#pragma once
// GBK (code page 936) to UTF-8 from a table built into the program, so that the web export reads
// the same on every system whatever its own code pages hold. Bytes that are not valid GBK keep
// the valid part around them and become U+FFFD; the result is always valid UTF-8.

#include <string>
#include <string_view>

namespace kelvash::web {

std::string DecodeGbkToUtf8(std::string_view gbk);

}  // namespace kelvash::web
