#pragma once
// The encodings a settings file may be in. A file that starts with a byte-order mark is UTF-8 or
// UTF-16 (either byte order) and is edited in that encoding; any other file is GBK bytes. The
// settings logic always works on GBK, so a marked file is converted on the way in and out.

#include <string>
#include <string_view>

namespace kelvash::settings {

enum class SettingsTextEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

struct DecodedSettingsText {
  SettingsTextEncoding encoding = SettingsTextEncoding::Gbk;
  std::string gbk;
  // True when encoding `gbk` again gives back the file's bytes exactly; false when the file
  // holds characters that GBK cannot represent (or broken UTF-16), which a rewrite would lose.
  bool roundTrips = true;
};

DecodedSettingsText DecodeSettingsText(std::string_view fileBytes);
std::string EncodeSettingsText(SettingsTextEncoding encoding, std::string_view gbk);

}  // namespace kelvash::settings
