// The drive map that a file system double is given in place of the one the
// Linux host takes from DOSDRIVE_A .. DOSDRIVE_Z and the current directory,
// so that a test sets up its drives without touching the real process.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dos/dos_path.h"

namespace doubles {

/// The drives given as letter and host directory, and the current
/// directory; every directory must exist, and its links are resolved as
/// the Linux host resolves them.
host::DriveMap GivenDrives(const std::string& currentDirectory,
                           const std::vector<std::pair<char, std::string>>& roots = {});

}  // namespace doubles
