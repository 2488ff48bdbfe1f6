// tag_wipe: blanks uploader names in the file database header files, for
// chosen names or for every record, in named areas or in all of them.
#pragma once

#include "host/host.h"

namespace editors::blanking {

/// Runs tag_wipe on host and returns its exit code.
int RunTagWipe(host::Host& host);

}  // namespace editors::blanking
