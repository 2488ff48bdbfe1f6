// Directories of a fuzz run of its own.
#pragma once

#include <string>

namespace fuzz {

/// A fresh directory below $TMPDIR (or /tmp), removed when the run ends
/// normally; name tells whose it is.
std::string ScratchDirectory(const std::string& name);

}  // namespace fuzz
