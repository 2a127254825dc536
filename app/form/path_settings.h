// The fourteen source paths that the window remembers between program starts, in the file
// "!Config.ini" of the program's folder, section "Path".
//
// Values are native paths (UTF-8) in memory. The file is GBK text: a value is written as GBK
// when it converts, else as its UTF-8 bytes; a value read is taken as UTF-8 when it is valid
// UTF-8, else as GBK converted to UTF-8. A missing file or key reads as an empty path.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace zun::form {

// The keys in the order the file holds them.
enum PathKey : size_t {
  kPrimaryIdPath,
  kPrimaryZunPath,
  kPrimaryHumPath,
  kPrimaryGuildPath,
  kPrimaryStoraPath,
  kPrimarySellPath,
  kPrimaryLimitPath,
  kSecondlyIdPath,
  kSecondlyZunPath,
  kSecondlyHumPath,
  kSecondlyGuildPath,
  kSecondlyStoraPath,
  kSecondlySellPath,
  kSecondlyLimitPath,
  kPathKeyCount,
};

// The key's name as stored ("PrimaryIdPath", ...).
const char* PathKeyName(PathKey key);

using PathSettings = std::array<std::string, kPathKeyCount>;

inline constexpr char kPathSettingsFile[] = "!Config.ini";
inline constexpr char kPathSection[] = "Path";

// Reads the fourteen values; never fails (an unreadable file reads as empty).
PathSettings LoadPathSettings(const std::string& ini_path);

// Writes the fourteen values into section "Path", each key in place (other sections, keys and
// lines stay as they were), the file written once. A new file gets the keys in the order of
// PathKey. A value is cut at its first line break, which an INI line cannot hold. Throws
// zun::Error naming the file when it cannot be read or written.
void SavePathSettings(const std::string& ini_path, const PathSettings& settings);

}  // namespace zun::form
