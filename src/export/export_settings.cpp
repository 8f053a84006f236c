/*
 * Reduces the two export keys to values ready for use: an empty folder becomes nullopt, so one
 * test tells whether to export, and only the title is decoded.
 */
#include "export/export_settings.h"

#include "export/gbk_decoder.h"
#include "export/ranking_snapshot.h"

namespace kelvash::web {

ExportSettings ReadExportSettings(const settings::IniDocument& ini) {
  ExportSettings settings;
  settings.Folder = ini.ReadString(kExportSection, kExportFolderKey);
  if (settings.Folder && settings.Folder->empty()) settings.Folder.reset();
  const std::optional<std::string> title = ini.ReadString(kExportSection, kExportTitleKey);
  settings.Title = title && !title->empty() ? DecodeGbkToUtf8(*title) : ExportInfo{}.Title;
  return settings;
}

}  // namespace kelvash::web
