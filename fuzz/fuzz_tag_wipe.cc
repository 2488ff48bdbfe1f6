// tag_wipe's command line: the first byte is the key that answers the
// confirmation, the rest parameters separated by NUL bytes. The option list
// ends the run with 1, Ctrl-C (the key 3) with 255.
#include "editors/blanking/tag_wipe.h"
#include "fuzz_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz::RunOnSampleBoard(editors::blanking::RunTagWipe, {reinterpret_cast<const char*>(data) + 1, size - 1},
                         std::string(1, static_cast<char>(data[0])), {0, 1, 255});
  return 0;
}
