/*
 * Feeds the process's locale variables to the shared language rule and names POSIX paths as
 * native.
 */
#include <cstdlib>

#include "platform/ui_locale.h"

namespace kelvash::platform {

UiLanguage UserUiLanguage() {
  return LanguageFromLocaleVariables(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

PathStyle NativePathStyle() { return PathStyle::Posix; }

}  // namespace kelvash::platform
