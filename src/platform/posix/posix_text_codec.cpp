// GBK <-> UTF-8 through iconv. "CP936" is the Windows flavour of GBK (it adds 0x80 = euro sign),
// which is what the game's Windows programs write.

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "platform/text_codec.h"

namespace kelvash::platform {

namespace {

// How many bytes to skip past an invalid sequence: a whole UTF-8 character, so that one bad
// character gives one replacement, or else a single byte.
std::size_t SkipLength(bool fromUtf8, const char* in, std::size_t left) {
  if (!fromUtf8) return 1;
  const auto lead = static_cast<unsigned char>(*in);
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n > left) n = left;
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return i;
  }
  return n;
}

// One converter per direction and thread, opened at its first use: a ranking converts
// thousands of short names, and opening a converter costs more than converting one.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Converter() { ::iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // In its initial shift state, as a fresh converter would be.
  iconv_t Fresh() {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  iconv_t cd_;
};

std::string Convert(std::string_view input, Converter& converter, bool fromUtf8, std::string_view replacement) {
  iconv_t cd = converter.Fresh();
  std::string out;
  out.reserve(input.size() * 2);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char chunk[256];
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (an incomplete sequence at the end): replace one byte and go on.
      out.append(replacement);
      const std::size_t skip = SkipLength(fromUtf8, in, inLeft);
      in += skip;
      inLeft -= skip;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  thread_local Converter converter("UTF-8", "CP936");
  return Convert(gbk, converter, false, "\xEF\xBF\xBD");
}

std::string Utf8ToGbk(std::string_view utf8) {
  thread_local Converter converter("CP936", "UTF-8");
  return Convert(utf8, converter, true, "?");
}

}  // namespace kelvash::platform
