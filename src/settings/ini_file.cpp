/*
 * Gives access to settings by going through the whole file on each call; between calls only the
 * path and the name used in errors are kept. The single reads decode a fresh copy and query it,
 * and a file error there turns into an empty document. Writes load the document together with its
 * encoding, change it in memory and save it whole, with file errors reported as
 * SettingsWriteError.
 */
#include "settings/ini_file.h"

#include "settings/int_text.h"

namespace kelvash::settings {

IniFile::IniFile(platform::IFileSystem& files, std::string path, std::string displayName)
    : files_(files), path_(std::move(path)), displayName_(std::move(displayName)) {}

IniDocument IniFile::Snapshot() const {
  try {
    return IniDocument(DecodeSettingsText(files_.ReadWholeFile(path_).value_or("")).gbk);
  } catch (const platform::FileError&) {
    return IniDocument();
  }
}

IniDocument IniFile::ReadAll() const {
  try {
    return IniDocument(DecodeSettingsText(files_.ReadWholeFile(path_).value_or("")).gbk);
  } catch (const platform::FileError&) {
    throw SettingsReadError(displayName_);
  }
}

IniFile::Loaded IniFile::LoadForWriting() const {
  std::string bytes;
  try {
    // A missing file counts as empty GBK text, so the first write to it creates the file.
    bytes = files_.ReadWholeFile(path_).value_or("");
  } catch (const platform::FileError&) {
    throw SettingsWriteError(displayName_);
  }
  DecodedSettingsText decoded = DecodeSettingsText(bytes);
  // Refused before any edit: characters lost on the way to GBK would be gone for good once Save
  // replaced the file.
  if (!decoded.roundTrips) throw SettingsWriteError(displayName_);
  return Loaded{IniDocument(std::move(decoded.gbk)), decoded.encoding};
}

void IniFile::Save(const Loaded& loaded) {
  try {
    files_.WriteFileAtomically(path_, EncodeSettingsText(loaded.encoding, loaded.document.Bytes()));
  } catch (const platform::FileError&) {
    throw SettingsWriteError(displayName_);
  }
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
  const auto text = Snapshot().ReadString(section, key);
  // Text that is not entirely a number counts like a missing key: "12abc" gives the default, not
  // 12.
  return text ? StrToIntDef(*text, defaultValue) : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // Any number but zero is true, so "-1" and "2" are; the word "true" is no number and gives the
  // default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::optional<std::string> IniFile::ReadString(std::string_view section, std::string_view key) const {
  return Snapshot().ReadString(section, key);
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
  return Snapshot().ReadSectionValues(section);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Loaded loaded = LoadForWriting();
  loaded.document.WriteString(section, key, value);
  Save(loaded);
}

void IniFile::EraseSection(std::string_view section) {
  Loaded loaded = LoadForWriting();
  // This is the size of the decoded text, so a file with nothing but a byte-order mark also has 0
  // here; only FileExists tells it from a missing file.
  const std::size_t before = loaded.document.Bytes().size();
  loaded.document.EraseSection(section);
  // Erasing from a file that does not exist must not create it.
  if (before == 0 && loaded.document.Bytes().empty() && !files_.FileExists(path_)) return;
  Save(loaded);
}

}  // namespace kelvash::settings

namespace kelvash::settings {

void IniFile::Edit(const std::function<void(IniDocument&)>& change) {
  Loaded loaded = LoadForWriting();
  // If the callback throws, Save is not reached and the file stays untouched. A write made through
  // this IniFile inside the callback would be lost, as Save puts back the copy loaded before it.
  change(loaded.document);
  Save(loaded);
}

}  // namespace kelvash::settings
