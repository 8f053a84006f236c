#include "export/gbk_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/text_codec.h"

namespace kelvash::web {
namespace {

TEST(DecodeGbkToUtf8, KeepsTheValidPartAndReplacesTheRest) {
  struct Case {
    const char* what;
    std::string gbk;
    std::string utf8;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII unchanged", "Abc_1 <&>", "Abc_1 <&>"},
      {"two-byte characters", "\xd5\xc5\xc8\xfd", "张三"},
      {"a compatibility ideograph", "\xfe\x4f", "\xef\xa8\xa9"},  // U+FA29
      {"euro sign of code page 936", "\x80", "€"},
      {"lead byte at the end", "\xd5\xc5\xc8", "张\xef\xbf\xbd"},
      {"0xFF is never a lead byte", "a\xff" "b", "a\xef\xbf\xbd" "b"},
      {"a bad trail byte is read again on its own", "\xd5\x30", "\xef\xbf\xbd" "0"},
      {"trail 0x7F is not a trail byte", "\xd5\x7f", "\xef\xbf\xbd\x7f"},
      {"user-defined area has no character", "\xaa\xa1", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"valid after invalid", "\xff\xd5\xc5", "\xef\xbf\xbd张"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeGbkToUtf8(c.gbk), c.utf8) << c.what;
  }
}

bool IsPrivateUse(const std::string& utf8) {
  // U+E000..U+F8FF in UTF-8: EE 80 80 .. EF A3 BF.
  if (utf8.size() != 3) return false;
  const auto b0 = static_cast<unsigned char>(utf8[0]);
  const auto b1 = static_cast<unsigned char>(utf8[1]);
  return b0 == 0xEE || (b0 == 0xEF && b1 <= 0xA3);
}

// The built-in table against the system's own code page 936 (iconv natively, the Windows
// conversion under Wine), for every two-byte code: wherever the table gives a character, the
// system must give the same one. Where the table has none, the system may map a code of a
// user-defined area to a private-use character, which no web page can show anyway.
TEST(DecodeGbkToUtf8, AgreesWithTheSystemsCodePage936) {
  int compared = 0, privateUseOnlyThere = 0;
  std::string others;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string ours = DecodeGbkToUtf8(code);
      const std::string system = platform::GbkToUtf8(code);
      ++compared;
      if (ours == system) continue;
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X%02X", lead, trail);
      if (ours.find("\xef\xbf\xbd") == std::string::npos) {
        ADD_FAILURE() << "code " << hex << ": table " << ours << ", system " << system;
      } else if (IsPrivateUse(system)) {
        ++privateUseOnlyThere;
      } else {
        others += std::string(" ") + hex;
      }
    }
  }
  std::printf("compared %d codes; private-use characters only the system gives: %d; other codes only the system "
              "decodes:%s\n",
              compared, privateUseOnlyThere, others.empty() ? " none" : others.c_str());
}

}  // namespace
}  // namespace kelvash::web
