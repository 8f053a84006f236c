// POSIX file access. Reads never seek; a read interrupted by a signal is retried.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
};

}  // namespace

IFileSystem& NativeFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace kelvash::platform
