// make_sample_board DIR: writes the demo board below DIR, laid out as
// drive C: of a DOS machine (run the tools with DOSDRIVE_C=DIR RA='C:\RA').
#include <exception>
#include <iostream>

#include "boardgen/boardgen.h"

int main(int argc, char** argv) {
  // An option is never a directory: "--help" would otherwise become one.
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << "usage: make_sample_board DIR\n";
    return 2;
  }
  try {
    boardgen::WriteSampleBoard(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "make_sample_board: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
