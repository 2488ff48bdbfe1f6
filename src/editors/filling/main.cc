/*
 * Runs ownertag on a POSIX host, returning its exit code.
 */
#include "editors/filling/ownertag.h"
#include "host/posix_host.h"

int main(int argc, char** argv) {
  host::PosixHost host(argc, argv);
  return editors::filling::RunOwnertag(host);
}
