#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace kelvash::settings {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
}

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
  EXPECT_EQ(Read(path), "[Setup]\r\nRunMode=1\r\nAutoRun=0\r\nMinLevel=-3\r\n");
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
    EXPECT_EQ(Read(path), before) << readOnlyFolder;
    EXPECT_EQ(FilesIn(dir), 1u) << "no temporary file left; read-only folder: " << readOnlyFolder;
  }
}

// What a write cut off between the temporary file and the replace leaves: the old file whole and
// a temporary file beside it.
TEST(IniFile, AnInterruptedWriteLeavesTheOldFileAndTheNextWriteClearsUp) {
  testing::TempDir dir;
  const std::string path = dir.File("VurIzavu.ini");
  Write(path, "[Setup]\r\nMaxCount=500\r\n");
  Write(dir.File("VurIzavu.ini.Ab12Cd.tmp"), "[Setup]\r\nMaxCo");
  Write(dir.File("other.tmp"), "not ours");
  IniFile ini(platform::NativeFileSystem(), path, ".\\VurIzavu.ini");
  EXPECT_EQ(ini.ReadInteger("Setup", "MaxCount", 0), 500);
  ini.WriteInteger("Setup", "MinLevel", 2);
  EXPECT_EQ(Read(path), "[Setup]\r\nMaxCount=500\r\nMinLevel=2\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("VurIzavu.ini.Ab12Cd.tmp")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("other.tmp")));
  EXPECT_EQ(FilesIn(dir), 2u);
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
  EXPECT_EQ(Read(path), "[Setup]\r\nRunMode=1\r\n[Names]\r\na=\r\nb=\r\n");
}

}  // namespace
}  // namespace kelvash::settings
