/*
 * Picks the interface language from locale variables and rewrites path separators for display.
 */
#include "platform/ui_locale.h"

#include <algorithm>

namespace kelvash::platform {

UiLanguage LanguageFromLocaleVariables(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    // The first usable value settles it: "C" in lcAll gives English even when lang is
    // "zh_CN.UTF-8".
    return std::string_view(value).starts_with("zh") ? UiLanguage::Chinese : UiLanguage::English;
  }
  return UiLanguage::English;
}

std::string DisplayPathIn(PathStyle style, std::string_view path) {
  std::string text(path);
  if (style == PathStyle::Windows) std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

}  // namespace kelvash::platform
