#pragma once
// A stream buffer for UTF-8 text on its way to a standard stream, which hands the text to the
// system in pieces that suit the receiver. A console gets whole lines, and on a flush whatever
// is complete, never part of a character: a console that receives a character's bytes in two
// writes shows two replacement marks. A file or pipe gets large blocks of bytes.

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace kelvash::platform {

// Writes all of `bytes`; false when the system refused some of them.
using WriteBytesFn = std::function<bool(std::string_view bytes)>;

class TextStreamBuffer final : public std::streambuf {
 public:
  enum class Mode { ConsoleLines, Blocks };
  static constexpr std::size_t kBlockSize = 64 * 1024;

  TextStreamBuffer(Mode mode, WriteBytesFn write);
  ~TextStreamBuffer() override;
  TextStreamBuffer(const TextStreamBuffer&) = delete;
  TextStreamBuffer& operator=(const TextStreamBuffer&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Append(std::string_view bytes);
  bool Deliver(std::size_t length);

  Mode mode_;
  WriteBytesFn write_;
  std::string pending_;
  bool failed_ = false;
};

// The length of the longest start of `text` that does not end inside a UTF-8 character. Bytes
// that cannot begin or continue a character count as complete, so nothing is held back forever.
std::size_t CompleteUtf8Length(std::string_view text);

}  // namespace kelvash::platform
