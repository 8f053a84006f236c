/*
 * Runs the kelvash-rank command inside the test process, against real files in a temporary folder.
 * A test usually writes a character database, calls the fixture's Run with command-line words,
 * then compares the exit status and the two captured streams: 0 for success, 1 for a file problem,
 * 2 for a usage error. Language, path style, progress and settings path are fixture fields that
 * Run reads on every call, so a test sets them beforehand. Run also empties both streams first, so
 * output needed later must be copied before the next call.
 */
#include "cli/run_kelvash_rank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "character_db_writer.h"
#include "support/db_image.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelvash::cli {
namespace {

using testing::Character;

// GoogleTest builds a new fixture for every test, so no database or settings file carries over.
// dir must stay the first member: the initialisers of db and settingsPath call dir.File.
class RunKelvashRankTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string db = dir.File("Qel.DB");
  std::ostringstream out;
  std::ostringstream err;
  platform::UiLanguage language = platform::UiLanguage::English;
  platform::PathStyle paths = platform::PathStyle::Posix;
  // Off by default, because many tests compare err with an exact text or with nothing at all, and
  // the progress line is drawn there.
  bool progress = false;
  // No such file exists until a test writes it. Its absence is no error, unlike that of a file
  // named with --ini, which ends in status 1.
  std::string settingsPath = dir.File("VurIzavu.ini");

  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    const RankEnvironment env{platform::NativeFileSystem(), platform::NativeClock(), progress, settingsPath,
                              language, paths};
    return RunKelvashRank(args, out, err, env);
  }

  // Two characters that together reach six of the fourteen rankings: the warrior enters Overall,
  // Warrior, WarriorAttack and Villain, the wizard Overall, Wizard and WizardMagic. Tests count
  // blocks and listings on this basis, so a changed stat here can change their numbers.
  void WriteSampleDb() {
    tools::CharacterSpec zhang = Character("\xd5\xc5\xc8\xfd", 0, 45);  // 张三
    zhang.Attack = 300;
    zhang.PkValue = 9;
    tools::CharacterSpec li = Character("Li", 1, 30);
    li.Gender = 1;
    tools::WriteCharacterDb(db, {zhang, li});
  }
};

TEST_F(RunKelvashRankTest, PrintsTheRankingsAsTheGridShowsThem) {
  WriteSampleDb();
  ASSERT_EQ(Run({"--db", db, "--category", "0"}), 0) << err.str();
  // Columns are padded by display width, not bytes: 张三 takes four columns and Li two, so six and
  // eight spaces bring both to the next column. The profession column is as wide as its widest
  // cell, 魔法师.
  EXPECT_EQ(out.str(),
            "全服排行 (Overall): 2 entries\n"
            "排名  人物名称  职业    性别  等级\n"
            "   1  张三      战士    男      45\n"
            "   2  Li        魔法师  女      30\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(RunKelvashRankTest, BlocksAreTheBytesTheGameServerReceives) {
  WriteSampleDb();
  ASSERT_EQ(Run({"--db", db, "--format", "blocks"}), 0) << err.str();
  const std::string bytes = out.str();
  // Overall (2 entries), Warrior, Wizard, WarriorAttack, WizardMagic, Villain: 6 blocks.
  ASSERT_EQ(bytes.size(), 6 * 3 + (2 + 1 + 1 + 1 + 1 + 1) * 21u);
  // A block is a ranking index, a two-byte count with the low byte first, then 21 bytes per entry:
  // a length byte, 14 name bytes, profession, gender and a four-byte value, so 0x2d is level 45.
  // The explicit length 45 (3 + 2 * 21) is needed because the literal contains zero bytes.
  const std::string overall("\x00\x02\x00"
                            "\x04\xd5\xc5\xc8\xfd\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00" "\x00\x00" "\x2d\x00\x00\x00"
                            "\x02LiXXXXXXXXXXXX" "\x01\x01" "\x1e\x00\x00\x00", 45);
  std::string expected = overall;
  // Turns the twelve X fillers into zeros. The second entry starts at 3 + 21 = 24; its length byte
  // and "Li" take three bytes, so the filler runs from 27 to 38.
  for (std::size_t i = 3 + 21 + 3; i < 3 + 21 + 15; ++i) expected[i] = '\0';
  EXPECT_EQ(bytes.substr(0, 45), expected);
  EXPECT_EQ(bytes[45], '\x01');                        // Warrior follows
  // The last block holds one entry, so its header starts 3 + 21 bytes before the end. The final
  // four bytes are then the PK value 9.
  EXPECT_EQ(bytes[bytes.size() - 21 - 3], '\x0d');     // Villain last
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x09\x00\x00\x00", 4));

  const std::string file = dir.File("blocks.bin");
  // With --out the same bytes go to the file and standard output stays empty. The file is read
  // back in binary mode so that Windows does not translate any of them.
  ASSERT_EQ(Run({"--db", db, "--format", "blocks", "--out", file}), 0) << err.str();
  std::ifstream in(std::filesystem::path(file), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  EXPECT_EQ(out.str(), "");
}

TEST_F(RunKelvashRankTest, JsonHoldsAllFourteenListsWithRawNames) {
  WriteSampleDb();
  ASSERT_EQ(Run({"--db", db, "--format", "json", "--max-count", "1"}), 0) << err.str();
  const std::string json = out.str();
  EXPECT_NE(json.find("\"index\": 13, \"name\": \"Villain\", \"caption\": \"恶人排行\""), std::string::npos);
  // name is the text converted to UTF-8, while name_hex keeps the bytes as the database stores
  // them.
  EXPECT_NE(json.find("{\"rank\": 1, \"name\": \"张三\", \"name_hex\": \"d5c5c8fd\", \"job\": 0, \"gender\": 0, "
                      "\"value\": 45, \"key\": 2700000}"),
            std::string::npos)
      << json;
  // Trimmed out of Overall by --max-count 1, so only in Wizard and WizardMagic.
  std::size_t listings = 0;
  for (auto at = json.find("\"name\": \"Li\""); at != std::string::npos; at = json.find("\"name\": \"Li\"", at + 1)) ++listings;
  EXPECT_EQ(listings, 2u);
  // Counts the records read from the database, not the entries kept: it stays 2 although
  // --max-count 1 leaves one entry in Overall.
  EXPECT_NE(json.find("\"records_read\": 2"), std::string::npos);
}

TEST_F(RunKelvashRankTest, ExcludesNamesGivenInUtf8) {
  WriteSampleDb();
  // The database stores 张三 in GBK and the option gives it in UTF-8, so the two match only after
  // conversion. A name that no character has, such as nobody, is not an error.
  ASSERT_EQ(Run({"--db", db, "--category", "0", "--exclude", "张三", "--exclude", "nobody"}), 0);
  EXPECT_EQ(out.str().find("张三"), std::string::npos);
  EXPECT_NE(out.str().find("1 entry"), std::string::npos);
}

TEST_F(RunKelvashRankTest, TakesThePlugInsSettingsUnlessTheCommandLineOverrides) {
  std::vector<tools::CharacterSpec> people;
  for (int i = 1; i <= 30; ++i) people.push_back(Character("p" + std::to_string(i), 0, static_cast<std::uint16_t>(i)));
  people.push_back(Character("\xd5\xc5\xc8\xfd", 0, 31));  // 张三, excluded by the settings file
  tools::WriteCharacterDb(db, people);
  std::ofstream(std::filesystem::path(dir.File("VurIzavu.ini")), std::ios::binary)
      << "[Setup]\r\nMinLevel=3\r\nMaxCount=5\r\n[Names]\r\n\xd5\xc5\xc8\xfd=\r\n";

  // Reads the count out of the English heading: "(Overall): " is 11 characters long, and stoi
  // stops at the space after the number. It does not fit the Chinese heading, which uses other
  // brackets.
  auto overallCount = [this] {
    const std::string text = out.str();
    const auto at = text.find("(Overall): ");
    return std::stoi(text.substr(at + 11));
  };
  // MaxCount 5 is clamped to 20, as the plug-in's control would show it.
  ASSERT_EQ(Run({"--db", db, "--category", "0"}), 0) << err.str();
  // Levels 3 to 30 leave 28 candidates once 张三 is excluded, so it is the count limit that gives 20
  // here. An unclamped MaxCount would give 5.
  EXPECT_EQ(overallCount(), 20);
  EXPECT_EQ(out.str().find("张三"), std::string::npos);
  EXPECT_NE(out.str().find("p30"), std::string::npos);

  ASSERT_EQ(Run({"--db", db, "--category", "0", "--max-count", "100", "--min-level", "25"}), 0);
  EXPECT_EQ(overallCount(), 6);  // levels 25 to 30; 张三 still excluded

  ASSERT_EQ(Run({"--db", db, "--category", "0", "--no-ini"}), 0);
  // Without the settings file neither its level limit nor its excluded name applies, so all 31
  // characters are listed, 张三 among them.
  EXPECT_EQ(overallCount(), 31);

  // A settings file asked for by name must exist; the run stops with a file error instead of going
  // on with defaults.
  EXPECT_EQ(Run({"--db", db, "--ini", dir.File("other.ini")}), 1);
  EXPECT_NE(err.str().find("other.ini"), std::string::npos);
}

TEST_F(RunKelvashRankTest, ADatabaseWhereNobodyQualifiesGivesFourteenEmptyRankings) {
  tools::WriteCharacterDb(db, {});
  ASSERT_EQ(Run({"--db", db}), 0) << err.str();
  std::size_t empties = 0;
  for (std::size_t at = out.str().find("(no entries)"); at != std::string::npos; at = out.str().find("(no entries)", at + 1)) ++empties;
  EXPECT_EQ(empties, 14u);
  ASSERT_EQ(Run({"--db", db, "--format", "blocks"}), 0);
  EXPECT_EQ(out.str(), "");
}

TEST_F(RunKelvashRankTest, ADatabaseThatIsNotThereIsAFileErrorInEveryFormat) {
  std::filesystem::create_directory(dir.path() / "folder.DB");
  // 123 bytes is one short of the header, the closest length that must still be refused; the next
  // file covers no bytes at all.
  std::ofstream(std::filesystem::u8path(dir.File("short.DB")), std::ios::binary) << std::string(123, '\0');
  std::ofstream(std::filesystem::u8path(dir.File("empty.DB")), std::ios::binary);
  const std::pair<std::string, std::string> databases[] = {{dir.File("none.DB"), "was not found"},
                                                           {dir.File("folder.DB"), "is a folder"},
                                                           {dir.File("short.DB"), "shorter than its 124-byte header"},
                                                           {dir.File("empty.DB"), "shorter than its 124-byte header"}};
  // The empty form is the default table. Every other form has at least two words, which the trace
  // message below relies on when it reads args[0] and args[1].
  const std::vector<std::vector<std::string>> forms = {
      {}, {"--format", "json"}, {"--format", "blocks"}, {"--format", "html"}, {"--export", dir.File("web")},
      {"--format", "json", "--out", dir.File("out.json")}};
  for (const auto& [path, reason] : databases) {
    // Taken by value, because --db and the path are inserted at the front and the form must be
    // unchanged for the next database.
    for (std::vector<std::string> args : forms) {
      SCOPED_TRACE(path + (args.empty() ? "" : " " + args[0] + " " + args[1]));
      args.insert(args.begin(), {"--db", path});
      EXPECT_EQ(Run(args), 1);
      EXPECT_EQ(out.str(), "");
      EXPECT_NE(err.str().find("\"" + path + "\""), std::string::npos) << err.str();
      EXPECT_NE(err.str().find(reason), std::string::npos) << err.str();
      // A failed run must not leave an export folder or output file behind. The folder is shared
      // by all the combinations, so one leftover would make the later ones fail too.
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "web"));
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.json"));
    }
  }
}

TEST_F(RunKelvashRankTest, ExitStatusTellsUsageErrorsFromFileErrors) {
  EXPECT_EQ(Run({"--max-count", "x"}), 2);
  EXPECT_EQ(out.str(), "");
  const std::string message = err.str();
  // One newline means the whole usage message fits on one line.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;

  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out.str().find("--format"), std::string::npos);

  WriteSampleDb();
  // The output file's missing parent folders are not created; the run reports the path and ends as
  // a file error.
  EXPECT_EQ(Run({"--db", db, "--out", dir.File("no/such/folder/x")}), 1);
  EXPECT_NE(err.str().find("no/such/folder"), std::string::npos) << err.str();
}

TEST_F(RunKelvashRankTest, VersionIsOneLineAndReadsNothing) {
  WriteSampleDb();
  EXPECT_EQ(Run({"--db", db, "--version"}), 0);
  EXPECT_TRUE(std::regex_match(out.str(), std::regex("kelvash-rank [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out.str();
  EXPECT_EQ(err.str(), "");

  // A later unknown option still makes the command a usage error, and the version is not printed.
  EXPECT_EQ(Run({"--version", "--no-such-option"}), 2);
  EXPECT_EQ(out.str(), "");
}

TEST_F(RunKelvashRankTest, AnUnreadableDatabaseIsExitStatusOne) {
#ifdef _WIN32
  WriteSampleDb();
  const std::string path = db;
  // A share mode of 0 keeps every other open of the file from succeeding while this handle is
  // held, so Run meets a database that exists but cannot be opened. The handle must be closed
  // before the temporary folder is removed.
  HANDLE holder = ::CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
#else
  const std::string path = "/proc/self/mem";  // opens, but every read at offset 0 fails
#endif
  EXPECT_EQ(Run({"--db", path}), 1);
  EXPECT_NE(err.str().find("\"" + path + "\""), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
#ifdef _WIN32
  ::CloseHandle(holder);
#endif
}

using platform::PathStyle;
using platform::UiLanguage;

TEST_F(RunKelvashRankTest, HelpListsTheRankingsAndWhereTheFilesAreInTheChosenLanguage) {
  struct Case {
    UiLanguage Language;
    PathStyle Paths;
    std::string Settings;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  };
  // Each case also lists what must not appear: words of the other language and the other system's
  // path separator. The ranking captions are Chinese in both.
  const std::vector<Case> cases = {
      {UiLanguage::English, PathStyle::Posix, "./VurIzavu.ini",
       {"Usage: kelvash-rank [options]\n", "\n   0  全服排行\n", "\n   4  战神排行\n", "\n  13  恶人排行\n",
        "  the character database  ../VIZuvida/DB/Qel.DB\n", "  the settings file       ./VurIzavu.ini",
        "--export DIR", "Exit status: 0"},
       {"用法", "人物数据库", "\\"}},
      {UiLanguage::Chinese, PathStyle::Windows, ".\\VurIzavu.ini",
       {"用法：kelvash-rank [选项]\n", "\n   0  全服排行\n", "\n   7  富豪排行\n", "\n  13  恶人排行\n",
        "  人物数据库  ..\\VIZuvida\\DB\\Qel.DB\n", "  设置文件    .\\VurIzavu.ini（只读取，从不写入）\n",
        "--export 目录", "退出码：0"},
       {"Usage", "the character database", "default", "../"}},
  };
  for (const Case& c : cases) {
    language = c.Language;
    paths = c.Paths;
    settingsPath = c.Settings;
    ASSERT_EQ(Run({"--help"}), 0);
    const std::string help = out.str();
    for (const std::string& text : c.Present) EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << help;
    for (const std::string& text : c.Absent) EXPECT_EQ(help.find(text), std::string::npos) << text << "\n" << help;
    EXPECT_EQ(err.str(), "");
  }
}

TEST_F(RunKelvashRankTest, SpeaksChineseWhenTheOperatorReadsChinese) {
  language = UiLanguage::Chinese;
  EXPECT_EQ(Run({"--max-count", "x"}), 2);
  EXPECT_EQ(err.str(), "kelvash-rank: --max-count 需要 0 到 65535 之间的整数，而不是“x”（见 --help）\n");

  EXPECT_EQ(Run({"--ini", "a.ini", "--no-ini"}), 2);
  EXPECT_EQ(err.str(), "kelvash-rank: --ini 和 --no-ini 不能同时使用（见 --help）\n");

  EXPECT_EQ(Run({"--ini", dir.File("other.ini")}), 1);
  EXPECT_EQ(err.str(), "kelvash-rank: 无法打开文件“" + dir.File("other.ini") + "”。没有这个设置文件\n");

  WriteSampleDb();
  // With only 张三 left, the profession column shrinks to the width of 战士, so two spaces follow it
  // instead of the four in the table that also lists 魔法师.
  ASSERT_EQ(Run({"--db", db, "--category", "0", "--exclude", "Li"}), 0) << err.str();
  EXPECT_EQ(out.str(),
            "全服排行（Overall）：1 人\n"
            "排名  人物名称  职业  性别  等级\n"
            "   1  张三      战士  男      45\n");
  tools::WriteCharacterDb(dir.File("empty.DB"), {});
  ASSERT_EQ(Run({"--db", dir.File("empty.DB"), "--category", "13"}), 0);
  // An empty ranking still prints its heading and column titles. The last title follows the
  // ranking: PK值 for Villain, where Overall has 等级.
  EXPECT_EQ(out.str(), "恶人排行（Villain）：0 人\n排名  人物名称  职业  性别  PK值\n（没有人物）\n");
  EXPECT_EQ(Run({"--db", dir.File("none.DB")}), 1);
  EXPECT_EQ(err.str(), "kelvash-rank: 找不到人物数据库“" + dir.File("none.DB") +
                           "”：请在游戏服务器的目录中运行 kelvash-rank，或用 --db 指定数据库\n");
}

TEST_F(RunKelvashRankTest, PathsInMessagesAreInTheSystemsForm) {
  WriteSampleDb();
  // Changes only how paths are written in messages. The files are still opened through the native
  // file system, so the export works on a POSIX system too.
  paths = PathStyle::Windows;
  const std::string web = dir.File("web") + "/测试";  // File() loses a non-ASCII name on Windows
  ASSERT_EQ(Run({"--db", db, "--export", web}), 0) << err.str();
  EXPECT_EQ(out.str().rfind("Wrote ", 0), 0u) << out.str();
  EXPECT_NE(out.str().find("\\测试\\index.html and "), std::string::npos) << out.str();
  // Searches the whole output, so a single path left unconverted fails the test, the second one
  // after "and" included.
  EXPECT_EQ(out.str().find('/'), std::string::npos) << out.str();

  EXPECT_EQ(Run({"--db", db, "--out", dir.File("no/such/folder/x")}), 1);
  EXPECT_NE(err.str().find("no\\such\\folder\\x\""), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find('/'), std::string::npos) << err.str();
}

TEST_F(RunKelvashRankTest, TheProgressLineLeavesNothingOnTheConsole) {
  std::vector<tools::CharacterSpec> people;
  for (int i = 1; i <= 40; ++i) people.push_back(Character("p" + std::to_string(i), 0, static_cast<std::uint16_t>(i)));
  tools::WriteCharacterDb(db, people);
  progress = true;
  for (const UiLanguage l : {UiLanguage::English, UiLanguage::Chinese}) {
    language = l;
    ASSERT_EQ(Run({"--db", db, "--format", "blocks"}), 0) << err.str();
    const std::string drawn = err.str();
    // Shows that progress was really drawn; without this check, a run that printed nothing would
    // also pass the empty-screen test below.
    EXPECT_NE(drawn.find(l == UiLanguage::English ? "Reading characters: 50%" : "正在读取人物：50%"),
              std::string::npos) << drawn;
    // What a console shows once the program is done: nothing, and the cursor at the line's start.
    const testing::TerminalScreen screen(drawn);
    EXPECT_EQ(screen.Text(), "") << drawn;
    EXPECT_EQ(screen.CursorColumn(), 0u);
  }
}

}  // namespace
}  // namespace kelvash::cli
