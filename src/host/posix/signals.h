// Signals of the Linux host: Ctrl-C as a flag that the console takes, and
// the signals that would end a run in the middle of a write.
#pragma once

#include <csignal>

namespace host {

/// Set by the Ctrl-C handler, cleared when the console takes it.
extern volatile std::sig_atomic_t breakPending;

/// Installs the Ctrl-C handler, and ignores SIGPIPE and SIGXFSZ: a closed
/// pipe and a write past the file size limit are then errors of the write.
void InstallProcessSignals();

}  // namespace host
