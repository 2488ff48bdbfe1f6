// The small board that the reliability tests run the three programs on,
// laid out as drive D: below a directory, and the texts the programs write
// on it that every test needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boardgen/boardgen.h"
#include "harness/board.h"
#include "harness/console_text.h"

namespace reliability {

enum class Program { kOwnertag, kTagWipe, kBbsdiag };

std::string_view ProgramName(Program program);
/// The built executable.
std::string ProgramPath(Program program);

struct BoardOptions {
  std::uint8_t logStyle = 0;
  /// A system log D:\RA\RA.LOG that already holds a line.
  bool logExists = false;
};

constexpr std::string_view kSysopName = "Sam Operator";
constexpr std::string_view kSystemName = "Harbour Light BBS";
constexpr std::string_view kFileBasePath = "D:\\RA\\FDB\\";
/// The line that an existing log holds before the run.
constexpr std::string_view kEarlierLogLine = "> 04-Jan 23:59:59 RA01 An earlier entry";

/// Writes the board on drive D: of the fixture's default layout, which holds
/// the empty D:\WORK already: D:\RA with CONFIG.RA, FILES.RA, the status
/// files, the drop file (the caller is in USERON.BBS as node 1) and maybe
/// the log; the header files in D:\RA\FDB\HDR. FILES.RA holds area 1 with
/// three entries, a vacant slot, area 3 whose header file ends in a partial
/// record, and area 4 without a header file.
void WriteSmallBoard(const harness::Board& board, const BoardOptions& options = {});

constexpr std::string_view kReportEntry = "d/WORK/BBSDIAG.TXT";
constexpr std::string_view kLogEntry = "d/RA/RA.LOG";

/// The banner of an editor, with its empty lines.
std::string Banner(Program program);
using harness::ErrorBox;
using harness::RuntimeError;

/// What a failed read changes in bbsdiag's run on the small board.
struct ReportChanges {
  /// An area whose FILES.RA record could not be read (0: none).
  std::size_t notProcessedArea = 0;
  /// A header record that could not be read (area 0: none).
  std::size_t unreadArea = 0;
  std::size_t unreadRecord = 0;
};

/// The lines of BBSDIAG.TXT on the small board.
std::vector<std::string> ExpectedReport(const ReportChanges& changes = {});
/// How many "Area empty?" entries the run writes to the system log.
std::size_t ExpectedLogEntries(const ReportChanges& changes = {});
/// The lines that a run appends to the system log (with the creation line
/// when the log did not exist), all at the time given.
std::vector<std::string> ExpectedLogLines(const BoardOptions& options, int node, std::size_t entries,
                                          int hour = 9, int minute = 7, int second = 3);

/// Joins lines, each followed by CR LF.
std::string DosLines(const std::vector<std::string>& lines);
/// Splits text at CR LF; a rest without one is returned as the last line
/// with complete set to false.
std::vector<std::string> SplitDosLines(std::string_view text, bool& complete);

}  // namespace reliability
