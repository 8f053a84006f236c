#include "settings/ini_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/temporary_file_name.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace kelvash::settings {
namespace {

using testing::ReadWholeFile;

// The stream is a temporary that is destroyed at the end of the statement, so the bytes are
// flushed and the file is closed before the caller goes on.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
}

// Counts every entry in the folder, so a temporary file left beside the settings file raises the
// result.
std::size_t FilesIn(const testing::TempDir& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

TEST(IniFile, ReadsDefaultsFromAMissingFileAndCreatesItOnTheFirstWrite) {
  testing::TempDir dir;
  const std::string path = dir.File("VurIzavu.ini");
  IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
  EXPECT_EQ(ini.ReadInteger("Setup", "MaxCount", 1000), 1000);
  EXPECT_TRUE(ini.ReadBool("Setup", "RunMode", true));
  EXPECT_TRUE(ini.ReadSectionValues("Names").empty());
  ini.EraseSection("Names");
  EXPECT_FALSE(std::filesystem::exists(path)) << "erasing from no file creates none";

  ini.WriteBool("Setup", "RunMode", true);
  ini.WriteBool("Setup", "AutoRun", false);
  ini.WriteInteger("Setup", "MinLevel", -3);
  EXPECT_EQ(ReadWholeFile(path), "[Setup]\r\nRunMode=1\r\nAutoRun=0\r\nMinLevel=-3\r\n");
  EXPECT_EQ(ini.ReadInteger("setup", "minlevel", 0), -3);
  EXPECT_EQ(FilesIn(dir), 1u) << "no temporary file left";
}

TEST(IniFile, BooleansAreIntegersAndAnyNonZeroIsTrue) {
  testing::TempDir dir;
  const std::string path = dir.File("VurIzavu.ini");
  Write(path, "[Setup]\r\nAutoRun=2\r\nRunMode=0\r\nBad=yes\r\n");
  IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
  EXPECT_TRUE(ini.ReadBool("Setup", "AutoRun", false));
  EXPECT_FALSE(ini.ReadBool("Setup", "RunMode", true));
  // "yes" is not an integer, so the caller's default comes back; asking with both defaults tells
  // this apart from a fixed result.
  EXPECT_TRUE(ini.ReadBool("Setup", "Bad", true));
  EXPECT_FALSE(ini.ReadBool("Setup", "Bad", false));
}

TEST(IniFile, AFileThatCannotBeWrittenStaysAsItWas) {
  for (const bool readOnlyFolder : {false, true}) {
    testing::TempDir dir;
    const std::string path = dir.File("VurIzavu.ini");
    const std::string before = "; keep me\r\n[Setup]\r\nMaxCount=500\r\n";
    Write(path, before);
    const auto perms = readOnlyFolder ? dir.path() : std::filesystem::path(path);
#ifdef _WIN32
    if (readOnlyFolder) continue;  // a folder's read-only flag does not stop writes on Windows
#endif
    std::filesystem::permissions(perms, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
    try {
      ini.WriteInteger("Setup", "MaxCount", 20);
      ADD_FAILURE() << "the write went through";
    } catch (const SettingsWriteError& e) {
      EXPECT_STREQ(e.what(), "Unable to write to .\\VurIzavu.ini");
    }
    std::filesystem::permissions(perms, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(ReadWholeFile(path), before) << readOnlyFolder;
    EXPECT_EQ(FilesIn(dir), 1u) << "no temporary file left; read-only folder: " << readOnlyFolder;
  }
}

// A write starts from the file as it is; when that cannot be read, or the file cannot be
// replaced, nothing is written and the operator hears of it.
TEST(IniFile, AWriteThatCannotStartFromTheFileWritesNothing) {
  struct Case {
    const char* what;
    void (*spoil)(testing::MemoryFile&);
  };
  // The last case matters most: replacing the file would succeed, so a write that took the failed
  // read for an empty file would lose the operator's other lines.
  const Case cases[] = {
      {"read-only", [](testing::MemoryFile& f) { f.ReadOnly = true; }},
      {"held by another program", [](testing::MemoryFile& f) { f.FailOpen = true; }},
      {"read fails, replace works", [](testing::MemoryFile& f) { f.ReadFails = true; }},
  };
  const std::string before = "; keep me\r\n[Setup]\r\nMaxCount=500\r\n[Names]\r\nabc=\r\n";
  for (const Case& c : cases) {
    testing::MemoryFileSystem files;
    files.Files["VurIzavu.ini"].Bytes.assign(before.begin(), before.end());
    c.spoil(files.Files["VurIzavu.ini"]);
    IniFile ini(files, "VurIzavu.ini", ".\\VurIzavu.ini");
    // One entry for each way of changing the file: a single key, a whole section and a callback
    // edit. Each would alter these bytes if it went through.
    const std::function<void()> writes[] = {
        [&ini] { ini.WriteInteger("Setup", "MaxCount", 20); },
        [&ini] { ini.EraseSection("Names"); },
        [&ini] { ini.Edit([](IniDocument& doc) { doc.RewriteSection("Names", {"x"}); }); },
    };
    for (const auto& write : writes) {
      EXPECT_THROW(write(), SettingsWriteError) << c.what;
    }
    // Checked after all three attempts, so none of them may have reached the file system with a
    // write.
    EXPECT_EQ(files.Writes, 0) << c.what;
    EXPECT_EQ(files.Text("VurIzavu.ini"), before) << c.what;
  }
}

// Puts the byte-order mark first, then splits each 16-bit unit: U+5F20 becomes 20 5F in
// little-endian and 5F 20 in big-endian order. A character beyond U+FFFF is already two units in
// the text and needs no special step.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// A file with a byte-order mark is read in its encoding and written back in it; the logic sees
// GBK either way.
TEST(IniFile, AFileWithAByteOrderMarkStaysInItsEncoding) {
  const std::u16string before = u"; \u6CE8\r\n[Setup]\r\nMinLevel=11\r\n[Names]\r\n\u5F20\u4E09=\r\n";
  // The new key goes directly after the last line of [Setup], not at the end of the file.
  const std::u16string after = u"; \u6CE8\r\n[Setup]\r\nMinLevel=11\r\nMaxLevel=99\r\n[Names]\r\n\u5F20\u4E09=\r\n";
  // The same texts in UTF-8.
  const std::string before8 = "; \xE6\xB3\xA8\r\n[Setup]\r\nMinLevel=11\r\n[Names]\r\n\xE5\xBC\xA0\xE4\xB8\x89=\r\n";
  const std::string after8 =
      "; \xE6\xB3\xA8\r\n[Setup]\r\nMinLevel=11\r\nMaxLevel=99\r\n[Names]\r\n\xE5\xBC\xA0\xE4\xB8\x89=\r\n";
  struct Case {
    const char* what;
    std::string before, after;
  };
  const Case cases[] = {
      {"UTF-16 LE", Utf16Bytes(before, false), Utf16Bytes(after, false)},
      {"UTF-16 BE", Utf16Bytes(before, true), Utf16Bytes(after, true)},
      {"UTF-8", "\xEF\xBB\xBF" + before8, "\xEF\xBB\xBF" + after8},
      {"no mark: GBK bytes", "; \xD7\xA2\r\n[Setup]\r\nMinLevel=11\r\n[Names]\r\n\xD5\xC5\xC8\xFD=\r\n",
       "; \xD7\xA2\r\n[Setup]\r\nMinLevel=11\r\nMaxLevel=99\r\n[Names]\r\n\xD5\xC5\xC8\xFD=\r\n"},
  };
  for (const Case& c : cases) {
    testing::MemoryFileSystem files;
    files.Files["VurIzavu.ini"].Bytes.assign(c.before.begin(), c.before.end());
    IniFile ini(files, "VurIzavu.ini", ".\\VurIzavu.ini");
    EXPECT_EQ(ini.ReadInteger("Setup", "MinLevel", 1), 11) << c.what;
    // The name comes back as the same GBK bytes in all four cases, whatever the encoding on disk.
    EXPECT_EQ(ini.ReadSectionValues("Names"), std::vector<std::string>{"\xD5\xC5\xC8\xFD="}) << c.what;
    ini.WriteInteger("Setup", "MaxLevel", 99);
    EXPECT_EQ(files.Text("VurIzavu.ini"), c.after) << c.what;
  }
}

// A marked file holding a character that GBK has no code for would lose it in a rewrite: it is
// read, but not written.
TEST(IniFile, AMarkedFileThatGbkCannotHoldIsReadButNotRewritten) {
  // The first two hold an emoji in a comment line, the third an odd byte count. In each case
  // converting to GBK and back could not restore the original bytes, even though the edited key
  // has nothing to do with the part that would be lost.
  const std::string cases[] = {
      "\xEF\xBB\xBF[Setup]\r\nMinLevel=11\r\n; \xF0\x9F\x98\x80\r\n",    // U+1F600 in UTF-8
      Utf16Bytes(u"[Setup]\r\nMinLevel=11\r\n; \U0001F600\r\n", false),
      Utf16Bytes(u"[Setup]\r\nMinLevel=11\r\n", false) + "\x41",           // half a unit at the end
  };
  for (const std::string& before : cases) {
    testing::MemoryFileSystem files;
    files.Files["VurIzavu.ini"].Bytes.assign(before.begin(), before.end());
    IniFile ini(files, "VurIzavu.ini", ".\\VurIzavu.ini");
    EXPECT_EQ(ini.ReadInteger("Setup", "MinLevel", 1), 11);
    EXPECT_THROW(ini.WriteInteger("Setup", "MaxLevel", 99), SettingsWriteError);
    EXPECT_EQ(files.Text("VurIzavu.ini"), before);
  }
}

// A process that does nothing until it is ended: a stand-in for another program that may be
// writing the settings file right now.
class IdleProcess {
 public:
  // On Windows this starts a second, suspended copy of the test program, so its main never runs;
  // elsewhere it forks a child that sleeps in pause. If starting fails, pid_ stays 0 and End has
  // nothing to do.
  IdleProcess() {
#ifdef _WIN32
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it needs a modifiable buffer and not a
    // literal.
    std::wstring commandLine = L"idle";
    if (::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                         &startup, &info_)) {
      pid_ = info_.dwProcessId;
    }
#else
    const pid_t child = ::fork();
    // If a signal handler returns and ends the pause, _exit leaves at once, so the child never
    // carries on with the parent's tests or runs its exit handlers.
    if (child == 0) {
      ::pause();
      ::_exit(0);
    }
    pid_ = child > 0 ? static_cast<std::uint64_t>(child) : 0;
#endif
  }
  ~IdleProcess() { End(); }
  // A copy would end and wait for the same process a second time, when its id or handles may
  // already belong to something else.
  IdleProcess(const IdleProcess&) = delete;
  IdleProcess& operator=(const IdleProcess&) = delete;

  std::uint64_t Pid() const { return pid_; }
  // Returns only when the process is really gone. On POSIX the waitpid also reaps the child, which
  // would otherwise keep its id as a zombie. Setting pid_ to 0 makes a second call, such as the
  // one from the destructor, do nothing.
  void End() {
    if (pid_ == 0) return;
#ifdef _WIN32
    ::TerminateProcess(info_.hProcess, 0);
    ::WaitForSingleObject(info_.hProcess, INFINITE);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
#else
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
#endif
    pid_ = 0;
  }

 private:
  std::uint64_t pid_ = 0;
#ifdef _WIN32
  PROCESS_INFORMATION info_{};
#endif
};

// What writes cut off between the temporary file and the replace leave: the old file whole and
// temporary files beside it. The next write removes those of writers that have died and leaves
// every file that another running program may be writing or that this program did not name.
TEST(IniFile, AnInterruptedWriteLeavesTheOldFileAndTheNextWriteClearsUpOnlyItsOwn) {
  testing::TempDir dir;
  const std::string path = dir.File("VurIzavu.ini");
  Write(path, "[Setup]\r\nMaxCount=500\r\n");

  IdleProcess killedWriter;
  IdleProcess runningWriter;
  const auto killed = platform::RunningProcessStamp(killedWriter.Pid());
  const auto running = platform::RunningProcessStamp(runningWriter.Pid());
  // The pids tell a process that could not be started (0) from one that was not found running.
  ASSERT_TRUE(killed && running) << "writers' pids " << killedWriter.Pid() << ", " << runningWriter.Pid();
  killedWriter.End();
  const std::string leftover = platform::TemporaryFileName("VurIzavu.ini", *killed, 3);
  const std::string inProgress = platform::TemporaryFileName("VurIzavu.ini", *running, 0);
  const std::string reusedId = platform::TemporaryFileName("VurIzavu.ini", {running->pid, running->started + 1}, 0);
  for (const std::string& name : {leftover, inProgress, reusedId, std::string("VurIzavu.ini.Ab12Cd.tmp"),
                                  std::string("other.tmp")}) {
    Write(dir.File(name), "[Setup]\r\nMaxCo");
  }

  IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
  EXPECT_EQ(ini.ReadInteger("Setup", "MaxCount", 0), 500);
  ini.WriteInteger("Setup", "MinLevel", 2);
  EXPECT_EQ(ReadWholeFile(path), "[Setup]\r\nMaxCount=500\r\nMinLevel=2\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File(leftover))) << "a dead writer's leftover";
  EXPECT_FALSE(std::filesystem::exists(dir.File(reusedId))) << "a dead writer whose id another process took";
  EXPECT_TRUE(std::filesystem::exists(dir.File(inProgress))) << "a running writer's file";
  EXPECT_TRUE(std::filesystem::exists(dir.File("VurIzavu.ini.Ab12Cd.tmp"))) << "a name this program does not make";
  EXPECT_TRUE(std::filesystem::exists(dir.File("other.tmp")));
  EXPECT_EQ(FilesIn(dir), 4u);
}

TEST(IniFile, EditAppliesSeveralChangesInOneWrite) {
  testing::TempDir dir;
  const std::string path = dir.File("VurIzavu.ini");
  Write(path, "[Names]\r\nold=\r\n[Setup]\r\nRunMode=1\r\n");
  IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
  ini.Edit([](IniDocument& doc) {
    doc.EraseSection("Names");
    doc.WriteString("Names", "a", "");
    doc.WriteString("Names", "b", "");
  });
  EXPECT_EQ(ReadWholeFile(path), "[Setup]\r\nRunMode=1\r\n[Names]\r\na=\r\nb=\r\n");
}

}  // namespace
}  // namespace kelvash::settings
