// ownertag's command line: parameters separated by NUL bytes. An unknown
// "-" option ends the run with 1.
#include "editors/filling/ownertag.h"
#include "fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunOnSampleBoard(editors::filling::RunOwnertag, {reinterpret_cast<const char*>(data), size}, "", {0, 1});
  return 0;
}
