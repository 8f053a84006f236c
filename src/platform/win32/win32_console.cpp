#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/text_stream_buffer.h"

namespace kelvash::platform {

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// Older consoles refuse a single write much above 64 KiB of UTF-16, so long text goes in parts,
// never cutting a surrogate pair.
constexpr std::size_t kConsoleChunk = 8192;

bool WriteToConsole(HANDLE console, std::string_view utf8) {
  if (utf8.empty()) return true;
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (units <= 0) return false;
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), units);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = std::min(kConsoleChunk, text.size() - at);
    if (at + length < text.size() && text[at + length - 1] >= 0xD800 && text[at + length - 1] <= 0xDBFF) --length;
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data() + at, static_cast<DWORD>(length), &written, nullptr) || written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

bool WriteToFile(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto length = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(file, bytes.data(), length, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The runtime's own streams would hand a console one byte at a time (each half of a character
// then shows as a replacement mark) and change nothing of the console's code page; this writes
// whole lines as UTF-16 instead.
TextStreamBuffer MakeBuffer(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (IsConsole(handle)) {
    return TextStreamBuffer(TextStreamBuffer::Mode::ConsoleLines,
                            [handle](std::string_view text) { return WriteToConsole(handle, text); });
  }
  return TextStreamBuffer(TextStreamBuffer::Mode::Blocks,
                          [handle](std::string_view bytes) { return WriteToFile(handle, bytes); });
}

}  // namespace

bool StderrIsTerminal() { return IsConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

std::ostream& TextStdout() {
  static TextStreamBuffer buffer = MakeBuffer(STD_OUTPUT_HANDLE);
  static std::ostream stream(&buffer);
  return stream;
}

std::ostream& TextStderr() {
  static TextStreamBuffer buffer = MakeBuffer(STD_ERROR_HANDLE);
  static std::ostream stream(&buffer);
  stream.setf(std::ios::unitbuf);  // messages go out at once, as the runtime's stderr would
  return stream;
}

}  // namespace kelvash::platform
