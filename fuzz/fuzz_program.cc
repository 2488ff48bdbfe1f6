#include "fuzz_program.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "boardgen/boardgen.h"
#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "host/posix_host.h"
#include "testing/drives.h"
#include "testing/fault_host.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

/// The board's directory (drive C:, also the current directory), made once.
const std::string& Board() {
  static const std::string dir = ScratchDirectory("ratools-fuzz-board");
  return dir;
}

std::map<std::string, std::uintmax_t> FileSizes(const std::string& dir) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) sizes[entry.path().string()] = entry.file_size();
  }
  return sizes;
}

}  // namespace

void RunOnSampleBoard(ProgramEntry program, std::string_view input, std::string keys,
                      std::initializer_list<int> allowedExitCodes) {
  const std::string& board = Board();
  // The files a run may write: bbsdiag's report and, for the sample
  // board's empty header file, its system log entry.
  const std::string report = board + "/BBSDIAG.TXT";
  const std::string log = board + "/RA/RA.LOG";
  fs::remove(report);
  fs::remove(log);
  boardgen::WriteSampleBoard(board);
  const std::map<std::string, std::uintmax_t> before = FileSizes(board);

  std::vector<std::string> parameters;
  for (std::size_t start = 0; start <= input.size() && parameters.size() < 64;) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    parameters.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (input.empty()) parameters.clear();

  static const host::DriveMap drives = doubles::GivenDrives(board, {{'C', board}});
  host::PosixFileSystem real(drives, "fuzz_program");
  reliability::FaultHost host(real);
  host.SetEnvironment("RA", "C:\\RA");
  host.SetParameters(parameters);
  host.SetKeys(std::move(keys));
  const int exitCode = program(host);
  FUZZ_CHECK(std::find(allowedExitCodes.begin(), allowedExitCodes.end(), exitCode) != allowedExitCodes.end());

  std::map<std::string, std::uintmax_t> after = FileSizes(board);
  after.erase(report);
  after.erase(log);
  FUZZ_CHECK(after == before);
}

}  // namespace fuzz
