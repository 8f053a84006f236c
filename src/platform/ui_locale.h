#pragma once
// What the user reads: the language of the interface and how a path is written on this system.

#include <string>
#include <string_view>

namespace kelvash::platform {

enum class UiLanguage { English, Chinese };

// The user's interface language. Windows asks the system for the user's UI language; elsewhere
// the locale variables decide.
UiLanguage UserUiLanguage();

// The POSIX rule: LC_ALL, LC_MESSAGES, LANG in that order, the first one set and not empty
// decides; Chinese when it starts with "zh". A null pointer is an unset variable.
UiLanguage LanguageFromLocaleVariables(const char* lcAll, const char* lcMessages, const char* lang);

enum class PathStyle { Posix, Windows };

// `path` (UTF-8, as the program holds it) in the form the system's users write: on Windows
// every forward slash is a backslash.
std::string DisplayPathIn(PathStyle style, std::string_view path);
// The running system's form.
PathStyle NativePathStyle();

}  // namespace kelvash::platform
