#include "settings/stored_settings.h"

namespace kelvash::settings {

std::vector<std::string> ReadExcludedNames(const IniFile& ini) {
  std::vector<std::string> names;
  for (const std::string& line : ini.ReadSectionValues(kNamesSection)) names.push_back(line.substr(0, line.size() - 1));
  return names;
}

}  // namespace kelvash::settings
