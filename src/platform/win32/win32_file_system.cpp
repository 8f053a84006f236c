// Win32 file access through the W functions.

#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/file_system.h"
#include "platform/win32/win32_text.h"

namespace kelvash::platform {

namespace {

class Win32ReadOnlyFile final : public IReadOnlyFile {
 public:
  Win32ReadOnlyFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~Win32ReadOnlyFile() override { ::CloseHandle(handle_); }
  Win32ReadOnlyFile(const Win32ReadOnlyFile&) = delete;
  Win32ReadOnlyFile& operator=(const Win32ReadOnlyFile&) = delete;

  std::size_t Read(std::span<std::byte> buffer) override {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const std::size_t want = buffer.size() - filled;
      const DWORD chunk = want > 0x40000000u ? 0x40000000u : static_cast<DWORD>(want);
      DWORD got = 0;
      if (!::ReadFile(handle_, buffer.data() + filled, chunk, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        throw FileError(FileError::Operation::Read, path_, win32::SystemErrorText(error));
      }
      if (got == 0) break;
      filled += got;
    }
    return filled;
  }

 private:
  HANDLE handle_;
  std::string path_;
};

bool IsMissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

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

  std::unique_ptr<IReadOnlyFile> OpenReadShared(const std::string& path) override {
    const std::wstring wide = win32::Utf8ToWide(path);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      throw FileError(FileError::Operation::Open, path, win32::SystemErrorText(::GetLastError()));
    }
    return std::make_unique<Win32ReadOnlyFile>(handle, path);
  }

  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    const std::wstring wide = win32::Utf8ToWide(path);
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
      throw FileError(FileError::Operation::Read, path, win32::SystemErrorText(error));
    }
    Win32ReadOnlyFile file(handle, path);
    std::string contents;
    std::array<std::byte, 8192> chunk{};
    for (;;) {
      const std::size_t n = file.Read(chunk);
      contents.append(reinterpret_cast<const char*>(chunk.data()), n);
      if (n < chunk.size()) return contents;
    }
  }

  void WriteFileAtomically(const std::string& path, std::string_view bytes) override {
    const std::wstring target = win32::Utf8ToWide(path);
    auto fail = [&path](DWORD error) {
      throw FileError(FileError::Operation::Write, path, win32::SystemErrorText(error));
    };
    // Replacing would go around the read-only attribute; the operator set it to keep the file.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      fail(ERROR_ACCESS_DENIED);
    }

    std::wstring temp;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
      temp = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(::GetTickCount() + attempt) + L".tmp";
      handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) fail(::GetLastError());
    }
    if (handle == INVALID_HANDLE_VALUE) fail(ERROR_FILE_EXISTS);

    DWORD error = ERROR_SUCCESS;
    std::size_t done = 0;
    while (error == ERROR_SUCCESS && done < bytes.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
      if (!::WriteFile(handle, bytes.data() + done, chunk, &written, nullptr)) error = ::GetLastError();
      done += written;
    }
    if (error == ERROR_SUCCESS && !::FlushFileBuffers(handle)) error = ::GetLastError();
    ::CloseHandle(handle);
    if (error == ERROR_SUCCESS &&
        !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = ::GetLastError();
    }
    if (error != ERROR_SUCCESS) {
      ::DeleteFileW(temp.c_str());
      fail(error);
    }
    // A write cut off by a crash or a kill leaves its temporary file behind; the next write that
    // succeeds clears such leftovers away.
    const std::wstring pattern = target + L".*.tmp";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      const std::wstring::size_type slash = target.find_last_of(L"\\/");
      const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
      do {
        ::DeleteFileW((folder + found.cFileName).c_str());
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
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
      throw FileError(FileError::Operation::Write, win32::WideToUtf8(part), win32::SystemErrorText(error));
    }
  }
};

}  // namespace

IFileSystem& NativeFileSystem() {
  static Win32FileSystem instance;
  return instance;
}

}  // namespace kelvash::platform
