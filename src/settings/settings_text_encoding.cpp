/*
 * Converts a settings file between its own encoding and GBK, with UTF-8 as the step between GBK
 * and UTF-16. Decoding picks the encoding from the leading mark, drops the mark and converts the
 * rest, then encodes the result again to learn whether anything was lost. Encoding puts the mark
 * back, so a marked file keeps its form when saved.
 */
#include "settings/settings_text_encoding.h"

#include <cstdint>

#include "platform/text_codec.h"

namespace kelvash::settings {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::string out;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    // A high surrogate needs a whole unit after it; without one it falls through and is replaced.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        // Skips the low surrogate; the loop's own step then passes the high one.
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner is no character and has no valid UTF-8 form, so the
    // replacement character stands in for it.
    AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? kReplacement : u);
  }
  // Encoding again gives whole units only, so a file with an odd byte at its end never
  // round-trips.
  if (i < bytes.size()) AppendUtf8(out, kReplacement);  // half a unit at the end
  return out;
}

// Takes a single 16-bit unit; a code from 0x10000 up must be split into surrogates by the caller.
void AppendUtf16(std::string& out, std::uint32_t unit, bool bigEndian) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xFF);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

// The UTF-8 that the GBK conversion gives is well formed.
std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps the payload bits of the lead byte; each following byte adds six more. E4 B8 AD starts
    // as 4, grows to 0x138 and ends as 0x4E2D.
    std::uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    if (code >= 0x10000) {
      // Leaves a 20-bit number, ten bits for each surrogate: 0x1F600 becomes 0xF600, giving D83D
      // and DE00.
      code -= 0x10000;
      AppendUtf16(out, 0xD800 + (code >> 10), bigEndian);
      AppendUtf16(out, 0xDC00 + (code & 0x3FF), bigEndian);
    } else {
      AppendUtf16(out, code, bigEndian);
    }
  }
  return out;
}

}  // namespace

DecodedSettingsText DecodeSettingsText(std::string_view fileBytes) {
  DecodedSettingsText decoded;
  // A file shorter than the mark is no problem, as substr cuts the length to what is there.
  if (fileBytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    decoded.encoding = SettingsTextEncoding::Utf8;
    decoded.gbk = platform::Utf8ToGbk(fileBytes.substr(kUtf8Mark.size()));
  } else if (fileBytes.substr(0, 2) == kUtf16LeMark || fileBytes.substr(0, 2) == kUtf16BeMark) {
    const bool bigEndian = fileBytes.substr(0, 2) == kUtf16BeMark;
    decoded.encoding = bigEndian ? SettingsTextEncoding::Utf16Be : SettingsTextEncoding::Utf16Le;
    decoded.gbk = platform::Utf8ToGbk(Utf16ToUtf8(fileBytes.substr(2), bigEndian));
  } else {
    // Unmarked bytes are taken over without checking that they are valid GBK, so they are written
    // back as they were and roundTrips keeps its default of true.
    decoded.gbk = std::string(fileBytes);
    return decoded;
  }
  // Compared with the whole file, mark included, because EncodeSettingsText adds the mark again.
  decoded.roundTrips = EncodeSettingsText(decoded.encoding, decoded.gbk) == fileBytes;
  return decoded;
}

std::string EncodeSettingsText(SettingsTextEncoding encoding, std::string_view gbk) {
  switch (encoding) {
    case SettingsTextEncoding::Gbk:
      return std::string(gbk);
    case SettingsTextEncoding::Utf8:
      return std::string(kUtf8Mark) + platform::GbkToUtf8(gbk);
    case SettingsTextEncoding::Utf16Le:
      return std::string(kUtf16LeMark) + Utf8ToUtf16(platform::GbkToUtf8(gbk), false);
    case SettingsTextEncoding::Utf16Be:
      return std::string(kUtf16BeMark) + Utf8ToUtf16(platform::GbkToUtf8(gbk), true);
  }
  return std::string(gbk);
}

}  // namespace kelvash::settings
