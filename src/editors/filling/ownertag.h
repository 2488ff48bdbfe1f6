// ownertag: fills empty uploader names with a given name or the sysop's.
#pragma once

#include "host/host.h"

namespace editors::filling {

/// Runs ownertag on host and returns its exit code.
int RunOwnertag(host::Host& host);

}  // namespace editors::filling
