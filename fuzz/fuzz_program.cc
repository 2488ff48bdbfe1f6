#include "fuzz_program.h"

#include <algorithm>
#include <map>
#include <vector>

#include "boardgen/boardgen.h"
#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "doubles/captured_console.h"
#include "doubles/fixed_process.h"
#include "doubles/memory_file_system.h"

namespace fuzz {
namespace {

/// Where the board stands in the memory file system: drive C:, also the
/// current directory.
constexpr std::string_view kBoard = "/board";

/// The sample board in memory, made once; each run gets a copy of it.
const doubles::MemoryFileSystem& SampleBoard() {
  static const doubles::MemoryFileSystem board = [] {
    host::DriveMap drives;
    drives.currentDirectory = std::string(kBoard);
    drives.roots['C' - 'A'] = std::string(kBoard);
    doubles::MemoryFileSystem files(drives);
    const std::string written = ScratchDirectory("ratools-fuzz-board");
    boardgen::WriteSampleBoard(written);
    files.CopyTree(written, kBoard);
    return files;
  }();
  return board;
}

}  // namespace

void RunOnSampleBoard(ProgramEntry program, std::string_view input, std::string keys,
                      std::initializer_list<int> allowedExitCodes) {
  // The files a run may write: bbsdiag's report and, for the sample
  // board's empty header file, its system log entry.
  const std::string report = std::string(kBoard) + "/BBSDIAG.TXT";
  const std::string log = std::string(kBoard) + "/RA/RA.LOG";
  doubles::MemoryFileSystem files(SampleBoard());
  const std::map<std::string, std::size_t> before = files.FileSizes();

  std::vector<std::string> parameters;
  for (std::size_t start = 0; start <= input.size() && parameters.size() < 64;) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    parameters.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (input.empty()) parameters.clear();

  doubles::CapturedConsole console;
  console.keys = std::move(keys);
  doubles::FixedProcess process;
  process.environment["RA"] = "C:\\RA";
  process.parameters = std::move(parameters);
  process.now = {1993, 1, 5, 2, 9, 7, 3};
  host::Host host{files, console, process};
  const int exitCode = program(host);
  FUZZ_CHECK(std::find(allowedExitCodes.begin(), allowedExitCodes.end(), exitCode) != allowedExitCodes.end());

  std::map<std::string, std::size_t> after = files.FileSizes();
  after.erase(report);
  after.erase(log);
  FUZZ_CHECK(after == before);
}

}  // namespace fuzz
