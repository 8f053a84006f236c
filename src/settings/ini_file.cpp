#include "settings/ini_file.h"

#include "settings/int_text.h"

namespace kelvash::settings {

IniFile::IniFile(platform::IFileSystem& files, std::string path, std::string displayName)
    : files_(files), path_(std::move(path)), displayName_(std::move(displayName)) {}

IniDocument IniFile::LoadForReading() const {
  try {
    return IniDocument(files_.ReadWholeFile(path_).value_or(""));
  } catch (const platform::FileError&) {
    return IniDocument();
  }
}

IniDocument IniFile::LoadForWriting() const {
  try {
    return IniDocument(files_.ReadWholeFile(path_).value_or(""));
  } catch (const platform::FileError&) {
    throw SettingsWriteError(displayName_);
  }
}

void IniFile::Save(const IniDocument& document) {
  try {
    files_.WriteFileAtomically(path_, document.Bytes());
  } catch (const platform::FileError&) {
    throw SettingsWriteError(displayName_);
  }
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
  const auto text = LoadForReading().ReadString(section, key);
  return text ? StrToIntDef(*text, defaultValue) : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const {
  return LoadForReading().ReadString(section, key);
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  return LoadForReading().ReadSectionValues(section);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  IniDocument document = LoadForWriting();
  document.WriteString(section, key, value);
  Save(document);
}

void IniFile::EraseSection(std::string_view section) {
  IniDocument document = LoadForWriting();
  const std::size_t before = document.Bytes().size();
  document.EraseSection(section);
  // Erasing from a file that does not exist must not create it.
  if (before == 0 && document.Bytes().empty() && !files_.FileExists(path_)) return;
  Save(document);
}

}  // namespace kelvash::settings

namespace kelvash::settings {

void IniFile::Edit(const std::function<void(IniDocument&)>& change) {
  IniDocument document = LoadForWriting();
  change(document);
  Save(document);
}

}  // namespace kelvash::settings
