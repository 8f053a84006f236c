/*
 * Sends text through an ostream into a TextStreamBuffer and records each write that comes out the
 * other end. In console mode the interest is in where the pieces are cut, at line ends and between
 * characters; in block mode it is in the bytes and in how few writes carry them. A refused write
 * must reach the stream as badbit and stay in force.
 */
#include "platform/text_stream_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kelvash::platform {
namespace {

using Mode = TextStreamBuffer::Mode;

// "全服排行 第1名 张三" and a line end, in UTF-8.
const std::string kChineseLine =
    "\xe5\x85\xa8\xe6\x9c\x8d\xe6\x8e\x92\xe8\xa1\x8c \xe7\xac\xac" "1\xe5\x90\x8d \xe5\xbc\xa0\xe4\xb8\x89\n";

// Fn captures this, so a Recorder is declared before the buffer that writes to it.
struct Recorder {
  std::vector<std::string> writes;
  bool accept = true;
  WriteBytesFn Fn() {
    return [this](std::string_view bytes) {
      writes.emplace_back(bytes);
      return accept;
    };
  }
  std::string Joined() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
};

bool WholeCharacters(const std::string& piece) {
  // A byte of the form 10xxxxxx continues a character: 0x85 & 0xC0 is 0x80, so a piece starting
  // with it was cut too late.
  return !piece.empty() && (static_cast<unsigned char>(piece[0]) & 0xC0) != 0x80 &&
         CompleteUtf8Length(piece) == piece.size();
}

TEST(TextStreamBuffer, AConsoleNeverGetsPartOfACharacter) {
  // Tries each cut, inside characters too. At split 1 the first flush has just \xe5, which must
  // wait for \x85\xa8.
  for (std::size_t split = 0; split <= kChineseLine.size(); ++split) {
    Recorder console;
    {
      TextStreamBuffer buffer(Mode::ConsoleLines, console.Fn());
      std::ostream out(&buffer);
      out << kChineseLine.substr(0, split) << std::flush;
      out << kChineseLine.substr(split) << std::flush;
      EXPECT_TRUE(out.good()) << split;
    }
    EXPECT_EQ(console.Joined(), kChineseLine) << split;
    for (const std::string& w : console.writes) EXPECT_TRUE(WholeCharacters(w)) << "split at " << split;
  }
}

TEST(TextStreamBuffer, AConsoleGetsWholeLinesWhenNotFlushed) {
  Recorder console;
  TextStreamBuffer buffer(Mode::ConsoleLines, console.Fn());
  std::ostream out(&buffer);
  for (const char c : kChineseLine + kChineseLine) out.put(c);
  out << "\xe5\x85";  // half a character, not yet flushed
  EXPECT_EQ(console.writes, (std::vector<std::string>{kChineseLine, kChineseLine}))
      << "each line end sends its line at once, and nothing of an unfinished line";
  out << std::flush;
  EXPECT_EQ(console.writes.size(), 2u) << "a flush holds back the unfinished character";
  // Completes the held character; the carriage return goes out by the flush, without a line end.
  out << "\xa8\r" << std::flush;
  EXPECT_EQ(console.writes.back(), "\xe5\x85\xa8\r");
}

TEST(TextStreamBuffer, AFileGetsEveryByteInLargeBlocks) {
  std::string bytes;
  // Runs through the 256 byte values three times, so nothing may be held back or altered as bad
  // UTF-8.
  for (int i = 0; i < 3 * 256; ++i) bytes += static_cast<char>(i);  // any bytes, also no UTF-8
  Recorder file;
  TextStreamBuffer buffer(Mode::Blocks, file.Fn());
  std::ostream out(&buffer);
  out << bytes;
  EXPECT_TRUE(file.writes.empty()) << "small output waits for the flush";
  out << std::flush;
  EXPECT_EQ(file.Joined(), bytes);

  file.writes.clear();
  const std::string big(TextStreamBuffer::kBlockSize + 10, 'x');
  out << big;
  ASSERT_EQ(file.writes.size(), 1u) << "a full block goes out without a flush";
  out << std::flush;
  EXPECT_EQ(file.Joined(), big);
}

TEST(TextStreamBuffer, ARefusedWriteFailsTheStream) {
  for (const Mode mode : {Mode::ConsoleLines, Mode::Blocks}) {
    Recorder refusing;
    refusing.accept = false;
    TextStreamBuffer buffer(mode, refusing.Fn());
    std::ostream out(&buffer);
    out << kChineseLine << std::flush;
    EXPECT_TRUE(out.bad());
    // Clears the stream's flags but not the buffer's memory of the failure, so the next output
    // fails without a second write.
    out.clear();
    out << "more\n" << std::flush;
    EXPECT_TRUE(out.bad()) << "nothing more is written after a failure";
    EXPECT_EQ(refusing.writes.size(), 1u);
  }
}

TEST(TextStreamBuffer, CompleteUtf8LengthStopsBeforeAnUnfinishedCharacter) {
  struct Case {
    std::string text;
    std::size_t complete;
  };
  // \xe5 announces three bytes, so "a\xe5\x85" is complete up to 1. Stray bytes count as complete,
  // since no later byte could finish them and they would be held for good.
  const Case cases[] = {
      {"", 0},
      {"ab", 2},
      {"a\xe5", 1},
      {"a\xe5\x85", 1},
      {"a\xe5\x85\xa8", 4},
      {"\xc3", 0},
      {"\xc3\xa9", 2},
      {"\xf0\x9f\x98", 0},
      {"\xf0\x9f\x98\x80", 4},
      {"\x85\xa8", 2},              // continuation bytes with nothing to continue
      {"a\x80\x80\x80\x80", 5},     // more continuation bytes than a character has
      {"a\xff", 2},                 // a byte that begins nothing
      {"\xe5\x85\xa8\xe5", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteUtf8Length(c.text), c.complete) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace kelvash::platform
