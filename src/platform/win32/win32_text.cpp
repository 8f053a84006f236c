/*
 * Converts text between GBK, UTF-8 and UTF-16 and puts Windows error codes into words. GBK and
 * UTF-8 meet in UTF-16: GbkToUtf8 and Utf8ToGbk each decode to it and encode from it. ToWide and
 * FromWide convert a whole string at once, while the GBK functions can go character by character,
 * so that a bad one costs only its own replacement.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <cstdio>

#include "platform/text_codec.h"

namespace kelvash::platform {

namespace {

// The first call only measures, the second fills. With an explicit length no terminating null is
// counted and nulls inside the text survive, but the API rejects a length of 0, hence the early
// return. FromWide works the same way.
std::wstring ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n = ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                      nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

std::string FromWide(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n,
                        nullptr, nullptr);
  return bytes;
}

constexpr UINT kGbkCodePage = 936;

}  // namespace

std::string GbkToUtf8(std::string_view gbk) { return FromWide(CP_UTF8, win32::GbkToWide(gbk)); }

std::string Utf8ToGbk(std::string_view utf8) { return win32::WideToGbk(ToWide(CP_UTF8, utf8)); }

namespace win32 {

std::wstring GbkToWide(std::string_view gbk) {
  // Strict trial run: 0 means invalid bytes or empty input, and only invalid bytes need the slower
  // loop below.
  const int whole = ::MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk.data(),
                                          static_cast<int>(gbk.size()), nullptr, 0);
  if (whole > 0 || gbk.empty()) return ToWide(kGbkCodePage, gbk);
  std::wstring wide;
  for (std::size_t i = 0; i < gbk.size();) {
    const auto lead = static_cast<unsigned char>(gbk[i]);
    // A lead byte takes its successor along; as the last byte it is tried alone.
    const std::size_t length = (lead >= 0x81 && lead <= 0xFE && i + 1 < gbk.size()) ? 2 : 1;
    wchar_t unit[2] = {};
    const int n = ::MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk.data() + i,
                                        static_cast<int>(length), unit, 2);
    if (n > 0) {
      wide.append(unit, static_cast<std::size_t>(n));
      i += length;
    } else {
      wide.push_back(L'\xFFFD');
      // Steps over one byte, not two, so the byte after a bad lead is read afresh: 81 20 gives
      // U+FFFD and then a space.
      ++i;
    }
  }
  return wide;
}

std::string WideToGbk(std::wstring_view wide) {
  std::string gbk;
  for (std::size_t i = 0; i < wide.size();) {
    // Keeps a surrogate pair together, so one character that cannot be encoded gives one '?' and
    // not two.
    const bool pair = i + 1 < wide.size() && wide[i] >= 0xD800 && wide[i] <= 0xDBFF &&
                      wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    const int units = pair ? 2 : 1;
    char bytes[8] = {};
    BOOL usedDefault = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a missing character could quietly turn into a lookalike.
    const int n = ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data() + i, units,
                                        bytes, sizeof bytes, nullptr, &usedDefault);
    if (n > 0 && !usedDefault) {
      gbk.append(bytes, static_cast<std::size_t>(n));
    } else {
      gbk.push_back('?');
    }
    i += static_cast<std::size_t>(units);
  }
  return gbk;
}

std::wstring Utf8ToWide(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }

std::string WideToUtf8(std::wstring_view wide) { return FromWide(CP_UTF8, wide); }

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast and the
  // LocalFree. Inserts are ignored because no arguments are passed for them.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0,
      nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  // Also reached for a code without a system message, since text then stays null and n is 0.
  if (message.empty()) {
    char fallback[48];
    std::snprintf(fallback, sizeof fallback, "system error %lu", code);
    return fallback;
  }
  return WideToUtf8(message);
}

}  // namespace win32
}  // namespace kelvash::platform
