/*
 * Runs bbsdiag on a POSIX host and returns its exit code.
 */
#include "diag/report.h"
#include "host/posix_host.h"

int main(int argc, char** argv) {
  host::PosixHost host(argc, argv);
  return diag::RunBbsdiag(host);
}
