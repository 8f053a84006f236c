#pragma once
// Files held in memory, with failures on demand: an open that fails, a read that fails once a
// given offset is read past, or a file whose reads fail while it can still be replaced.

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kelvash::testing {

struct MemoryFile {
  std::vector<std::uint8_t> Bytes;
  bool FailOpen = false;
  std::optional<std::size_t> FailReadAfter;  // a read that goes past this offset fails
  bool ReadOnly = false;                     // writes fail and leave the bytes alone
  bool ReadFails = false;                    // every read fails, but a whole-file write replaces it
};

class MemoryFileSystem final : public platform::IFileSystem {
 public:
  std::map<std::string, MemoryFile> Files;
  int OpenFiles = 0;  // files opened and not yet closed
  int Opens = 0;
  int Writes = 0;     // successful whole-file writes
  std::vector<std::string> WrittenPaths;  // the files of those writes, in turn
  std::size_t BytesRead = 0;  // through opened files

  std::string Text(const std::string& path) const {
    const auto it = Files.find(path);
    return it == Files.end() ? std::string() : std::string(it->second.Bytes.begin(), it->second.Bytes.end());
  }

  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    const auto it = Files.find(path);
    if (it == Files.end()) return std::nullopt;
    if (it->second.FailOpen) {
      throw platform::FileError(platform::FileError::Operation::Open, path, "Sharing violation");
    }
    if (it->second.ReadFails) {
      throw platform::FileError(platform::FileError::Operation::Read, path, "Input/output error");
    }
    return Text(path);
  }

  std::vector<std::string> FlushedWrites;  // the files written with WriteFileAtomically, in turn

  void WriteFileAtomically(const std::string& path, std::string_view bytes) override {
    WriteFileWithoutFlush(path, bytes);
    FlushedWrites.push_back(path);
  }

  void WriteFileWithoutFlush(const std::string& path, std::string_view bytes) override {
    const auto it = Files.find(path);
    if (it != Files.end() && (it->second.ReadOnly || it->second.FailOpen)) {
      throw platform::FileError(platform::FileError::Operation::Write, path, "Access is denied");
    }
    for (const std::string& folder : ReadOnlyFolders) {
      if (path.rfind(folder + "/", 0) == 0) {
        throw platform::FileError(platform::FileError::Operation::Write, path, "Access is denied");
      }
    }
    Files[path].Bytes.assign(bytes.begin(), bytes.end());
    ++Writes;
    WrittenPaths.push_back(path);
  }

  // Folders are only recorded: a file may be written anywhere, except below a read-only folder.
  std::set<std::string> Folders;
  std::set<std::string> ReadOnlyFolders;  // creating these fails, and so does writing inside them

  void CreateFolders(const std::string& path) override {
    if (ReadOnlyFolders.count(path) != 0 && Folders.count(path) == 0) {
      throw platform::FileError(platform::FileError::Operation::CreateFolder, path, "Access is denied");
    }
    Folders.insert(path);
  }

  bool FileExists(const std::string& path) override { return Files.count(path) != 0; }

  std::unique_ptr<platform::IReadOnlyFile> OpenReadShared(const std::string& path) override {
    const auto it = Files.find(path);
    if (it == Files.end()) {
      throw platform::FileError(platform::FileError::Operation::Open, path, "No such file");
    }
    if (it->second.FailOpen) {
      throw platform::FileError(platform::FileError::Operation::Open, path,
                                "The process cannot access the file because it is being used by another process");
    }
    ++Opens;
    return std::make_unique<File>(*this, path, it->second);
  }

 private:
  class File final : public platform::IReadOnlyFile {
   public:
    File(MemoryFileSystem& owner, std::string path, const MemoryFile& file)
        : owner_(owner), path_(std::move(path)), file_(file) {
      ++owner_.OpenFiles;
    }
    ~File() override { --owner_.OpenFiles; }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::size_t Read(std::span<std::byte> buffer) override {
      std::size_t n = std::min(buffer.size(), file_.Bytes.size() - position_);
      if (file_.ReadFails || (file_.FailReadAfter && position_ + n > *file_.FailReadAfter)) {
        throw platform::FileError(platform::FileError::Operation::Read, path_, "Input/output error");
      }
      if (n > 0) std::memcpy(buffer.data(), file_.Bytes.data() + position_, n);
      position_ += n;
      owner_.BytesRead += n;
      return n;
    }

    std::size_t ReadAt(std::uint64_t offset, std::span<std::byte> buffer) override {
      const std::size_t size = file_.Bytes.size();
      const std::size_t from = offset < size ? static_cast<std::size_t>(offset) : size;
      const std::size_t n = std::min(buffer.size(), size - from);
      if (file_.ReadFails || (file_.FailReadAfter && from + n > *file_.FailReadAfter)) {
        throw platform::FileError(platform::FileError::Operation::Read, path_, "Input/output error");
      }
      if (n > 0) std::memcpy(buffer.data(), file_.Bytes.data() + from, n);
      return n;
    }

   private:
    MemoryFileSystem& owner_;
    std::string path_;
    const MemoryFile& file_;
    std::size_t position_ = 0;
  };
};

}  // namespace kelvash::testing
