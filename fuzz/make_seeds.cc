// make_seeds DIR TARGET...: writes the seed corpus of each named fuzz target
// into DIR/<target>, from the sample board and a few command lines and texts
// of each kind. A target without seeds here is an error, so that a new
// target does not start from nothing unnoticed.
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "boardgen/boardgen.h"

namespace {

namespace fs = std::filesystem;

// Takes the size first and then asks for that many bytes in one read, so a file that can't be
// opened or yields fewer bytes throws instead of giving a seed cut short.
std::string Bytes(const fs::path& file) {
  const boardgen::Bytes bytes = [&] {
    boardgen::Bytes read(fs::file_size(file));
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr || std::fread(read.data(), 1, read.size(), in) != read.size()) {
      throw std::runtime_error("cannot read " + file.string());
    }
    std::fclose(in);
    return read;
  }();
  return std::string(bytes.begin(), bytes.end());
}

/// Parameters as the program fuzz targets take them: split at NUL bytes.
std::string CommandLine(const std::vector<std::string>& parameters) {
  std::string joined;
  // A NUL goes in only once joined holds text, so none stands at either end: {"/N:3", "/N:"}
  // becomes 8 bytes, 4 and 3 with one NUL between.
  for (const std::string& parameter : parameters) {
    if (!joined.empty()) joined += '\0';
    joined += parameter;
  }
  return joined;
}

using Seeds = std::map<std::string, std::vector<std::string>>;

Seeds SeedsOfTargets(const fs::path& board) {
  const fs::path ra = board / "RA";
  const std::string header = Bytes(ra / "FDB" / "HDR" / "FDB1.HDR");
  // In fuzz_records the leading byte 0 to 3 is the one that target takes modulo 4 to pick its
  // reader, and in fuzz_tag_wipe the first character is the key pressed. Literals with a NUL
  // inside need their length spelled out, as in 9 for "E:\x", NUL, "/tmp"; without it the string
  // would end at the NUL.
  return {
      {"fuzz_records",
       {std::string(1, '\0') + Bytes(ra / "CONFIG.RA"), std::string(1, '\1') + Bytes(ra / "FILES.RA"),
        std::string(1, '\2') + header, std::string(1, '\2') + header.substr(0, 300),
        std::string(1, '\3') + Bytes(ra / "USERON.BBS")}},
      {"fuzz_whole_number",
       {"7", "  -42", "+12", "$ff", "-$80000000", "2147483647", "2147483648", "70000", "$", "", "3 "}},
      {"fuzz_dos_path",
       {std::string("C:\\RA\\CONFIG.RA"), std::string("\\ra\\fdb\\HDR\\FDB1.HDR"), std::string("c:ra/files.ra"),
        std::string("D:FDB\\hdr\\*.HDR"), std::string("/tmp//x\\y"), std::string("..\\WORK\\.\\sub DIR"),
        std::string("E:\\x\0/tmp", 9), std::string("*.*\0README", 10), std::string("FDB?.HDR\0fdb1.hdr", 17)}},
      {"fuzz_drop_file",
       {Bytes(ra / "DORINFO1.DEF"), "BBS\nSAM\nOP\nCOM0\n\n\nLOU\nDRAPER\n\n2\n", "one line without an end",
        "\r\n\r\n\r\n", std::string(300, 'x') + "\r\nCOM0\r\n"}},
      {"fuzz_ownertag",
       {"", CommandLine({"/U:Lou_Draper", "/A:3"}), CommandLine({"/A:3", "/U:Ann", "/a:$1"}), "?",
        CommandLine({"/A:-1", "X/U:Ann", "/A:70000"}), "/U:"}},
      {"fuzz_tag_wipe",
       {"y" + CommandLine({"/ALL"}), "n" + CommandLine({"/U:Ann"}), "y" + CommandLine({"/U:Lou_Draper", "/A:3"}),
        "y" + CommandLine({"/U:Ann", "/UB", "/U:Bob", "/A:1"}), std::string(1, '\3') + "/ALL", "y"}},
      {"fuzz_bbsdiag", {"", "/N:2", "/n:$7", "A:/N:7", CommandLine({"/N:3", "/N:"}), "/N:-300"}},
  };
}

void MakeSeeds(const fs::path& dir, const std::vector<std::string>& targets) {
  const fs::path board = dir / "sample-board";
  boardgen::WriteSampleBoard(board.string());
  const Seeds seeds = SeedsOfTargets(board);
  // The seeds are held in memory by now, so the board can go; removed any earlier, SeedsOfTargets
  // would find no files to read.
  fs::remove_all(board);
  for (const std::string& target : targets) {
    const auto found = seeds.find(target);
    // Targets are handled in the order given, so those before an unknown one already have their
    // seeds on disk when this throws.
    if (found == seeds.end()) throw std::runtime_error("no seeds for the fuzz target " + target);
    fs::create_directories(dir / target);
    // Files are numbered by place in the list: the eleven texts of fuzz_whole_number become seed-0
    // to seed-10.
    for (std::size_t i = 0; i < found->second.size(); ++i) {
      boardgen::WriteFile((dir / target / ("seed-" + std::to_string(i))).string(), found->second[i]);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // DIR and at least one target are required; a wrong call exits with 2, a failure while making
  // the seeds with 1.
  if (argc < 3) {
    std::cerr << "usage: make_seeds DIR TARGET...\n";
    return 2;
  }
  try {
    MakeSeeds(argv[1], std::vector<std::string>(argv + 2, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "make_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
