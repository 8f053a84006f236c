// Win32 file access through the W functions.

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/chunked_write.h"
#include "platform/file_system.h"
#include "platform/long_path.h"
#include "platform/prefetch_after_waits.h"
#include "platform/replace_steps.h"
#include "platform/retry_budget.h"
#include "platform/temporary_file_name.h"
#include "platform/win32/win32_read_ahead.h"
#include "platform/win32/win32_text.h"

namespace kelvash::platform {

namespace {

constexpr std::size_t kWholeReadPiece = 0x40000000u;  // a ReadFile's limit, rounded down
constexpr std::size_t kSequentialPiece = 64u << 10;

class Win32ReadOnlyFile final : public IReadOnlyFile {
 public:
  Win32ReadOnlyFile(HANDLE handle, std::string path)
      : handle_(handle), path_(std::move(path)), ahead_(std::make_unique<win32::ReadAhead>(handle)) {}
  ~Win32ReadOnlyFile() override {
    ahead_.reset();  // its threads read through handles of their own, made from this one
    ::CloseHandle(handle_);
    if (sequential_ != INVALID_HANDLE_VALUE) ::CloseHandle(sequential_);
  }
  Win32ReadOnlyFile(const Win32ReadOnlyFile&) = delete;
  Win32ReadOnlyFile& operator=(const Win32ReadOnlyFile&) = delete;

  std::size_t Read(std::span<std::byte> buffer) override { return FillFrom(handle_, nullptr, buffer); }

  // ReadFile at the offset that the OVERLAPPED names; on this synchronous handle it waits for
  // the bytes as a plain read does.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    if (!useSequential_) return FillFrom(handle_, &offset, buffer, kWholeReadPiece);
    // On the sequential handle, reads go on from where the last one ended, and a synchronous
    // handle's position follows a read at an offset too: only a read elsewhere names its offset.
    // They are made in pieces, so that the read-ahead runs ahead of the first while the next are
    // copied (one 1.6 MB ReadFile was seen to wait for each read-ahead window in turn under Wine:
    // 0.65 s against 0.60 s with pieces, on a cold file served without added latency).
    const bool goesOn = offset == sequentialAt_;
    sequentialAt_ = ~std::uint64_t{0};  // unknown, should the read fail
    const auto started = std::chrono::steady_clock::now();
    const std::size_t got = FillFrom(sequential_, goesOn ? nullptr : &offset, buffer, kSequentialPiece);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    lastSequentialWaited_ = hints_.ReadTook(took.count(), got);
    sequentialAt_ = offset + got;
    ahead_->ReaderAt(sequentialAt_);
    return got;
  }

  // The handle was opened for scattered reads, which turns the system's read-ahead off. Large
  // forward reads go through a second handle to the same open file, made with
  // FILE_FLAG_SEQUENTIAL_SCAN, so the cache manager reads ahead of them; ReOpenFile rather than
  // the path, which the database server may have pointed at a new file since. Without it the
  // reads stay on the first handle and only lose the read-ahead.
  // https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-reopenfile
  void ExpectSequentialReads() override {
    if (sequential_ == INVALID_HANDLE_VALUE && !reopenFailed_) {
      sequential_ = ::ReOpenFile(handle_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 FILE_FLAG_SEQUENTIAL_SCAN);
      reopenFailed_ = sequential_ == INVALID_HANDLE_VALUE;
    }
    useSequential_ = sequential_ != INVALID_HANDLE_VALUE;
  }
  void ExpectScatteredReads() override {
    useSequential_ = false;
    ahead_->Forget();
  }
  // Followed only for the large forward reads, and only for a while after one of them had to
  // wait for the disk: reading ahead of a reader whose bytes come from the cache copies them
  // twice for nothing. Spans are read in turn only while they come from the cache (the reader
  // times them against whole records), where waking a thread for each would cost more than it
  // could save.
  void Prefetch(std::uint64_t offset, std::size_t length) override {
    if (useSequential_ && hints_.Follow()) ahead_->Ask(offset, length);
  }
  bool ReadsMayWaitForADisk() const override { return true; }
  std::optional<bool> LastSequentialReadWaited() const override { return lastSequentialWaited_; }

 private:
  // Reads until the buffer is full or the file ends, in ReadFiles of at most `piece` bytes: at the
  // file's position, or at `*offset` (with pieces smaller than a ReadFile's limit, only the first
  // names it, and the rest go on from where the one before ended).
  std::size_t FillFrom(HANDLE handle, const std::uint64_t* offset, std::span<std::byte> buffer,
                       std::size_t piece = kWholeReadPiece) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const std::size_t want = buffer.size() - filled;
      const DWORD chunk = static_cast<DWORD>(want > piece ? piece : want);
      OVERLAPPED where{};
      const bool named = offset && (filled == 0 || piece == kWholeReadPiece);
      if (named) {
        const std::uint64_t at = *offset + filled;
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
      }
      DWORD got = 0;
      if (!::ReadFile(handle, buffer.data() + filled, chunk, &got, named ? &where : nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        throw FileError(FileError::Operation::Read, path_, win32::SystemErrorText(error));
      }
      if (got == 0) break;
      filled += got;
    }
    return filled;
  }

  HANDLE handle_;
  HANDLE sequential_ = INVALID_HANDLE_VALUE;
  bool reopenFailed_ = false;
  bool useSequential_ = false;
  std::uint64_t sequentialAt_ = ~std::uint64_t{0};  // the sequential handle's position, if known
  std::string path_;
  std::unique_ptr<win32::ReadAhead> ahead_;
  PrefetchAfterWaits hints_;
  bool lastSequentialWaited_ = false;
};

bool IsMissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

DWORD ReadAll(const std::wstring& path, std::string& contents) {
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError();
  DWORD error = ERROR_SUCCESS;
  std::array<char, 8192> chunk{};
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
      error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) error = ERROR_SUCCESS;
      break;
    }
    if (got == 0) break;
    contents.append(chunk.data(), got);
  }
  ::CloseHandle(handle);
  return error;
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ReplaceFileW takes a relative path with forward slashes ("web/index.html") as an invalid
// folder, so the replace works on the full path in the system's own form.
std::wstring FullPathOf(const std::wstring& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return full;
}

// The temporary file's name adds some forty characters to the file's own, which may take a
// path that fits the usual limit of 260 beyond it; the long form has no such limit.
std::wstring LongFullPathOf(const std::string& path) {
  return win32::Utf8ToWide(LongPathForm(win32::WideToUtf8(FullPathOf(win32::Utf8ToWide(path)))));
}

// Another process's brief hold on the file: worth trying again.
bool IsHeld(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

RetryBudget SystemRetryBudget() {
  return RetryBudget([] { return static_cast<std::uint64_t>(::GetTickCount64()); },
                     [](std::uint32_t ms) { ::Sleep(ms); });
}

// Scanners and indexers report their brief hold on a file through whichever of these the step
// that met it returns.
StepResult Classify(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return StepResult::Done;
    case ERROR_ACCESS_DENIED:
      return StepResult::Denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
      return StepResult::Locked;
    // Without a backup name, the replaced file is gone (1176) or kept under a name of the
    // system's choosing (1177); the new contents are still under the temporary name.
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      return StepResult::NotInPlace;
    default:
      return StepResult::Failed;
  }
}

DWORD WriteAll(HANDLE handle, std::string_view bytes) {
  DWORD error = ERROR_SUCCESS;
  const ChunkWrite result = WriteInChunks(bytes, 1u << 20, [&](std::string_view chunk, std::size_t& written) {
    DWORD took = 0;
    if (!::WriteFile(handle, chunk.data(), static_cast<DWORD>(chunk.size()), &took, nullptr)) {
      error = ::GetLastError();
      return false;
    }
    written = took;
    return true;
  });
  if (result == ChunkWrite::NoProgress) return ERROR_WRITE_FAULT;
  return result == ChunkWrite::Done ? ERROR_SUCCESS : error;
}

class Win32ReplaceSteps final : public IReplaceSteps {
 public:
  // Without `flush`, the bytes and the move are left to the system's cache (WriteFileWithoutFlush).
  Win32ReplaceSteps(const std::string& path, bool flush)
      : path_(path),
        target_(LongFullPathOf(path)),
        folder_(target_.substr(0, target_.find_last_of(L'\\') + 1)),
        flush_(flush) {}
  ~Win32ReplaceSteps() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Win32ReplaceSteps(const Win32ReplaceSteps&) = delete;
  Win32ReplaceSteps& operator=(const Win32ReplaceSteps&) = delete;

  DWORD LastError() const { return error_; }

  // Replacing would go around the read-only attribute; the operator set it to keep the file.
  bool FileIsReadOnly() override {
    const DWORD attributes = ::GetFileAttributesW(target_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return false;
    error_ = ERROR_ACCESS_DENIED;
    return true;
  }

  bool FileExists() override { return ::GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES; }

  StepResult CreateTemporary() override {
    // A file that this user may write but not delete (a folder with Write but not Modify
    // permission) can never be replaced: it is written in place at once, before a temporary file
    // is made that the user could not delete either. The open shares everything, so another
    // process's hold shows as a sharing violation, never as this refusal.
    const HANDLE probe = ::CreateFileW(target_.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      ::CloseHandle(probe);
    } else if (::GetLastError() == ERROR_ACCESS_DENIED) {
      return Result(ERROR_ACCESS_DENIED);
    }
    // The settings and the web export may be written at the same time from two threads.
    static std::atomic<std::uint32_t> serial{0};
    const ProcessStamp self = CurrentProcessStamp();
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
      temp_ = folder_ + win32::Utf8ToWide(TemporaryFileName(NameOf(path_), self, serial++));
      handle_ = ::CreateFileW(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) return StepResult::Done;
      error = ::GetLastError();
    }
    temp_.clear();
    return Result(error);
  }

  StepResult WriteTemporary(std::string_view bytes) override {
    DWORD error = WriteAll(handle_, bytes);
    if (error == ERROR_SUCCESS && flush_ && !::FlushFileBuffers(handle_)) error = ::GetLastError();
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    // The replace that follows is the step that can meet a hold: it gets the whole time.
    retries_.Restart();
    return Result(error);
  }

  // ReplaceFileW keeps the file's identity: its access rights, attributes and creation time.
  // Where there is no file yet there is nothing to keep.
  StepResult ReplaceWithTemporary() override {
    if (FileExists()) {
      // Wine's ReplaceFileW makes a file of its own ("rf*.tmp") in the folder before it meets a
      // hold on the file, and leaves it there when it fails; asking first for the access that the
      // replace needs keeps a retried replace from littering the folder.
      const HANDLE probe = ::CreateFileW(target_.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return Result(error);
      } else {
        ::CloseHandle(probe);
      }
      if (::ReplaceFileW(target_.c_str(), temp_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr)) {
        return StepResult::Done;
      }
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return Result(error);
    }
    if (::MoveFileExW(temp_.c_str(), target_.c_str(), MoveFlags())) {
      return StepResult::Done;
    }
    return Result(::GetLastError());
  }

  StepResult MoveTemporaryIntoPlace() override {
    if (::MoveFileExW(temp_.c_str(), target_.c_str(), MoveFlags())) {
      return StepResult::Done;
    }
    return Result(::GetLastError());
  }

  void DiscardTemporary() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!temp_.empty()) ::DeleteFileW(temp_.c_str());
  }

  StepResult WriteInPlace(std::string_view bytes) override {
    const HANDLE file = ::CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Result(::GetLastError());
    DWORD error = WriteAll(file, bytes);
    if (error == ERROR_SUCCESS && !::SetEndOfFile(file)) error = ::GetLastError();
    if (error == ERROR_SUCCESS && flush_ && !::FlushFileBuffers(file)) error = ::GetLastError();
    ::CloseHandle(file);
    return Result(error);
  }

  bool WaitBeforeRetry() override { return retries_.WaitBeforeRetry(); }

 private:
  DWORD MoveFlags() const { return MOVEFILE_REPLACE_EXISTING | (flush_ ? MOVEFILE_WRITE_THROUGH : 0); }

  StepResult Result(DWORD error) {
    if (error != ERROR_SUCCESS) error_ = error;
    return Classify(error);
  }

  std::string path_;
  std::wstring target_;
  std::wstring folder_;  // the target's folder, with its final backslash
  bool flush_ = true;
  std::wstring temp_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD error_ = ERROR_SUCCESS;
  RetryBudget retries_ = SystemRetryBudget();
};

class Win32FileSystem final : public IFileSystem {
 public:
  bool FileExists(const std::string& path) override {
    const std::wstring wide = win32::Utf8ToWide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (IsMissingError(::GetLastError())) return false;
    // Attributes can be refused while another process holds the file (a sharing violation);
    // the directory listing still shows it.
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // Shared for deleting too, so the database server or a backup can replace or rename the file
  // while a computation reads it. The one reader of such files, the ranking, reads a few small
  // spans of each record while they come from the cache: the system's read-ahead would bring in
  // the whole database and push out what the game server keeps there. When it reads whole
  // records instead, it asks for read-ahead (ExpectSequentialReads), and its prefetch hints are
  // followed by threads that read ahead (win32::ReadAhead) while its reads wait for the disk.
  std::unique_ptr<IReadOnlyFile> OpenReadShared(const std::string& path) override {
    const std::wstring wide = win32::Utf8ToWide(path);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      throw FileError(FileError::Operation::Open, path, win32::SystemErrorText(::GetLastError()));
    }
    return std::make_unique<Win32ReadOnlyFile>(handle, path);
  }

  // A scanner or backup agent that holds the file for a moment is waited out as a write waits
  // it out: a settings read that failed would show the defaults instead of the operator's values.
  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    const std::wstring wide = win32::Utf8ToWide(path);
    RetryBudget retries = SystemRetryBudget();
    for (;;) {
      std::string contents;
      const DWORD error = ReadAll(wide, contents);
      if (error == ERROR_SUCCESS) return contents;
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
      if (!IsHeld(error) || !retries.WaitBeforeRetry()) {
        throw FileError(FileError::Operation::Read, path, win32::SystemErrorText(error));
      }
    }
  }

  void WriteFileAtomically(const std::string& path, std::string_view bytes) override { Replace(path, bytes, true); }
  void WriteFileWithoutFlush(const std::string& path, std::string_view bytes) override { Replace(path, bytes, false); }

  void Replace(const std::string& path, std::string_view bytes, bool flush) {
    Win32ReplaceSteps steps(path, flush);
    if (!ReplaceFileContents(steps, bytes)) {
      throw FileError(FileError::Operation::Write, path, win32::SystemErrorText(steps.LastError()));
    }
    RemoveStaleTemporaries(path);
  }

 private:
  // A write cut off by a crash or a kill leaves its temporary file behind; the next write that
  // succeeds clears away those whose writer has died. A file another process may still be
  // writing, or one this program did not name, stays.
  static void RemoveStaleTemporaries(const std::string& path) {
    const std::wstring target = LongFullPathOf(path);
    const std::wstring folder = target.substr(0, target.find_last_of(L'\\') + 1);
    const std::wstring pattern = target + L".kelvash-*.tmp";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      const std::string name = win32::WideToUtf8(found.cFileName);
      const auto writer = WriterOfTemporaryFile(NameOf(path), name);
      if (writer && !MayStillRun(*writer)) ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }

  void CreateFolders(const std::string& path) override {
    const std::wstring wide = win32::Utf8ToWide(path);
    std::size_t end = 0;
    while (end != std::wstring::npos) {
      end = wide.find_first_of(L"\\/", end + 1);
      const std::wstring part = wide.substr(0, end);
      // A drive ("C:") or a share's server and name come before any folder that can be made.
      if (part.empty() || part.back() == L':' || part == L"." || part == L".." ||
          (part.rfind(L"\\\\", 0) == 0 && std::count(part.begin(), part.end(), L'\\') < 4)) {
        continue;
      }
      if (::CreateDirectoryW(part.c_str(), nullptr)) continue;
      const DWORD error = ::GetLastError();
      const DWORD attributes = ::GetFileAttributesW(part.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      throw FileError(FileError::Operation::CreateFolder, win32::WideToUtf8(part), win32::SystemErrorText(error));
    }
  }
};

std::uint64_t CreationTime(HANDLE process) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

ProcessStamp CurrentProcessStamp() {
  return ProcessStamp{::GetCurrentProcessId(), CreationTime(::GetCurrentProcess())};
}

std::optional<ProcessStamp> RunningProcessStamp(std::uint64_t pid) {
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return std::nullopt;
  std::optional<ProcessStamp> stamp;
  if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) stamp = ProcessStamp{pid, CreationTime(process)};
  ::CloseHandle(process);
  return stamp;
}

bool MayStillRun(const ProcessStamp& writer) {
  const HANDLE process =
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(writer.pid));
  ProcessLookup found;
  if (process == nullptr) {
    // No process has this id any more; any other refusal leaves the question open.
    found.answer = ::GetLastError() == ERROR_INVALID_PARAMETER ? ProcessLookup::Answer::Gone
                                                               : ProcessLookup::Answer::Unknown;
    return MayStillRunGiven(writer, found);
  }
  found.answer = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0 ? ProcessLookup::Answer::Ended
                                                                   : ProcessLookup::Answer::Running;
  found.started = CreationTime(process);
  ::CloseHandle(process);
  return MayStillRunGiven(writer, found);
}

IFileSystem& NativeFileSystem() {
  static Win32FileSystem instance;
  return instance;
}

}  // namespace kelvash::platform
