// A program's command line fuzzed in-process over the sample board, held in
// memory: each run gets a fresh copy, so that every input meets the same
// board and a run costs no file of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/host.h"

namespace fuzz {

using ProgramEntry = int (*)(host::Host&);

/// Runs program with the parameters in input (split at NUL bytes) and keys
/// at the keyboard. Checks that the exit code is one of allowedExitCodes
/// and that no data file changed its length.
void RunOnSampleBoard(ProgramEntry program, std::string_view input, std::string keys,
                      std::initializer_list<int> allowedExitCodes);

}  // namespace fuzz
