/*
 * Turns test directories into a drive map of canonical absolute host paths.
 */
#include "doubles/drives.h"

#include <filesystem>

namespace doubles {

// Letters must be upper case: 'C' - 'A' picks slot 2. A missing directory makes canonical throw.
host::DriveMap GivenDrives(const std::string& currentDirectory,
                           const std::vector<std::pair<char, std::string>>& roots) {
  host::DriveMap drives;
  drives.currentDirectory = std::filesystem::canonical(currentDirectory).string();
  for (const auto& [letter, root] : roots) drives.roots[letter - 'A'] = std::filesystem::canonical(root).string();
  return drives;
}

}  // namespace doubles
