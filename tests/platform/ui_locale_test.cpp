/*
 * Pins how the interface language is picked from three locale strings, tried in the order LC_ALL,
 * LC_MESSAGES, LANG, and how a path is written for display on each platform.
 */
#include "platform/ui_locale.h"

#include <gtest/gtest.h>

namespace kelvash::platform {
namespace {

TEST(UiLocale, TheFirstLocaleVariableSetDecides) {
  struct Case {
    const char* LcAll;
    const char* LcMessages;
    const char* Lang;
    UiLanguage Expected;
  };
  // A set value ends the search even when it isn't Chinese: LcAll "C" gives English although Lang
  // is zh_CN.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, UiLanguage::English},
      {nullptr, nullptr, "zh_CN.UTF-8", UiLanguage::Chinese},
      {"", "", "zh_TW.UTF-8", UiLanguage::Chinese},  // empty counts as unset
      {nullptr, "zh_CN.GBK", "en_US.UTF-8", UiLanguage::Chinese},
      {"C", nullptr, "zh_CN.UTF-8", UiLanguage::English},
      {"zh_CN.UTF-8", "C", "en_GB.UTF-8", UiLanguage::Chinese},
      {"", "en_US.UTF-8", "zh_CN.UTF-8", UiLanguage::English},
      {"zh", nullptr, nullptr, UiLanguage::Chinese},
      {nullptr, nullptr, "C.UTF-8", UiLanguage::English},
  };
  for (const Case& c : cases) {
    // Unset values print as a dash, since a null char pointer must not be streamed.
    EXPECT_EQ(LanguageFromLocaleVariables(c.LcAll, c.LcMessages, c.Lang), c.Expected)
        << (c.LcAll ? c.LcAll : "-") << " " << (c.LcMessages ? c.LcMessages : "-") << " " << (c.Lang ? c.Lang : "-");
  }
}

TEST(UiLocale, WindowsPathsAreWrittenWithBackslashes) {
  EXPECT_EQ(DisplayPathIn(PathStyle::Windows, "web\\测试/index.html"), "web\\测试\\index.html");
  // The leading .. stays as it is; only the separators change.
  EXPECT_EQ(DisplayPathIn(PathStyle::Windows, "../VIZuvida/DB/Qel.DB"), "..\\VIZuvida\\DB\\Qel.DB");
  EXPECT_EQ(DisplayPathIn(PathStyle::Posix, "web/测试/index.html"), "web/测试/index.html");
}

}  // namespace
}  // namespace kelvash::platform
