#include "export/gbk_decoder.h"

#include "export/text_bytes.h"

namespace kelvash::web {

namespace {

#include "export/gbk_table.inc"

constexpr char32_t kReplacement = 0xFFFD;

// 0 when the pair is no character.
char16_t LookUpPair(unsigned char lead, unsigned char trail) {
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F) return 0;
  const int column = trail < 0x7F ? trail - 0x40 : trail - 0x41;
  return kGbkTable[(lead - 0x81) * kGbkTrailCount + column];
}

}  // namespace

std::string DecodeGbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  for (std::size_t i = 0; i < gbk.size();) {
    const auto lead = static_cast<unsigned char>(gbk[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // Windows gives the lone byte 0x80 the euro sign; the two-byte table has no room for it.
    if (lead == 0x80) {
      AppendUtf8(out, 0x20AC);
      ++i;
      continue;
    }
    const char16_t pair = i + 1 < gbk.size() ? LookUpPair(lead, static_cast<unsigned char>(gbk[i + 1])) : 0;
    if (pair != 0) {
      AppendUtf8(out, pair);
      i += 2;
    } else {
      // Only the lead byte is spent: the byte after it may start a valid character of its own.
      AppendUtf8(out, kReplacement);
      ++i;
    }
  }
  return out;
}

}  // namespace kelvash::web
