// POSIX file access. Reads never seek (positional reads name their offset); a read interrupted
// by a signal is retried.

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/file_system.h"
#include "platform/prefetch_after_waits.h"
#include "platform/temporary_file_name.h"

namespace kelvash::platform {

namespace {

// The state letter and the start time (clock ticks after boot) from /proc/<pid>/stat.
struct ProcStat {
  char state = '?';
  std::uint64_t started = 0;
};

enum class ProcLookup { Found, Gone, Unknown };

ProcLookup ReadProcStat(const std::string& which, ProcStat& out) {
  const int fd = ::open(("/proc/" + which + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ESRCH ? ProcLookup::Gone : ProcLookup::Unknown;
  std::array<char, 1024> buffer{};
  const ssize_t got = ::read(fd, buffer.data(), buffer.size() - 1);
  ::close(fd);
  if (got <= 0) return ProcLookup::Unknown;
  const std::string text(buffer.data(), static_cast<std::size_t>(got));
  // The command name in parentheses may hold blanks; the fields after it do not.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return ProcLookup::Unknown;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int index = 3; fields >> field; ++index) {
    if (index == 3) out.state = field.empty() ? '?' : field[0];
    if (index == 22) {
      out.started = std::strtoull(field.c_str(), nullptr, 10);
      return ProcLookup::Found;
    }
  }
  return ProcLookup::Unknown;
}

class PosixReadOnlyFile final : public IReadOnlyFile {
 public:
  PosixReadOnlyFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixReadOnlyFile() override {
    if (window_ != nullptr) ::munmap(window_, windowLength_);
    ::close(fd_);
  }
  PosixReadOnlyFile(const PosixReadOnlyFile&) = delete;
  PosixReadOnlyFile& operator=(const PosixReadOnlyFile&) = delete;

  std::size_t Read(std::span<std::byte> buffer) override { return FillFrom(std::nullopt, buffer, 0); }

  std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override {
    return FillFrom(offset, buffer, ReadCachedPart(offset, buffer));
  }

  // Without this the kernel reads ahead of every span and ends up caching the whole file.
  void ExpectScatteredReads() override { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM); }
  void ExpectSequentialReads() override { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }
  bool ReadsMayWaitForADisk() const override { return true; }

  // Only whole pages inside the range go; a page that holds bytes outside it stays.
  void DropFromCache(std::uint64_t offset, std::size_t length) override {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t first = (offset + page - 1) / page * page;
    const std::uint64_t end = (offset + length) / page * page;
    if (end > first) ::posix_fadvise(fd_, static_cast<off_t>(first), static_cast<off_t>(end - first), POSIX_FADV_DONTNEED);
  }

  // mincore() over a mapping of the file that nothing ever reads through (so a file that the
  // database server cuts short cannot fault): it reports the pages that the cache holds. The mapping is a window of the file, moved when a question leaves it, so
  // that asking costs one system call per range. Linux answers for files the caller owns or may write, and
  // reports any other file's pages as not held; the reader checks the answer against a page it
  // has just read.
  std::optional<std::size_t> CachedRanges(std::span<const ByteRange> ranges) override {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::size_t held = 0;
    for (const ByteRange& r : ranges) {
      if (r.Length == 0) {
        ++held;
        continue;
      }
      // Bytes past the end are in no cache. Asked of them, mincore() would answer for whatever
      // the system maps there (qemu's user mode maps zeroed memory).
      if (r.Offset >= size || r.Length > size - r.Offset) continue;
      const std::uint64_t first = r.Offset / page * page;
      const std::uint64_t end = r.Offset + r.Length;
      if (!MapWindowOver(first, end, page)) return std::nullopt;
      resident_.resize(static_cast<std::size_t>((end - first + page - 1) / page));
      if (::mincore(window_ + (first - windowStart_), static_cast<std::size_t>(end - first), resident_.data()) != 0) {
        return std::nullopt;
      }
      held += std::all_of(resident_.begin(), resident_.end(), [](unsigned char p) { return (p & 1) != 0; }) ? 1 : 0;
    }
    return held;
  }

  // Several fetches under way at once keep a cold disk busy instead of waiting for each span.
  // While the reads find their bytes in the cache, the hint would only cost a system call each,
  // so it is followed only for a while after a read that had to wait.
  void Prefetch(std::uint64_t offset, std::size_t length) override {
    if (!hints_.Follow()) return;
    ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
  }

 private:
  // Reads on from `filled` until the buffer is full or the file ends: at the file's position, or
  // at `offset` when one is given.
  std::size_t FillFrom(std::optional<std::uint64_t> offset, std::span<std::byte> buffer, std::size_t filled) {
    while (filled < buffer.size()) {
      const ssize_t got = offset ? ::pread(fd_, buffer.data() + filled, buffer.size() - filled,
                                           static_cast<off_t>(*offset + filled))
                                 : ::read(fd_, buffer.data() + filled, buffer.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw FileError(FileError::Operation::Read, path_, std::strerror(errno));
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    return filled;
  }

  // Moves the window of CachedRanges so that it covers [first, end); false when the file cannot
  // be mapped.
  bool MapWindowOver(std::uint64_t first, std::uint64_t end, std::uint64_t page) {
    if (window_ != nullptr && first >= windowStart_ && end <= windowStart_ + windowLength_) return true;
    if (window_ != nullptr) ::munmap(window_, windowLength_);
    window_ = nullptr;
    windowStart_ = first;
    windowLength_ = static_cast<std::size_t>(std::max<std::uint64_t>(kWindowBytes, (end - first + page - 1) / page * page));
    // Readable, though nothing reads through it: qemu's user-mode emulation refuses mincore() on
    // pages that cannot be read.
    void* const mapped = ::mmap(nullptr, windowLength_, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(windowStart_));
    if (mapped == MAP_FAILED) return false;
    window_ = static_cast<unsigned char*>(mapped);
    return true;
  }

  // What the cache holds of the span, without waiting for the disk. A system that cannot tell
  // has every prefetch hint followed.
  std::size_t ReadCachedPart(std::uint64_t offset, std::span<std::byte> buffer) {
    if (hints_.FollowsAlways()) return 0;
    iovec part{buffer.data(), buffer.size()};
    ssize_t got;
    do {
      got = ::preadv2(fd_, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)) {
      hints_.FollowAlways();
      return 0;
    }
    // A short count may be the end of the file or the end of what is cached; the plain read
    // that follows tells which.
    if (got < 0 || static_cast<std::size_t>(got) < buffer.size()) hints_.ReadWaited();
    return got < 0 ? 0 : static_cast<std::size_t>(got);
  }

  static constexpr std::uint64_t kWindowBytes = 64u << 20;

  int fd_;
  std::string path_;
  PrefetchAfterWaits hints_;
  // The window that CachedRanges maps, and its answer per page.
  unsigned char* window_ = nullptr;
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::vector<unsigned char> resident_;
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
    const bool known = ::stat(path.c_str(), &st) == 0;
    if (!known && errno == ENOENT) return std::nullopt;
    auto file = OpenReadShared(path);
    std::string contents;
    // One allocation for a file of some megabytes instead of a copy at each doubling.
    if (known && S_ISREG(st.st_mode)) contents.reserve(static_cast<std::size_t>(st.st_size) + 1);
    std::array<std::byte, 8192> chunk{};
    for (;;) {
      const std::size_t n = file->Read(chunk);
      contents.append(reinterpret_cast<const char*>(chunk.data()), n);
      if (n < chunk.size()) return contents;
    }
  }

  void WriteFileAtomically(const std::string& path, std::string_view bytes) override { Replace(path, bytes, true); }
  void WriteFileWithoutFlush(const std::string& path, std::string_view bytes) override { Replace(path, bytes, false); }

  void Replace(const std::string& path, std::string_view bytes, bool flush) {
    auto fail = [&path](const std::string& reason) {
      throw FileError(FileError::Operation::Write, path, reason);
    };
    const std::string folder = FolderOf(path);
    // Windows refuses to replace a file marked read-only; without write bits the file counts as
    // that here, also for root, who could otherwise write anything.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) fail("the file is read-only");
    if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) fail("the folder is read-only");

    static std::atomic<std::uint32_t> serial{0};
    const std::string prefix = path.substr(0, path.size() - NameOf(path).size());
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp = prefix + TemporaryFileName(NameOf(path), CurrentProcessStamp(), serial++);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST && errno != EINTR) fail(std::strerror(errno));
    }
    if (fd < 0) fail(std::strerror(EEXIST));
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
    if (::fchmod(fd, 0644) != 0 || (flush && ::fsync(fd) != 0)) discard(errno);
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
    const int dir = flush ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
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
      throw FileError(FileError::Operation::CreateFolder, part, error == EEXIST ? "a file is in the way" : std::strerror(error));
    }
  }

 private:
  // A write cut off by a crash or a kill leaves its temporary file behind; the next write that
  // succeeds clears away those whose writer has died. A file another process may still be
  // writing, or one this program did not name, stays.
  static void RemoveStaleTemporaries(const std::string& folder, const std::string& path) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
      const auto writer = WriterOfTemporaryFile(NameOf(path), entry->d_name);
      if (writer && !MayStillRun(*writer)) ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
  }

  static std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  static std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
  }
};

}  // namespace

ProcessStamp CurrentProcessStamp() {
  ProcStat stat;
  ReadProcStat("self", stat);
  return ProcessStamp{static_cast<std::uint64_t>(::getpid()), stat.started};
}

std::optional<ProcessStamp> RunningProcessStamp(std::uint64_t pid) {
  ProcStat stat;
  if (ReadProcStat(std::to_string(pid), stat) != ProcLookup::Found) return std::nullopt;
  if (stat.state == 'Z' || stat.state == 'X') return std::nullopt;
  return ProcessStamp{pid, stat.started};
}

bool MayStillRun(const ProcessStamp& writer) {
  ProcStat self;
  if (ReadProcStat("self", self) != ProcLookup::Found) return true;  // no /proc: nothing shows
  ProcStat stat;
  ProcessLookup found;
  switch (ReadProcStat(std::to_string(writer.pid), stat)) {
    case ProcLookup::Gone:
      found.answer = ProcessLookup::Answer::Gone;
      break;
    case ProcLookup::Unknown:
      found.answer = ProcessLookup::Answer::Unknown;
      break;
    case ProcLookup::Found:
      // A zombie has stopped writing.
      found.answer = stat.state == 'Z' || stat.state == 'X' ? ProcessLookup::Answer::Ended
                                                             : ProcessLookup::Answer::Running;
      found.started = stat.started;
      break;
  }
  return MayStillRunGiven(writer, found);
}

IFileSystem& NativeFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace kelvash::platform
