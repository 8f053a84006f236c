#include <windows.h>

#include "platform/ui_locale.h"

namespace kelvash::platform {

// The display language the user chose, not the locale of formats: an operator with English
// number formats on a Chinese system still reads Chinese.
UiLanguage UserUiLanguage() {
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE ? UiLanguage::Chinese : UiLanguage::English;
}

PathStyle NativePathStyle() { return PathStyle::Windows; }

}  // namespace kelvash::platform
