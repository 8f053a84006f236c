/*
 * Reports and clears one file's presence in the system's page cache. Both functions open the path
 * read-only through a small owner that closes the descriptor on every exit, exceptions included,
 * and keep no state between calls.
 */
#include "page_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kelvash::bench {

namespace {

class Fd {
 public:
  explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  }
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

void EvictFromCache(const std::string& path) {
  const Fd fd(path);
  ::fdatasync(fd.get());  // dirty pages would stay cached
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

double CachedFraction(const std::string& path) {
  const Fd fd(path);
  struct stat st {};
  // An empty file has no pages, and mmap refuses a length of zero.
  if (::fstat(fd.get(), &st) != 0 || st.st_size == 0) return 0;
  const auto size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (map == MAP_FAILED) throw std::runtime_error("cannot map " + path + ": " + std::strerror(errno));
  const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // One byte per page, rounded up: 4097 bytes with 4096-byte pages give (4097 + 4095) / 4096 = 2
  // entries.
  std::vector<unsigned char> pages((size + pageSize - 1) / pageSize);
  const int status = ::mincore(map, size, pages.data());
  ::munmap(map, size);
  if (status != 0) throw std::runtime_error("mincore failed on " + path + ": " + std::strerror(errno));
  std::size_t cached = 0;
  // Only the lowest bit says that the page is resident; the other bits are reserved.
  for (const unsigned char page : pages) cached += page & 1u;
  return static_cast<double>(cached) / static_cast<double>(pages.size());
}

}  // namespace kelvash::bench
