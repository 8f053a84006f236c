// The settings file through crashes and a full disk: a process killed in the middle of writing it,
// and a write that the disk cannot take, leave the file as it was before or after that write,
// never something in between.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace kelvash::settings {
namespace {

using testing::ReadWholeFile;

std::set<std::string> TemporaryFiles(const testing::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.path().extension() == ".tmp") names.insert(e.path().filename().string());
  }
  return names;
}

std::size_t Temporaries(const testing::TempDir& dir) { return TemporaryFiles(dir).size(); }

// Two versions of a settings file big enough that writing one takes a while.
std::string Version(char mark) {
  std::string text = "[Setup]\r\nMaxCount=1000\r\n[Names]\r\n";
  for (int i = 0; i < 2000; ++i) text += std::string(1, mark) + std::to_string(i) + "=\r\n";
  return text;
}

TEST(SettingsSurvive, AKilledWriterLeavesTheOldOrTheNewFile) {
  testing::TempDir dir;
  const std::string path = dir.File("VurIzavu.ini");
  const std::string a = Version('a');
  const std::string b = Version('b');
  { std::ofstream(path, std::ios::binary) << a; }
  std::mt19937 rng(11);
  int killedMidWrite = 0;
  int sawNewVersion = 0;
  for (int round = 0; round < 300; ++round) {
    const std::set<std::string> leftBefore = TemporaryFiles(dir);
    int written[2];  // one byte per completed write, from the child
    ASSERT_EQ(::pipe(written), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(written[0]);
      // A failed write ends the child here: back in the test runner, its clean-up would remove
      // the folder.
      try {
        IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
        for (int i = 0;; ++i) {
          const std::string& next = i % 2 == 0 ? b : a;
          ini.Edit([&next](IniDocument& doc) { doc = IniDocument(next); });
          const char done = 1;
          if (::write(written[1], &done, 1) != 1) break;
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    ::close(written[1]);
    // Some writers are let finish a write or two first, so that the kill can meet any point of
    // a later one however long a write takes (a sanitizer build is many times slower). A writer
    // that fails closes the pipe and ends the wait.
    for (int n = round % 3; n > 0; --n) {
      char done = 0;
      if (::read(written[0], &done, 1) != 1) break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(written[0]);
    const std::string now = ReadWholeFile(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    // A temporary file that was not there before is this writer's, cut off before the replace.
    const std::set<std::string> leftAfter = TemporaryFiles(dir);
    killedMidWrite += std::any_of(leftAfter.begin(), leftAfter.end(),
                                  [&](const std::string& name) { return leftBefore.count(name) == 0; })
                          ? 1
                          : 0;
    sawNewVersion += now == b ? 1 : 0;
  }
  // Writers that all failed, or all died before writing, would leave the first version standing
  // and prove nothing.
  EXPECT_GT(killedMidWrite, 0) << "no writer was killed between the temporary file and the replace";
  EXPECT_GT(sawNewVersion, 0) << "no writer ever replaced the file";
  // The next write that succeeds clears what the killed writers left.
  IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
  ini.WriteInteger("Setup", "MaxCount", 20);
  EXPECT_EQ(Temporaries(dir), 0u);
  EXPECT_EQ(ini.ReadInteger("Setup", "MaxCount", 0), 20);
  std::printf("%d of 300 writers were killed between the temporary file and the replace; %d left the second version\n",
              killedMidWrite, sawNewVersion);
}

TEST(SettingsSurvive, AFullDiskIsAWriteErrorAndTheFileStays) {
  testing::TempDir dir;
  const std::string path = dir.File("VurIzavu.ini");
  const std::string before = "[Setup]\r\nMaxCount=500\r\n";
  { std::ofstream(path, std::ios::binary) << before; }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No file of this process may grow past 64 bytes: the disk is full for it.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
    try {
      ini.WriteString("Names", std::string(100, 'x'), "");
    } catch (const SettingsWriteError& e) {
      ::_exit(std::string(e.what()) == "Unable to write to .\\VurIzavu.ini" ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write was taken; 2: another error text";
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_EQ(Temporaries(dir), 0u);
}

}  // namespace
}  // namespace kelvash::settings

#endif
