#include "platform/win32/win32_read_ahead.h"

#include <process.h>

#include <algorithm>
#include <vector>

namespace kelvash::platform::win32 {

ReadAhead::~ReadAhead() {
  ::AcquireSRWLockExclusive(&lock_);
  stopping_ = true;
  queue_.clear();
  ::ReleaseSRWLockExclusive(&lock_);
  ::WakeAllConditionVariable(&wake_);
  // No thread is started from here on, and those started were started before.
  for (Thread& thread : threads_) {
    if (thread.Handle == nullptr) continue;
    ::WaitForSingleObject(thread.Handle, INFINITE);
    ::CloseHandle(thread.Handle);
  }
}

void ReadAhead::Ask(std::uint64_t offset, std::size_t length) {
  ::AcquireSRWLockExclusive(&lock_);
  if (!started_) {
    started_ = true;
    StartThread(0);
  }
  for (std::size_t done = 0; done < length && queue_.size() < kMaxQueued; done += kPieceBytes) {
    queue_.push_back({offset + done, std::min(kPieceBytes, length - done)});
  }
  ::ReleaseSRWLockExclusive(&lock_);
  ::WakeAllConditionVariable(&wake_);
}

void ReadAhead::ReaderAt(std::uint64_t offset) {
  ::AcquireSRWLockExclusive(&lock_);
  readerAt_ = offset;
  ::ReleaseSRWLockExclusive(&lock_);
}

void ReadAhead::Forget() {
  ::AcquireSRWLockExclusive(&lock_);
  queue_.clear();
  ::ReleaseSRWLockExclusive(&lock_);
}

// Under the lock. Each thread starts the next once it has its handle, so that the reader, which
// asked for the first, does not wait for them all to start (some milliseconds under Wine). A thread
// that cannot be started leaves the asks to those that could; with none, nothing is fetched ahead,
// and the reads are only slower.
void ReadAhead::StartThread(std::size_t index) {
  Thread& thread = threads_[index];
  thread.Owner = this;
  thread.Index = index;
  thread.Handle = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 64u << 10, &ReadAhead::Main, &thread, 0, nullptr));
}

// __stdcall on 32-bit Windows, as _beginthreadex calls it.
unsigned __stdcall ReadAhead::Main(void* thread) {
  const Thread& self = *static_cast<const Thread*>(thread);
  self.Owner->Run(self.Index);
  return 0;
}

// The thread's own handle is made for sequential reads: without, Wine has Linux fetch a piece in
// two requests of half its size, one after the other (with random access as without a flag),
// which is slower at any latency and twice the operations on a volume that caps them.
void ReadAhead::Run(std::size_t index) {
  const HANDLE file = ::ReOpenFile(file_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_FLAG_SEQUENTIAL_SCAN);
  ::AcquireSRWLockExclusive(&lock_);
  if (!stopping_ && index + 1 < threads_.size()) StartThread(index + 1);
  ::ReleaseSRWLockExclusive(&lock_);
  if (file == INVALID_HANDLE_VALUE) return;
  Loop(file);
  ::CloseHandle(file);
}

void ReadAhead::Loop(HANDLE handle) {
  std::vector<char> bytes(kPieceBytes);
  for (;;) {
    ::AcquireSRWLockExclusive(&lock_);
    while (!stopping_ && queue_.empty()) ::SleepConditionVariableSRW(&wake_, &lock_, INFINITE, 0);
    if (stopping_) {
      ::ReleaseSRWLockExclusive(&lock_);
      break;
    }
    const ByteRange piece = queue_.front();
    queue_.pop_front();
    const bool behind = piece.Offset + piece.Length <= readerAt_;
    ::ReleaseSRWLockExclusive(&lock_);
    if (behind) continue;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(piece.Offset);
    at.OffsetHigh = static_cast<DWORD>(piece.Offset >> 32);
    DWORD got = 0;
    // A failed read is the reader's to meet and report, when it reads the same bytes.
    if (::ReadFile(handle, bytes.data(), static_cast<DWORD>(piece.Length), &got, &at)) fetched_ += got;
  }
}

}  // namespace kelvash::platform::win32
