// bbsdiag's main program: after the context start-up it writes BBSDIAG.TXT,
// the sysop's and system's names and the file base path, then every area
// of FILES.RA with up to ten entries of its header file. A header record
// that cannot be read goes to the system log as "Area empty?".
#pragma once

#include "host/host.h"

namespace diag {

/// The whole program on host; returns the exit code.
int RunBbsdiag(host::Host& host);

}  // namespace diag
