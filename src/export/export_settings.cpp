#include "export/export_settings.h"

#include "export/gbk_decoder.h"
#include "export/ranking_snapshot.h"

namespace kelvash::web {

std::optional<std::string> ReadExportFolder(const settings::IniFile& ini) {
  std::optional<std::string> folder = ini.ReadString(kExportSection, kExportFolderKey);
  if (!folder || folder->empty()) return std::nullopt;
  return folder;
}

std::string ReadExportTitle(const settings::IniFile& ini) {
  const std::optional<std::string> title = ini.ReadString(kExportSection, kExportTitleKey);
  if (!title || title->empty()) return ExportInfo{}.Title;
  return DecodeGbkToUtf8(*title);
}

}  // namespace kelvash::web
