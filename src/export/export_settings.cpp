#include "export/export_settings.h"

namespace kelvash::web {

std::optional<std::string> ReadExportFolder(const settings::IniFile& ini) {
  std::optional<std::string> folder = ini.ReadString(kExportSection, kExportFolderKey);
  if (!folder || folder->empty()) return std::nullopt;
  return folder;
}

}  // namespace kelvash::web
