#pragma once
// The web export's settings: [Export] Folder= (where it goes; absent or empty means no export) and
// Title= (the server's name on the page). The program only reads them, at every computation.

#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_file.h"

namespace kelvash::web {

inline constexpr std::string_view kExportSection = "Export";
inline constexpr std::string_view kExportFolderKey = "Folder";
inline constexpr std::string_view kExportTitleKey = "Title";

// The folder as written in the file (GBK bytes), or nullopt when the export is off.
std::optional<std::string> ReadExportFolder(const settings::IniFile& ini);
// The page's title in UTF-8, from the GBK of the file; ExportInfo's default when absent or empty.
std::string ReadExportTitle(const settings::IniFile& ini);

}  // namespace kelvash::web
