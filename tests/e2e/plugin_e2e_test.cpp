// The plug-in as a host console sees it: started as a separate process in a game-server folder,
// announcing itself over WM_COPYDATA, ranking a generated database on a click, writing its
// settings file and closing on the host's command. Runs under Wine (with an X server) or Windows.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>

#include "character_db_writer.h"
#include "support/json_reader.h"
#include "host_console.h"
#include "platform/text_codec.h"
#include "platform/win32/win32_text.h"
#include "ranking/compute_rankings.h"
#include "ranking/show_ranking.h"
#include "support/page_rows.h"

namespace kelvash {
namespace {

using app::ControlId;
namespace fs = std::filesystem;

// The plug-in is looked for beside the running test program, so both must be built into the same
// folder; the current directory plays no part.
std::wstring PluginPath() {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (fs::path(self).parent_path() / L"kelvash.exe").wstring();
}

std::wstring BinFile(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (fs::path(self).parent_path() / name).wstring();
}

std::wstring FromGbk(std::string_view gbk) { return platform::win32::GbkToWide(gbk); }

// Binary mode keeps CR LF and lone CR as they are, which the byte-for-byte comparisons need. A
// file that is missing or cannot be opened reads as an empty string, so the polling conditions
// below can call this before the plug-in has written anything.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The ANSI code page or screen DPI that the run set up (scripts/test.sh names them in
// KELVASH_EXPECT_ACP and KELVASH_EXPECT_DPI), so that a set-up which did not take effect fails
// instead of repeating the other run; nothing when run by hand without them.
std::optional<int> Expected(const char* variable) {
  const char* text = std::getenv(variable);
  // A variable that is set but empty counts as not set, so the check that uses it is skipped.
  if (text == nullptr || *text == 0) return std::nullopt;
  return std::atoi(text);
}

// A game-server folder: R4\ (where the plug-in runs) beside VIZuvida\DB\Qel.DB.
class ServerFolder {
 public:
  // The random number in the name keeps one test's folder apart from those of other runs. Neither
  // the settings file nor the database is created here: a test that needs one writes it before it
  // starts the plug-in, and the others see a folder without them.
  ServerFolder() {
    std::random_device seed;
    root_ = fs::temp_directory_path() / (L"kelvash-e2e-" + std::to_wstring(seed()));
    fs::create_directories(root_ / L"R4");
    fs::create_directories(root_ / L"VIZuvida" / L"DB");
  }
  ~ServerFolder() {
    std::error_code ignored;
    // One test leaves the settings file read-only, which can keep it from being deleted, so the
    // write permission comes back first. Both calls take an error code instead of throwing: the
    // file may not exist, and an exception must not leave a destructor.
    fs::permissions(Settings(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  fs::path Server() const { return root_ / L"R4"; }
  fs::path Settings() const { return Server() / L"VurIzavu.ini"; }
  std::string Database() const { return (root_ / L"VIZuvida" / L"DB" / L"Qel.DB").string(); }

 private:
  fs::path root_;
};

class PluginTest : public ::testing::Test {
 protected:
  // Declared before host on purpose or not, the order matters: members are destroyed in reverse,
  // so host goes first and the folder is deleted after it.
  ServerFolder folder;
  tools::HostConsole host;

  // Starts the plug-in with the host's handle and the extra arguments, and waits for its
  // start-up to finish.
  void Start(std::vector<std::wstring> extra = {}) {
    // The host's handle comes first on the command line; window coordinates, where a test gives
    // them, follow it.
    std::vector<std::wstring> args = {host.HandleArgument()};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(host.Start(PluginPath(), folder.Server().wstring(), args));
    // 1002 is 0x03EA, the high word of the last start-up notice (wParam 0x03EA0009). A plug-in
    // that stops at an error box during start-up never sends it, so tests of that case call
    // host.Start themselves. A failed assertion here returns from Start, not from the test that
    // called it.
    ASSERT_TRUE(host.PumpUntil([&] { return host.HasReceived(1002); }, 30000)) << "no start-up notice";
    host.Pump(100);
  }
  void CloseByHost() {
    // The high word 0x07D0 (2000) is the close command. The plug-in then ends without asking,
    // unlike on WM_CLOSE.
    ASSERT_TRUE(host.SendCommand(0x07D00000u));
    ASSERT_TRUE(host.WaitForExit(10000));
  }
  // Clicks the add button and waits for the name-entry box; false when it never opens.
  bool OpenNameBox(HWND& box, HWND& edit) {
    host.Click(ControlId::Button1);
    // Both handles are looked up again on every poll, because the box can be visible before its
    // edit field exists. The wait ends when the field is there; on a timeout box may be set while
    // edit is still null.
    return host.PumpUntil([&] {
      box = host.FindPluginDialog();
      edit = box != nullptr ? ::FindWindowExW(box, nullptr, L"Edit", nullptr) : nullptr;
      return edit != nullptr;
    }, 10000);
  }
  RECT WindowRect() const {
    RECT r{};
    ::GetWindowRect(host.PluginWindow(), &r);
    return r;
  }
  // Gives null when no dialog appears within ten seconds, so callers assert on the result before
  // using it.
  HWND WaitForDialog() {
    HWND dialog = nullptr;
    host.PumpUntil([&] { return (dialog = host.FindPluginDialog()) != nullptr; }, 10000);
    return dialog;
  }
  static std::wstring DialogText(HWND dialog) {
    return tools::HostConsole::WindowText(::GetDlgItem(dialog, 0xFFFF));  // a message box's text
  }
};

TEST_F(PluginTest, AnnouncesItselfToTheHostByteForByte) {
  Start();
  const auto& got = host.Received();
  // Two identical notices with the window handle, then one that start-up has begun and one that it
  // is complete.
  ASSERT_EQ(got.size(), 4u);
  // The handle in the notice is the real main window, the one with the plug-in's caption.
  HWND announced = host.PluginWindow();
  ASSERT_TRUE(::IsWindow(announced));
  EXPECT_EQ(tools::HostConsole::WindowText(announced), L"\x6392\x884C\x699C(\x63D2\x4EF6)");  // 排行榜(插件)
  // The handle travels as decimal text of its low 32 bits. Windows keeps window handles within 32
  // bits even for 64-bit programs, so nothing is lost.
  const std::string handle = std::to_string(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(announced)));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(got[static_cast<std::size_t>(i)].wParam, 0x03E80009u);
    EXPECT_EQ(got[static_cast<std::size_t>(i)].dwData, 0u);
    // The size counts the terminating zero, and the zero is part of the block that is compared
    // below.
    EXPECT_EQ(got[static_cast<std::size_t>(i)].cbData, handle.size() + 1);
    EXPECT_EQ(got[static_cast<std::size_t>(i)].block, handle + '\0');
  }
  EXPECT_EQ(got[2].wParam, 0x03E90009u);
  EXPECT_EQ(got[2].cbData, 22u);
  // Nine two-byte characters, three dots and the terminating zero: 18 + 3 + 1 = 22. The length is
  // passed explicitly because a string built from the bare literal would stop before the zero.
  EXPECT_EQ(got[2].block, std::string("\xc5\xc5\xd0\xd0\xb0\xf1\xb2\xe5\xbc\xfe\xd5\xfd\xd4\xda\xc6\xf4\xb6\xaf...\0", 22));
  EXPECT_EQ(got[3].wParam, 0x03EA0009u);
  EXPECT_EQ(got[3].cbData, 22u);
  EXPECT_EQ(got[3].block, std::string("\xc5\xc5\xd0\xd0\xb0\xf1\xb2\xe5\xbc\xfe\xc6\xf4\xb6\xaf\xb3\xc9\xb9\xa6...\0", 22));
  // Designed client area 685 x 398 at 96 dpi.
  RECT client{};
  ::GetClientRect(announced, &client);
  const int dpi = ::GetDeviceCaps(::GetDC(nullptr), LOGPIXELSY);
  if (const auto acp = Expected("KELVASH_EXPECT_ACP")) {
    EXPECT_EQ(static_cast<int>(::GetACP()), *acp) << "the ANSI code page that this run set up";
  }
  if (const auto expectedDpi = Expected("KELVASH_EXPECT_DPI")) {
    EXPECT_EQ(dpi, *expectedDpi) << "the DPI that this run set up";
  }
  // MulDiv rounds to the nearest whole number. At 120 dpi the width is 685 * 120 / 96 = 856.25, so
  // 856, and the height is 497.5, so 498. A scaling that truncates would miss the height by one
  // pixel.
  EXPECT_EQ(client.right, ::MulDiv(685, dpi, 96));
  EXPECT_EQ(client.bottom, ::MulDiv(398, dpi, 96));
  CloseByHost();
}

TEST_F(PluginTest, OpensWhereTheCommandLineSays) {
  struct Case {
    std::vector<std::wstring> args;
    bool centred;
    int left, top;
  };
  // A coordinate that is not a number becomes -1 for itself alone: "100 abc" opens at left 100,
  // top -1. Centring takes -1 for both, or no coordinates at all. In the centred rows the two
  // numbers are placeholders that the loop does not read.
  const Case cases[] = {
      {{L"100", L"200"}, false, 100, 200},
      {{L"100", L"abc"}, false, 100, -1},
      {{L"-1", L"-1"}, true, 0, 0},
      {{}, true, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case gets its own host, since the handle passed to the plug-in is that host's. The
    // server folder is shared, so later cases start with the settings file that the first one
    // left.
    tools::HostConsole each;
    std::vector<std::wstring> args = {each.HandleArgument()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(each.Start(PluginPath(), folder.Server().wstring(), args));
    ASSERT_TRUE(each.PumpUntil([&] { return each.HasReceived(1002); }, 30000));
    RECT r{};
    ::GetWindowRect(each.PluginWindow(), &r);
    if (c.centred) {
      const int width = r.right - r.left;
      const int height = r.bottom - r.top;
      // The middle is that of the virtual screen, which spans all monitors and can begin at a
      // negative coordinate. The two halves are divided separately, and this matters for odd
      // sizes: with a screen of 1920 and a window of 857, 960 - 428 gives 532, while (1920 - 857)
      // / 2 would give 531.
      const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2 - width / 2;
      const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN) / 2 - height / 2;
      EXPECT_EQ(r.left, left);
      EXPECT_EQ(r.top, top);
    } else {
      EXPECT_EQ(r.left, c.left);
      EXPECT_EQ(r.top, c.top);
    }
    each.SendCommand(0x07D00000u);
    EXPECT_TRUE(each.WaitForExit(10000));
  }
}

TEST_F(PluginTest, OnlyTheHostsCloseCommandClosesWithoutAQuestion) {
  // The first value has 2000 in the low word, the second has 2001 (0x07D1) in the high word.
  // Neither is the close command, which is recognised by a high word of exactly 2000.
  for (const std::uint32_t ignored : {0x000007D0u, 0x07D10000u}) {
    Start();
    ASSERT_TRUE(host.SendCommand(ignored));
    // Nothing signals that a command was ignored, so the test gives the plug-in a full second in
    // which it must not exit.
    EXPECT_FALSE(host.WaitForExit(1000)) << std::hex << ignored;
    EXPECT_EQ(host.FindPluginDialog(), nullptr);
    // The plug-in is still running here, and the next round starts another one with the same host.
    host.Kill();
  }
  // The low word makes no difference: 0x07D00009 closes as well as 0x07D00000.
  for (const std::uint32_t close : {0x07D00000u, 0x07D00009u}) {
    Start();
    ASSERT_TRUE(host.SendCommand(close));
    EXPECT_TRUE(host.WaitForExit(10000)) << std::hex << close;
  }
}

TEST_F(PluginTest, ACloseOrderedDuringStartUpTakesEffectOnceStartUpIsDone) {
  // Set before the start, so that the command goes out while the plug-in is still sending its
  // notices.
  host.commandOnFirstNotice = 0x07D00000u;
  // The fixture's Start is not used, because it goes on to pump for a plug-in that may already
  // have ended.
  ASSERT_TRUE(host.Start(PluginPath(), folder.Server().wstring(), {host.HandleArgument()}));
  EXPECT_TRUE(host.WaitForExit(15000));
  ASSERT_EQ(host.Received().size(), 4u) << "start-up still sends all its notices";
  // The fourth notice, the one for a completed start-up, arrives although the close was ordered
  // before it.
  EXPECT_EQ(host.Received()[3].wParam, 0x03EA0009u);
  EXPECT_EQ(host.FindPluginDialog(), nullptr);
}

TEST_F(PluginTest, AClosingUserIsAskedFirst) {
  Start();
  ::PostMessageW(host.PluginWindow(), WM_CLOSE, 0, 0);
  // WM_CLOSE was posted, not sent. Its handler opens a modal question, and a sent message would
  // not return until that question is answered, which this same thread has to do.
  HWND question = WaitForDialog();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(tools::HostConsole::WindowText(question), L"\x63D0\x793A\x4FE1\x606F");  // 提示信息
  EXPECT_EQ(DialogText(question), L"\x662F\x5426\x786E\x5B9A\x5173\x95ED\x6392\x884C\x699C\x529F\x80FD\x63D2\x4EF6");
  ::PostMessageW(::GetDlgItem(question, IDNO), BM_CLICK, 0, 0);
  host.PumpUntil([&] { return host.FindPluginDialog() == nullptr; }, 5000);
  EXPECT_FALSE(host.WaitForExit(1000)) << "No keeps it running";

  ::PostMessageW(host.PluginWindow(), WM_CLOSE, 0, 0);
  // The question must come again: an answer of No may not leave the plug-in believing that it has
  // already asked.
  question = WaitForDialog();
  ASSERT_NE(question, nullptr);
  ::PostMessageW(::GetDlgItem(question, IDYES), BM_CLICK, 0, 0);
  EXPECT_TRUE(host.WaitForExit(10000)) << "Yes ends it";
}

TEST_F(PluginTest, AHostCloseWhileTheNameBoxIsOpenCancelsTheBoxThenEndsCleanly) {
  { std::ofstream(folder.Settings(), std::ios::binary) << "[Setup]\r\nRunMode=1\r\nAutoRun=0\r\n[Names]\r\nabc=\r\n"; }
  Start();
  // Taken after start-up, so that anything start-up itself writes is not mistaken for a change
  // made by the closing box.
  const std::string before = Read(folder.Settings());
  HWND entry = nullptr;
  HWND edit = nullptr;
  ASSERT_TRUE(OpenNameBox(entry, edit));
  ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"\x5F20\x4E09"));  // 张三, typed but never confirmed
  // The name box runs its own modal message loop inside the main window's handler. The close
  // command has to end that loop first, and only then can the program leave its main one.
  ASSERT_TRUE(host.SendCommand(0x07D00000u));
  ASSERT_TRUE(host.WaitForExit(10000));
  // Exit code 0 tells an orderly end from a crash or a forced termination.
  EXPECT_EQ(host.ExitCode(), std::optional<DWORD>(0));
  EXPECT_EQ(Read(folder.Settings()), before) << "the box closed as if cancelled, and the file is whole";
}

TEST_F(PluginTest, TabVisitsTheCheckedRadioButtonAndNotTheProgressBar) {
  { std::ofstream(folder.Settings(), std::ios::binary) << "[Setup]\r\nRunMode=0\r\nAutoRun=1\r\n"; }
  // RunMode=0 checks the second radio button and makes its hour and minute fields the active ones.
  // The round below therefore holds Radio2, EditHour2 and EditMinute2, and neither Radio1 nor its
  // fields.
  Start();
  // The focus belongs to a thread of another process, so GetFocus would not show it here;
  // GetGUIThreadInfo can be asked about any thread by its number.
  const DWORD thread = ::GetWindowThreadProcessId(host.PluginWindow(), nullptr);
  const auto focused = [thread]() -> HWND {
    GUITHREADINFO info{};
    // The call fails unless the structure states its own size.
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
  };
  std::vector<int> visited;  // control numbers, 100 + ControlId
  // One round has 13 stops, so 26 presses make two rounds. Whatever control has the focus at
  // first, the tab control turns up in the first round and a whole round can be read from there.
  for (int press = 0; press < 26; ++press) {
    const HWND before = focused();
    ::PostMessageW(host.PluginWindow(), WM_KEYDOWN, VK_TAB, 0);
    // Each press waits until the focus has really moved. The focus can be null for an instant on
    // its way from one control to the next, and that instant does not count as a stop.
    ASSERT_TRUE(host.PumpUntil([&] { return focused() != before && focused() != nullptr; }, 5000)) << "press " << press;
    visited.push_back(::GetDlgCtrlID(focused()));
  }
  const std::vector<ControlId> round = {ControlId::TabControl,   ControlId::Radio2,       ControlId::EditHour2,
                                        ControlId::EditMinute2,  ControlId::CheckBoxAuto, ControlId::Button3,
                                        ControlId::EditMaxLevel, ControlId::EditMinLevel, ControlId::ListBoxNames,
                                        ControlId::Button1,      ControlId::Button2,      ControlId::EditMaxCount,
                                        ControlId::TopGrid};
  const auto start = std::find(visited.begin(), visited.end(), 100 + static_cast<int>(ControlId::TabControl));
  // Guards the loop below against reading past the end: from index 13 at the latest, the
  // thirteenth stop is at 13 + 12 = 25, the last of the 26 recorded.
  ASSERT_LE(start - visited.begin(), 13) << "the tab control within one round";
  for (std::size_t i = 0; i < round.size(); ++i) {
    EXPECT_EQ(start[static_cast<std::ptrdiff_t>(i)], 100 + static_cast<int>(round[i])) << "stop " << i;
  }
  CloseByHost();
}

// The stand-in game server, running in the server folder as R4Server.exe.
class GameServer {
 public:
  GameServer(const fs::path& folder, const std::wstring& options) : folder_(folder) {
    const fs::path exe = folder / L"R4Server.exe";
    // What an earlier server in this folder received is not this one's.
    fs::remove(folder / L"R4Server.log");
    fs::remove(folder / L"R4Server-rankings.txt");
    // The program runs under the name R4Server.exe from inside the server folder, as the real
    // server would; its build name stays out of sight.
    fs::copy_file(BinFile(L"kelvash-gameserver.exe"), exe, fs::copy_options::overwrite_existing);
    // The path is quoted because a temporary folder's path may contain spaces. The string is not
    // const, since CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + exe.wstring() + L"\" " + options;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The working directory is the server folder, which is where Received then looks for the log.
    started_ = ::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                folder.c_str(), &startup, &process_) != FALSE;
  }
  // Waits for the process to be gone before returning: Windows does not delete a running program's
  // file, and both the removal of the folder and the copy made for a later server need it free.
  ~GameServer() {
    if (!started_) return;
    ::TerminateProcess(process_.hProcess, 0);
    ::WaitForSingleObject(process_.hProcess, 5000);
    ::CloseHandle(process_.hProcess);
    ::CloseHandle(process_.hThread);
  }
  bool Started() const { return started_; }

  struct Message {
    std::uint32_t wParam;
    std::string block;
  };
  // Parses the log afresh on every call, so a poll sees the messages that came in since the last
  // one. Each message is its wParam in hexadecimal, its size in decimal and, for a block that is
  // not empty, the bytes as hexadecimal digits. No log yet means no messages.
  std::vector<Message> Received() const {
    std::vector<Message> messages;
    std::ifstream log(folder_ / L"R4Server.log");
    std::string wParam, size, hex;
    while (log >> wParam >> size) {
      Message m{static_cast<std::uint32_t>(std::stoul(wParam, nullptr, 16)), {}};
      // An empty block has no third field. Reading one anyway would swallow the next message's
      // wParam and shift everything after it.
      if (std::stoul(size) > 0) {
        log >> hex;
        // Two digits make one byte: "4a0f" gives 0x4A and 0x0F. The condition i + 1 < size leaves
        // out a single digit at the end.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) m.block.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
      messages.push_back(std::move(m));
    }
    return messages;
  }
  // Compares the whole wParam, low word included, so the constants below must match exactly.
  std::size_t Count(std::uint32_t wParam) const {
    std::size_t n = 0;
    for (const Message& m : Received()) n += m.wParam == wParam ? 1 : 0;
    return n;
  }

 private:
  fs::path folder_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// The high words are 1000 for the heartbeat's probe and 1001 for a ranking, the same numbers as in
// the notices to the host. The low word is 0 here, where the host's notices have 9.
constexpr std::uint32_t kProbe = 0x03E80000u;
constexpr std::uint32_t kRanking = 0x03E90000u;
const std::wstring kServerKnown = L"R4Server: \x6B63\x5E38";    // 正常
const std::wstring kServerUnknown = L"R4Server: \x672A\x77E5";  // 未知

TEST_F(PluginTest, TheGameServerReceivesWhatKelvashRankComputesOnce) {
  tools::WriteCharacterDb(folder.Database(), tools::RandomPopulation(600, 7));
  { std::ofstream(folder.Settings(), std::ios::binary) << "[Setup]\r\nMaxCount=50\r\nMinLevel=5\r\n"; }
  GameServer server(folder.Server(), L"");
  ASSERT_TRUE(server.Started());
  Start();
  // Every text seen while polling is kept, so the first one can be checked afterwards: the label
  // must begin as unknown and change only when the server has been found.
  std::vector<std::wstring> labels;
  ASSERT_TRUE(host.PumpUntil([&] {
    labels.push_back(host.Text(ControlId::Label5));
    return labels.back() == kServerKnown;
  }, 15000));
  EXPECT_EQ(labels.front(), kServerUnknown);
  EXPECT_EQ(host.Text(ControlId::Label6), L"VIZuvida: \x6B63\x5E38");
  EXPECT_EQ(server.Count(kRanking), 0u) << "nothing is sent before a computation";

  host.Click(ControlId::Button3);
  ASSERT_TRUE(host.PumpUntil([&] { return server.Count(kRanking) > 0; }, 20000));
  host.Pump(4500);  // two more ticks: each computation goes out once

  // kelvash-rank in the same folder, with the same settings file.
  PROCESS_INFORMATION rank{};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The output name is relative, so blocks.bin lands in the server folder, which is the working
  // directory given below. The settings file and the database are found from there too.
  std::wstring commandLine = L"\"" + BinFile(L"kelvash-rank.exe") + L"\" --format blocks --out blocks.bin";
  ASSERT_TRUE(::CreateProcessW(BinFile(L"kelvash-rank.exe").c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, folder.Server().c_str(), &startup, &rank));
  ::WaitForSingleObject(rank.hProcess, 30000);
  // 99 remains if the exit code cannot be read. A process still running after the wait reports a
  // code other than 0 as well, so the assertion below catches both cases.
  DWORD status = 99;
  ::GetExitCodeProcess(rank.hProcess, &status);
  ::CloseHandle(rank.hProcess);
  ::CloseHandle(rank.hThread);
  ASSERT_EQ(status, 0u);

  // The blocks are joined in the order of arrival and compared as one run of bytes with what
  // kelvash-rank wrote. The first byte of each block is its category.
  std::string published;
  std::vector<int> categories;
  for (const auto& m : server.Received()) {
    if (m.wParam != kRanking) continue;
    published += m.block;
    categories.push_back(static_cast<unsigned char>(m.block[0]));
  }
  EXPECT_EQ(published, Read(folder.Server() / L"blocks.bin"));
  // Sorted and without equal neighbours together mean strictly ascending: 0, 1, 3 passes, while 0,
  // 1, 1 fails the second check. A ranking that was sent twice would show here.
  EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end()));
  EXPECT_EQ(std::adjacent_find(categories.begin(), categories.end()), categories.end()) << "one message per list";
  EXPECT_EQ(categories.size(), 14u) << "this population fills every ranking";
  CloseByHost();
}

TEST_F(PluginTest, AServerAnsweringZeroIsDroppedAndFoundAgain) {
  GameServer server(folder.Server(), L"--answer 0");
  ASSERT_TRUE(server.Started());
  Start();
  // One probe shows that the server was found. The second shows that it was looked for again after
  // its answer of 0 had made the plug-in drop it.
  ASSERT_TRUE(host.PumpUntil([&] { return server.Count(kProbe) >= 2; }, 15000));
  EXPECT_EQ(host.Text(ControlId::Label5), kServerUnknown);
  CloseByHost();
}

TEST_F(PluginTest, TheServersFirstVisibleEnabledWindowIsTheOneUsed) {
  GameServer hidden(folder.Server(), L"--hidden-first");
  ASSERT_TRUE(hidden.Started());
  Start();
  EXPECT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::Label5) == kServerKnown; }, 15000));
  CloseByHost();
}

TEST_F(PluginTest, AServerWithOnlyADisabledWindowIsNotUsed) {
  GameServer disabled(folder.Server(), L"--disabled");
  ASSERT_TRUE(disabled.Started());
  Start();
  // The absence of a message can only be shown by waiting. At a heartbeat of about two seconds,
  // 6500 ms gives the plug-in three chances to make a mistake.
  host.Pump(6500);
  EXPECT_EQ(disabled.Count(kProbe), 0u);
  EXPECT_EQ(host.Text(ControlId::Label5), kServerUnknown);
  CloseByHost();
}

TEST_F(PluginTest, AHungServerDoesNotStopTheHostClosingThePlugIn) {
  GameServer hung(folder.Server(), L"--slow 20000");
  ASSERT_TRUE(hung.Started());
  Start();
  ASSERT_TRUE(host.PumpUntil([&] { return hung.Count(kProbe) >= 1; }, 15000));
  host.Pump(500);  // the plug-in now waits on the probe
  // GetTickCount wraps around, but the unsigned difference of two readings stays right across the
  // wrap.
  const DWORD asked = ::GetTickCount();
  ASSERT_TRUE(host.SendCommand(0x07D00000u));
  // The limit of 10 seconds is shorter than the server's delay, so an exit in time shows that the
  // plug-in did not sit out the answer.
  EXPECT_TRUE(host.WaitForExit(10000));
  EXPECT_LT(::GetTickCount() - asked, 10000u);
}

// ---- Peers that misbehave, and a settings file another program holds ----------------------

TEST_F(PluginTest, AFloodOfStrangeMessagesNeitherClosesNorStallsIt) {
  Start();
  HWND plugin = host.PluginWindow();
  // A fixed seed sends the same messages in every run, so a failure can be repeated.
  std::mt19937 rng(1);
  const DWORD started = ::GetTickCount();
  for (int i = 0; i < 10000; ++i) {
    std::uint32_t wParam = static_cast<std::uint32_t>(rng());
    // A random high word of 2000 would be a real close command. Flipping its lowest bit turns
    // 0x07D0 into 0x07D1, which the plug-in ignores.
    if ((wParam >> 16) == 2000) wParam ^= 0x00010000u;
    // Blocks of 0 to 63 bytes, so the empty block is among them.
    std::string block(rng() % 64, '\0');
    for (char& c : block) c = static_cast<char>(rng());
    host.SendCommandTo(plugin, wParam, block);
  }
  std::printf("10000 messages took %lu ms\n", static_cast<unsigned long>(::GetTickCount() - started));
  DWORD_PTR answer = 0;
  const DWORD probed = ::GetTickCount();
  // WM_NULL does nothing in the window that receives it. A result other than 0 means that the
  // plug-in's message loop took it within the second.
  EXPECT_NE(::SendMessageTimeoutW(plugin, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer), 0);
  EXPECT_LT(::GetTickCount() - probed, 1000u);
  EXPECT_TRUE(host.PluginRunning());
  EXPECT_EQ(host.FindPluginDialog(), nullptr);
  CloseByHost();
}

TEST_F(PluginTest, AHostThatNeverAnswersDoesNotStopStartUp) {
  // host.Start is called directly because the fixture's Start would pump messages and so answer
  // the notices.
  ASSERT_TRUE(host.Start(PluginPath(), folder.Server().wstring(), {host.HandleArgument()}));
  // This thread handles no messages: every notice waits out its time limit.
  HWND plugin = nullptr;
  const DWORD started = ::GetTickCount();
  // The loop sleeps instead of pumping, which keeps the host silent. For the same reason the
  // window has to be searched for: the notice that would give its handle has not been handled.
  while (plugin == nullptr && ::GetTickCount() - started < 40000) {
    ::Sleep(200);
    plugin = host.FindPluginMainWindow();
  }
  ASSERT_NE(plugin, nullptr) << "the window never opened";
  std::printf("the window opened after %lu ms\n", static_cast<unsigned long>(::GetTickCount() - started));
  EXPECT_TRUE(::IsWindowVisible(plugin));
  host.Pump(200);
  ASSERT_TRUE(host.SendCommandTo(plugin, 0x07D00000u));
  EXPECT_TRUE(host.WaitForExit(10000));
}

TEST_F(PluginTest, AGameServerKilledDuringAPublicationIsFoundAgainWhenItReturns) {
  tools::WriteCharacterDb(folder.Database(), tools::RandomPopulation(300, 8));
  // Held by pointer so that the test can kill the server at a chosen moment, before the end of the
  // scope.
  auto server = std::make_unique<GameServer>(folder.Server(), L"--slow-rankings 400");
  ASSERT_TRUE(server->Started());
  Start();
  ASSERT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::Label5) == kServerKnown; }, 15000));
  host.Click(ControlId::Button3);
  // With two rankings received the publication is under way, and the delay on each ranking leaves
  // time to kill the server before the last.
  ASSERT_TRUE(host.PumpUntil([&] { return server->Count(kRanking) >= 2; }, 20000));
  server.reset();  // killed in the middle of the publication
  ASSERT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::Label5) == kServerUnknown; }, 15000));
  EXPECT_TRUE(host.PluginRunning());

  GameServer again(folder.Server(), L"");
  ASSERT_TRUE(again.Started());
  EXPECT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::Label5) == kServerKnown; }, 15000));
  // The constructor removed the old log, so this counts only what the second server received.
  EXPECT_EQ(again.Count(kRanking), 0u) << "a server found after a publication waits for the next computation";
  CloseByHost();
}

TEST_F(PluginTest, AServerHangingOnARankingLeavesTheHeartbeatAndTheCloseWorking) {
  tools::WriteCharacterDb(folder.Database(), tools::RandomPopulation(200, 9));
  GameServer hung(folder.Server(), L"--slow-rankings 60000");
  ASSERT_TRUE(hung.Started());
  Start();
  ASSERT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::Label5) == kServerKnown; }, 15000));
  host.Click(ControlId::Button3);
  ASSERT_TRUE(host.PumpUntil([&] { return hung.Count(kRanking) >= 1; }, 20000));
  // The plug-in gives up on the message after its time limit and goes on with its heartbeat:
  // the database label follows the file again.
  fs::rename(folder.Database(), folder.Database() + ".away");
  // The label can change only if the heartbeat runs again, so it stands as proof that the hanging
  // message was given up.
  EXPECT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::Label6) == L"VIZuvida: \x672A\x77E5"; }, 20000));
  EXPECT_EQ(hung.Count(kRanking), 1u) << "the rest of that publication is not sent to a hung server";
  const DWORD asked = ::GetTickCount();
  ASSERT_TRUE(host.SendCommand(0x07D00000u));
  EXPECT_TRUE(host.WaitForExit(10000));
  std::printf("closed %lu ms after the host asked\n", static_cast<unsigned long>(::GetTickCount() - asked));
}

TEST_F(PluginTest, ASettingsFileHeldByAnotherProgramIsReportedAndNothingIsLost) {
  Start();
  const std::string before = Read(folder.Settings());
  // Share mode 0 shuts out every other open of the file, for reading as well as for writing.
  HANDLE holder = ::CreateFileW(folder.Settings().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  host.Click(ControlId::CheckBoxAuto);
  HWND error = WaitForDialog();
  ASSERT_NE(error, nullptr);
  // The failed write is reported in a message box, and the click handler does not go on until the
  // box is closed.
  EXPECT_EQ(DialogText(error), L"Unable to write to .\\VurIzavu.ini.");
  ::PostMessageW(::GetDlgItem(error, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(host.PumpUntil([&] { return host.FindPluginDialog() == nullptr; }, 5000));
  ::CloseHandle(holder);
  // Read only after the handle is closed: the exclusive hold would keep this test out too, and
  // Read would return an empty string.
  EXPECT_EQ(Read(folder.Settings()), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Server()), fs::directory_iterator()), 1) << "no temporary file";

  // Once the other program lets go, the next change is written.
  host.Click(ControlId::CheckBoxAuto);
  EXPECT_TRUE(host.PumpUntil([&] { return Read(folder.Settings()).find("AutoRun=0") != std::string::npos; }, 5000));
  CloseByHost();
}

// Virus scanners and indexers open a file that was just written, for a moment, with read access
// and without delete sharing. A change made meanwhile waits for them and is written.
TEST_F(PluginTest, ASettingsFileHeldForAMomentIsWrittenOnceItIsFree) {
  Start();
  // Start-up stores AutoRun=0, so a later AutoRun=1 can come only from the click.
  ASSERT_EQ(Read(folder.Settings()).find("AutoRun=1"), std::string::npos);
  // Others may read and write the file, but without FILE_SHARE_DELETE it cannot be replaced by
  // renaming another file over it. The hold therefore meets the plug-in at the last step of its
  // save.
  HANDLE holder = ::CreateFileW(folder.Settings().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  host.Click(ControlId::CheckBoxAuto);
  // Hold on until the plug-in has met the hold: its new file waits beside the old one, or it
  // gave up and reports.
  auto waitingFile = [&] {
    for (const auto& entry : fs::directory_iterator(folder.Server())) {
      if (entry.path().extension() == L".tmp") return true;
    }
    return false;
  };
  ASSERT_TRUE(host.PumpUntil([&] { return waitingFile() || host.FindPluginDialog() != nullptr; }, 10000));
  // Keeps the hold for a little longer, so that the save has to go on trying and does not succeed
  // by a lucky moment.
  host.Pump(300);
  ::CloseHandle(holder);
  EXPECT_TRUE(host.PumpUntil([&] { return Read(folder.Settings()).find("AutoRun=1") != std::string::npos; }, 5000))
      << Read(folder.Settings());
  EXPECT_EQ(host.FindPluginDialog(), nullptr) << "an error box for a hold that ended";
  EXPECT_TRUE(::IsWindowEnabled(host.Control(ControlId::Radio1))) << "the handler ran to its end";
  std::wstring files;
  for (const auto& entry : fs::directory_iterator(folder.Server())) files += entry.path().filename().wstring() + L" ";
  EXPECT_EQ(files, L"VurIzavu.ini ") << "no temporary file";
  CloseByHost();
}

// A backup agent or scanner that opens the settings file without any sharing while the plug-in
// starts: the reads wait for it as the writes do, and the window shows the stored values.
TEST_F(PluginTest, ASettingsFileHeldWhileThePlugInStartsIsReadOnceItIsFree) {
  // RunMode and AutoRun are both present because start-up adds them where they are missing; with
  // them the file can be compared unchanged at the end. The levels and the count differ from the
  // defaults 1, 150 and 1000, so defaults in the window would be noticed.
  const std::string stored = "[Setup]\r\nMinLevel=7\r\nMaxLevel=90\r\nMaxCount=500\r\nRunMode=1\r\nAutoRun=0\r\n";
  { std::ofstream(folder.Settings(), std::ios::binary) << stored; }
  HANDLE holder = ::CreateFileW(folder.Settings().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Held from before the start until a second after the plug-in announced that it is starting,
  // which it does just before it reads its settings.
  ASSERT_TRUE(host.Start(PluginPath(), folder.Server().wstring(), {host.HandleArgument()}));
  // 1001 is the notice that start-up has begun (0x03E9 in the high word).
  ASSERT_TRUE(host.PumpUntil([&] { return host.HasReceived(1001); }, 30000)) << "no starting notice";
  host.Pump(1000);
  ::CloseHandle(holder);
  ASSERT_TRUE(host.PumpUntil([&] { return host.HasReceived(1002); }, 30000)) << "no start-up notice";
  host.Pump(300);
  EXPECT_EQ(host.FindPluginDialog(), nullptr) << DialogText(host.FindPluginDialog());
  EXPECT_EQ(host.Text(ControlId::EditMinLevel), L"7");
  EXPECT_EQ(host.Text(ControlId::EditMaxLevel), L"90");
  EXPECT_EQ(host.Text(ControlId::EditMaxCount), L"500");
  EXPECT_EQ(Read(folder.Settings()), stored);
  CloseByHost();
}

// Lone CR line ends and lines without "=" read as the platform's profile functions read them.
TEST_F(PluginTest, AHandWrittenSettingsFileReadsAsThePlatformReadsIt) {
  {
    std::ofstream(folder.Settings(), std::ios::binary)
        << "[Setup]\nMinLevel=11\rMaxLevel=120\n[Names]\r\n;note=1\r\nplain\r\n\xd5\xc5\xc8\xfd=\r\n";
  }
  // Of the file's seven line ends four are CR LF, two are LF and one is a lone CR. The two keys
  // that start-up adds therefore end in CR LF, although the lines around them in [Setup] do not.
  Start();
  EXPECT_EQ(host.Text(ControlId::EditMinLevel), L"11");
  EXPECT_EQ(host.Text(ControlId::EditMaxLevel), L"120");
  HWND names = host.Control(ControlId::ListBoxNames);
  // ";note=1" contains an equals sign too, but a line that starts with a semicolon is a comment,
  // and "plain" has no equals sign. That leaves the last line.
  EXPECT_EQ(::SendMessageW(names, LB_GETCOUNT, 0, 0), 1) << "only the line with \"=\" is a name";
  // Start-up's own write adds its keys with the file's most used line end and keeps every other
  // byte.
  EXPECT_EQ(Read(folder.Settings()),
            "[Setup]\nMinLevel=11\rMaxLevel=120\nRunMode=1\r\nAutoRun=0\r\n[Names]\r\n;note=1\r\nplain\r\n\xd5\xc5\xc8\xfd=\r\n");
  CloseByHost();
}

// ComputeRankings reports its progress to an observer. The tests want the lists alone, so this one
// discards the reports.
class NoObserver final : public ranking::IComputationObserver {
 public:
  void SetProgress(int) override {}
  void SetStatusText(std::string_view) override {}
};

TEST_F(PluginTest, LoggingOffAsksTheSameQuestion) {
  Start();
  ::PostMessageW(host.PluginWindow(), WM_QUERYENDSESSION, 0, 0);
  // The message was posted for the same reason as WM_CLOSE: its handler waits in a modal box that
  // this thread must answer.
  HWND question = WaitForDialog();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(DialogText(question), L"\x662F\x5426\x786E\x5B9A\x5173\x95ED\x6392\x884C\x699C\x529F\x80FD\x63D2\x4EF6");
  ::PostMessageW(::GetDlgItem(question, IDNO), BM_CLICK, 0, 0);
  ASSERT_TRUE(host.PumpUntil([&] { return host.FindPluginDialog() == nullptr; }, 5000));
  EXPECT_FALSE(host.WaitForExit(1000)) << "No refuses the log-off and keeps it running";

  // The host can still close it.
  ASSERT_TRUE(host.SendCommand(0x07D00000u));
  EXPECT_TRUE(host.WaitForExit(10000));
}

TEST_F(PluginTest, TheRefreshButtonFillsTheGridWithTheRankings) {
  const auto people = tools::RandomPopulation(400, 99);
  tools::WriteCharacterDb(folder.Database(), people);
  Start();
  EXPECT_EQ(host.GridRowCount(), 1) << "one blank row before the first computation";
  EXPECT_EQ(host.GridHeader(4), L"\x7B49\x7EA7");  // 等级

  host.Click(ControlId::Button3);
  // The hint gets its "last computed" text when a run has finished, so its first two characters
  // serve as the signal. rfind with position 0 tests for a prefix.
  ASSERT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::LabelHint).rfind(L"\x4E0A\x6B21", 0) == 0; }, 60000));
  // The time itself varies, so the length is compared: 8 characters of label and 19 of date and
  // time, 27 in all.
  EXPECT_EQ(host.Text(ControlId::LabelHint).size(), std::wstring(L"\x4E0A\x6B21\x8BA1\x7B97\x65F6\x95F4: 2026-12-15 09:08:07").size());
  EXPECT_TRUE(::IsWindowEnabled(host.Control(ControlId::Button3)));

  // The same computation here gives what the grid must show, row by row.
  ranking::RankingLists expected;
  ranking::RankingFilter filter;  // the default settings: levels 1 to 150, 1000 entries
  NoObserver observer;
  // Runs the ranking code in this process on the same database file, so the grid is checked
  // against the computation and not against numbers written down here.
  ranking::ComputeRankings(expected, filter, platform::NativeFileSystem(), folder.Database(), platform::NativeClock(),
                           observer);
  // Tab 0 is the one shown at start, so no click is needed for it. Tab 4 shows another value,
  // which also tests that the fifth column's header changes.
  for (const int tab : {0, 4}) {
    if (tab != 0) {
      host.SelectTab(tab);
      ASSERT_TRUE(host.PumpUntil([&] { return host.SelectedTab() == tab; }, 5000));
      // The tab is selected before the grid has been refilled; this leaves time for the rows to
      // arrive.
      host.Pump(200);
    }
    // The lists are indexed by category, not by tab number, so CategoryAt has to translate.
    const auto& list = expected[ranking::CategoryAt(tab)];
    ASSERT_GT(list.Count(), 0);
    ASSERT_EQ(host.GridRowCount(), list.Count()) << "tab " << tab;
    EXPECT_EQ(host.GridHeader(4), FromGbk(ranking::ValueColumnHeader(ranking::CategoryAt(tab))));
    for (int row = 0; row < list.Count(); ++row) {
      const ranking::RankEntry& e = *list.GetData(row);
      ASSERT_EQ(host.GridCell(row, 0), std::to_wstring(row + 1));
      ASSERT_EQ(host.GridCell(row, 1), FromGbk(ranking::EntryName(e))) << "row " << row;
      ASSERT_EQ(host.GridCell(row, 2), FromGbk(ranking::JobText(e.Job)));
      ASSERT_EQ(host.GridCell(row, 3), FromGbk(ranking::GenderText(e.Gender)));
      // Values are shown as unsigned 32-bit numbers, hence the cast before the conversion to text.
      ASSERT_EQ(host.GridCell(row, 4), std::to_wstring(static_cast<std::uint32_t>(e.Value)));
    }
  }
  // Still on tab 4 after the loop. The literal checks the header independently of
  // ValueColumnHeader, which both sides of the earlier comparison could share.
  EXPECT_EQ(host.GridHeader(4), L"\x653B\x51FB");  // 攻击
  CloseByHost();
}

TEST_F(PluginTest, TypingInTheGridMovesToTheNextRowWithThatName) {
  tools::WriteCharacterDb(folder.Database(), tools::RandomPopulation(400, 99));
  Start();
  host.Click(ControlId::Button3);
  ASSERT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::LabelHint).rfind(L"\x4E0A\x6B21", 0) == 0; }, 60000));
  // The first row whose name begins with a letter that no row above it begins with.
  const int rows = host.GridRowCount();
  std::wstring seen = host.GridCell(0, 1).substr(0, 1);
  int target = -1;
  // Rows are scanned from the top and their first letters collected. For names beginning with A,
  // A, C the target is row 2: a search for C that starts above it can stop nowhere earlier. If
  // every name began with the same letter, target would stay -1 and the assertion below would
  // fail.
  for (int row = 1; row < rows && target < 0; ++row) {
    const std::wstring first = host.GridCell(row, 1).substr(0, 1);
    if (!first.empty() && seen.find(first) == std::wstring::npos) target = row;
    seen += first;
  }
  ASSERT_GT(target, 0);
  HWND grid = host.Control(ControlId::TopGrid);
  ::PostMessageW(grid, WM_CHAR, host.GridCell(target, 1)[0], 1);  // repeat count 1
  ASSERT_TRUE(host.PumpUntil(
      [&] { return ::SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) == target; }, 5000))
      << "focused row " << ::SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) << ", wanted "
      << target;
  CloseByHost();
}

TEST_F(PluginTest, ACellEditedInPlaceLastsUntilTheGridIsRedrawn) {
  Start();
  host.DoubleClickGridCell(0, 1);
  HWND editor = nullptr;
  HWND grid = host.Control(ControlId::TopGrid);
  // The editor is a child window of the grid that exists only during the editing, so its
  // appearance shows that the double click took effect.
  ASSERT_TRUE(host.PumpUntil([&] { return (editor = ::FindWindowExW(grid, nullptr, L"Edit", nullptr)) != nullptr; }, 5000));
  ::SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed"));
  ::PostMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(host.PumpUntil([&] { return host.GridCell(0, 1) == L"typed"; }, 5000));
  // Choosing another tab redraws the grid from the rankings. None have been computed, so the typed
  // text gives way to an empty cell.
  host.SelectTab(2);
  ASSERT_TRUE(host.PumpUntil([&] { return host.SelectedTab() == 2; }, 5000));
  host.Pump(200);
  EXPECT_EQ(host.GridCell(0, 1), L"");
  CloseByHost();
}

TEST_F(PluginTest, StartsWithoutASettingsFileAndSavesEveryChange) {
  Start();
  // Start-up stores these two keys and no more; the other settings stay at their defaults and are
  // absent from the file until something changes.
  EXPECT_EQ(Read(folder.Settings()), "[Setup]\r\nRunMode=1\r\nAutoRun=0\r\n");
  EXPECT_EQ(host.Text(ControlId::EditMaxCount), L"1000");

  // An arrow key in a spin edit writes all seven keys.
  ::PostMessageW(host.Control(ControlId::EditMaxLevel), WM_KEYDOWN, VK_UP, 0);
  EXPECT_TRUE(host.PumpUntil([&] {
    // The one arrow press moved the maximum level from 150 to 151. The other six keys are written
    // with their defaults, although nobody touched them.
    return Read(folder.Settings()).find("MinLevel=1\r\nMaxLevel=151\r\nHour1=6\r\nMinute1=0\r\nHour2=1\r\nMinute2=0\r\nMaxCount=1000\r\n") !=
           std::string::npos;
  }, 10000)) << Read(folder.Settings());

  // Ticking the check box switches the daily schedule on.
  host.Click(ControlId::CheckBoxAuto);
  ASSERT_TRUE(host.PumpUntil([&] { return Read(folder.Settings()).find("AutoRun=1") != std::string::npos; }, 5000));
  // The plug-in writes the file before it enables the controls: wait for the enabling too.
  EXPECT_TRUE(host.PumpUntil([&] {
    return ::IsWindowEnabled(host.Control(ControlId::Radio1)) && ::IsWindowEnabled(host.Control(ControlId::EditHour1));
  }, 5000));
  // With RunMode=1 the first radio button's time is the active one, so the second hour field stays
  // disabled even with the schedule on.
  EXPECT_FALSE(::IsWindowEnabled(host.Control(ControlId::EditHour2)));

  // A Chinese name through the text-entry box, then deleted again.
  HWND entry = nullptr;
  HWND edit = nullptr;
  ASSERT_TRUE(OpenNameBox(entry, edit));
  ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"\x5F20\x4E09"));  // 张三
  ::PostMessageW(::GetDlgItem(entry, IDOK), BM_CLICK, 0, 0);
  // A name is stored as a key with an empty value, in code page 936 bytes whatever the system's
  // own code page is.
  const std::string zhang = "[Names]\r\n\xd5\xc5\xc8\xfd=\r\n";
  ASSERT_TRUE(host.PumpUntil([&] { return Read(folder.Settings()).find(zhang) != std::string::npos; }, 5000))
      << Read(folder.Settings());
  ::SendMessageW(host.Control(ControlId::ListBoxNames), LB_SETCURSEL, 0, 0);
  host.Click(ControlId::Button2);
  // Deleting the last name removes the section's heading as well, not just the line below it.
  ASSERT_TRUE(host.PumpUntil([&] { return Read(folder.Settings()).find("[Names]") == std::string::npos; }, 5000));
  CloseByHost();
}

TEST_F(PluginTest, SpinEditsTakeOnlyNumbersAndPullThemIntoRange) {
  Start();
  HWND minLevel = host.Control(ControlId::EditMinLevel);
  ::SendMessageW(minLevel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  // The characters x, ! and a are refused, which leaves 7, 0, 0, 0, 0 and so 70000. That is above
  // 65535 on purpose, for the range check that follows.
  for (const wchar_t c : std::wstring(L"7x0!00a0")) ::PostMessageW(minLevel, WM_CHAR, c, 0);
  ASSERT_TRUE(host.PumpUntil([&] { return tools::HostConsole::WindowText(minLevel) == L"70000"; }, 5000))
      << "letters and signs other than + and - are refused";
  // Written as typed while the field has the focus, pulled into range when it loses it.
  EXPECT_TRUE(host.PumpUntil([&] { return Read(folder.Settings()).find("MinLevel=70000\r\n") != std::string::npos; }, 5000));
  ::PostMessageW(minLevel, WM_KILLFOCUS, 0, 0);
  // The upper limit of the field is 65535, so 70000 is pulled down to it, and the corrected number
  // is saved in turn.
  EXPECT_TRUE(host.PumpUntil([&] { return tools::HostConsole::WindowText(minLevel) == L"65535"; }, 5000));
  EXPECT_TRUE(host.PumpUntil([&] { return Read(folder.Settings()).find("MinLevel=65535\r\n") != std::string::npos; }, 5000));

  // The list size takes no typing; its arrows step by 10.
  HWND maxCount = host.Control(ControlId::EditMaxCount);
  ::PostMessageW(maxCount, WM_CHAR, L'5', 0);
  ::PostMessageW(maxCount, WM_KEYDOWN, VK_UP, 0);
  // Had the 5 been accepted, the arrow would have started from another number; 1010 is the default
  // 1000 plus one step of 10.
  EXPECT_TRUE(host.PumpUntil([&] { return tools::HostConsole::WindowText(maxCount) == L"1010"; }, 5000))
      << tools::HostConsole::WindowText(maxCount);
  for (int i = 0; i < 3; ++i) ::PostMessageW(maxCount, WM_KEYDOWN, VK_UP, 0);
  // Three more steps from 1010 give 1040.
  EXPECT_TRUE(host.PumpUntil([&] { return Read(folder.Settings()).find("MaxCount=1040\r\n") != std::string::npos; }, 5000));
  CloseByHost();
}

TEST_F(PluginTest, AReadOnlySettingsFileIsReportedAndTheProgramRunsOn) {
  { std::ofstream(folder.Settings(), std::ios::binary) << "[Setup]\r\nAutoRun=1\r\n"; }
  // Without any write permission the file gets the read-only attribute on Windows. It lacks
  // RunMode, which start-up wants to add, so the very first write fails.
  fs::permissions(folder.Settings(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The fixture's Start would wait in vain for notice 1002, because start-up ends at the failed
  // write.
  ASSERT_TRUE(host.Start(PluginPath(), folder.Server().wstring(), {host.HandleArgument()}));
  HWND error = WaitForDialog();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(tools::HostConsole::WindowText(error), L"Kelvash");
  EXPECT_EQ(DialogText(error), L"Unable to write to .\\VurIzavu.ini.");
  ::PostMessageW(::GetDlgItem(error, IDOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(host.PumpUntil([&] { return host.FindPluginDialog() == nullptr; }, 5000));
  host.Pump(300);
  EXPECT_TRUE(host.PluginRunning());
  EXPECT_FALSE(host.HasReceived(1002));
  // The fields stay disabled although the file says AutoRun=1: start-up was left before the step
  // that enables them.
  for (const ControlId id : {ControlId::Radio1, ControlId::Radio2, ControlId::EditHour1, ControlId::EditMinute1,
                             ControlId::EditHour2, ControlId::EditMinute2}) {
    EXPECT_FALSE(::IsWindowEnabled(host.Control(id)));
  }
  EXPECT_EQ(host.GridRowCount(), 49) << "the 50 designed rows, header included";
  EXPECT_EQ(Read(folder.Settings()), "[Setup]\r\nAutoRun=1\r\n");
  CloseByHost();
}

// The web export: both files after the refresh button and after a scheduled computation.
std::optional<web::JsonValue> ExportedJson(const fs::path& folder) {
  return web::ParseJson(Read(folder / L"rankings.json"));
}

// True as soon as one entry in any ranking has the given movement, and false while there is no
// export to read.
bool HasMovement(const fs::path& folder, const std::string& kind) {
  const auto json = ExportedJson(folder);
  if (!json || json->Member("rankings") == nullptr) return false;
  for (const auto& ranking : json->Member("rankings")->items) {
    for (const auto& entry : ranking.Member("entries")->items) {
      if (entry.Member("movement")->text == kind) return true;
    }
  }
  return false;
}

const std::wstring kLastComputed = L"\x4E0A\x6B21\x8BA1\x7B97\x65F6\x95F4: ";  // 上次计算时间:
const std::wstring kExportFailed = L"\x7F51\x9875\x5BFC\x51FA\x5931\x8D25 ";    // 网页导出失败

TEST_F(PluginTest, TheRefreshButtonWritesTheWebPageAndItsJson) {
  tools::WriteCharacterDb(folder.Database(), tools::RandomPopulation(600, 7));
  { std::ofstream(folder.Settings(), std::ios::binary) << "[Setup]\r\nMaxCount=50\r\n[Export]\r\nFolder=..\\www\\rank\r\n"; }
  // The folder in the settings is relative to the plug-in's working directory, so it lies beside
  // R4 and not inside it. Neither www nor rank exists yet; the export has to create both.
  const fs::path web = folder.Server() / L".." / L"www" / L"rank";
  Start();
  const std::string settings = Read(folder.Settings());  // as start-up leaves it
  EXPECT_NE(settings.find("[Export]\r\nFolder=..\\www\\rank\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(web)) << "nothing before a computation";
  host.Click(ControlId::Button3);
  ASSERT_TRUE(host.PumpUntil([&] { return ExportedJson(web).has_value(); }, 20000));
  const auto json = ExportedJson(web);
  EXPECT_EQ(json->Member("rankings")->items.size(), 14u);
  EXPECT_EQ(json->Member("maxCount")->AsInteger(), 50);
  // The list is cut at the MaxCount of 50, although the population has 600 characters.
  EXPECT_EQ(json->Member("rankings")->items[0].Member("entries")->items.size(), 50u);
  const std::string page = Read(web / L"index.html");
  EXPECT_NE(page.find("</html>"), std::string::npos);
  // The page shows the JSON's rows: fourteen rankings, the whole-server one name by name.
  const auto rows = kelvash::testing::PageRows(Read(web / L"rankings-data.js"));
  ASSERT_EQ(rows.size(), 14u);
  const auto& entries = json->Member("rankings")->items[0].Member("entries")->items;
  ASSERT_EQ(rows[0].size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(rows[0][i].at(1), entries[i].Member("name")->text) << i;
  // There is no earlier export to compare with, so entries count as new.
  EXPECT_TRUE(HasMovement(web, "new"));
  EXPECT_EQ(host.Text(ControlId::LabelHint).rfind(kLastComputed, 0), 0u) << "no failure shown";
  EXPECT_EQ(Read(folder.Settings()), settings) << "the program never writes [Export]";
  CloseByHost();
}

TEST_F(PluginTest, AScheduledComputationExportsWithTheMovementSinceTheLastOne) {
  std::vector<tools::CharacterSpec> people = tools::RandomPopulation(600, 7);
  tools::WriteCharacterDb(folder.Database(), people);
  // Automatic computation every 0 hours 0 minutes: at every heartbeat.
  { std::ofstream(folder.Settings(), std::ios::binary) << "[Setup]\r\nMaxCount=50\r\nAutoRun=1\r\nRunMode=0\r\nHour2=0\r\nMinute2=0\r\n[Export]\r\nFolder=web\r\n"; }
  const fs::path web = folder.Server() / L"web";
  Start();
  ASSERT_TRUE(host.PumpUntil([&] { return ExportedJson(web).has_value(); }, 20000));
  // Everyone loses a level but one character, who climbs to the top.
  for (tools::CharacterSpec& c : people) c.Level = static_cast<std::uint16_t>(c.Level == 0 ? 0 : c.Level - 1);
  people[0].Name = "Climber";
  // The length belonged to the old name; it is cleared so that it is not applied to the new one.
  people[0].NameLength.reset();
  // 150 is the highest level that the default filter lets in, so the character leads the list and
  // is not filtered out.
  people[0].Level = 150;
  people[0].DeletedMark = 0;
  people[0].InUseMark = 1;
  tools::WriteCharacterDb(folder.Database(), people);
  // One movement in either direction is enough: a character who climbs pushes others down. The
  // export is rewritten at each heartbeat, so a later run may already have compared two equal
  // databases.
  ASSERT_TRUE(host.PumpUntil([&] { return HasMovement(web, "up") || HasMovement(web, "down"); }, 20000));
  EXPECT_TRUE(fs::exists(web / L"index.html"));
  CloseByHost();
}

// Passed through the LPARAM of EnumWindows: the process to look for and the number of boxes found
// so far.
struct BoxCount {
  DWORD pid;
  int boxes;
};

// A named callback, not a lambda: 32-bit Windows calls it with the __stdcall convention.
BOOL CALLBACK CountVisibleBoxes(HWND window, LPARAM data) {
  auto* count = reinterpret_cast<BoxCount*>(data);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  wchar_t cls[16] = {};
  ::GetClassNameW(window, cls, 16);
  // #32770 is the window class that Windows gives to dialogs, message boxes included. The process
  // is checked too, since boxes of other programs on the desktop must not count.
  if (owner == count->pid && ::IsWindowVisible(window) && std::wstring_view(cls) == L"#32770") ++count->boxes;
  // TRUE continues the enumeration; FALSE would end it at this window.
  return TRUE;
}

// The database held by another process on an unattended server, with a computation due at every
// heartbeat: each failed run would open its error box inside the one before.
TEST_F(PluginTest, FailingScheduledRunsOpenOneErrorBoxAtATime) {
  tools::WriteCharacterDb(folder.Database(), tools::RandomPopulation(50, 3));
  { std::ofstream(folder.Settings(), std::ios::binary) << "[Setup]\r\nAutoRun=1\r\nRunMode=0\r\nHour2=0\r\nMinute2=0\r\n"; }
  const std::wstring database = platform::win32::Utf8ToWide(folder.Database());
  // Share mode 0 keeps the plug-in from opening the database, so each scheduled run fails for as
  // long as the handle is held.
  HANDLE holder = ::CreateFileW(database.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Start();
  DWORD pid = 0;
  ::GetWindowThreadProcessId(host.PluginWindow(), &pid);
  // Counts the boxes itself, because FindPluginDialog returns a single window and could not tell
  // one box from several.
  const auto errorBoxes = [pid] {
    BoxCount count{pid, 0};
    ::EnumWindows(CountVisibleBoxes, reinterpret_cast<LPARAM>(&count));
    return count.boxes;
  };
  ASSERT_TRUE(host.PumpUntil([&] { return errorBoxes() > 0; }, 10000)) << "no scheduled run failed";
  host.Pump(10000);  // five heartbeats more, each with a failing run
  EXPECT_EQ(errorBoxes(), 1);

  // Closed, the box comes back with the next failure, once.
  HWND box = host.FindPluginDialog();
  ASSERT_NE(box, nullptr);
  ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  // The count must be seen at 0 before the wait for the next box, or the box just closed could
  // pass for the new one.
  ASSERT_TRUE(host.PumpUntil([&] { return errorBoxes() == 0; }, 5000));
  EXPECT_TRUE(host.PumpUntil([&] { return errorBoxes() > 0; }, 10000));
  host.Pump(4000);
  EXPECT_EQ(errorBoxes(), 1);
  ::CloseHandle(holder);
  CloseByHost();
}

TEST_F(PluginTest, AFailingExportIsShownWithoutABoxAndTheGameServerStillGetsItsRankings) {
  tools::WriteCharacterDb(folder.Database(), tools::RandomPopulation(600, 7));
  { std::ofstream(folder.Settings(), std::ios::binary) << "[Setup]\r\nMaxCount=50\r\n[Export]\r\nFolder=web\r\n"; }
  const fs::path web = folder.Server() / L"web";
  fs::create_directories(web);
  // Read-only targets make the export fail while the computation itself succeeds. Their content
  // "old" shows later whether either was replaced.
  for (const wchar_t* name : {L"index.html", L"rankings.json"}) {
    { std::ofstream(web / name, std::ios::binary) << "old"; }
    ::SetFileAttributesW((web / name).c_str(), FILE_ATTRIBUTE_READONLY);
  }
  GameServer server(folder.Server(), L"");
  ASSERT_TRUE(server.Started());
  Start();
  ASSERT_TRUE(host.PumpUntil([&] { return host.Text(ControlId::Label5) == kServerKnown; }, 15000));
  host.Click(ControlId::Button3);
  ASSERT_TRUE(host.PumpUntil([&] { return server.Count(kRanking) > 0; }, 20000));
  // The wait above ends with the first ranking; this leaves time for the other thirteen and for
  // the attempt to export.
  host.Pump(2500);
  EXPECT_EQ(host.FindPluginDialog(), nullptr) << "no modal box";
  EXPECT_EQ(host.Text(ControlId::LabelHint).rfind(kExportFailed, 0), 0u);
  EXPECT_EQ(server.Count(kRanking), 14u);
  EXPECT_GT(host.GridRowCount(), 2);
  EXPECT_EQ(Read(web / L"rankings.json"), "old");
  EXPECT_EQ(Read(web / L"index.html"), "old");

  // Writable again: the next computation exports.
  for (const wchar_t* name : {L"index.html", L"rankings.json"}) ::SetFileAttributesW((web / name).c_str(), FILE_ATTRIBUTE_NORMAL);
  host.Click(ControlId::Button3);
  // "old" is not valid JSON, so the parse succeeds only once the file has really been replaced.
  ASSERT_TRUE(host.PumpUntil([&] { return ExportedJson(web).has_value(); }, 20000));
  EXPECT_EQ(host.Text(ControlId::LabelHint).rfind(kLastComputed, 0), 0u);
  CloseByHost();
}

// An unattended server whose settings file a backup agent holds past the start-up read's
// retries: once the file is free, the stored schedule runs, and the game masters it excludes stay
// out of what the game server and the page get.
TEST_F(PluginTest, ASettingsFileHeldPastStartUpAppliesItsScheduleAndNamesOnceFree) {
  std::vector<tools::CharacterSpec> people = tools::RandomPopulation(300, 11);
  // Two characters are made certain leaders at level 150. If the names to exclude were ignored,
  // they would stand at the top of the rankings and could not be overlooked.
  for (int i = 0; i < 2; ++i) {
    tools::CharacterSpec& gm = people[static_cast<std::size_t>(i)];
    gm.Name = "GM" + std::to_string(i + 1);
    gm.NameLength.reset();
    gm.Level = 150;
    gm.DeletedMark = 0;
    gm.InUseMark = 1;
  }
  tools::WriteCharacterDb(folder.Database(), people);
  // Hour2 and Minute2 of 0 make a computation due at every heartbeat, so a run with the defaults
  // would have had its chance while the file was held. RunMode and AutoRun are present, so nothing
  // has to be added later.
  const std::string stored = "[Setup]\r\nMaxCount=50\r\nRunMode=0\r\nAutoRun=1\r\nHour2=0\r\nMinute2=0\r\n"
                             "[Names]\r\nGM1=\r\nGM2=\r\n[Export]\r\nFolder=web\r\n";
  { std::ofstream(folder.Settings(), std::ios::binary) << stored; }
  const fs::path web = folder.Server() / L"web";
  GameServer server(folder.Server(), L"");
  ASSERT_TRUE(server.Started());
  HANDLE holder = ::CreateFileW(folder.Settings().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(host.Start(PluginPath(), folder.Server().wstring(), {host.HandleArgument()}));
  // The box opens when the start-up read has used up its retries, which is why the file is still
  // held at this point. It is not answered: the heartbeat has to go on while it is open.
  HWND error = WaitForDialog();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(DialogText(error), L"Unable to read .\\VurIzavu.ini.");
  // Heartbeats pass with the file still held: nothing is computed from the defaults.
  ASSERT_TRUE(host.PumpUntil([&] { return server.Count(kProbe) >= 2; }, 20000));
  EXPECT_EQ(server.Count(kRanking), 0u);
  EXPECT_FALSE(fs::exists(web));
  ::CloseHandle(holder);

  ASSERT_TRUE(host.PumpUntil([&] { return ExportedJson(web).has_value() && server.Count(kRanking) > 0; }, 30000))
      << "the schedule stored in the file never ran";
  // 50 comes from the file, where the default would be 1000, so the window has caught up with the
  // stored settings as well.
  EXPECT_EQ(host.Text(ControlId::EditMaxCount), L"50");
  std::string published;
  for (const auto& m : server.Received()) {
    if (m.wParam == kRanking) published += m.block;
  }
  // Searches the raw bytes of all the rankings sent, so an excluded name is found in whichever
  // list it might appear.
  EXPECT_EQ(published.find("GM"), std::string::npos);
  // A computation is due at every heartbeat: the file may be in the middle of being replaced.
  std::vector<kelvash::testing::PageRow> overall;
  ASSERT_TRUE(host.PumpUntil([&] {
    const auto rows = kelvash::testing::PageRows(Read(web / L"rankings-data.js"));
    // The rows are kept from the same read that passed the test. A second read after the wait
    // could meet the file in the middle of a replacement.
    if (!rows.empty()) overall = rows[0];
    return !rows.empty();
  }, 10000));
  EXPECT_EQ(overall.size(), 50u);
  for (const auto& row : overall) EXPECT_EQ(row.at(1).rfind("GM", 0), std::string::npos) << row.at(1);
  EXPECT_EQ(Read(folder.Settings()), stored) << "nothing of the defaults was written over it";
  CloseByHost();
}

// The plug-in converts its texts with code page 936 itself; which ANSI code page the run had
// shows in the log.
class CodePageNote final : public ::testing::Environment {
 public:
  void SetUp() override { std::printf("ANSI code page of this run: %u\n", ::GetACP()); }
};
// The variable exists for its initialiser, which runs before main and so registers the environment
// before the tests start. GoogleTest takes ownership of the object and deletes it; it must not be
// deleted here.
const auto* const kCodePageNote = ::testing::AddGlobalTestEnvironment(new CodePageNote);

}  // namespace
}  // namespace kelvash
