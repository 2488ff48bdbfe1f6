// make_large_board DIR [--areas N] [--records N] [--lower] [--uploaders filled|empty|half]:
// writes a large board below DIR, laid out as drive C: of a DOS machine
// (run the tools with DOSDRIVE_C=DIR RA='C:\RA'), for benchmarks.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "boardgen/boardgen.h"

namespace {

std::size_t Count(const char* text) {
  std::size_t used = 0;
  const unsigned long value = std::stoul(text, &used);
  if (text[used] != '\0' || value == 0) throw std::invalid_argument(std::string("not a count: ") + text);
  return value;
}

boardgen::LargeBoard::Uploaders UploadersNamed(std::string_view name) {
  if (name == "filled") return boardgen::LargeBoard::Uploaders::kFilled;
  if (name == "empty") return boardgen::LargeBoard::Uploaders::kEmpty;
  if (name == "half") return boardgen::LargeBoard::Uploaders::kEveryOtherEmpty;
  throw std::invalid_argument("uploaders are filled, empty or half, not " + std::string(name));
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: make_large_board DIR [--areas N] [--records N] [--lower] [--uploaders filled|empty|half]\n";
  // An option is never a directory: "--help" would otherwise become one.
  if (argc < 2 || argv[1][0] == '-') {
    std::cerr << kUsage;
    return 2;
  }
  try {
    boardgen::LargeBoard board;
    for (int i = 2; i < argc; ++i) {
      const std::string_view option = argv[i];
      const bool hasValue = i + 1 < argc;
      if (option == "--areas" && hasValue) {
        board.areas = Count(argv[++i]);
      } else if (option == "--records" && hasValue) {
        board.recordsPerArea = Count(argv[++i]);
      } else if (option == "--uploaders" && hasValue) {
        board.uploaders = UploadersNamed(argv[++i]);
      } else if (option == "--lower") {
        board.lowerCase = true;
      } else {
        std::cerr << kUsage;
        return 2;
      }
    }
    if (board.areas > 65535) throw std::invalid_argument("at most 65535 areas");
    boardgen::WriteLargeBoard(argv[1], board);
  } catch (const std::exception& e) {
    std::cerr << "make_large_board: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
