#pragma once
// Portable side of file access. Only the platform folders (posix/, win32/) know how a file is
// really opened; the logic sees these interfaces, so tests can hand it files that fail on cue.
// Paths are UTF-8 here; the Windows side converts them to UTF-16 for the W functions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvash::platform {

// A file that exists but could not be opened or read. The message names the file and the
// system's reason, as an operator needs both to act on it.
class FileError : public std::runtime_error {
 public:
  enum class Operation { Open, Read, Write, CreateFolder };
  FileError(Operation op, std::string path, std::string reason);

  Operation operation() const { return op_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  Operation op_;
  std::string path_;
  std::string reason_;
};

// Bytes of a file: `Length` from `Offset` on.
struct ByteRange {
  std::uint64_t Offset = 0;
  std::size_t Length = 0;
};

class IReadOnlyFile {
 public:
  virtual ~IReadOnlyFile() = default;
  // Fills as much of `buffer` as the file still holds from the current position on and
  // returns the count; fewer than buffer.size() bytes means the end of the file was reached.
  // Throws FileError when the system reports a read failure.
  virtual std::size_t Read(std::span<std::byte> buffer) = 0;

  // Fills as much of `buffer` as the file holds from `offset` on and returns the count, as Read
  // does; the file may have grown or shrunk since the last read. Where Read continues after it
  // is not specified, so a caller uses one way of reading or the other. The default, for files
  // that can only be read forward, reads its way up to `offset`: it needs rising offsets and
  // throws std::logic_error for one behind what it has already read.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer);

  // Hints, which change no result. ExpectScatteredReads: the reads will pick small spans far
  // apart, so reading ahead of them would only fill the system's file cache with bytes nobody
  // uses. ExpectSequentialReads: from now on the reads go forward through the file in large
  // pieces, and reading ahead of them saves waits. Prefetch: a later ReadAt will ask for these
  // bytes; the system may start fetching them now, without waiting for them. DropFromCache:
  // these bytes were read from the disk and nobody will ask for them again; the system may let
  // them go from its file cache instead of pushing out what other programs keep there.
  virtual void ExpectScatteredReads() {}
  virtual void ExpectSequentialReads() {}
  virtual void Prefetch(std::uint64_t /*offset*/, std::size_t /*length*/) {}
  virtual void DropFromCache(std::uint64_t /*offset*/, std::size_t /*length*/) {}

  // How many of `ranges` the system's file cache holds in full right now, found without reading
  // them or waiting for the disk, so that a reader can tell a cold file from a warm one before it
  // reads; nullopt where the system cannot tell (the default, and Windows, which has no such
  // call). It changes nothing, and a file cache may let the bytes go at any moment after.
  virtual std::optional<std::size_t> CachedRanges(std::span<const ByteRange> /*ranges*/) { return std::nullopt; }

  // Whether a read may have to wait for a disk (a file on one), or never does (the default: a
  // file held in memory, where the fewer bytes read the faster).
  virtual bool ReadsMayWaitForADisk() const { return false; }

  // After ExpectSequentialReads, on a file that reads scattered spans one request at a time
  // (their prefetch hints not followed): whether the last read had to wait for the disk, which
  // every span read would then wait for in turn. nullopt where the file cannot tell or fetches
  // spans ahead (the default).
  virtual std::optional<bool> LastSequentialReadWaited() const { return std::nullopt; }

 private:
  std::uint64_t forwardPosition_ = 0;  // how far the default ReadAt has read
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;
  // True when `path` names an existing file; a directory of that name does not count, and a
  // file that another process holds open or locked still does.
  virtual bool FileExists(const std::string& path) = 0;
  // Opens an existing file for reading only, letting other processes read and write it at the
  // same time (the database server keeps it open while we read). Never creates or locks it.
  // Throws FileError when the open fails.
  virtual std::unique_ptr<IReadOnlyFile> OpenReadShared(const std::string& path) = 0;

  // A small file's whole contents; nullopt when it does not exist. Throws FileError when it
  // exists but cannot be read.
  virtual std::optional<std::string> ReadWholeFile(const std::string& path) = 0;
  // Replaces the file's contents so that a crash, a full disk or a power cut leaves either the
  // old or the new contents, never a mix: the bytes go to a temporary file in the same folder,
  // reach the disk, and then take the file's place. A read-only file or folder refuses the write.
  // On failure the file is unchanged, no temporary file is left, and FileError is thrown; only a
  // replace that took the old contents from the file's name and could not put the new ones there
  // leaves the temporary file, then the one copy of the new contents.
  virtual void WriteFileAtomically(const std::string& path, std::string_view bytes) = 0;
  // The same for a file that a later write makes anew from what is kept elsewhere: the bytes
  // take the file's place without being flushed to the disk first. A killed program still leaves
  // the old contents or the new ones; a power cut may leave a file cut short or empty, which the
  // next write replaces. The default flushes, as WriteFileAtomically does.
  virtual void WriteFileWithoutFlush(const std::string& path, std::string_view bytes) {
    WriteFileAtomically(path, bytes);
  }
  // Creates the folder and any missing folders above it; a folder that already exists is fine.
  // Throws FileError when one cannot be created (a file in the way, no permission).
  virtual void CreateFolders(const std::string& path) = 0;
};

// The running system's file access.
IFileSystem& NativeFileSystem();

}  // namespace kelvash::platform
