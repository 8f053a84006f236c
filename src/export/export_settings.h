#pragma once
// Where the web export goes: [Export] Folder= in the settings file. The program only reads it; an
// absent or empty value means no export.

#include <optional>
#include <string>
#include <string_view>

#include "settings/ini_file.h"

namespace kelvash::web {

inline constexpr std::string_view kExportSection = "Export";
inline constexpr std::string_view kExportFolderKey = "Folder";

// The folder as written in the file (GBK bytes), or nullopt when the export is off.
std::optional<std::string> ReadExportFolder(const settings::IniFile& ini);

}  // namespace kelvash::web
