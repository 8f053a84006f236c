// Program entry of kelvash-rank. Windows hands the arguments over as UTF-16 (wmain); the
// program works in UTF-8.

#include <ostream>
#include <string>
#include <vector>

#include "cli/run_kelvash_rank.h"
#include "platform/console.h"
#include "platform/ui_locale.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/win32_text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // A Windows user asks any command-line program for its help with /?.
    const std::wstring arg = argv[i];
    args.push_back(arg == L"/?" ? std::string("--help") : kelvash::platform::win32::WideToUtf8(arg));
  }
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
#endif
#ifdef _WIN32
  const char* const settingsPath = ".\\VurIzavu.ini";
#else
  const char* const settingsPath = "./VurIzavu.ini";
#endif
  const kelvash::cli::RankEnvironment env{kelvash::platform::NativeFileSystem(),
                                          kelvash::platform::NativeClock(),
                                          kelvash::platform::StderrIsTerminal(),
                                          settingsPath,
                                          kelvash::platform::UserUiLanguage(),
                                          kelvash::platform::NativePathStyle()};
  std::ostream& out = kelvash::platform::TextStdout();
  const int status = kelvash::cli::RunKelvashRank(args, out, kelvash::platform::TextStderr(), env);
  out.flush();
  return status;
}
