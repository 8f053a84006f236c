#pragma once
// The settings file. Every read looks at the file as it is now, like the Windows profile
// functions; every write reaches the disk at once and replaces the file whole (see
// IFileSystem::WriteFileAtomically), so the operator's settings are never half-written.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "settings/ini_document.h"
#include "settings/settings_text_encoding.h"

namespace kelvash::settings {

// The settings file exists but could not be read, even after waiting out a brief hold on it.
class SettingsReadError : public std::runtime_error {
 public:
  explicit SettingsReadError(const std::string& displayName)
      : std::runtime_error("Unable to read " + displayName) {}
};

// The settings file could not be written; the file is as it was.
class SettingsWriteError : public std::runtime_error {
 public:
  explicit SettingsWriteError(const std::string& displayName)
      : std::runtime_error("Unable to write to " + displayName) {}
};

class IniFile {
 public:
  // `path` is what the file system opens; `displayName` is how errors name the file.
  IniFile(platform::IFileSystem& files, std::string path, std::string displayName);

  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  std::vector<std::string> ReadSectionValues(std::string_view section) const;
  // nullopt when the key is absent.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
  // The whole file as it is now, for reading many keys at once; empty when it does not exist.
  // Unlike the reads above, a file that exists but cannot be read is an error
  // (SettingsReadError): what the caller would take for the defaults is not in the file.
  IniDocument ReadAll() const;
  // The whole file as it is now, for reading several keys with one read; like the single reads
  // above, a file that does not exist or cannot be read reads as empty.
  IniDocument Snapshot() const;

  // Each throws SettingsWriteError when the file cannot be written.
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void EraseSection(std::string_view section);
  // Several edits as one write: the file holds either all of them or none.
  void Edit(const std::function<void(IniDocument&)>& change);

 private:
  struct Loaded {
    IniDocument document;
    SettingsTextEncoding encoding = SettingsTextEncoding::Gbk;
  };
  // A write must start from the file's real contents, so here a read failure is a write failure,
  // and so is a file that its own encoding cannot take back from GBK unchanged.
  Loaded LoadForWriting() const;
  // Writes the document back in the encoding the file was in.
  void Save(const Loaded& loaded);

  platform::IFileSystem& files_;
  std::string path_;
  std::string displayName_;
};

}  // namespace kelvash::settings
