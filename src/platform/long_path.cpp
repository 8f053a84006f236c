/*
 * Chooses a prefix by the shape of the path; forms already prefixed are tested first, as they too
 * begin with two backslashes.
 */
#include "platform/long_path.h"

namespace kelvash::platform {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string LongPathForm(std::string_view fullPath) {
  if (fullPath.starts_with("\\\\?\\") || fullPath.starts_with("\\\\.\\")) return std::string(fullPath);
  if (fullPath.size() >= 3 && IsDriveLetter(fullPath[0]) && fullPath[1] == ':' && fullPath[2] == '\\') {
    return "\\\\?\\" + std::string(fullPath);
  }
  // The prefix replaces the two leading backslashes: \\srv\share becomes \\?\UNC\srv\share.
  if (fullPath.size() > 2 && fullPath.starts_with("\\\\")) return "\\\\?\\UNC\\" + std::string(fullPath.substr(2));
  return std::string(fullPath);
}

}  // namespace kelvash::platform
