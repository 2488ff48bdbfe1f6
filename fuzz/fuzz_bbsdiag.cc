// bbsdiag's command line (the /N: option): parameters separated by NUL bytes.
// An unknown "-" option ends the run with 1.
#include "diag/report.h"
#include "fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunOnSampleBoard(diag::RunBbsdiag, {reinterpret_cast<const char*>(data), size}, "", {0, 1});
  return 0;
}
