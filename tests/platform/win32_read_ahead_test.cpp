#include "platform/win32/win32_read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace kelvash::platform::win32 {
namespace {

constexpr std::uint64_t kPiece = ReadAhead::kPieceBytes;

class ReadAheadTest : public ::testing::Test {
 protected:
  // A file of `bytes` bytes, opened as the database is: for reading, sharing everything.
  HANDLE Open(std::uint64_t bytes) {
    path_ = dir_.File("db");
    std::ofstream(path_, std::ios::binary) << std::string(static_cast<std::size_t>(bytes), 'x');
    handle_ = ::CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    return handle_;
  }
  void TearDown() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  // What the threads have read once they have read `expected` bytes or stopped for a while short
  // of it; a little longer, to catch any read beyond.
  static std::uint64_t FetchedWhenDone(const ReadAhead& ahead, std::uint64_t expected) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ahead.BytesFetched() < expected && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ahead.BytesFetched();
  }

  testing::TempDir dir_;
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

TEST_F(ReadAheadTest, FetchesWhatIsAskedUpToTheFilesEnd) {
  const std::uint64_t size = 3 * kPiece + 1000;
  ReadAhead ahead(Open(size));
  EXPECT_EQ(ahead.BytesFetched(), 0u);  // no thread runs before the first ask
  ahead.Ask(0, static_cast<std::size_t>(6 * kPiece));
  EXPECT_EQ(FetchedWhenDone(ahead, size), size);
}

// Pieces that end where the reader has read to, or before, are left: the reader has them.
TEST_F(ReadAheadTest, LeavesWhatTheReaderHasReadAlready) {
  ReadAhead ahead(Open(8 * kPiece));
  ahead.ReaderAt(2 * kPiece);
  ahead.Ask(kPiece, static_cast<std::size_t>(4 * kPiece));
  EXPECT_EQ(FetchedWhenDone(ahead, 3 * kPiece), 3 * kPiece);
}

// Ended with reads asked for and under way, it returns, and no handle of its own stays open: the
// file can then be opened by one who shares nothing.
TEST_F(ReadAheadTest, EndsWithReadsUnderWayAndClosesItsHandles) {
  const HANDLE file = Open(32 * kPiece);
  for (int round = 0; round < 20; ++round) {
    ReadAhead ahead(file);
    ahead.Ask(0, static_cast<std::size_t>(32 * kPiece));
  }
  ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  const HANDLE alone = ::CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(alone, INVALID_HANDLE_VALUE) << ::GetLastError();
  if (alone != INVALID_HANDLE_VALUE) ::CloseHandle(alone);
}

}  // namespace
}  // namespace kelvash::platform::win32
