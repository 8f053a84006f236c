/*
 * Reads the excluded names by cutting the last byte off each line of the names section, from
 * either the file or a document already loaded.
 */
#include "settings/stored_settings.h"

namespace kelvash::settings {

namespace {

std::vector<std::string> NamesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  // Each line holds at least its "=", so the length cannot wrap below zero.
  for (const std::string& line : lines) names.push_back(line.substr(0, line.size() - 1));
  return names;
}

}  // namespace

std::vector<std::string> ReadExcludedNames(const IniFile& ini) { return NamesOf(ini.ReadSectionValues(kNamesSection)); }

std::vector<std::string> ReadExcludedNames(const IniDocument& document) {
  return NamesOf(document.ReadSectionValues(kNamesSection));
}

}  // namespace kelvash::settings
