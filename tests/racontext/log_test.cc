/*
 * Runs the system log writer against a temporary board and compares the whole directory tree with
 * what each case expects. A case lays out files, starts the program one or more times, sets the
 * clock before each call, then checks the exit code, the console, the remembered path and the
 * tree. The Context made for a run carries FirstEntry and LogFilePath from one WriteLog call to
 * the next, so calls within a run share one opening while a new run starts its own. A second suite
 * makes a log operation fail and expects the program to stop with the error number as its exit
 * code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "boardgen/boardgen.h"
#include "racontext/context.h"
#include "harness/file_tree.h"
#include "test_board.h"

namespace racontext_test {
namespace {

using racontext::Context;

// Tuesday 5 January 1993, 09:07:03 and a second later.
constexpr host::DateTime kTuesday{1993, 1, 5, 2, 9, 7, 3};
// The fields are year, month, day, weekday, hour, minute and second, with weekday 0 for Sunday, so
// the 2 here is Tuesday. Only the second differs from kTuesday: the second entry of a pair must
// read 09:07:04, which shows that the clock is read again for each call.
constexpr host::DateTime kTuesdayLater{1993, 1, 5, 2, 9, 7, 4};
// Wednesday 23 November 1994, 14:35:52.
constexpr host::DateTime kWednesday{1994, 11, 23, 3, 14, 35, 52};
// Weekday 0 is the low end of the day names. The time must stay 09:07:03, because DashedLine
// expects kTimeOnlyEntry below the date line.
constexpr host::DateTime kSunday{1993, 1, 3, 0, 9, 7, 3};
// Weekday 6 is the high end of the day names; the time is 09:07:03 for the same reason as in
// kSunday.
constexpr host::DateTime kSaturday{1993, 1, 9, 6, 9, 7, 3};
// Zero hour and minute and a one-digit second must still fill two places each: 00:00:09.
constexpr host::DateTime kAfterMidnight{1993, 1, 5, 2, 0, 0, 9};
// Sunday 10 January 1993, 10:10:10: every two-digit field at 10.
constexpr host::DateTime kTenthAtTen{1993, 1, 10, 0, 10, 10, 10};

// Puts day, month and node into each entry, so no separate date line is needed.
constexpr std::uint8_t kDated = 0;
// Leaves only the time in the entry and moves the date to a dashed line above it. One case uses
// 255 and expects the same layout, so the writer may not compare with 1 alone.
constexpr std::uint8_t kTimeOnly = 1;

/// Log lines, each ended with CR LF.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  // The view is copied into a string first, as a string_view cannot be joined to a literal with +.
  // The last line gets its CR LF too, so results can be chained with + without running two lines
  // together.
  for (std::string_view line : lines) text += std::string(line) + "\r\n";
  return text;
}

// Expected only where the run has to make the log. It comes first, followed by a line that holds a
// single space and then by the first entry.
const std::string kDatedCreated = "> 05-Jan 09:07:03 RA03 RemoteAccess 2.xx.xx system log created";
const std::string kDatedEntry = "> 05-Jan 09:07:03 RA03 Area empty?";
const std::string kDatedLaterEntry = "> 05-Jan 09:07:04 RA03 Area empty?";
// Two spaces follow the time and there is no node field, unlike in the dated form.
const std::string kTimeOnlyCreated = "> 09:07:03  RemoteAccess 2.xx.xx system log created";
// The comma and the space at the end belong to the line; an editor that trims the literal would
// make the time-only cases fail.
const std::string kTuesdayLine = "----------  Tue 05 Jan 1993, ";
const std::string kTimeOnlyEntry = "> 09:07:03  Area empty?";
const std::string kTimeOnlyLaterEntry = "> 09:07:04  Area empty?";
// What a log holds before the run, written by another node. Expected contents begin with this same
// text, which proves that old entries survive and that new ones start on a line of their own.
const std::string kEarlier = Lines({"> 22-Nov 23:59:59 RA01 Earlier entry"});

// One WriteLog call and the clock it sees. In a case's runs the braces nest as runs, calls, Call:
// {{{kTuesday}, {kTuesdayLater}}} is one run with two calls, while {{{kTuesday}},
// {{kTuesdayLater}}} is two runs with one call each.
struct Call {
  host::DateTime now{};
  std::string message = "Area empty?";
};

// One row of the table. Designated initializers must follow the order of declaration, so moving a
// member here means reordering the rows that name it. Members left out keep their defaults: a
// dated RA.LOG, node 3 and no files beforehand.
struct LogCase {
  std::string name{};
  std::uint8_t logStyle = kDated;
  // The name as configured, which decides where the log is sought. With RA.LOG present in both
  // C:\WORK and C:\RA, the one in C:\WORK is written and the other stays as it was; LOGS\RA.LOG,
  // found in neither place, becomes C:\RA\LOGS\RA.LOG.
  std::string logFileName = "RA.LOG";
  // Shows as RA03 in the dated entries, so kDatedEntry and its kin fit only cases that keep this
  // default.
  std::int16_t node = 3;
  /// Files there before, by path below drive C:'s root.
  std::map<std::string, std::string> before{};
  /// DOS paths whose directory search fails although the file is there.
  std::set<std::string, std::less<>> searchMisses{};
  /// Each run starts up anew and makes its calls.
  std::vector<std::vector<Call>> runs{};
  /// Every file the runs change or make, with its whole contents after them.
  std::map<std::string, std::string> after{};
  // The path the context holds after the last run, in DOS form. It keeps the configured spelling,
  // not that of the file on disk: a file ra.log in C:\WORK still gives C:\WORK\RA.LOG, and
  // c:/logs/system.log stays as it is.
  std::string logFilePath = "C:\\RA\\RA.LOG";
};

// Lets a failed test print the case's name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const LogCase& c) { return out << c.name; }

// Sets just the two settings the log cases vary; the rest of the configuration keeps boardgen's
// defaults.
boardgen::Config LogConfig(const std::string& logFileName, std::uint8_t logStyle = kDated) {
  boardgen::Config config;
  config.logFileName = logFileName;
  config.logStyle = logStyle;
  return config;
}

class WriteLogTest : public testing::TestWithParam<LogCase> {};

// Builds the expected tree from a snapshot plus the case's changes, so a case names only the files
// that differ and a stray file anywhere on the board still fails it.
TEST_P(WriteLogTest, AppendsTheEntries) {
  const LogCase& c = GetParam();
  TestBoard board;
  board.WriteMinimalBoard(LogConfig(c.logFileName, c.logStyle));
  for (const auto& [path, text] : c.before) board.Write(path, text);
  board.Host().files.searchMisses = c.searchMisses;
  // Taken after the case's own files are in place and before the first run; any earlier and those
  // files would count as changes, any later and the log's new lines would be taken for granted.
  harness::Tree expected = harness::Snapshot(board.Root());
  // Replaces the entry of a file that was there or adds one for a file the runs create.
  for (const auto& [path, text] : c.after) expected[path] = harness::TreeEntry::File(text);

  std::string logFilePath;
  for (const std::vector<Call>& run : c.runs) {
    // Made anew for each run, as at a program start, so the opening lines are due again. It lives
    // outside the body because its fields are read after Run has returned.
    Context context;
    EXPECT_EQ(board.Run([&](host::Runtime& runtime) {
      racontext::InitContext(runtime, context);
      // Set after InitContext, so the case's number is the one in force when the entries are
      // written.
      context.NodeNumber = c.node;
      for (const Call& call : run) {
        // The clock stands still until it is set here, which makes the expected times exact.
        board.Host().process.now = call.now;
        racontext::WriteLog(runtime, context, call.message);
      }
    }),
              0);
    // Each run makes at least one call, and the first call has to clear this flag; left set, it
    // would make later calls repeat the separating line.
    EXPECT_FALSE(context.FirstEntry);
    // Overwritten by each run, so the check below sees the path of the last one.
    logFilePath = context.LogFilePath;
  }
  // Logging must not show anything on the screen, not even when it creates the file.
  EXPECT_EQ(board.Host().console.output, "");
  EXPECT_EQ(logFilePath, c.logFilePath);
  EXPECT_TRUE(harness::TreesEqual(expected, harness::Snapshot(board.Root())));
}

// Checks the node field after "RA". A number below ten gets a zero in front, whatever its width: 9
// gives 09, 12 and 100 stay whole, and -3 gives 0-3, where padding to two places would have left
// -3 alone.
LogCase NodeField(std::string name, std::int16_t node, const std::string& field) {
  return {.name = std::move(name),
          .node = node,
          .before = {{"RA/RA.LOG", kEarlier}},
          .runs = {{{kTuesday}}},
          .after = {{"RA/RA.LOG", kEarlier + Lines({" ", "> 05-Jan 09:07:03 RA" + field + " Area empty?"})}}};
}

// Checks the date line for a given day. The time in now must be 09:07:03, since the entry under
// the line is the fixed kTimeOnlyEntry.
LogCase DashedLine(std::string name, host::DateTime now, const std::string& line) {
  return {.name = std::move(name),
          .logStyle = kTimeOnly,
          .before = {{"RA/RA.LOG", kEarlier}},
          .runs = {{{now}}},
          .after = {{"RA/RA.LOG", kEarlier + Lines({" ", line, kTimeOnlyEntry})}}};
}

const std::string kLongName = "SYSTEM-LOG-" + std::string(90, 'L') + ".LOG";

// The cuts at 255 count the whole line without its CR LF: the dated prefix takes 23 characters and
// leaves 232 of the message, the time-only prefix takes 12 and leaves 243. An end-of-file mark
// near the end cuts off itself and all that follows, but one with 202 bytes behind it stays. In
// the literal that holds several marks, "\x1A" is closed before "after", because the a and f would
// otherwise be read as more hex digits. The KEEP files are there to make their directories exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteLogTest,
    testing::Values(
        // A missing log is created in the system directory, never in the
        // current one.
        LogCase{.name = "DatedFirstCallCreatesTheLogInTheSystemDirectory",
                .runs = {{{kTuesday}}},
                .after = {{"RA/RA.LOG", Lines({kDatedCreated, " ", kDatedEntry})}}},
        LogCase{.name = "DatedSecondCallAppendsOneLine",
                .runs = {{{kTuesday}, {kTuesdayLater}}},
                .after = {{"RA/RA.LOG", Lines({kDatedCreated, " ", kDatedEntry, kDatedLaterEntry})}}},
        LogCase{.name = "TimeOnlyFirstCallCreatesTheLog",
                .logStyle = kTimeOnly,
                .runs = {{{kTuesday}}},
                .after = {{"RA/RA.LOG", Lines({kTimeOnlyCreated, " ", kTuesdayLine, kTimeOnlyEntry})}}},
        LogCase{.name = "TimeOnlySecondCallAppendsOneLine",
                .logStyle = kTimeOnly,
                .runs = {{{kTuesday}, {kTuesdayLater}}},
                .after = {{"RA/RA.LOG",
                           Lines({kTimeOnlyCreated, " ", kTuesdayLine, kTimeOnlyEntry, kTimeOnlyLaterEntry})}}},
        LogCase{.name = "DatedExistingLog",
                .node = 12,
                .before = {{"RA/RA.LOG", kEarlier}},
                .runs = {{{kWednesday}}},
                .after = {{"RA/RA.LOG", kEarlier + Lines({" ", "> 23-Nov 14:35:52 RA12 Area empty?"})}}},
        LogCase{.name = "TimeOnlyExistingLogAnyNonZeroStyle",
                .logStyle = 255,
                .node = 12,
                .before = {{"RA/RA.LOG", kEarlier}},
                .runs = {{{kWednesday}}},
                .after = {{"RA/RA.LOG",
                           kEarlier + Lines({" ", "----------  Wed 23 Nov 1994, ", "> 14:35:52  Area empty?"})}}},
        LogCase{.name = "TimeOnlyTwoCallsOnAnExistingLog",
                .logStyle = kTimeOnly,
                .before = {{"RA/RA.LOG", kEarlier}},
                .runs = {{{kTuesday}, {kTuesdayLater}}},
                .after = {{"RA/RA.LOG", kEarlier + Lines({" ", kTuesdayLine, kTimeOnlyEntry, kTimeOnlyLaterEntry})}}},
        LogCase{.name = "DatedSecondRunSetsItselfApart",
                .runs = {{{kTuesday}}, {{kTuesdayLater}}},
                .after = {{"RA/RA.LOG", Lines({kDatedCreated, " ", kDatedEntry, " ", kDatedLaterEntry})}}},
        LogCase{.name = "TimeOnlySecondRunSetsItselfApart",
                .logStyle = kTimeOnly,
                .runs = {{{kTuesday}}, {{kTuesdayLater}}},
                .after = {{"RA/RA.LOG", Lines({kTimeOnlyCreated, " ", kTuesdayLine, kTimeOnlyEntry, " ", kTuesdayLine,
                                               kTimeOnlyLaterEntry})}}},
        LogCase{.name = "EndOfFileMarkIsRemoved",
                .before = {{"RA/RA.LOG", kEarlier + "\x1A"}},
                .runs = {{{kTuesday}}},
                .after = {{"RA/RA.LOG", kEarlier + Lines({" ", kDatedEntry})}}},
        LogCase{.name = "CutAtTheFirstEndOfFileMark",
                .before = {{"RA/RA.LOG", kEarlier + "\x1A"
                                                    "after\x1A"
                                                    "more"}},
                .runs = {{{kTuesday}}},
                .after = {{"RA/RA.LOG", kEarlier + Lines({" ", kDatedEntry})}}},
        LogCase{.name = "EndOfFileMarkFarFromTheEndStays",
                .before = {{"RA/RA.LOG", "a\x1A" + std::string(200, 'b') + "\r\n"}},
                .runs = {{{kTuesday}}},
                .after = {{"RA/RA.LOG", "a\x1A" + std::string(200, 'b') + "\r\n" + Lines({" ", kDatedEntry})}}},
        LogCase{.name = "LogInCurrentDirectoryWins",
                .before = {{"WORK/RA.LOG", kEarlier}, {"RA/RA.LOG", "system\r\n"}},
                .runs = {{{kTuesday}, {kTuesdayLater}}},
                .after = {{"WORK/RA.LOG", kEarlier + Lines({" ", kDatedEntry, kDatedLaterEntry})}},
                .logFilePath = "C:\\WORK\\RA.LOG"},
        LogCase{.name = "LogInCurrentDirectoryFoundWithoutRegardToCase",
                .before = {{"WORK/ra.log", kEarlier}},
                .runs = {{{kTuesday}}},
                .after = {{"WORK/ra.log", kEarlier + Lines({" ", kDatedEntry})}},
                .logFilePath = "C:\\WORK\\RA.LOG"},
        LogCase{.name = "AbsoluteLogFileName",
                .logFileName = "C:\\LOGS\\SYSTEM.LOG",
                .before = {{"LOGS/SYSTEM.LOG", kEarlier}},
                .runs = {{{kTuesday}}},
                .after = {{"LOGS/SYSTEM.LOG", kEarlier + Lines({" ", kDatedEntry})}},
                .logFilePath = "C:\\LOGS\\SYSTEM.LOG"},
        // A missing log with an absolute name is created where the name
        // points, for any drive form and separator.
        LogCase{.name = "AbsoluteLogFileNameMissingIsCreatedThere",
                .logFileName = "C:\\LOGS\\SYSTEM.LOG",
                .before = {{"LOGS/KEEP", ""}},
                .runs = {{{kTuesday}, {kTuesdayLater}}},
                .after = {{"LOGS/SYSTEM.LOG", Lines({kDatedCreated, " ", kDatedEntry, kDatedLaterEntry})}},
                .logFilePath = "C:\\LOGS\\SYSTEM.LOG"},
        LogCase{.name = "AbsoluteLogFileNameInSmallLettersWithSlashes",
                .logStyle = kTimeOnly,
                .logFileName = "c:/logs/system.log",
                .before = {{"LOGS/KEEP", ""}},
                .runs = {{{kTuesday}}},
                .after = {{"LOGS/system.log", Lines({kTimeOnlyCreated, " ", kTuesdayLine, kTimeOnlyEntry})}},
                .logFilePath = "c:/logs/system.log"},
        // A name from the root of the current drive (the one that holds C:\WORK).
        LogCase{.name = "RootedLogFileNameMissingIsCreatedOnTheCurrentDrive",
                .logFileName = "\\LOGS\\RA.LOG",
                .before = {{"LOGS/KEEP", ""}},
                .runs = {{{kTuesday}}},
                .after = {{"LOGS/RA.LOG", Lines({kDatedCreated, " ", kDatedEntry})}},
                .logFilePath = "\\LOGS\\RA.LOG"},
        LogCase{.name = "RootedLogFileNamePresent",
                .logFileName = "\\LOGS\\RA.LOG",
                .before = {{"LOGS/RA.LOG", kEarlier}, {"RA/LOGS/RA.LOG", "system\r\n"}},
                .runs = {{{kTuesday}}},
                .after = {{"LOGS/RA.LOG", kEarlier + Lines({" ", kDatedEntry})}},
                .logFilePath = "\\LOGS\\RA.LOG"},
        // A drive without a separator is relative to that drive's current
        // directory, so the name stays joined to the system directory.
        LogCase{.name = "DriveRelativeLogFileNamePresentInTheSystemDirectory",
                .logFileName = "C:RA.LOG",
                .before = {{"RA/C:RA.LOG", kEarlier}},
                .runs = {{{kTuesday}}},
                .after = {{"RA/C:RA.LOG", kEarlier + Lines({" ", kDatedEntry})}},
                .logFilePath = "C:\\RA\\C:RA.LOG"},
        LogCase{.name = "DriveRelativeLogFileNameMissingIsCreatedInTheSystemDirectory",
                .logFileName = "C:RA.LOG",
                .runs = {{{kTuesday}}},
                .after = {{"RA/C:RA.LOG", Lines({kDatedCreated, " ", kDatedEntry})}},
                .logFilePath = "C:\\RA\\C:RA.LOG"},
        LogCase{.name = "SubdirectoryLogFileNameJoinedToTheSystemDirectory",
                .logFileName = "LOGS\\RA.LOG",
                .before = {{"RA/LOGS/KEEP", ""}},
                .runs = {{{kTuesday}}},
                .after = {{"RA/LOGS/RA.LOG", Lines({kDatedCreated, " ", kDatedEntry})}},
                .logFilePath = "C:\\RA\\LOGS\\RA.LOG"},
        // The whole path is kept, so the second call finds the same file.
        LogCase{.name = "LongLogPathIsKeptWhole",
                .logFileName = kLongName,
                .runs = {{{kTuesday}, {kTuesdayLater}}},
                .after = {{"RA/" + kLongName, Lines({kDatedCreated, " ", kDatedEntry, kDatedLaterEntry})}},
                .logFilePath = "C:\\RA\\" + kLongName},
        // A log that the search misses is appended to, never emptied.
        LogCase{.name = "LogThatExistsAfterAllIsAppendedTo",
                .before = {{"RA/RA.LOG", kEarlier}},
                .searchMisses = {"RA.LOG", "C:\\RA\\RA.LOG"},
                .runs = {{{kTuesday}}},
                .after = {{"RA/RA.LOG", kEarlier + Lines({" ", kDatedEntry})}}},
        LogCase{
            .name = "DatedLineCutAt255",
            .runs = {{{kTuesday, std::string(255, 'x')}}},
            .after = {{"RA/RA.LOG", Lines({kDatedCreated, " ", "> 05-Jan 09:07:03 RA03 " + std::string(232, 'x')})}}},
        LogCase{.name = "TimeOnlyLineCutAt255",
                .logStyle = kTimeOnly,
                .runs = {{{kTuesday, std::string(255, 'x')}}},
                .after = {{"RA/RA.LOG",
                           Lines({kTimeOnlyCreated, " ", kTuesdayLine, "> 09:07:03  " + std::string(243, 'x')})}}},
        LogCase{.name = "DatedEmptyMessage",
                .runs = {{{kTuesday, ""}}},
                .after = {{"RA/RA.LOG", Lines({kDatedCreated, " ", "> 05-Jan 09:07:03 RA03 "})}}},
        LogCase{.name = "TimeOnlyEmptyMessage",
                .logStyle = kTimeOnly,
                .runs = {{{kTuesday, ""}}},
                .after = {{"RA/RA.LOG", Lines({kTimeOnlyCreated, " ", kTuesdayLine, "> 09:07:03  "})}}},
        LogCase{.name = "AfterMidnight",
                .before = {{"RA/RA.LOG", kEarlier}},
                .runs = {{{kAfterMidnight}}},
                .after = {{"RA/RA.LOG", kEarlier + Lines({" ", "> 05-Jan 00:00:09 RA03 Area empty?"})}}},
        DashedLine("Sunday", kSunday, "----------  Sun 03 Jan 1993, "),
        DashedLine("Saturday", kSaturday, "----------  Sat 09 Jan 1993, "), NodeField("Node0", 0, "00"),
        NodeField("Node9", 9, "09"), NodeField("Node12", 12, "12"), NodeField("Node100", 100, "100"),
        NodeField("NegativeNode", -3, "0-3"),
        LogCase{.name = "DatedTenthAtTenTenTen",
                .before = {{"RA/RA.LOG", kEarlier}},
                .runs = {{{kTenthAtTen}}},
                .after = {{"RA/RA.LOG", kEarlier + Lines({" ", "> 10-Jan 10:10:10 RA03 Area empty?"})}}},
        LogCase{.name = "TimeOnlyTenthAtTenTenTen",
                .logStyle = kTimeOnly,
                .before = {{"RA/RA.LOG", kEarlier}},
                .runs = {{{kTenthAtTen}}},
                .after = {{"RA/RA.LOG",
                           kEarlier + Lines({" ", "----------  Sun 10 Jan 1993, ", "> 10:10:10  Area empty?"})}}}),
    [](const testing::TestParamInfo<LogCase>& info) { return info.param.name; });

// --- Failures: every file operation of the log stops the program ----------

struct LogFailureCase {
  // Cases are written by position, so the order of these members is the order of the values in
  // each row.
  std::string name{};
  std::string logFileName{};
  // Prepares the fault before the snapshot and the run. It is called without a check, so a case
  // with nothing to prepare passes an empty lambda, not nullptr.
  std::function<void(TestBoard&)> arrange{};
  /// Done between the first call and the second; none: one call only.
  std::function<void(TestBoard&)> betweenCalls{};
  // The same number as in the error text: 3 for a missing directory, 5 for a log that may not be
  // written, 2 for a file that is gone.
  int exitCode{};
  // The console text after MaskPlace, which puts SSSS:OOOO where the address stood, as that is not
  // fixed.
  std::string output{};
};

std::ostream& operator<<(std::ostream& out, const LogFailureCase& c) { return out << c.name; }

class WriteLogFailureTest : public testing::TestWithParam<LogFailureCase> {};

// Expects the run to end inside WriteLog. Should the failing call return instead, the body would
// finish normally, and a normal finish gives exit code 0, as the other suite shows.
TEST_P(WriteLogFailureTest, StopsWithTheErrorNumber) {
  const LogFailureCase& c = GetParam();
  TestBoard board;
  board.WriteMinimalBoard(LogConfig(c.logFileName));
  c.arrange(board);
  // Comes after arrange, so the prepared fault itself does not count as a change.
  const harness::Tree before = harness::Snapshot(board.Root());

  Context context;
  EXPECT_EQ(board.Run([&](host::Runtime& runtime) {
    racontext::InitContext(runtime, context);
    board.Host().process.now = kTuesday;
    racontext::WriteLog(runtime, context, "Area empty?");
    // With no second step, the call above is the one that has to fail, and this line is reached
    // only if it did not.
    if (!c.betweenCalls) return;
    c.betweenCalls(board);
    // Here the first call has succeeded and the path is remembered; the second call meets the
    // changed disk.
    board.Host().process.now = kTuesdayLater;
    racontext::WriteLog(runtime, context, "Area empty?");
  }),
            c.exitCode);
  EXPECT_EQ(MaskPlace(board.Host().console.output), c.output);
  // A lone failing call must leave the disk as it found it, with no half-made log. With two calls
  // the first one has already written, so the earlier snapshot is no measure.
  if (!c.betweenCalls) {
    EXPECT_TRUE(harness::TreesEqual(before, harness::Snapshot(board.Root())));
  }
}

// The two missing-directory rows show that neither a joined nor an absolute name makes the writer
// create directories. In the last row the log is deleted between the calls, and the answer is
// error 2, not a fresh log.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteLogFailureTest,
    testing::Values(LogFailureCase{"DirectoryOfTheNewLogMissing", "NOLOGS\\RA.LOG", [](TestBoard&) {}, nullptr, 3,
                                   "Runtime error 003 at SSSS:OOOO.\n"},
                    LogFailureCase{"DirectoryOfTheAbsoluteLogMissing", "C:\\NOLOGS\\RA.LOG", [](TestBoard&) {},
                                   nullptr, 3, "Runtime error 003 at SSSS:OOOO.\n"},
                    LogFailureCase{"LogReadOnly", "RA.LOG",
                                   [](TestBoard& board) {
                                     board.Write("RA/RA.LOG", kEarlier);
                                     // Follows the write, since the file needs its contents before
                                     // it is locked.
                                     harness::SetReadOnly(board.HostPath("RA/RA.LOG"), true);
                                   },
                                   nullptr, 5, "Runtime error 005 at SSSS:OOOO.\n"},
                    LogFailureCase{
                        "LogIsADirectory", "RA.LOG",
                        [](TestBoard& board) { std::filesystem::create_directory(board.HostPath("RA/RA.LOG")); },
                        nullptr, 5, "Runtime error 005 at SSSS:OOOO.\n"},
                    // The remembered path is not looked for again.
                    LogFailureCase{"LogRemovedAfterTheFirstCall", "RA.LOG", [](TestBoard&) {},
                                   [](TestBoard& board) { std::filesystem::remove(board.HostPath("RA/RA.LOG")); }, 2,
                                   "Runtime error 002 at SSSS:OOOO.\n"}),
    [](const testing::TestParamInfo<LogFailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace racontext_test
