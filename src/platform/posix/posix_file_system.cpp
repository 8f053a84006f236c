// POSIX file access. Reads never seek; a read interrupted by a signal is retried.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace kelvash::platform {

namespace {

class PosixReadOnlyFile final : public IReadOnlyFile {
 public:
  PosixReadOnlyFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReadOnlyFile() override { ::close(fd_); }
  PosixReadOnlyFile(const PosixReadOnlyFile&) = delete;
  PosixReadOnlyFile& operator=(const PosixReadOnlyFile&) = delete;

  std::size_t Read(std::span<std::byte> buffer) override {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const ssize_t got = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw FileError(FileError::Operation::Read, path_, std::strerror(errno));
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    return filled;
  }

 private:
  int fd_;
  std::string path_;
};

class PosixFileSystem final : public IFileSystem {
 public:
  bool FileExists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  std::unique_ptr<IReadOnlyFile> OpenReadShared(const std::string& path) override {
    // POSIX has no share modes: a read-only descriptor never keeps another process from
    // writing, which is the sharing the database server needs.
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileError(FileError::Operation::Open, path, std::strerror(errno));
    // O_NONBLOCK only keeps the open from hanging on a FIFO; reads should block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<PosixReadOnlyFile>(fd, path);
  }

  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
    auto file = OpenReadShared(path);
    std::string contents;
    std::array<std::byte, 8192> chunk{};
    for (;;) {
      const std::size_t n = file->Read(chunk);
      contents.append(reinterpret_cast<const char*>(chunk.data()), n);
      if (n < chunk.size()) return contents;
    }
  }

  void WriteFileAtomically(const std::string& path, std::string_view bytes) override {
    auto fail = [&path](const std::string& reason) {
      throw FileError(FileError::Operation::Write, path, reason);
    };
    const std::string folder = FolderOf(path);
    // Windows refuses to replace a file marked read-only; without write bits the file counts as
    // that here, also for root, who could otherwise write anything.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) fail("the file is read-only");
    if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) fail("the folder is read-only");

    std::string temp = path + ".XXXXXX.tmp";
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) fail(std::strerror(errno));
    auto discard = [&](int error) {
      ::close(fd);
      ::unlink(temp.c_str());
      fail(std::strerror(error));
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) discard(errno);
      written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) discard(errno);
    if (::close(fd) != 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      fail(std::strerror(error));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      const int error = errno;
      ::unlink(temp.c_str());
      fail(std::strerror(error));
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    RemoveStaleTemporaries(folder, path);
  }

  void CreateFolders(const std::string& path) override {
    std::size_t end = 0;
    while (end != std::string::npos) {
      end = path.find('/', end + 1);
      const std::string part = path.substr(0, end);
      if (part.empty() || part == "." || part == "..") continue;
      if (::mkdir(part.c_str(), 0755) == 0) continue;
      const int error = errno;
      struct stat st {};
      if (error == EEXIST && ::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      throw FileError(FileError::Operation::Write, part, error == EEXIST ? "a file is in the way" : std::strerror(error));
    }
  }

 private:
  // A write cut off by a crash or a kill leaves its temporary file behind; the next write that
  // succeeds clears such leftovers away.
  static void RemoveStaleTemporaries(const std::string& folder, const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name.size() > prefix.size() + 4 && name.rfind(prefix, 0) == 0 &&
          name.compare(name.size() - 4, 4, ".tmp") == 0) {
        ::unlinkat(::dirfd(listing), name.c_str(), 0);
      }
    }
    ::closedir(listing);
  }

  static std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
  }
};

}  // namespace

IFileSystem& NativeFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace kelvash::platform
