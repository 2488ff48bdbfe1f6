/*
 * Makes the platform's host and returns tag_wipe's exit code.
 */
#include "editors/blanking/tag_wipe.h"
#include "host/host.h"

int main(int argc, char** argv) {
  const std::unique_ptr<host::PlatformHost> host = host::MakeHost(argc, argv);
  return editors::blanking::RunTagWipe(*host);
}
