#pragma once
// Reads ahead of a file's reader on threads of their own, so that several requests are under way
// at once on a disk that takes a millisecond or more to answer each. The system's own read-ahead
// for a sequential handle keeps about one request ahead of the reads, and Windows has no call that
// asks it to fetch a range without waiting (overlapped reads of a cached file may complete
// synchronously, and do under Wine); a few threads that each read a piece and throw the bytes
// away leave them in the file cache, where the reader's own reads then find them.

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/file_system.h"

namespace kelvash::platform::win32 {

class ReadAhead {
 public:
  // Eight pieces under way at 1 ms each is 2 GB/s, beyond what a cloud volume lets through; a
  // few more kept a latency-only model busier but made the reads of a disk without latency
  // slower under Wine, whose server every read passes.
  static constexpr int kThreads = 8;
  // A piece larger than this is read in several; the reader asks in pieces of one large request.
  static constexpr std::size_t kPieceBytes = 256u << 10;
  // Asks beyond this many pieces are dropped: the reader asks again as it goes on.
  static constexpr std::size_t kMaxQueued = 64;

  // `file` stays the caller's; each thread reads through a handle of its own to the same open
  // file, since a synchronous handle serves one request at a time.
  explicit ReadAhead(HANDLE file) : file_(file) {}
  // Drops what is still asked for and waits for the reads under way, a piece each at most.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Asks for the bytes to be fetched; returns at once. The threads start at the first ask. Bytes
  // already behind the reader (ReaderAt) by the time a thread comes to them are not fetched.
  void Ask(std::uint64_t offset, std::size_t length);
  // Where the reader has read up to.
  void ReaderAt(std::uint64_t offset);
  // Drops whatever has not been fetched yet.
  void Forget();
  // Bytes the threads have read so far.
  std::uint64_t BytesFetched() const { return fetched_.load(); }

 private:
  struct Thread {
    ReadAhead* Owner = nullptr;
    std::size_t Index = 0;
    HANDLE Handle = nullptr;
  };
  static unsigned __stdcall Main(void* thread);
  void StartThread(std::size_t index);
  void Run(std::size_t index);
  void Loop(HANDLE file);

  HANDLE file_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  std::deque<ByteRange> queue_;  // pieces of at most kPieceBytes
  std::uint64_t readerAt_ = 0;
  bool stopping_ = false;
  bool started_ = false;
  std::atomic<std::uint64_t> fetched_{0};
  std::array<Thread, kThreads> threads_{};
};

}  // namespace kelvash::platform::win32
