// A directory of the fuzz run's own, made once and left for the run.
#pragma once

#include <string>

namespace fuzz {

/// A fresh directory below $TMPDIR (or /tmp); name tells whose it is.
std::string ScratchDirectory(const std::string& name);

}  // namespace fuzz
