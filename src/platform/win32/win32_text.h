#pragma once
// UTF-8 <-> UTF-16 for the W functions, and a readable text for a Win32 error code.

#include <string>
#include <string_view>

namespace kelvash::platform::win32 {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// Code page 936 explicitly, whatever the system's ANSI code page: each byte sequence that is not
// GBK becomes one U+FFFD, each character that GBK lacks one '?'.
std::wstring GbkToWide(std::string_view gbk);
std::string WideToGbk(std::wstring_view wide);
std::string SystemErrorText(unsigned long code);

}  // namespace kelvash::platform::win32
