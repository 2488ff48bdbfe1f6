// bbsdiag end to end: the real executable on boards written by boardgen in
// a temporary directory, in stream mode under LC_ALL=C. Each case compares
// the whole console output, the exit code and every file below the board:
// BBSDIAG.TXT and the system log byte for byte, every other file unchanged.
//
// The board is drive D: (DOSDRIVE_D), RA is D:\RA, the file base is
// D:\RA\FDB\ and the current directory D:\WORK, so "\" is the root of D:.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "boardgen/boardgen.h"
#include "harness/board.h"
#include "harness/console_text.h"
#include "harness/file_tree.h"
#include "harness/run_program.h"

namespace {

using boardgen::Area;
using boardgen::Bytes;
using boardgen::HeaderEntry;
using harness::ErrorBox;
using harness::MaskPlace;
using harness::RuntimeError;
using harness::TreeEntry;

// --- The board ---------------------------------------------------------------

boardgen::Config StandardConfig() {
  // Style 0 gives the dated log lines. The log's name has no directory, so a log that does not
  // exist yet is expected in D:\RA, while one already in D:\WORK is preferred.
  return {.systemName = "Harbour Light BBS",
          .sysopName = "Sam Operator",
          .logFileName = "RA.LOG",
          .logStyle = 0,
          .fileBasePath = "D:\\RA\\FDB\\"};
}

/// One board in a fresh temporary directory, and the environment and
/// current directory that bbsdiag runs with.
class Board : public harness::Board {
 public:
  Board() : env(Environment()), cwd(WorkDir()) {
    // The expected log lines come from our own clock: same zone for both.
    if (const char* zone = std::getenv("TZ")) env["TZ"] = zone;
  }

  /// CONFIG.RA, FILES.RA and MODEM.RA in D:\RA, a header file in D:\RA\FDB\HDR
  /// for every area that asks for one.
  void WriteStandard(const std::vector<Area>& areas, const boardgen::Config& config = StandardConfig(),
                     const boardgen::Naming& naming = {}) const {
    WriteBoard(config, areas, naming);
    // The name is fixed here and does not follow naming, so a board written with another naming
    // still has MODEM.RA under this path.
    Write("d/RA/MODEM.RA", boardgen::StatusRecord(boardgen::FileKind::kModem));
  }
  // A path that does not exist is no error for remove, so a misspelt name would leave the board
  // whole and the case would test something else.
  void Remove(const std::string& relative) const { std::filesystem::remove(HostPath(relative)); }
  // Missing parent directories are made too, and a directory that is already there is accepted.
  void MakeDirectory(const std::string& relative) const { std::filesystem::create_directories(HostPath(relative)); }
  // The file must exist before it is made read-only. Cases use this to have the program's access
  // refused, which they expect as runtime error 5, except for CONFIG.RA, where the error box comes
  // instead.
  void ReadOnly(const std::string& relative) const { harness::SetReadOnly(HostPath(relative), true); }
  /// The first size bytes of a file, for short records.
  void Cut(const std::string& relative, std::size_t size) const { std::filesystem::resize_file(HostPath(relative), size); }

  // Starts from the values of the base class. A case may change this and cwd in its prepare
  // function, since Check reads both just before it starts the program.
  harness::Environment env;
  std::string cwd;
};

// --- What a run must leave ---------------------------------------------------

/// The local time that the run saw, to the second.
struct Stamp {
  // The month runs from 1 to 12 and dayOfWeek from 0 for Sunday, which is how MonthName and
  // DayName index their tables.
  int year, month, day, dayOfWeek, hour, minute, second;
};

// Converts to the test's own time zone and shifts the fields of tm to the written form: tm_year
// counts from 1900, and tm_mon 0 becomes month 1.
Stamp StampOf(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// One run and what it must leave behind. Only prepare has no usable default: Check calls it
// without a test, and an empty std::function throws. The cases name their fields in initialisers,
// which must follow the order of declaration, so moving a field here breaks them.
struct Case {
  std::string name{};
  // May run several times for one case, once for each attempt on a new board, so it must not
  // depend on what an earlier call did.
  std::function<void(Board&)> prepare{};
  std::vector<std::string> args{};
  std::string console{};
  int exitCode = 0;
  /// The whole BBSDIAG.TXT; nothing: it stays as it was (or absent).
  std::optional<std::string> report{};
  // Takes part only when report is set. A case changes it when the file lies elsewhere or already
  // exists under a name in other letter case.
  std::string reportPath = "d/WORK/BBSDIAG.TXT";
  /// The system log's path and its whole expected contents; no log
  /// function: no log is written.
  std::string logPath = "d/RA/RA.LOG";
  // Check may call this with several seconds and compares the results with the file, so the text
  // may depend on the stamp but on nothing that changes between calls.
  std::function<std::string(const Stamp&)> log{};
  /// The whole standard error of a run on the board; nothing: empty.
  std::function<std::string(const Board&)> err{};
};

// Prepares a board, takes a snapshot, runs the program, then builds the expected tree from the
// snapshot plus the report and log that the case names. A file that the run creates, changes or
// removes without the case saying so therefore fails the comparison, which is how cases with no
// report prove that an old one stayed.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  // The clock cannot be set from outside: a run counts only when it began
  // and ended within one second, which is then the second it logged.
  for (int attempt = 1;; ++attempt) {
    // Made inside the loop because a retry needs a new board: on the old one the log would already
    // hold the entries of the attempt before.
    Board board;
    c.prepare(board);
    // Taken after prepare, so that old reports and logs written by the case belong to the state
    // that must be kept.
    const harness::Tree before = board.Snapshot();
    const std::time_t start = std::time(nullptr);
    harness::RunResult result;
    try {
      result = harness::RunProgram(BBSDIAG_EXE, c.args, board.env, board.cwd, "");
    } catch (const std::exception& e) {
      // FAIL returns from this function, which must therefore return void. CheckAll then goes on
      // with its next case.
      FAIL() << e.what();
    }
    const std::time_t end = std::time(nullptr);
    // Under Wine a run seldom fits in one second: the log then holds one
    // of the seconds the run lasted.
    if (start != end && c.log && !harness::UnderWine()) {
      // Attempts 1 to 4 may be followed by another. When the fifth crosses a second as well, the
      // assertion fails and leaves the function, which bounds the loop. Runs that expect no log
      // skip this, as nothing else they compare depends on the clock.
      ASSERT_LT(attempt, 5) << "the clock kept turning over a second during the run";
      continue;
    }
    // Stays at start when no second fits the log. The tree comparison below then fails and reports
    // the difference, so the search itself needs no failure of its own.
    std::time_t logged = start;
    if (c.log) {
      const harness::Tree after = board.Snapshot();
      const auto log = after.find(c.logPath);
      // Outside Wine start equals end here and one second is tried. Under Wine a run from second
      // 10 to second 12 is tried with 10, 11 and 12. The test against after.end() keeps a missing
      // log from being dereferenced.
      for (std::time_t second = start; second <= end && log != after.end(); ++second) {
        if (log->second.bytes == TreeEntry::File(c.log(StampOf(second))).bytes) logged = second;
      }
    }

    EXPECT_EQ(MaskPlace(result.out), c.console);
    if (c.err) {
      EXPECT_EQ(result.err, c.err(board));
    } else {
      // With no err function there is no fixed text to compare, so StopLineFits judges the
      // standard error together with the console output.
      EXPECT_TRUE(harness::StopLineFits("bbsdiag", result.out, result.err));
    }
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Starts as a copy of the state before the run. The assignments below add an entry that was
    // absent and replace one that was there, so created and overwritten files need no separate
    // handling.
    harness::Tree expected = before;
    if (c.report) expected[c.reportPath] = TreeEntry::File(*c.report);
    if (c.log) expected[c.logPath] = TreeEntry::File(c.log(StampOf(logged)));
    EXPECT_TRUE(harness::TreesEqual(expected, board.Snapshot()));
    return;
  }
}

// A failed case does not stop the ones after it, as the assertions in Check leave just that call.
void CheckAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) Check(c);
}

// --- Expected texts ----------------------------------------------------------

const std::string kWorking = "Processing the files data base\nResults will be placed in BBSDIAG.TXT\n";

// The form of the stops that end with exit code 9. The other two forms differ in their codes:
// cases with ErrorBox expect 1, and those with RuntimeError expect the number of the error.
std::string Abort(const std::string& message) { return "****  ERROR  ****\n" + message + "\n"; }



using Lines = std::vector<std::string>;

/// Lines as a DOS text file: each ends in CR LF.
std::string Text(const Lines& lines) { return boardgen::TextFile(lines); }

// Takes the left side by value, so that in a chain such as HeaderBlock() + body + Lines{...} the
// growing list is moved on rather than copied.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lets a case put a partial record behind whole ones, or two status records into one file.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The separating lines hold one blank and are not empty. Nothing is cut here, so a case whose line
// would pass 255 characters has to spell out its own block.
Lines HeaderBlock(const boardgen::Config& config = StandardConfig()) {
  return {"Starting BBSDIAG program",
          " ",
          "Sysop : " + config.sysopName,
          "System : " + config.systemName,
          "Filebase : " + config.fileBasePath,
          " ",
          "Starting to process the files data base",
          " "};
}

/// The whole report: the header block, body, and the closing lines.
std::string Report(const Lines& body, const boardgen::Config& config = StandardConfig()) {
  // The blank line added here comes on top of the one that closes an area, so a report has two of
  // them after its last area. The body must bring its own closing blank, from Lines{" "} or
  // NotFound.
  return Text(HeaderBlock(config) + body + Lines{" ", "End of run"});
}

// The number is the position of the area's record in FILES.RA, counted from 1. A vacant record
// gives "Processing area 1 " and "File Path ", each with its blank at the end.
Lines AreaLines(int number, const Area& area) {
  return {"Processing area " + std::to_string(number) + " " + area.name, "File Path " + area.path};
}

/// The two lines of each entry, in order, all of them.
Lines EntryLines(const std::vector<HeaderEntry>& entries) {
  // Neither limits nor filters: the caller passes just the entries that the program should list,
  // which means at most ten and none without a name.
  Lines lines;
  for (const HeaderEntry& entry : entries) {
    lines.push_back("FileName = " + entry.fileName + " size : " + std::to_string(entry.fileSize));
    lines.push_back("Uploaded by = |" + entry.uploader + "|");
  }
  return lines;
}

// Includes the blank line that closes the area, so a case must not add another one behind it.
Lines NotFound(int number) { return {"Area " + std::to_string(number) + " not found.", " "}; }

// System log lines, each with its CR LF.

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The month must be 1 to 12, as it indexes the table without a check. The blank at the end is part
// of the result, and the callers rely on it as the separator.
std::string MonthName(const Stamp& s) {
  static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::string(kNames[s.month - 1]) + " ";
}

// Indexed straight by dayOfWeek, where 0 is Sunday. Like MonthName, it ends in the blank that the
// callers need.
std::string DayName(const Stamp& s) {
  static const char* const kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return std::string(kNames[s.dayOfWeek]) + " ";
}

std::string Clock(const Stamp& s) { return TwoDigits(s.hour) + ":" + TwoDigits(s.minute) + ":" + TwoDigits(s.second); }

// Expected as the first line of a log that the run had to create, and absent when it appends to an
// existing one.
const std::string kCreated = "RemoteAccess 2.xx.xx system log created";
// Cases expect this line for a header file without records and for one that ends in a partial
// record. Nine whole records, or records with empty names, leave no log entry.
const std::string kAreaEmpty = "Area empty?";

/// A dated-style line; node is the node field as it must read.
std::string Dated(const Stamp& s, const std::string& node, const std::string& text) {
  // MonthName brings the blank before the time, and the node follows "RA" directly. Day 4, month
  // 1, 23:59:58 and node "01" give "> 04-Jan 23:59:58 RA01 " and the text.
  return "> " + TwoDigits(s.day) + "-" + MonthName(s) + Clock(s) + " RA" + node + " " + text + "\r\n";
}

// Two blanks stand between time and text, and the node is not shown. That is why the node cases
// work with the dated style.
std::string TimeOnly(const Stamp& s, const std::string& text) { return "> " + Clock(s) + "  " + text + "\r\n"; }

// Carries the date that the time-only lines lack. It is expected once in a run, between the
// separator and the first entry, and ends in a comma and a blank before the line end.
std::string Dashed(const Stamp& s) {
  return "----------  " + DayName(s) + TwoDigits(s.day) + " " + MonthName(s) + std::to_string(s.year) + ", \r\n";
}

// A line with a single blank, expected once in a run ahead of its first entry, whether the log was
// just created or already held text.
const std::string kSeparator = " \r\n";

/// One area whose header file is empty: its listing logs "Area empty?" once.
const Area kEmptyHeaderArea{"Empty Area", "D:\\FILES\\EMPTY\\", {}, true};
// Built at start-up from kEmptyHeaderArea, so it must stay below that definition: constants of one
// source file are initialised in the order in which they are written.
const Lines kEmptyHeaderBody = AreaLines(1, kEmptyHeaderArea) + Lines{" "};

// --- The report ----------------------------------------------------------------

TEST(Bbsdiag, TwoAreasTwelveEntries) {
  // Two more entries than the program lists. EXTRA1.ZIP and EXTRA2.ZIP must therefore not appear
  // in the report, and README.TXT shows an empty uploader between its bars.
  const std::vector<HeaderEntry> entries = {
      {"TOOLS1.ZIP", 345678, "Sam Operator"},
      {"TOOLS2.ZIP", 202574, "Sam Operator"},
      {"EDITOR.ZIP", 10240, "Chris Caller"},
      {"VIEWER.ZIP", 88812, "Chris Caller"},
      {"README.TXT", 1532, ""},
      {"FONTS.ZIP", 151230, "Dana Doe"},
      {"MENUS.ZIP", 95011, "Dana Doe"},
      {"DOCS.ZIP", 322103, "Sam Operator"},
      {"SCRIPTS.ZIP", 40960, "Lee Tester"},
      {"BACKUP.ZIP", 7711, "Lee Tester"},
      {"EXTRA1.ZIP", 1111, "Lee Tester"},
      {"EXTRA2.ZIP", 2222, "Dana Doe"},
  };
  // Written out in full instead of being built with Report, AreaLines and EntryLines, so that this
  // test also holds against a mistake in those helpers.
  const Lines report = {
      "Starting BBSDIAG program",
      " ",
      "Sysop : Sam Operator",
      "System : Harbour Light BBS",
      "Filebase : D:\\RA\\FDB\\",
      " ",
      "Starting to process the files data base",
      " ",
      "Processing area 1 Utilities",
      "File Path D:\\FILES\\UTIL\\",
      "FileName = TOOLS1.ZIP size : 345678",
      "Uploaded by = |Sam Operator|",
      "FileName = TOOLS2.ZIP size : 202574",
      "Uploaded by = |Sam Operator|",
      "FileName = EDITOR.ZIP size : 10240",
      "Uploaded by = |Chris Caller|",
      "FileName = VIEWER.ZIP size : 88812",
      "Uploaded by = |Chris Caller|",
      "FileName = README.TXT size : 1532",
      "Uploaded by = ||",
      "FileName = FONTS.ZIP size : 151230",
      "Uploaded by = |Dana Doe|",
      "FileName = MENUS.ZIP size : 95011",
      "Uploaded by = |Dana Doe|",
      "FileName = DOCS.ZIP size : 322103",
      "Uploaded by = |Sam Operator|",
      "FileName = SCRIPTS.ZIP size : 40960",
      "Uploaded by = |Lee Tester|",
      "FileName = BACKUP.ZIP size : 7711",
      "Uploaded by = |Lee Tester|",
      " ",
      "Processing area 2 Games",
      "File Path D:\\FILES\\GAMES\\",
      "Area 2 not found.",
      " ",
      " ",
      "End of run",
  };
  // Guards the list above: 8 header lines, 2 for the first area, 20 for its ten entries and 1
  // blank, 4 for the second area and 2 at the end make 37.
  ASSERT_EQ(report.size(), 37u);
  Check({.name = "ten of twelve entries listed, the second area without a header file",
         .prepare =
             [&](Board& b) {
               // The last field decides whether a header file is written. Games has none, which is
               // what leads to "Area 2 not found."
               b.WriteStandard(
                   {{"Utilities", "D:\\FILES\\UTIL\\", entries, true}, {"Games", "D:\\FILES\\GAMES\\", {}, false}});
             },
         .console = kWorking,
         .report = Text(report)});
}

TEST(Bbsdiag, FilesRaMissingLeavesAnOldReportUntouched) {
  const Area area{"Utilities", "D:\\FILES\\UTIL\\", {{"TOOLS1.ZIP", 1, "Sam"}}, true};
  // Neither console text starts with kWorking and neither case names a report: the stop must come
  // before the report file is created or emptied.
  CheckAll({
      {.name = "no old report",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({area});
             b.Remove("d/RA/FILES.RA");
           },
       .console = Abort("RA file information not found"),
       .exitCode = 9},
      {.name = "old report",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({area});
             b.Remove("d/RA/FILES.RA");
             // With no report in the case, this text belongs to the state before the run and must
             // still be there afterwards.
             b.Write("d/WORK/BBSDIAG.TXT", "an earlier run's report\r\n");
           },
       .console = Abort("RA file information not found"),
       .exitCode = 9},
  });
}

TEST(Bbsdiag, RaSingleBackslashStopsBeforeFilesRa) {
  Check({.name = "RA=\\",
         .prepare =
             [](Board& b) {
               // CONFIG.RA and MODEM.RA in the root of the current drive, D:.
               boardgen::WriteBoard(b.HostPath("d"), b.HostPath("d/FDB"), StandardConfig(), {kEmptyHeaderArea});
               b.Write("d/MODEM.RA", boardgen::StatusRecord(boardgen::FileKind::kModem));
               // RA is not empty, so LocateSystemPath accepts it, drops the one backslash and
               // leaves an empty system path. "\CONFIG.RA" then names the root of the current
               // drive, where the files were written. The stop comes later and in the program's
               // own words, with code 9 and not the error box.
               b.env["RA"] = "\\";
             },
         .console = Abort("RA system variable not detected"),
         .exitCode = 9});
}

TEST(Bbsdiag, FilesRaRecords) {
  const Area utilities{"Utilities", "D:\\FILES\\UTIL\\", {{"TOOLS1.ZIP", 345678, "Sam Operator"}}, true};
  const Area games{"Games", "D:\\FILES\\GAMES\\", {}, false};
  // A record without name and path. The program is expected to report such a slot like any other
  // area and not to skip it.
  const Area vacant{"", "", {}, false};
  // The same vacant record with a header file behind it, whose entries must still be listed.
  const Area vacantWithHeader{"", "", {{"ORPHAN.ZIP", 77, "Lee Tester"}}, true};
  CheckAll({
      {.name = "empty FILES.RA",
       .prepare = [](Board& b) { b.WriteStandard({}); },
       .console = kWorking,
       .report = Text(HeaderBlock() + Lines{"Not processing area 1", " ", "End of run"})},
      {.name = "partial last record",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({utilities, games});
             // Replaces FILES.RA by two whole records of 168 bytes and 100 bytes of a third. The
             // third cannot be read whole, so the run must end with "Not processing area 3" and
             // not use what is there.
             b.Write("d/RA/FILES.RA", boardgen::FileAreasFile({utilities, games}) +
                                          boardgen::PatternBytes(boardgen::FileKind::kFileAreas, 100, 2 * 168));
           },
       .console = kWorking,
       .report = Text(HeaderBlock() + AreaLines(1, utilities) + EntryLines(utilities.entries) + Lines{" "} +
                      AreaLines(2, games) + NotFound(2) + Lines{"Not processing area 3", " ", "End of run"})},
      {.name = "vacant slots",
       .prepare =
           [&](Board& b) {
             // The number of an area is its place in the file, so the vacant first slot leaves
             // utilities with number 2 and header file FDB2.HDR.
             b.WriteStandard({vacant, utilities, vacantWithHeader});
           },
       .console = kWorking,
       .report = Report(Lines{"Processing area 1 ", "File Path "} + NotFound(1) + AreaLines(2, utilities) +
                        EntryLines(utilities.entries) + Lines{" ", "Processing area 3 ", "File Path "} +
                        EntryLines(vacantWithHeader.entries) + Lines{" "})},
  });
}

TEST(Bbsdiag, HeaderFiles) {
  std::vector<HeaderEntry> twelve;
  // Sizes and uploaders differ from entry to entry, so a skipped or repeated record shows up in
  // the report.
  for (int i = 1; i <= 12; ++i)
    twelve.push_back({"FILE" + std::to_string(i) + ".ZIP", i * 100, "Uploader " + std::to_string(i)});
  const std::vector<HeaderEntry> firstTen(twelve.begin(), twelve.begin() + 10);
  const std::vector<HeaderEntry> nine(twelve.begin(), twelve.begin() + 9);
  // Fourteen records, three of them empty slots: the ten listed entries
  // come from the first thirteen, and the eleventh name is never listed.
  std::vector<HeaderEntry> withSlots = firstTen;
  // The positions are those in the finished list, because each insertion lies behind the one
  // before. The empty names end up as records 2, 6 and 12, which moves FILE10.ZIP to record 13.
  withSlots.insert(withSlots.begin() + 1, HeaderEntry{"", 5, "Nobody"});
  withSlots.insert(withSlots.begin() + 5, HeaderEntry{"", 6, ""});
  withSlots.insert(withSlots.begin() + 11, HeaderEntry{"", 7, "Nobody"});
  // FILE11.ZIP becomes record 14. A program that counted empty slots towards the ten would stop
  // too early, and one that miscounted the other way would list this name.
  withSlots.push_back(twelve[10]);
  // Both ends of the signed 32-bit range and the values around zero. Sizes must print with their
  // sign, and the blanks around " Dana Doe " must survive between the bars.
  const std::vector<HeaderEntry> sizes = {{"NEGATIVE.ZIP", -1, "Lee Tester"},
                                          {"LOWEST.ZIP", std::numeric_limits<std::int32_t>::min(), ""},
                                          {"ZERO.ZIP", 0, " Dana Doe "},
                                          {"HIGHEST.ZIP", std::numeric_limits<std::int32_t>::max(), "Sam"}};

  auto area = [](std::vector<HeaderEntry> entries) { return Area{"Utilities", "D:\\FILES\\UTIL\\", entries, true}; };
  auto body = [&](const std::vector<HeaderEntry>& listed) {
    // AreaLines uses just the name and path, so an area without entries serves here for every
    // case.
    return AreaLines(1, area({})) + EntryLines(listed) + Lines{" "};
  };
  CheckAll({
      {.name = "only empty names",
       .prepare =
           [&](Board& b) {
             // Records exist but none has a name, so the area lists nothing. With no log function
             // in the case, "Area empty?" must not be logged either.
             b.WriteStandard({area({{"", 1, "Sam"}, {"", 2, ""}, {"", 3, "Lee"}})});
           },
       .console = kWorking,
       .report = Report(body({}))},
      {.name = "nine entries",
       .prepare = [&](Board& b) { b.WriteStandard({area(nine)}); },
       .console = kWorking,
       .report = Report(body(nine))},
      {.name = "more than ten entries",
       .prepare = [&](Board& b) { b.WriteStandard({area(twelve)}); },
       .console = kWorking,
       .report = Report(body(firstTen))},
      {.name = "empty slots among named ones",
       .prepare = [&](Board& b) { b.WriteStandard({area(withSlots)}); },
       .console = kWorking,
       .report = Report(body(firstTen))},
      {.name = "ten entries, then a partial record that is never read",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({area(firstTen)});
             // Ten records and 50 bytes of an eleventh, where a whole one has 194. The program
             // must stop after the tenth: an attempt to read on would fail and log "Area empty?",
             // as in the SystemLog test, and the unexpected log would fail this case.
             b.Write("d/RA/FDB/HDR/FDB1.HDR", boardgen::HeaderFile(firstTen) +
                                                  boardgen::PatternBytes(boardgen::FileKind::kHeader, 50, 10 * 194));
           },
       .console = kWorking,
       .report = Report(body(firstTen))},
      {.name = "sizes and uploaders",
       .prepare = [&](Board& b) { b.WriteStandard({area(sizes)}); },
       .console = kWorking,
       .report = Report(body(sizes))},
  });
}

TEST(Bbsdiag, FileBasePath) {
  const std::vector<HeaderEntry> entries = {{"TOOLS1.ZIP", 345678, "Sam Operator"}};
  const Area area{"Utilities", "D:\\FILES\\UTIL\\", entries, true};
  // A standard configuration with another file base. The same result goes into the board and into
  // the expected header block, so that "Filebase : " shows the path as configured.
  auto withBase = [](std::string base) {
    boardgen::Config config = StandardConfig();
    config.fileBasePath = std::move(base);
    return config;
  };
  // 3 and 247 make 250 characters. With the 11 of "Filebase : " the line would have 261 and loses
  // its last six. The header path would have 263 with the 13 characters of "\HDR\FDB1.HDR" and is
  // cut as well.
  const std::string longBase = "D:\\" + std::string(247, 'X');
  struct BaseCase {
    std::string name;
    std::string base;
    // The host's view of the directory that base names, so the two have to be changed together.
    std::string headerDir;  ///< where the header file is written, below the temporary directory
  };
  // HeaderFilePath joins the base and "\HDR\FDB", then reduces the first double backslash.
  // "D:\RA\FDB\" has it at the joint, and "D:\RA\FDB" has none. "\\RA\FDB\" has it in front, so
  // the one at the joint remains and the file must still be found. The empty base gives
  // "\HDR\FDB1.HDR".
  for (const BaseCase& base : std::vector<BaseCase>{
           {"ending in a backslash", "D:\\RA\\FDB\\", "d/RA/FDB"},
           {"without a backslash at the end", "D:\\RA\\FDB", "d/RA/FDB"},
           {"starting with two backslashes", "\\\\RA\\FDB\\", "d/RA/FDB"},
           {"empty: the root of the current drive", "", "d"},
       }) {
    Check({.name = base.name,
           .prepare =
               [&](Board& b) {
                 b.WriteStandard({area}, withBase(base.base));
                 // WriteStandard put the header file below D:\RA\FDB. It is taken away and written
                 // where the base under test leads, so the entries appear only if the program
                 // follows the configured path.
                 b.Remove("d/RA/FDB/HDR/FDB1.HDR");
                 b.Write(base.headerDir + "/HDR/FDB1.HDR", boardgen::HeaderFile(entries));
               },
           .console = kWorking,
           .report = Report(AreaLines(1, area) + EntryLines(entries) + Lines{" "}, withBase(base.base))});
  }
  // "Filebase : " and a 250-character path make a line cut at 255; the
  // header path is cut too, so the area's header file is not found.
  Check({.name = "a 255-character line",
         .prepare = [&](Board& b) { b.WriteStandard({area}, withBase(longBase)); },
         .console = kWorking,
         .report = Text(Lines{"Starting BBSDIAG program", " ", "Sysop : Sam Operator", "System : Harbour Light BBS",
                              ("Filebase : " + longBase).substr(0, 255), " ", "Starting to process the files data base",
                              " "} +
                        AreaLines(1, area) + NotFound(1) + Lines{" ", "End of run"})});
}

// Shared by several tests. kUtilitiesArea copies it at start-up, so this list has to be defined
// first.
const std::vector<HeaderEntry> kUtilities = {{"TOOLS1.ZIP", 345678, "Sam Operator"}};
const Area kUtilitiesArea{"Utilities", "D:\\FILES\\UTIL\\", kUtilities, true};

TEST(Bbsdiag, ADriveMappedThroughALinkHoldsTheCurrentDirectory) {
  // DOSDRIVE_D names the board through a link; the current directory is
  // D:\WORK by its real path, so D: is the current drive and the empty
  // file base is its root.
  const std::vector<HeaderEntry> entries = {{"TOOLS1.ZIP", 345678, "Sam Operator"}};
  const Area area{"Utilities", "D:\\FILES\\UTIL\\", entries, true};
  boardgen::Config config = StandardConfig();
  // An empty base makes the header path start with a backslash and no drive letter, so the case
  // depends on which drive the program takes as the current one.
  config.fileBasePath = "";
  Check({.name = "DOSDRIVE_D through a link",
         .prepare =
             [&](Board& b) {
               b.WriteStandard({area}, config);
               // Moves the header file from the usual place to the root of the drive, where the
               // empty base points.
               b.Remove("d/RA/FDB/HDR/FDB1.HDR");
               b.Write("d/HDR/FDB1.HDR", boardgen::HeaderFile(entries));
               std::filesystem::create_directory_symlink(b.HostPath("d"), b.HostPath("link"));
               // cwd keeps the real path, so its text does not begin with the path given for D:.
               // The program finds itself on D: only when it sees that the link and the real
               // directory are the same place.
               b.env["DOSDRIVE_D"] = b.HostPath("link");
             },
         .console = kWorking,
         .report = Report(AreaLines(1, area) + EntryLines(entries) + Lines{" "}, config)});
}

TEST(Bbsdiag, NamesAndPaths) {
  const std::vector<HeaderEntry>& entries = kUtilities;
  const Area& area = kUtilitiesArea;
  // The plain report of this board. The cases below vary names, paths and status files, and none
  // of that may show in it.
  const std::string report = Report(AreaLines(1, area) + EntryLines(entries) + Lines{" "});
  CheckAll({
      {.name = "a board in lower case, an old report in lower case",
       .prepare =
           [&](Board& b) {
             // The old report is in lower case too, and reportPath names it that way. The program
             // must find and replace that file: a second one called BBSDIAG.TXT would be an extra
             // entry in the tree and fail the comparison.
             b.WriteStandard({area}, StandardConfig(), boardgen::Naming::LowerCase());
             b.Write("d/WORK/bbsdiag.txt", "an earlier run's report\r\n");
           },
       .console = kWorking,
       .report = report,
       .reportPath = "d/WORK/bbsdiag.txt"},
      {.name = "RA with a trailing backslash, drive in lower case",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({area});
             // LocateSystemPath drops the backslash at the end, which leaves "d:\ra". The lower
             // case of drive and directory must not matter.
             b.env["RA"] = "d:\\ra\\";
           },
       .console = kWorking,
       .report = report},
      {.name = "every status file present",
       .prepare =
           [&](Board& b) {
             using boardgen::FileKind;
             // The files below may be read at the start but must not be altered, and the report
             // must be the same as without them. The snapshot covers both.
             b.WriteStandard({area});
             b.Write("d/RA/USERON.BBS", boardgen::UserOnFile({{"SAM OPERATOR", 1, 0}}));
             b.Write("d/RA/LASTCALL.BBS",
                     boardgen::StatusRecord(FileKind::kLastCall, 0) + boardgen::StatusRecord(FileKind::kLastCall, 1));
             b.Write("d/RA/SYSINFO.BBS", boardgen::StatusRecord(FileKind::kSysInfo));
             b.Write("d/RA/TIMELOG.BBS", boardgen::StatusRecord(FileKind::kTimeLog));
             // The same status file in the current directory as well as in D:\RA, with different
             // contents, so that both places are occupied.
             b.Write("d/WORK/TIMELOG.BBS", boardgen::StatusRecord(FileKind::kTimeLog, 1));
             b.Write("d/RA/EXITINFO.BBS", boardgen::StatusRecord(FileKind::kExitInfo));
             b.Write("d/RA/DORINFO1.DEF", Text(boardgen::DoorInfoLines({.firstName = "SAM", .lastName = "OPERATOR"})));
           },
       .console = kWorking,
       .report = report},
      {.name = "damaged optional status files",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({area});
             // These files hold 10, 0, 100 and 3 bytes. Unlike a short MODEM.RA, which ends the
             // run in StartUpFailures, none of them may stop the program or change its report.
             b.Write("d/RA/USERON.BBS", Bytes(10, 1));
             b.Write("d/RA/LASTCALL.BBS", "");
             b.Write("d/RA/SYSINFO.BBS", Bytes(100, 2));
             b.Write("d/WORK/EXITINFO.BBS", Bytes(3, 3));
           },
       .console = kWorking,
       .report = report},
  });
}

// The report keeps the board's bytes in any code page: under DOSCODEPAGE=866
// in a UTF-8 locale the names stay CP866, never UTF-8. A code page that the
// system has not, and a parameter with a character outside the page, stop
// the run before anything is read or written.
TEST(Bbsdiag, CodePage) {
  boardgen::Config config = StandardConfig();
  config.sysopName = "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2";  // Иван Петров
  const std::vector<HeaderEntry> entries = {{"NODES.ZIP", 4096, "\x8F\xA5\xE2\xE0"}};
  const Area area{"\x94\xA0\xA9\xAB\xEB", "D:\\FILES\\", entries, true};  // Файлы
  // Built from the same CP866 bytes that went into the board, so any conversion on the way to the
  // report would make it differ.
  const std::string report = Report(AreaLines(1, area) + EntryLines(entries) + Lines{" "}, config);
  // Returns a prepare function for one code page. It keeps page as a copy, because the parameter
  // is gone when Check calls the function, while config and area last until the test ends.
  auto onBoard = [&](const std::string& page) {
    return [&config, &area, page](Board& b) {
      b.WriteStandard({area}, config);
      // In the first case this text is replaced. In the two that stop it must stay, which shows
      // that nothing was written before the refusal.
      b.Write("d/WORK/BBSDIAG.TXT", "an earlier run's report\r\n");
      b.env["LC_ALL"] = "C.UTF-8";
      b.env["DOSCODEPAGE"] = page;
    };
  };
  CheckAll({
      {.name = "866: the report in CP866 bytes", .prepare = onBoard("866"), .console = kWorking, .report = report},
      {.name = "an unknown code page",
       .prepare = onBoard("932"),
       .console = ErrorBox("DOSCODEPAGE names no single-byte DOS code page that this system converts"),
       .exitCode = 1,
       .err = [](const Board&) { return std::string("932\n"); }},
      {.name = "a parameter outside code page 866",
       .prepare = onBoard("866"),
       .args = {"/N:\u00DF"},
       .console = ErrorBox("Parameter 1 holds a character that code page 866 does not have"),
       .exitCode = 1,
       .err = [](const Board&) { return std::string("/N:\u00DF\n"); }},
  });
}

// --- Stops -----------------------------------------------------------------------

// --help, -h, --version and "-" options come before RA or any file is
// looked at: the old report stays and nothing is logged, even with RA unset.
TEST(Bbsdiag, RaAsAHostPath) {
  SKIP_UNDER_WINE("RA as a Linux path");
  Check({.name = "RA as a host path",
         .prepare =
             [](Board& b) {
               b.WriteStandard({kUtilitiesArea});
               // RA is given as a path of the host instead of D:\RA, and the report must come out
               // the same.
               b.env["RA"] = b.HostPath("d/RA");
             },
         .console = kWorking,
         .report = Report(AreaLines(1, kUtilitiesArea) + EntryLines(kUtilities) + Lines{" "})});
}

TEST(Bbsdiag, LinuxParametersChangeNothing) {
  // The expected help: the program's own usage text, followed by the part on its environment that
  // HelpNeeds supplies for the given program name.
  const std::string kUsage =
      "  Usage - BBSDIAG {/N:node}\n"
      "\n"
      "    BBSDIAG writes a report of every file area and the first ten files\n"
      "   of each into BBSDIAG.TXT in the current directory.\n"
      "\n"
      "    Use of /N: will result in the node number following the colon to be\n"
      "   shown in the system log, when a DORINFO1.DEF is found.\n"
      "\n" +
      harness::HelpNeeds("bbsdiag", "");
  const std::string kTryHelp = "Try 'bbsdiag --help'.\n";
  // The option is quoted as typed, without change of case.
  auto unknown = [](const std::string& option) {
    return ErrorBox("Unknown option " + option + "; options start with /");
  };
  struct LinuxCase {
    std::vector<std::string> args;
    std::string output;
    int exitCode;
    std::string err = "";
  };
  std::vector<Case> cases;
  // The combinations fix the order of the checks: help wins over version, and version over an
  // unknown option, wherever they stand. "/N:2" is a proper option, so "-node:2" behind it is the
  // one refused. "-/a:3" is refused because it holds no option text of the program, whereas
  // "-/n:7" is accepted in NodeFromTheCommandLine.
  for (const LinuxCase& c : std::vector<LinuxCase>{
           {{"--help"}, kUsage, 0},
           {{"/N:2", "-h"}, kUsage, 0},
           {{"--version", "-x", "--help"}, kUsage, 0},
           {{"--version"}, "bbsdiag 0.95\n", 0},
           {{"-x", "--version"}, "bbsdiag 0.95\n", 0},
           {{"/N:2", "-node:2"}, unknown("-node:2"), 1, kTryHelp},
           {{"-/a:3"}, unknown("-/a:3"), 1, kTryHelp},
           // The editors' option, not bbsdiag's; its help has no line for it.
           {{"--dry-run"}, unknown("--dry-run"), 1, kTryHelp},
           {{"/N:2", "--dry-run"}, unknown("--dry-run"), 1, kTryHelp},
           {{"--dry-run", "--help"}, kUsage, 0},
       }) {
    // The outcome must be the same with and without RA. If RA were looked at first, the runs
    // without it would end in the box about the environment variable.
    for (bool raSet : {true, false}) {
      // The cases run after this loop and its list are gone, so their functions hold raSet and the
      // error text as copies, not as references.
      cases.push_back({.name = ::testing::PrintToString(c.args) + (raSet ? " RA set" : " RA unset"),
                       .prepare =
                           [raSet](Board& b) {
                             // An area with an empty header file makes a full run write to the
                             // system log as well as the report. A run that went on after handling
                             // the parameter would thus change two files.
                             b.WriteStandard({kEmptyHeaderArea});
                             b.Write("d/WORK/BBSDIAG.TXT", "an old report\r\n");
                             if (!raSet) b.env.erase("RA");
                           },
                       .args = c.args,
                       .console = c.output,
                       .exitCode = c.exitCode,
                       .err = [err = c.err](const Board&) { return err; }});
    }
  }
  CheckAll(cases);
}

TEST(Bbsdiag, StartUpFailures) {
  const Area area{"Utilities", "D:\\FILES\\UTIL\\", {{"TOOLS1.ZIP", 1, "Sam"}}, true};
  auto standard = [&](Board& b) { b.WriteStandard({area}); };
  // Builds a prepare function that writes the standard board and then spoils one thing. Both
  // functions are copied into the result. The area is held by reference and lives until the test
  // ends.
  auto then = [&](std::function<void(Board&)> change) {
    return [standard, change](Board& b) {
      standard(b);
      change(b);
    };
  };
  // None of these runs gets as far as the working message. CONFIG.RA is cut to 6330 bytes, one
  // less than a ConfigRecord, so a single missing byte must count as unreadable. A refused
  // CONFIG.RA gives the same box as a short one, whereas a refused MODEM.RA ends as runtime error
  // 5.
  CheckAll({
      {.name = "RA unset",
       .prepare = then([](Board& b) { b.env.erase("RA"); }),
       .console = ErrorBox("Could not find RA environment variable."),
       .exitCode = 1},
      {.name = "RA empty",
       .prepare = then([](Board& b) { b.env["RA"] = ""; }),
       .console = ErrorBox("Could not find RA environment variable."),
       .exitCode = 1},
      {.name = "CONFIG.RA missing",
       .prepare = then([](Board& b) { b.Remove("d/RA/CONFIG.RA"); }),
       .console = ErrorBox("Could not find CONFIG.RA"),
       .exitCode = 1,
       .err = [](const Board& b) {
         // The directory is shown as a host path and RA as it was typed, so the expected text has
         // to be worked out from the board in use.
         return "bbsdiag: CONFIG.RA not found in " + harness::ShownHostPath(b.HostPath("d/RA")) + " (RA=D:\\RA)\n";
       }},
      // What a shell leaves of an unquoted D:\RA: relative to the current
      // directory of D:, which is WORK.
      {.name = "RA lost its backslash to the shell",
       .prepare = then([](Board& b) { b.env["RA"] = "D:RA"; }),
       .console = ErrorBox("Could not find CONFIG.RA"),
       .exitCode = 1,
       .err = [](const Board& b) {
         // "D:RA" has no backslash after the colon and so counts from the current directory of D:,
         // which makes it WORK/RA on the host. The additional line with the hint is expected just
         // for a value without a backslash.
         return "bbsdiag: CONFIG.RA not found in " + harness::ShownHostPath(b.HostPath("d/WORK/RA")) +
                " (RA=D:RA)\n"
                "bbsdiag: RA=D:RA holds no backslash: a shell drops one that is not quoted; write RA='D:\\RA'\n";
       }},
      {.name = "CONFIG.RA short",
       .prepare = then([](Board& b) { b.Cut("d/RA/CONFIG.RA", 6330); }),
       .console = ErrorBox("Trouble reading CONFIG.RA"),
       .exitCode = 1},
      {.name = "CONFIG.RA refused",
       .prepare = then([](Board& b) { b.ReadOnly("d/RA/CONFIG.RA"); }),
       .console = ErrorBox("Trouble reading CONFIG.RA"),
       .exitCode = 1},
      {.name = "MODEM.RA missing",
       .prepare = then([](Board& b) { b.Remove("d/RA/MODEM.RA"); }),
       .console = ErrorBox("Could not find MODEM.RA"),
       .exitCode = 1},
      {.name = "MODEM.RA short",
       .prepare = then([](Board& b) { b.Cut("d/RA/MODEM.RA", 1158); }),
       .console = ErrorBox("Trouble reading MODEM.RA"),
       .exitCode = 1},
      {.name = "MODEM.RA refused",
       .prepare = then([](Board& b) { b.ReadOnly("d/RA/MODEM.RA"); }),
       .console = RuntimeError(5),
       .exitCode = 5},
      {.name = "an optional status file refused",
       .prepare = then([](Board& b) {
         // This file may be missing or damaged without harm, as NamesAndPaths shows. Being there
         // and refusing access is another matter and must stop the run.
         b.Write("d/RA/SYSINFO.BBS", boardgen::StatusRecord(boardgen::FileKind::kSysInfo));
         b.ReadOnly("d/RA/SYSINFO.BBS");
       }),
       .console = RuntimeError(5),
       .exitCode = 5},
      {.name = "the drop file is a directory",
       .prepare = then([](Board& b) { b.MakeDirectory("d/WORK/DORINFO1.DEF"); }),
       .console = RuntimeError(5),
       .exitCode = 5},
  });
}

TEST(Bbsdiag, FileFailures) {
  const Area area{"Utilities", "D:\\FILES\\UTIL\\", {{"TOOLS1.ZIP", 1, "Sam"}}, true};
  auto standard = [&](Board& b) { b.WriteStandard({area}); };
  // The report lines before the stop are in the file: each line reaches
  // it when it is written.
  const std::string upToTheHeaderFile = Text(HeaderBlock() + AreaLines(1, area));
  CheckAll({
      {.name = "FILES.RA refused, an old report untouched",
       .prepare =
           [&](Board& b) {
             // The console shows the error without the working message, so FILES.RA has to be
             // opened before the report is touched.
             standard(b);
             b.ReadOnly("d/RA/FILES.RA");
             b.Write("d/WORK/BBSDIAG.TXT", "an earlier run's report\r\n");
           },
       .console = RuntimeError(5),
       .exitCode = 5},
      {.name = "BBSDIAG.TXT refused",
       .prepare =
           [&](Board& b) {
             standard(b);
             // The old report must exist for access to be refused, and its text must survive. The
             // stop comes before the working message is written.
             b.Write("d/WORK/BBSDIAG.TXT", "an earlier run's report\r\n");
             b.ReadOnly("d/WORK/BBSDIAG.TXT");
           },
       .console = RuntimeError(5),
       .exitCode = 5},
      {.name = "a header file refused",
       .prepare =
           [&](Board& b) {
             // A missing header file gives "not found" in the report and the run goes on. One that
             // exists but cannot be opened must stop it, with the two lines of its area already in
             // the report.
             standard(b);
             b.ReadOnly("d/RA/FDB/HDR/FDB1.HDR");
           },
       .console = kWorking + RuntimeError(5),
       .exitCode = 5,
       .report = upToTheHeaderFile},
      {.name = "a header path that names a directory",
       .prepare =
           [&](Board& b) {
             standard(b);
             // The file has to go first, because no directory can be made under a name that a file
             // holds. The directory then counts as present, so the expected outcome is error 5 and
             // not "Area 1 not found."
             b.Remove("d/RA/FDB/HDR/FDB1.HDR");
             b.MakeDirectory("d/RA/FDB/HDR/FDB1.HDR");
           },
       .console = kWorking + RuntimeError(5),
       .exitCode = 5,
       .report = upToTheHeaderFile},
      {.name = "the log's directory missing",
       .prepare =
           [&](Board& b) {
             boardgen::Config config = StandardConfig();
             // The directory is not created, so the log can be opened nowhere. The area with the
             // empty header file provokes a log entry, and the error 3 appears at that point,
             // before the closing lines of the report.
             config.logFileName = "NOLOGS\\RA.LOG";
             b.WriteStandard({kEmptyHeaderArea}, config);
           },
       .console = kWorking + RuntimeError(3),
       .exitCode = 3,
       .report = Text(HeaderBlock() + AreaLines(1, kEmptyHeaderArea))},
  });
}

// --- The system log ---------------------------------------------------------------

boardgen::Config Styled(std::uint8_t style, std::string logFileName = "RA.LOG") {
  // Style 0 is expected to give dated lines, and both 1 and 7 time-only lines. The name is stored
  // in the configuration as given.
  boardgen::Config config = StandardConfig();
  config.logStyle = style;
  config.logFileName = std::move(logFileName);
  return config;
}

TEST(Bbsdiag, SystemLogNamedWithSlashesIsOnTheCurrentDrive) {
  // A "/" in CONFIG.RA separates, as on DOS: the name is no host path.
  Check({.name = "a missing log named from the root with slashes is created on the current drive",
         .prepare =
             [](Board& b) {
               b.WriteStandard({kEmptyHeaderArea}, Styled(1, "/LOGS/RA.LOG"));
               // The directory must be there already, as the program creates a missing log but not
               // the directory for it.
               b.MakeDirectory("d/LOGS");
             },
         .console = kWorking,
         .report = Report(kEmptyHeaderBody),
         .logPath = "d/LOGS/RA.LOG",
         .log = [](const Stamp& s) { return TimeOnly(s, kCreated) + kSeparator + Dashed(s) + TimeOnly(s, kAreaEmpty); }});
}

TEST(Bbsdiag, SystemLog) {
  // Three whole records, the last with no uploader. They are fewer than ten, so the program goes
  // on to a fourth, which is partial in the case that uses them.
  const std::vector<HeaderEntry> three = {{"A.ZIP", 1, "Sam"}, {"B.ZIP", 2, "Lee"}, {"C.ZIP", 3, ""}};
  const Area partial{"Partial", "D:\\FILES\\PARTIAL\\", three, true};
  // A second area that logs an entry in the same run, to show which log lines come once and which
  // repeat.
  const Area secondEmpty{"Also Empty", "D:\\FILES\\ALSO\\", {}, true};
  // A complete line with its line end. It must stand unchanged at the head of the log when the
  // program appends.
  const std::string oldLog = "> 04-Jan 23:59:58 RA01 Some earlier line\r\n";
  const std::string twoEmptyReport = Report(kEmptyHeaderBody + AreaLines(2, secondEmpty) + Lines{" "});
  // A long relative name: the resolved path is longer than 60 characters,
  // and the second entry still lands in the file that the first created.
  const std::string longDir = "LOGS\\" + std::string(40, 'L');
  // The same directory as longDir in the host's spelling, seen from the temporary directory. The
  // relative name is taken from D:\RA, so it lies below d/RA.
  const std::string longDirHost = "d/RA/LOGS/" + std::string(40, 'L');

  CheckAll({
      {.name = "dated, created in the system directory",
       .prepare = [](Board& b) { b.WriteStandard({kEmptyHeaderArea}); },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .log = [](const Stamp& s) { return Dated(s, "00", kCreated) + kSeparator + Dated(s, "00", kAreaEmpty); }},
      {.name = "time-only, created in the system directory",
       .prepare = [&](Board& b) { b.WriteStandard({kEmptyHeaderArea}, Styled(1)); },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .log = [](const Stamp& s) { return TimeOnly(s, kCreated) + kSeparator + Dashed(s) + TimeOnly(s, kAreaEmpty); }},
      {.name = "dated, existing, two entries",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({kEmptyHeaderArea, secondEmpty});
             b.Write("d/RA/RA.LOG", oldLog);
           },
       .console = kWorking,
       .report = twoEmptyReport,
       .log =
           [&](const Stamp& s) {
             // Two entries but a single separator: it belongs to the first entry of the run, not
             // to each one.
             return oldLog + kSeparator + Dated(s, "00", kAreaEmpty) + Dated(s, "00", kAreaEmpty);
           }},
      {.name = "time-only, existing, two entries",
       .prepare =
           [&](Board& b) {
             // Style 7 must give the same layout as style 1.
             b.WriteStandard({kEmptyHeaderArea, secondEmpty}, Styled(7));
             b.Write("d/RA/RA.LOG", oldLog);
           },
       .console = kWorking,
       .report = twoEmptyReport,
       .log =
           [&](const Stamp& s) {
             // The dashed line with the date comes once as well, behind the separator, and both
             // entries follow it.
             return oldLog + kSeparator + Dashed(s) + TimeOnly(s, kAreaEmpty) + TimeOnly(s, kAreaEmpty);
           }},
      {.name = "a header file with a partial last record",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({partial});
             // Three records and 50 bytes of a fourth. The three are listed, then the failed read
             // leads to "Area empty?" although the area is not empty. That line marks a read that
             // did not succeed.
             b.Write("d/RA/FDB/HDR/FDB1.HDR",
                     boardgen::HeaderFile(three) + boardgen::PatternBytes(boardgen::FileKind::kHeader, 50, 3 * 194));
           },
       .console = kWorking,
       .report = Report(AreaLines(1, partial) + EntryLines(three) + Lines{" "}),
       .log = [](const Stamp& s) { return Dated(s, "00", kCreated) + kSeparator + Dated(s, "00", kAreaEmpty); }},
      {.name = "an end-of-file mark at the end",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({kEmptyHeaderArea});
             // The mark, byte 1A, ends a text file on DOS. It must be removed before the program
             // appends, since text behind it would count as lying past the end.
             b.Write("d/RA/RA.LOG", oldLog + "\x1a");
           },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .log = [&](const Stamp& s) { return oldLog + kSeparator + Dated(s, "00", kAreaEmpty); }},
      {.name = "an end-of-file mark with bytes behind it",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({kEmptyHeaderArea});
             // Everything from the first mark on has to go, including the second mark and the text
             // around it, so the new lines follow oldLog directly.
             b.Write("d/RA/RA.LOG", oldLog + "\x1a" + "rest\x1a" + "more");
           },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .log = [&](const Stamp& s) { return oldLog + kSeparator + Dated(s, "00", kAreaEmpty); }},
      {.name = "an end-of-file mark before the last 128 bytes stays",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({kEmptyHeaderArea});
             // The file has 1 + 127 + 2 = 130 bytes, so its last 128 start at offset 2. The mark
             // at offset 0 lies outside them and must stay, with the new lines added at the end.
             b.Write("d/RA/RA.LOG", "\x1a" + std::string(127, 'x') + "\r\n");
           },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .log =
           [&](const Stamp& s) {
             return "\x1a" + std::string(127, 'x') + "\r\n" + kSeparator + Dated(s, "00", kAreaEmpty);
           }},
      {.name = "the log in the current directory comes first",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({kEmptyHeaderArea});
             b.Write("d/WORK/RA.LOG", oldLog);
             // A second log under the same name. The entry must go to the one in D:\WORK, and the
             // tree comparison shows whether this one was left alone.
             b.Write("d/RA/RA.LOG", "the system directory's log\r\n");
           },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .logPath = "d/WORK/RA.LOG",
       .log = [&](const Stamp& s) { return oldLog + kSeparator + Dated(s, "00", kAreaEmpty); }},
      {.name = "a log named with its drive",
       .prepare =
           [&](Board& b) {
             // A name with a drive and a full path is used as it stands, so neither D:\WORK nor
             // D:\RA is expected to receive a log.
             b.WriteStandard({kEmptyHeaderArea}, Styled(0, "D:\\LOGS\\SYSTEM.LOG"));
             b.Write("d/LOGS/SYSTEM.LOG", oldLog);
           },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .logPath = "d/LOGS/SYSTEM.LOG",
       .log = [&](const Stamp& s) { return oldLog + kSeparator + Dated(s, "00", kAreaEmpty); }},
      // The usual configuration: the log named with its whole path, not there yet.
      {.name = "a missing log named with its drive is created there",
       .prepare = [&](Board& b) { b.WriteStandard({kEmptyHeaderArea}, Styled(0, "D:\\RA\\RA.LOG")); },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .log = [](const Stamp& s) { return Dated(s, "00", kCreated) + kSeparator + Dated(s, "00", kAreaEmpty); }},
      {.name = "a missing log named from the root of the drive is created there",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({kEmptyHeaderArea}, Styled(0, "\\LOGS\\RA.LOG"));
             // Only the directory exists beforehand. The log itself must be created in it, with
             // the creation line at its head.
             b.MakeDirectory("d/LOGS");
           },
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .logPath = "d/LOGS/RA.LOG",
       .log = [](const Stamp& s) { return Dated(s, "00", kCreated) + kSeparator + Dated(s, "00", kAreaEmpty); }},
      {.name = "a resolved path longer than 60 characters",
       .prepare =
           [&](Board& b) {
             b.WriteStandard({kEmptyHeaderArea, secondEmpty}, Styled(1, longDir + "\\RA.LOG"));
             b.MakeDirectory(longDirHost);
           },
       .console = kWorking,
       .report = twoEmptyReport,
       .logPath = longDirHost + "/RA.LOG",
       .log =
           [](const Stamp& s) {
             // The creation line, separator and dashed line come once although two entries are
             // logged: the second entry must reopen the file that the first one created.
             return TimeOnly(s, kCreated) + kSeparator + Dashed(s) + TimeOnly(s, kAreaEmpty) + TimeOnly(s, kAreaEmpty);
           }},
  });
}

// --- The drop file and the node number --------------------------------------------

/// A run whose one log entry shows the node: a dated log is created with
/// the creation line and the entry, both carrying the node field.
struct NodeCase {
  std::string name;
  std::function<void(Board&)> prepare;
  std::vector<std::string> args;
  // Two digits at least, as in "00" or "07". Larger numbers appear whole, as in "100".
  std::string node;  ///< the node field as the log must show it
};

// Runs one node case on a board whose single area has an empty header file. That gives two dated
// lines, so the node is checked in the creation line and in the entry.
void CheckNode(const NodeCase& c) {
  Check(
      {.name = c.name,
       .prepare =
           [&](Board& b) {
             b.WriteStandard({kEmptyHeaderArea});
             // Comes after the standard board, so a case can add the drop file or USERON.BBS to
             // directories that already exist.
             c.prepare(b);
           },
       .args = c.args,
       .console = kWorking,
       .report = Report(kEmptyHeaderBody),
       .log = [&](const Stamp& s) { return Dated(s, c.node, kCreated) + kSeparator + Dated(s, c.node, kAreaEmpty); }});
}

// Makes a drop file in which the cases vary the caller's name, the port and the graphics line. The
// defaults stand for the values that a case does not care about.
std::string DropFile(const std::string& firstName, const std::string& lastName, const std::string& port = "COM0",
                     const std::string& graphics = "1") {
  return Text(
      boardgen::DoorInfoLines({.port = port, .firstName = firstName, .lastName = lastName, .graphics = graphics}));
}

TEST(Bbsdiag, NodeFromTheCommandLine) {
  auto dropHere = [](Board& b) { b.Write("d/WORK/DORINFO1.DEF", DropFile("ANN", "KELLER")); };
  // In D:\RA and in lower case, so this case needs both the second place of the search and a
  // lookup that ignores the case of letters.
  auto dropInSystem = [](Board& b) { b.Write("d/RA/dorinfo1.def", DropFile("ANN", "KELLER")); };
  auto noDrop = [](Board&) {};
  // The number is what follows the first colon. "X/N:7" therefore gives 7, while "A:/N:7" leaves
  // "/N:7", which is no number, and gives 0. "$C" is hexadecimal for 12, and 70000 - 65536 = 4464.
  // A value below 10 gets a zero in front, which turns -3 into "0-3". Without a drop file the
  // parameter has no effect.
  for (const NodeCase& c : std::vector<NodeCase>{
           {"no drop file: /N: is not looked at", noDrop, {"/N:5"}, "00"},
           {"no drop file, no parameters", noDrop, {}, "00"},
           {"/N:7", dropHere, {"/N:7"}, "07"},
           {"/n:7, drop file in the system directory", dropInSystem, {"/n:7"}, "07"},
           {"X/N:7", dropHere, {"X/N:7"}, "07"},
           {"A:/N:7 reads what follows the first colon", dropHere, {"A:/N:7"}, "00"},
           {"a later /N: overrides, even with nothing", dropHere, {"/N:3", "/N:"}, "00"},
           {"/N:$C", dropHere, {"/N:$C"}, "12"},
           {"/N:100", dropHere, {"other", "/N:100"}, "100"},
           {"/N:70000 keeps the low 16 bits", dropHere, {"/N:70000"}, "4464"},
           {"/N:-3", dropHere, {"/N:-3"}, "0-3"},
           {"-/n:7 holds the option", dropHere, {"-/n:7"}, "07"},
       }) {
    CheckNode(c);
  }
}

TEST(Bbsdiag, DropFileLines) {
  // Writes the given text as the drop file. The function keeps its own copy of the text, as the
  // parameter is gone by the time it runs.
  auto drop = [](std::string text) { return [text](Board& b) { b.Write("d/WORK/DORINFO1.DEF", text); }; };
  Lines sixLines = boardgen::DoorInfoLines({});
  sixLines.resize(6);
  // The node is taken from the command line in each of these cases. What varies is the drop file,
  // and no odd port, graphics value, missing line or bare line feed may stop the run or change the
  // node.
  for (const NodeCase& c : std::vector<NodeCase>{
           {"port com0 in lower case", drop(DropFile("ANN", "KELLER", "com0")), {"/N:4"}, "04"},
           {"port COM0 and a blank", drop(DropFile("ANN", "KELLER", "COM0 ")), {"/N:4"}, "04"},
           {"graphics 2", drop(DropFile("ANN", "KELLER", "COM1", "2")), {"/N:4"}, "04"},
           {"graphics 4", drop(DropFile("ANN", "KELLER", "COM1", "4")), {"/N:4"}, "04"},
           {"graphics ANSI", drop(DropFile("ANN", "KELLER", "COM1", "ANSI")), {"/N:4"}, "04"},
           {"six lines", drop(Text(sixLines)), {"/N:4"}, "04"},
           {"lines without CR", drop("a\nb\nc\nCOM0\ne\nf\nANN\nKELLER\ni\n1\n"), {"/N:6"}, "06"},
       }) {
    CheckNode(c);
  }
}

TEST(Bbsdiag, NodeFromUserOn) {
  // Writes a drop file for the caller and a USERON.BBS with the given records. In these records
  // the second value is the node that the log must show on a match.
  auto board = [](std::string first, std::string last, std::vector<boardgen::UserOn> users) {
    return [first, last, users](Board& b) {
      b.Write("d/WORK/DORINFO1.DEF", DropFile(first, last));
      b.Write("d/RA/USERON.BBS", boardgen::UserOnFile(users));
    };
  };
  // 256 records: the 8-bit record counter stops the scan before the last.
  std::vector<boardgen::UserOn> many(256, {"SOMEONE ELSE", 1, 0});
  std::vector<boardgen::UserOn> lastReachable = many;
  // Index 254 is record 255, the last one that the scan may reach, so node 9 must be found.
  lastReachable[254] = {"Ann Keller", 9, 0};
  std::vector<boardgen::UserOn> beyondReach = many;
  // Index 255 is record 256. The same match one place later must be missed, which leaves the node
  // at 0.
  beyondReach[255] = {"Ann Keller", 9, 0};
  // Six lines: the caller's name is a single blank.
  Lines sixLines = boardgen::DoorInfoLines({});
  sixLines.resize(6);

  // Names from USERON.BBS are put in upper case before the comparison, but the caller's name is
  // not. "ANN KELLER" thus matches "ann keller", while a caller "Ann Keller" matches no spelling
  // at all. The node is the record's own value, not its position: the fifth record gives 7. Empty
  // names do not end the scan, nor does a match whose node is 0.
  for (const NodeCase& c : std::vector<NodeCase>{
           {"third record, after two empty names",
            board("ANN", "KELLER", {{"", 1, 0}, {"", 2, 0}, {"Ann Keller", 3, 0}}),
            {},
            "03"},
           {"fifth record names node 7",
            board("ANN", "KELLER",
                  {{"Lee", 1, 0}, {"Dana", 2, 0}, {"Sam", 3, 0}, {"Chris", 4, 0}, {"ann keller", 7, 1}}),
            {},
            "07"},
           {"a caller in small letters matches nothing",
            board("Ann", "Keller", {{"Ann Keller", 3, 0}, {"ANN KELLER", 4, 0}}),
            {},
            "00"},
           {"a match with node 0 goes on to the next",
            board("ANN", "KELLER", {{"Ann Keller", 0, 1}, {"Lee", 2, 0}, {"ANN KELLER", 6, 0}}),
            {},
            "06"},
           {"no record matches", board("ANN", "KELLER", {{"Lee", 1, 0}, {"Dana", 2, 0}}), {}, "00"},
           {"/N: given: USERON.BBS is not scanned", board("ANN", "KELLER", {{"Ann Keller", 3, 0}}), {"/N:2"}, "02"},
           {"record 255 is the last one looked at", board("ANN", "KELLER", lastReachable), {}, "09"},
           {"record 256 is not looked at", board("ANN", "KELLER", beyondReach), {}, "00"},
           {"USERON.BBS missing",
            [](Board& b) { b.Write("d/WORK/DORINFO1.DEF", DropFile("ANN", "KELLER")); },
            {},
            "00"},
           {"six lines: the blank caller matches a blank name",
            [&](Board& b) {
              b.Write("d/WORK/DORINFO1.DEF", Text(sixLines));
              // First and last name are both missing, and joining them with a blank gives " ". The
              // second record bears exactly that name, so its node 4 is taken.
              b.Write("d/RA/USERON.BBS", boardgen::UserOnFile({{"Ann Keller", 2, 0}, {" ", 4, 0}}));
            },
            {},
            "04"},
       }) {
    CheckNode(c);
  }
}

// --- Paths on the drive ----------------------------------------------------------

TEST(Bbsdiag, ALogNameThatClimbsStaysOnItsDrive) {
  // Drive D: lies two levels down, so that climbing past its root would
  // land in the test's own directory, as "outside/x.log".
  boardgen::Config config = StandardConfig();
  // From D:\WORK one step up reaches the root, and the other two must stay there, which gives
  // D:\outside\x.log. The same holds from D:\RA.
  config.logFileName = "..\\..\\..\\outside\\x.log";
  Check({.name = "three levels up from D:\\WORK and from D:\\RA",
         .prepare =
             [&](Board& b) {
               b.env["DOSDRIVE_D"] = b.HostPath("top/d");
               // WriteStandard writes below "d", which is not the drive in this test, so the board
               // is written here by its host paths and MODEM.RA separately.
               boardgen::WriteBoard(b.HostPath("top/d/RA"), b.HostPath("top/d/RA/FDB"), config, {kEmptyHeaderArea});
               b.Write("top/d/RA/MODEM.RA", boardgen::StatusRecord(boardgen::FileKind::kModem));
               b.MakeDirectory("top/d/WORK");
               b.MakeDirectory("top/d/outside");
               // This directory lies where three steps up from top/d/WORK would lead on the host.
               // It exists so that a program leaving its drive would succeed in writing there, and
               // the file would show in the comparison.
               b.MakeDirectory("outside");
               // The current directory has to move along with the drive, or the report would be
               // written outside D:.
               b.cwd = b.HostPath("top/d/WORK");
             },
         .console = kWorking,
         .report = Report(kEmptyHeaderBody, config),
         .reportPath = "top/d/WORK/BBSDIAG.TXT",
         .logPath = "top/d/outside/x.log",
         .log = [](const Stamp& s) { return Dated(s, "00", kCreated) + kSeparator + Dated(s, "00", kAreaEmpty); }});
}

TEST(Bbsdiag, ARemovedCurrentDirectoryNamesNoFile) {
  SKIP_UNDER_WINE("a current directory removed while in use");
  // The report is named relative to the current directory: with that gone,
  // its creation fails with "path not found", and nothing is written
  // anywhere else (such as the host's root).
  Board board;
  board.WriteStandard({kEmptyHeaderArea});
  // An empty directory of its own, so that rmdir can remove it while the rest of the board stays.
  board.MakeDirectory("d/WORK/GONE");
  const harness::Tree before = board.Snapshot();
  // Noted before the run because "/" is shared with the host: a file of that name may already be
  // there and is then neither blamed on the program nor removed.
  const bool rootReportBefore = std::filesystem::exists("/BBSDIAG.TXT");
  // The shell starts in GONE, removes it and then turns into bbsdiag through exec, which keeps the
  // removed directory as the current one and passes on the exit code. The argument behind the
  // script arrives as $0, hence the program's path in that place. Both commands are named by full
  // path and need no PATH from board.env.
  const harness::RunResult result =
      harness::RunProgram("/bin/sh", {"-c", "/bin/rmdir \"$(pwd)\" && exec \"$0\"", BBSDIAG_EXE}, board.env,
                          board.HostPath("d/WORK/GONE"), "");
  const bool rootReportAfter = std::filesystem::exists("/BBSDIAG.TXT");
  // Cleans up before the check below, so that a failed run leaves no file behind to upset the next
  // one.
  if (rootReportAfter && !rootReportBefore) std::filesystem::remove("/BBSDIAG.TXT");
  EXPECT_FALSE(rootReportAfter && !rootReportBefore) << "a report was created in /";
  EXPECT_EQ(MaskPlace(result.out), RuntimeError(3));
  EXPECT_EQ(result.err, "bbsdiag: BBSDIAG.TXT: the path leads to no directory of the host (error 3)\n");
  EXPECT_EQ(result.exitCode, 3);
  harness::Tree expected = before;
  // The shell removed this directory, not the program. Apart from it the board must be as it was,
  // with no report and no log.
  expected.erase("d/WORK/GONE");
  EXPECT_TRUE(harness::TreesEqual(expected, board.Snapshot()));
}

}  // namespace
