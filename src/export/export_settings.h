#pragma once
// The web export's settings: [Export] Folder= (where it goes; absent or empty means no export) and
// Title= (the server's name on the page). The program only reads them, at every computation.

#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_document.h"

namespace kelvash::web {

inline constexpr std::string_view kExportSection = "Export";
inline constexpr std::string_view kExportFolderKey = "Folder";
inline constexpr std::string_view kExportTitleKey = "Title";

struct ExportSettings {
  // The folder as written in the file (GBK bytes), or nullopt when the export is off.
  std::optional<std::string> Folder;
  // The page's title in UTF-8, from the GBK of the file; ExportInfo's default when absent or empty.
  std::string Title;
};

// Both keys from one reading of the file (IniFile::Snapshot).
ExportSettings ReadExportSettings(const settings::IniDocument& ini);

}  // namespace kelvash::web
