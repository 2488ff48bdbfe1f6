#include "editors/blanking/tag_wipe.h"
#include "host/posix_host.h"

int main(int argc, char** argv) {
  host::PosixHost host(argc, argv);
  return editors::blanking::RunTagWipe(host);
}
