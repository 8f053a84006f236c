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
  for (Thread& thread : threads_) {
    if (thread.Handle != nullptr) {
      ::WaitForSingleObject(thread.Handle, INFINITE);
      ::CloseHandle(thread.Handle);
    }
    if (thread.File != INVALID_HANDLE_VALUE) ::CloseHandle(thread.File);
  }
}

void ReadAhead::Ask(std::uint64_t offset, std::size_t length) {
  ::AcquireSRWLockExclusive(&lock_);
  if (!started_) Start();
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

// Under the lock. A thread that cannot be started leaves the asks to those that could; with
// none, nothing is fetched ahead, and the reads are only slower. Each thread's handle is made for
// sequential reads: without, Wine has Linux fetch a piece in two requests of half its size, one
// after the other (with random access as without a flag), which is slower at any latency and
// twice the operations on a volume that caps them.
void ReadAhead::Start() {
  started_ = true;
  for (Thread& thread : threads_) {
    thread.Owner = this;
    thread.File = ::ReOpenFile(file_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               FILE_FLAG_SEQUENTIAL_SCAN);
    if (thread.File == INVALID_HANDLE_VALUE) continue;
    thread.Handle = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 64u << 10, &ReadAhead::Main, &thread, 0, nullptr));
  }
}

// __stdcall on 32-bit Windows, as _beginthreadex calls it.
unsigned __stdcall ReadAhead::Main(void* thread) {
  const Thread& self = *static_cast<const Thread*>(thread);
  self.Owner->Loop(self.File);
  return 0;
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
    const Piece piece = queue_.front();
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
