/*
 * Collects stream output in one pending string and passes it to the write function in pieces
 * chosen by mode. Single characters and longer runs both go through Append, which delivers up to
 * the last newline for a console, or everything once a block has filled; a flush goes through
 * sync. The first refused write sets a flag that makes later output fail and keeps the destructor
 * from trying again.
 */
#include "platform/text_stream_buffer.h"

#include <utility>

namespace kelvash::platform {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the character that `lead` begins; 1 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::size_t CompleteUtf8Length(std::string_view text) {
  const std::size_t size = text.size();
  // Looks back at most four bytes for the last lead byte. For "a" followed by E4 BD, the lead is
  // found at back 2 and needs 3 bytes, so the result is 1.
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if (IsContinuation(byte)) continue;
    return SequenceLength(byte) > back ? size - back : size;
  }
  return size;
}

TextStreamBuffer::TextStreamBuffer(Mode mode, WriteBytesFn write) : mode_(mode), write_(std::move(write)) {}

// At the end everything goes out, even a character that was never finished.
TextStreamBuffer::~TextStreamBuffer() {
  if (!failed_ && !pending_.empty()) Deliver(pending_.size());
}

TextStreamBuffer::int_type TextStreamBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  return Append(std::string_view(&c, 1)) ? ch : traits_type::eof();
}

std::streamsize TextStreamBuffer::xsputn(const char* s, std::streamsize n) {
  return Append(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
}

int TextStreamBuffer::sync() {
  if (failed_) return -1;
  const std::size_t length = mode_ == Mode::ConsoleLines ? CompleteUtf8Length(pending_) : pending_.size();
  return Deliver(length) ? 0 : -1;
}

bool TextStreamBuffer::Append(std::string_view bytes) {
  if (failed_) return false;
  pending_.append(bytes);
  if (mode_ == Mode::Blocks) return pending_.size() < kBlockSize || Deliver(pending_.size());
  // An unfinished line stays pending, whatever its length, until a newline, a flush or
  // destruction.
  const std::size_t lastNewline = pending_.rfind('\n');
  return lastNewline == std::string::npos || Deliver(lastNewline + 1);
}

bool TextStreamBuffer::Deliver(std::size_t length) {
  if (length == 0) return true;
  if (!write_(std::string_view(pending_).substr(0, length))) {
    failed_ = true;
    return false;
  }
  pending_.erase(0, length);
  return true;
}

}  // namespace kelvash::platform
