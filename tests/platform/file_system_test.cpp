#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/forward_only_file.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvash::platform {
namespace {

// The stream is a temporary, closed at the end of the statement, so the bytes can be read by the
// next one. Binary mode keeps "\r\n" as it is on Windows.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(NativeFileSystem, OnlyFilesExistDirectoriesDoNot) {
  testing::TempDir dir;
  WriteFile(dir.File("db"), "x");
  std::filesystem::create_directory(dir.path() / "folder");
  IFileSystem& fs = NativeFileSystem();
  EXPECT_TRUE(fs.FileExists(dir.File("db")));
  EXPECT_FALSE(fs.FileExists(dir.File("folder")));
  EXPECT_FALSE(fs.FileExists(dir.File("missing")));
  // A missing parent folder is answered like a missing file, not with an exception.
  EXPECT_FALSE(fs.FileExists(dir.File("missing/deeper")));
}

TEST(NativeFileSystem, ReadsForwardAndReportsTheEnd) {
  testing::TempDir dir;
  WriteFile(dir.File("db"), "abcdefghij");
  auto file = NativeFileSystem().OpenReadShared(dir.File("db"));
  std::array<std::byte, 4> buffer{};
  // Ten bytes through a buffer of four come as 4, 4 and 2; the 0 after that is the end of the
  // file, not an error.
  EXPECT_EQ(file->Read(buffer), 4u);
  EXPECT_EQ(buffer[0], std::byte{'a'});
  EXPECT_EQ(file->Read(buffer), 4u);
  EXPECT_EQ(buffer[0], std::byte{'e'});
  EXPECT_EQ(file->Read(buffer), 2u);
  EXPECT_EQ(buffer[1], std::byte{'j'});
  EXPECT_EQ(file->Read(buffer), 0u);
}

std::string Text(std::span<const std::byte> bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Linux tells what its file cache holds of a file without reading it: the pages just read are
// there, and bytes past the end of the file never are, however far away; Windows cannot tell.
TEST(NativeFileSystem, TellsWhichRangesItsFileCacheHolds) {
  testing::TempDir dir;
  const std::string path = dir.File("db");
  WriteFile(path, std::string(100000, 'x'));
  auto file = NativeFileSystem().OpenReadShared(path);
  std::array<std::byte, 8192> buffer{};
  ASSERT_EQ(file->ReadAt(0, buffer), buffer.size());
  const std::uint64_t wayPast = std::uint64_t{1} << 32;
  const ByteRange ranges[] = {{0, 8192}, {100, 10}, {200000, 4096}, {wayPast, 100}, {4000, 0}};
  const auto held = file->CachedRanges(ranges);
#ifdef _WIN32
  EXPECT_FALSE(held.has_value());
#else
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(*held, 3u);  // the two read, and the empty one
  EXPECT_EQ(file->CachedRanges(std::span(ranges).subspan(2, 2)), std::optional<std::size_t>(0));
  EXPECT_EQ(file->CachedRanges(std::span(ranges).first(1)), std::optional<std::size_t>(1));
#endif
}

// Reads at offsets see the file as it is at that moment: what was appended since the open
// included, and nothing past the end.
TEST(NativeFileSystem, ReadsAtAnyOffsetAndSeesTheFileGrow) {
  testing::TempDir dir;
  const std::string path = dir.File("db");
  WriteFile(path, "abcdefghij");
  auto file = NativeFileSystem().OpenReadShared(path);
  file->ExpectScatteredReads();
  // The range runs far past the ten bytes of the file. Both calls are hints, and the reads below
  // must give the same bytes with them.
  file->Prefetch(2, 100);
  std::array<std::byte, 4> buffer{};
  EXPECT_EQ(file->ReadAt(6, buffer), 4u);
  EXPECT_EQ(Text(buffer), "ghij");
  EXPECT_EQ(file->ReadAt(1, buffer), 4u);
  EXPECT_EQ(Text(buffer), "bcde");
  EXPECT_EQ(file->ReadAt(8, buffer), 2u);
  // Only the first two bytes are from this read; the rest of the buffer is not part of the result.
  EXPECT_EQ(Text(std::span(buffer).first(2)), "ij");
  EXPECT_EQ(file->ReadAt(10, buffer), 0u);
  // An offset beyond 32 bits. Cut down to 32 bits it would become 0 and the read would return
  // "abcd" instead of nothing.
  EXPECT_EQ(file->ReadAt(std::uint64_t{1} << 33, buffer), 0u);
  // The file grows to 13 bytes while it is open, so offset 9, which had one byte left before, now
  // has the four bytes "jklm".
  std::ofstream(path, std::ios::binary | std::ios::app) << "klm";
  EXPECT_EQ(file->ReadAt(9, buffer), 4u);
  EXPECT_EQ(Text(buffer), "jklm");
}

// Large reads after ExpectSequentialReads, going on from the last one, going back, jumping ahead,
// ending short at the end of the file and going on once it has grown, give the file's bytes.
TEST(NativeFileSystem, SequentialReadsAtAnyOffsetGiveTheFilesBytes) {
  testing::TempDir dir;
  const std::string path = dir.File("db");
  const auto byteAt = [](std::uint64_t i) { return static_cast<char>('a' + (i * 7 + i / 251) % 26); };
  std::string bytes;
  for (std::uint64_t i = 0; i < 400000; ++i) bytes += byteAt(i);
  WriteFile(path, bytes.substr(0, 300000));
  auto file = NativeFileSystem().OpenReadShared(path);
  file->ExpectSequentialReads();
  struct Read {
    std::uint64_t offset;
    std::size_t length, expected;
    bool growFirst = false;
  };
  const Read reads[] = {
      {0, 200000, 200000},      {200000, 50000, 50000}, {1000, 70000, 70000},
      {71000, 1, 1},            {250000, 100000, 50000}, {300000, 100000, 100000, true},
      {131072, 65536, 65536},
  };
  for (const Read& r : reads) {
    if (r.growFirst) std::ofstream(path, std::ios::binary | std::ios::app) << bytes.substr(300000);
    std::vector<std::byte> buffer(r.length);
    ASSERT_EQ(file->ReadAt(r.offset, buffer), r.expected) << r.offset;
    std::string expected = bytes.substr(static_cast<std::size_t>(r.offset), r.expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), r.expected), expected) << r.offset;
  }
}

// Files that can only be read forward get positional reads by reading their way ahead.
TEST(ReadOnlyFile, ForwardOnlyFilesReadAtRisingOffsets) {
  // The long run of dots puts the letters at offsets 10000 to 10009, so the first read has to pass
  // over 10001 bytes to reach "b".
  testing::ForwardOnlyFile file(std::string(10000, '.') + "abcdefghij");
  std::array<std::byte, 4> buffer{};
  EXPECT_EQ(file.ReadAt(10001, buffer), 4u);
  EXPECT_EQ(Text(buffer), "bcde");
  EXPECT_EQ(file.ReadAt(10005, buffer), 4u);
  EXPECT_EQ(Text(buffer), "fghi");
  // The read before ended at 10009, and what lies behind that is gone. Asking for it is a mistake
  // of the caller, hence logic_error and not FileError.
  EXPECT_THROW(file.ReadAt(10000, buffer), std::logic_error);
  // The refused call must not move the position: the last byte, at 10009, is still there to read.
  EXPECT_EQ(file.ReadAt(10009, buffer), 1u);
  EXPECT_EQ(file.ReadAt(20000, buffer), 0u);
}

TEST(NativeFileSystem, OpeningAMissingFileNamesItAndTheReason) {
  testing::TempDir dir;
  const std::string path = dir.File("missing.DB");
  try {
    NativeFileSystem().OpenReadShared(path);
    FAIL() << "opened a missing file";
  } catch (const FileError& e) {
    EXPECT_EQ(e.operation(), FileError::Operation::Open);
    EXPECT_EQ(e.path(), path);
    EXPECT_FALSE(e.reason().empty());
    // The message is built from the path and the reason, so a change to its wording has to be made
    // here too.
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". " + e.reason());
  }
}

// The database server or a backup may move the database aside and put a new one in its place
// while a computation reads it.
TEST(NativeFileSystem, AFileBeingReadCanBeRenamedAndReplaced) {
  testing::TempDir dir;
  const std::string path = dir.File("Qel.DB");
  WriteFile(path, "old bytes");
  WriteFile(dir.File("Qel.new"), "new");
  // Opened before the renames, because the point is that a held handle does not block them. On
  // Windows that takes an open that also shares deletion.
  auto file = NativeFileSystem().OpenReadShared(path);
  std::error_code error;
  std::filesystem::rename(path, dir.File("Qel.bak"), error);
  EXPECT_FALSE(error) << "moved aside: " << error.message();
  std::filesystem::rename(dir.File("Qel.new"), path, error);
  EXPECT_FALSE(error) << "replaced: " << error.message();
  std::array<std::byte, 16> buffer{};
  // "old bytes" has nine bytes and the replacement three, so the count shows which file the handle
  // follows.
  EXPECT_EQ(file->Read(buffer), 9u) << "the open file is still the one being read";
}

TEST(NativeFileSystem, ReadingDoesNotChangeTheFile) {
  testing::TempDir dir;
  const std::string path = dir.File("db");
  WriteFile(path, "contents");
  // Taken after WriteFile has closed its stream, so the writing itself cannot move the time later.
  const auto before = std::filesystem::last_write_time(path);
  {
    // The inner scope closes the file before the time is compared, so a change made on closing
    // would show as well.
    auto file = NativeFileSystem().OpenReadShared(path);
    std::array<std::byte, 64> buffer{};
    EXPECT_EQ(file->Read(buffer), 8u);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 8u);
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

#ifndef _WIN32
// A failure reported as 0 bytes would look like the end, and a damaged file would pass for a short
// one. Forward and positional reads are both checked.
TEST(NativeFileSystem, AReadFailureIsAnErrorNotAnEndOfFile) {
  // /proc/self/mem opens but refuses reads at address 0 with EIO.
  auto file = NativeFileSystem().OpenReadShared("/proc/self/mem");
  std::array<std::byte, 16> buffer{};
  EXPECT_THROW(file->Read(buffer), FileError);
  EXPECT_THROW(file->ReadAt(0, buffer), FileError);
}
#endif

#ifdef _WIN32
// The database server keeps the file open for writing while we read it.
TEST(NativeFileSystem, OpensAFileThatAnotherHandleIsWriting) {
  testing::TempDir dir;
  const std::string path = dir.File("db");
  WriteFile(path, "abc");
  const std::wstring wide = std::filesystem::path(path).wstring();
  // Windows compares sharing in both directions: the writer permits other readers and writers, and
  // the reader must in turn permit a handle that already has write access.
  HANDLE writer = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  {
    EXPECT_TRUE(NativeFileSystem().FileExists(path));
    auto file = NativeFileSystem().OpenReadShared(path);
    DWORD written = 0;
    ::SetFilePointer(writer, 0, nullptr, FILE_END);
    ASSERT_TRUE(::WriteFile(writer, "def", 3, &written, nullptr));  // our handle must not block it
    std::array<std::byte, 16> buffer{};
    // Three bytes from before the open and three appended after it.
    EXPECT_EQ(file->Read(buffer), 6u);
  }
  ::CloseHandle(writer);
}

TEST(NativeFileSystem, AFileHeldWithoutSharingExistsButCannotBeOpened) {
  testing::TempDir dir;
  const std::string path = dir.File("db");
  WriteFile(path, "abc");
  const std::wstring wide = std::filesystem::path(path).wstring();
  // Share mode 0 refuses other opens for reading or writing until the handle is closed, so
  // FileExists has to say yes for a file that OpenReadShared cannot open.
  HANDLE holder = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(NativeFileSystem().FileExists(path));
  EXPECT_THROW(NativeFileSystem().OpenReadShared(path), FileError);
  ::CloseHandle(holder);
}

// A thread procedure, not a lambda: 32-bit Windows calls it with the __stdcall convention.
DWORD WINAPI CloseAfterAMoment(void* held) {
  ::Sleep(400);
  ::CloseHandle(static_cast<HANDLE>(held));
  return 0;
}

// A scanner that holds a settings file for a moment without any sharing: the read waits for it.
TEST(NativeFileSystem, AWholeFileReadWaitsOutABriefHold) {
  testing::TempDir dir;
  const std::string path = dir.File("VurIzavu.ini");
  WriteFile(path, "[Setup]\r\nMinLevel=7\r\n");
  const std::wstring wide = std::filesystem::path(path).wstring();
  HANDLE holder = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The thread closes holder from here on, so this function must not close it too. The read below
  // starts while the file is most likely still held.
  HANDLE release = ::CreateThread(nullptr, 0, CloseAfterAMoment, holder, 0, nullptr);
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(NativeFileSystem().ReadWholeFile(path), "[Setup]\r\nMinLevel=7\r\n");
  ::WaitForSingleObject(release, INFINITE);
  ::CloseHandle(release);

  // A hold that outlasts the retries is still an error, not an empty file.
  holder = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // No thread ends this hold, so the call returns only when its retries are used up. The handle is
  // closed after the check for that reason.
  EXPECT_THROW(NativeFileSystem().ReadWholeFile(path), FileError);
  ::CloseHandle(holder);
}

// A file whose own full path fits the usual limit of 260 characters, while the temporary file
// beside it, some forty characters longer, does not.
TEST(NativeFileSystem, AFileWithALongPathIsReplacedThroughItsTemporaryFile) {
  testing::TempDir dir;
  std::string folder = dir.File("");
  const std::size_t full = std::filesystem::absolute(std::filesystem::path(folder)).wstring().size();
  // Also keeps the subtraction below from wrapping round, since the sizes are unsigned.
  ASSERT_LT(full, 200u) << "the temporary folder's own path is too long for this test";
  // Pads the folder to 236 characters. With the separator and the 12 characters of the name the
  // file comes to 249, under 260, while forty more would pass it. The folder itself stays under
  // the lower limit of 248 that Windows sets for creating one.
  folder += std::string(236 - full, 'd');
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string path = folder + "\\VurIzavu.ini";
  ASSERT_LT(std::filesystem::absolute(std::filesystem::path(path)).wstring().size(), 260u);
  // The first call makes the file and the second replaces it, so both ways have to cope with the
  // long temporary name.
  NativeFileSystem().WriteFileAtomically(path, "first");
  NativeFileSystem().WriteFileAtomically(path, "second");
  EXPECT_EQ(NativeFileSystem().ReadWholeFile(path), "second");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file left";
}
#endif

TEST(NativeFileSystem, AWriteWithoutFlushReplacesTheFileWholeAsWell) {
  testing::TempDir dir;
  const std::string path = dir.File("page.html");
  NativeFileSystem().WriteFileWithoutFlush(path, "first");
  NativeFileSystem().WriteFileWithoutFlush(path, "second");
  EXPECT_EQ(NativeFileSystem().ReadWholeFile(path), "second");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file left";
  // On POSIX systems a rename over a read-only file needs rights to the folder alone, so the
  // refusal has to come from looking at the file itself.
  std::filesystem::permissions(std::filesystem::u8path(path), std::filesystem::perms::owner_read);
  EXPECT_THROW(NativeFileSystem().WriteFileWithoutFlush(path, "third"), FileError);
  // The failed write must leave the earlier contents whole.
  EXPECT_EQ(NativeFileSystem().ReadWholeFile(path), "second");
}

}  // namespace
}  // namespace kelvash::platform
