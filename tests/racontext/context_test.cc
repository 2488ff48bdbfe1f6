/*
 * Checks the start-up routine InitContext, the single-file readers and the warning routine against
 * boards written to disk and run on a test host. The four tables share one pattern: a row
 * describes how its board differs from a default one, and the test body writes the files, runs the
 * code inside board.Run, then compares the exit code, console text, Context fields or directory
 * tree. Files, environment and parameters have to be in place before Run, since the start-up reads
 * them there. Builders for drop files and binary records feed both the input and the expected
 * values, so a record held in the Context can be compared byte for byte.
 */
#include "racontext/context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "boardgen/boardgen.h"
#include "harness/file_tree.h"
#include "test_board.h"

namespace racontext_test {
namespace {

using boardgen::Bytes;
using boardgen::FileKind;
using racontext::Context;

// Builds the text of a DORINFO1.DEF from the four values that the start-up reacts to: port, first
// name, last name and graphics. The other lines keep the defaults of DoorInfo.
std::string Drop(std::string port, std::string firstName, std::string lastName, std::string graphics = "1") {
  boardgen::DoorInfo info;
  info.port = std::move(port);
  info.firstName = std::move(firstName);
  info.lastName = std::move(lastName);
  info.graphics = std::move(graphics);
  return boardgen::TextFile(boardgen::DoorInfoLines(info));
}

// The names are in capitals here, while the USERON.BBS records hold "Ann Smith". The match
// therefore depends on the record's name being raised to capitals, and the drop file's name is
// compared as it stands.
const std::string kAnnAtConsole = Drop("COM0", "ANN", "SMITH");

/// Node 1 and 2 unused (node 2 marked as a remote line), Ann Smith on node 3.
Bytes ThreeNodes() { return boardgen::UserOnFile({{"", 1, 0}, {"", 2, 1}, {"Ann Smith", 3, 0}}); }

// Cuts one fixed-size record out of a file image. The index counts from 0, so node 3 is index 2
// and, with 214-byte records, starts at byte 428. There is no range check: the file must hold at
// least (index + 1) * size bytes.
Bytes Record(const Bytes& file, std::size_t size, std::size_t index) {
  const auto first = file.begin() + static_cast<std::ptrdiff_t>(index * size);
  return Bytes(first, first + static_cast<std::ptrdiff_t>(size));
}

// Copies a fixed-size record of the Context into Bytes, so that it can be compared with what
// boardgen produces. N is deduced, which lets one helper serve records of different sizes.
template <std::size_t N>
Bytes Held(const std::array<std::uint8_t, N>& record) {
  return Bytes(record.begin(), record.end());
}

/// count records of a status file, each with its own pattern.
Bytes StatusFile(FileKind kind, std::size_t count, std::size_t partialBytes = 0) {
  // A count of 0 with some partial bytes gives a file shorter than one record, and a count of 0
  // without them gives an empty file.
  Bytes file;
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes record = boardgen::StatusRecord(kind, i);
    file.insert(file.end(), record.begin(), record.end());
  }
  // The cut-off tail takes the pattern numbered count, the next one in the sequence. For example,
  // count 2 and 50 partial bytes give patterns 0 and 1 in full and the first 50 bytes of pattern
  // 2. partialBytes must not exceed the size of one record.
  const Bytes tail = boardgen::StatusRecord(kind, count);
  file.insert(file.end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(partialBytes));
  return file;
}

// Counts the opens that the host logged for paths ending in this name, whatever the directory. The
// comparison is case-sensitive.
int OpensOf(const TestHost& host, std::string_view name) {
  return static_cast<int>(std::count_if(host.files.recordFilesOpened.begin(), host.files.recordFilesOpened.end(),
                                        [&](const std::string& path) { return path.ends_with(name); }));
}

// --- The drop file, the /N: option and the USERON.BBS scan ---------------

struct DoorCase {
  // The rows use designated initialisers, which must follow the order of declaration, so moving a
  // member here breaks the table.
  std::string name{};
  std::optional<std::string> dropHere{};    ///< DORINFO1.DEF in the current directory
  std::optional<std::string> dropSystem{};  ///< DORINFO1.DEF in C:\RA
  std::vector<std::string> parameters{};
  // Rows that say nothing get the three-node file; std::nullopt means that no USERON.BBS is
  // written.
  std::optional<Bytes> userOn = ThreeNodes();
  // The expected node number, where 0 means that neither the option nor the scan gave one. It is
  // signed, because "/N:-3" is expected to come out as -3.
  std::int16_t node = 0;
  bool localLogon = true;
  std::uint8_t graphics = 0;
  // True only where the start-up's final read of the record for the settled node succeeds. A name
  // match during the scan is not enough by itself.
  bool userOnFound = false;
  /// The USERON.BBS record held at the end (the last one read; a failed
  /// read leaves it); none: never filled.
  std::optional<std::size_t> userOnRecord{};
  /// Opens of USERON.BBS: one per scan step, and the start-up's own read.
  int userOnOpens = 1;
};

// GoogleTest uses this to print the parameter in failure messages, which keeps them down to the
// case name instead of a dump of the whole row.
std::ostream& operator<<(std::ostream& out, const DoorCase& c) { return out << c.name; }

class DoorInfoTest : public testing::TestWithParam<DoorCase> {};

// One body covers the drop file, the /N: option and the scan, because they settle the same fields
// together. The number of opens of USERON.BBS shows which path was taken: 1 means that no scan
// ran, and more means one open per scan step plus the final read.
TEST_P(DoorInfoTest, SettlesNodeLocalLogonAndGraphics) {
  const DoorCase& c = GetParam();
  TestBoard board;
  board.WriteMinimalBoard();
  // WORK is the current directory of the test host and RA is C:\RA, so a row can fill either place
  // or both to show which one wins.
  if (c.dropHere) board.Write("WORK/DORINFO1.DEF", *c.dropHere);
  if (c.dropSystem) board.Write("RA/DORINFO1.DEF", *c.dropSystem);
  if (c.userOn) board.Write("RA/USERON.BBS", *c.userOn);
  board.Host().process.parameters = c.parameters;

  Context context;
  // Exit code 0 together with empty output shows that the start-up went through quietly, even in
  // the rows where USERON.BBS is missing or the final read fails.
  EXPECT_EQ(board.Run([&](host::Runtime& runtime) { racontext::InitContext(runtime, context); }), 0);
  EXPECT_EQ(board.Host().console.output, "");
  EXPECT_EQ(context.NodeNumber, c.node);
  EXPECT_EQ(context.LocalLogon, c.localLogon);
  EXPECT_EQ(context.GraphicsMode, c.graphics);
  EXPECT_EQ(context.UserOnFound, c.userOnFound);
  // A row without a record expects 214 zero bytes, meaning that no read filled the field. A row
  // that names a record must also have a userOn file, because the optional is dereferenced here
  // without a check.
  const Bytes expected = c.userOnRecord ? Record(*c.userOn, 214, *c.userOnRecord) : Bytes(214, 0);
  EXPECT_TRUE(harness::BytesEqual(expected, Held(context.UserOnRecord)));
  EXPECT_EQ(OpensOf(board.Host(), "USERON.BBS"), c.userOnOpens);
}

/// Ann Smith, in the drop file of the current directory, found by the
/// scan in the third record: node 3 after three steps.
DoorCase AnnFound(std::string name, std::string drop = kAnnAtConsole, std::vector<std::string> parameters = {}) {
  // The open count of 4 is three scan steps, for nodes 1, 2 and 3, plus the final read of node 3.
  // Record index 2 is that same third record. Callers may change the drop file or the parameters,
  // as long as the scan still ends at Ann.
  return {.name = std::move(name),
          .dropHere = std::move(drop),
          .parameters = std::move(parameters),
          .node = 3,
          .graphics = 1,
          .userOnFound = true,
          .userOnRecord = 2,
          .userOnOpens = 4};
}

// Varies the port alone. Just the exact text "COM0" gives a local logon; small letters or a
// trailing blank already count as remote. The scan result stays that of AnnFound, so the port has
// no influence on the node.
DoorCase Port(std::string name, std::string port, bool localLogon) {
  DoorCase c = AnnFound(std::move(name), Drop(std::move(port), "ANN", "SMITH"));
  c.localLogon = localLogon;
  return c;
}

// Varies the tenth line of the drop file. Values 1 to 3 are taken over and anything else gives 0.
// The number is cut to 16 bits first, so "65537" becomes 1. A leading blank and "$" for
// hexadecimal are accepted, while a trailing blank spoils the number and gives 0.
DoorCase Graphics(std::string name, std::string line10, std::uint8_t graphics) {
  DoorCase c = AnnFound(std::move(name), Drop("COM0", "ANN", "SMITH", std::move(line10)));
  c.graphics = graphics;
  return c;
}

// Expects a node taken straight from the command line. The nodes used with this helper (5, 6, 7,
// 12 and -3) have no record in the three-node file, so the one final read fails: UserOnFound stays
// false, the record stays zero and the open count keeps its default of 1.
DoorCase NodeOption(std::string name, std::vector<std::string> parameters, std::int16_t node) {
  return {.name = std::move(name),
          .dropHere = kAnnAtConsole,
          .parameters = std::move(parameters),
          .node = node,
          .graphics = 1};
}

// Expects the parameters to leave the node at 0, so that the scan runs and finds Ann on node 3 as
// if no option had been given. In "A:/N:7" the first colon does not follow "/N", and the empty
// "/N:" resets the 5 that came before it.
DoorCase ScannedAfterAll(std::string name, std::vector<std::string> parameters) {
  return AnnFound(std::move(name), kAnnAtConsole, std::move(parameters));
}

/// count users named "USER n", with Ann Smith on node 9 in record index.
Bytes ManyUsersWithAnnAt(std::size_t count, std::size_t index) {
  // The filler users have node 0 and names that do not match, so each of them costs one scan step.
  // With Ann at index 254 she is found at step 255, and the final read makes 256 opens. That read
  // fetches node 9, which is why index 8 is the record held and not Ann's own.
  std::vector<boardgen::UserOn> users;
  for (std::size_t i = 0; i < count; ++i) users.push_back({"USER " + std::to_string(i), 0, 0});
  // The index must be below count. With index 255 she is beyond the reach of the one-byte counter:
  // 255 records are read, the step that wraps to 0 opens the file and fails, and the final read
  // for node 0 fails as well. That makes 257 opens, with index 254 still held.
  users[index] = {"Ann Smith", 9, 0};
  return boardgen::UserOnFile(users);
}

/// A record whose name length byte says 255: the name is read only up to
/// offset 71, so the 71 characters there still match; Ann's is record 5.
Bytes DamagedNameLength() {
  // Five records are needed because the matching record names node 5, and the final read then has
  // to find a record at index 4.
  std::vector<Bytes> records;
  for (std::size_t i = 0; i < 5; ++i) records.push_back(boardgen::UserOnRecord({"", 0, 0}, i));
  // 35 letters, a blank and 35 letters make 71 characters, which fill the name from offset 1 to
  // offset 71. The row's drop file uses the same two halves as first and last name.
  records[0] = boardgen::UserOnRecord({std::string(35, 'A') + " " + std::string(35, 'B'), 5, 0}, 0);
  // Offset 0 is the length byte. It is overwritten after the record is built, so the 71 characters
  // stay in place and only the stated length is wrong.
  boardgen::Patch(records[0], 0, {255});
  Bytes file;
  for (const Bytes& record : records) file.insert(file.end(), record.begin(), record.end());
  return file;
}

// In the scan rows the record held at the end belongs to the node found, not to the place where
// the name matched: a match in the fifth record that names node 7 leaves index 6 held after 5 + 1
// opens. A match on node 0 does not stop the scan, but its remote mark sticks even if a later
// match has mark 0. The mark 256 has a zero low byte, so this row also fails if just that byte is
// tested.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoorInfoTest,
    testing::Values(
        DoorCase{.name = "NoDropFileIgnoresTheCommandLine", .parameters = {"/N:5"}},
        DoorCase{.name = "DropFileInSystemDirectory",
                 .dropSystem = kAnnAtConsole,
                 .node = 3,
                 .graphics = 1,
                 .userOnFound = true,
                 .userOnRecord = 2,
                 .userOnOpens = 4},
        [] {
          DoorCase c = AnnFound("DropFileInCurrentDirectoryWins");
          // Port, name and graphics all differ from the file in the current directory, so a mix of
          // the two files would show up in at least one expected value.
          c.dropSystem = Drop("COM2", "BOB", "JONES", "3");
          return c;
        }(),
        Port("PortCom0", "COM0", true), Port("PortCom0InSmallLetters", "com0", false),
        Port("PortCom0AndABlank", "COM0 ", false), Port("PortCom2", "COM2", false),
        // Lines 7 to 10 read empty: the caller's name is one blank, which a
        // record named " " matches.
        DoorCase{.name = "SixLinesOnly",
                 .dropHere = "HARBOUR LIGHT BBS\r\nSAM\r\nOPERATOR\r\nCOM0\r\n0 BAUD,N,8,1\r\n 0\r\n",
                 .userOn = boardgen::UserOnFile({{"", 1, 0}, {" ", 4, 0}, {"", 3, 0}, {"", 4, 0}}),
                 .node = 4,
                 .userOnFound = true,
                 .userOnRecord = 3,
                 .userOnOpens = 3},
        Graphics("Graphics1", "1", 1), Graphics("Graphics2", "2", 2), Graphics("Graphics3", "3", 3),
        Graphics("Graphics4", "4", 0), Graphics("Graphics0", "0", 0), Graphics("GraphicsAnsi", "ANSI", 0),
        Graphics("GraphicsTwoAndBlank", "2 ", 0), Graphics("GraphicsBlankAndThree", " 3", 3),
        Graphics("GraphicsHex", "$2", 2), Graphics("GraphicsLow16Bits", "65537", 1),
        Graphics("GraphicsNegative", "-1", 0), Graphics("GraphicsEmpty", "", 0),
        NodeOption("OptionSmallLetters", {"/n:7"}, 7), NodeOption("OptionCapitals", {"/N:7"}, 7),
        NodeOption("OptionInsideAParameter", {"X/N:7"}, 7), NodeOption("OptionHex", {"/N:$C"}, 12),
        NodeOption("OptionLow16Bits", {"/N:65543"}, 7), NodeOption("OptionNegative", {"/N:-3"}, -3),
        NodeOption("LaterParameterWithoutOption", {"/N:5", "/X:9"}, 5),
        NodeOption("LaterOptionOverrides", {"/N:5", "/N:6"}, 6),
        ScannedAfterAll("FirstColonBeforeTheOption", {"A:/N:7"}),
        ScannedAfterAll("LaterEmptyOptionGivesZero", {"/N:5", "/N:"}), ScannedAfterAll("OptionNotANumber", {"/N:7x"}),
        // Only the scan looks at RemoteMark: node 2's mark leaves the caller local.
        DoorCase{.name = "OptionSkipsTheScan",
                 .dropHere = kAnnAtConsole,
                 .parameters = {"/N:2"},
                 .node = 2,
                 .graphics = 1,
                 .userOnFound = true,
                 .userOnRecord = 1},
        ScannedAfterAll("ScanFindsTheCallerInTheThirdRecord", {}),
        DoorCase{.name = "CallerInSmallLettersMatchesNothing",
                 .dropHere = Drop("COM0", "Ann", "Smith"),
                 .graphics = 1,
                 .userOnRecord = 2,
                 .userOnOpens = 5},
        DoorCase{.name = "NoRecordMatches",
                 .dropHere = Drop("COM0", "NOBODY", "HERE"),
                 .graphics = 1,
                 .userOnRecord = 2,
                 .userOnOpens = 5},
        DoorCase{
            .name = "NoUserOnFile", .dropHere = kAnnAtConsole, .userOn = std::nullopt, .graphics = 1, .userOnOpens = 0},
        DoorCase{.name = "FifthRecordNamesNode7",
                 .dropHere = kAnnAtConsole,
                 .userOn = boardgen::UserOnFile({{"", 1, 0},
                                                 {"", 2, 0},
                                                 {"Bob Jones", 3, 0},
                                                 {"", 4, 0},
                                                 {"Ann Smith", 7, 0},
                                                 {"", 6, 0},
                                                 {"Carl Moss", 7, 0}}),
                 .node = 7,
                 .graphics = 1,
                 .userOnFound = true,
                 .userOnRecord = 6,
                 .userOnOpens = 6},
        DoorCase{.name = "RemoteMarkOfTheMatch",
                 .dropHere = kAnnAtConsole,
                 .userOn = boardgen::UserOnFile({{"Ann Smith", 2, 1}, {"", 2, 0}}),
                 .node = 2,
                 .localLogon = false,
                 .graphics = 1,
                 .userOnFound = true,
                 .userOnRecord = 1,
                 .userOnOpens = 2},
        DoorCase{.name = "MatchOnNodeZeroMarksRemoteAndGoesOn",
                 .dropHere = kAnnAtConsole,
                 .userOn = boardgen::UserOnFile({{"Ann Smith", 0, 256}, {"Ann Smith", 2, 0}}),
                 .node = 2,
                 .localLogon = false,
                 .graphics = 1,
                 .userOnFound = true,
                 .userOnRecord = 1,
                 .userOnOpens = 3},
        DoorCase{.name = "CounterReachesRecord255",
                 .dropHere = kAnnAtConsole,
                 .userOn = ManyUsersWithAnnAt(300, 254),
                 .node = 9,
                 .graphics = 1,
                 .userOnFound = true,
                 .userOnRecord = 8,
                 .userOnOpens = 256},
        // Record 256 would be node 0: the scan ends before it.
        DoorCase{.name = "CounterWrapsBeforeRecord256",
                 .dropHere = kAnnAtConsole,
                 .userOn = ManyUsersWithAnnAt(300, 255),
                 .graphics = 1,
                 .userOnRecord = 254,
                 .userOnOpens = 257},
        DoorCase{.name = "DamagedNameLengthReadsUpToOffset71",
                 .dropHere = Drop("COM0", std::string(35, 'A'), std::string(35, 'B')),
                 .userOn = DamagedNameLength(),
                 .node = 5,
                 .graphics = 1,
                 .userOnFound = true,
                 .userOnRecord = 4,
                 .userOnOpens = 2}),
    [](const testing::TestParamInfo<DoorCase>& info) { return info.param.name; });

// --- The status files and their found flags ------------------------------

struct Found {
  // False by default because the common arrangement writes no USERON.BBS. The other flags start as
  // true because WriteStatusFiles supplies those files.
  bool userOn = false;
  bool lastCall = true;
  bool sysInfo = true;
  bool timeLog = true;
  bool exitInfo = true;
};

// The three optional records are compared only when a row sets them, so rows about short files can
// check the flag without stating what the record holds after a failed read.
struct StatusCase {
  std::string name{};
  std::function<void(TestBoard&)> arrange{};
  Found found{};
  std::optional<Bytes> lastCallRecord{};
  std::optional<Bytes> timeLogRecord{};
  std::optional<Bytes> exitInfoRecord{};
};

std::ostream& operator<<(std::ostream& out, const StatusCase& c) { return out << c.name; }

/// An arrangement that writes one file.
std::function<void(TestBoard&)> Writes(std::string relative, Bytes bytes) {
  // Both values are moved into the closure, which therefore owns its data. The tables are built
  // long before the tests run, so a reference to the arguments would dangle by then.
  return [relative = std::move(relative), bytes = std::move(bytes)](TestBoard& board) { board.Write(relative, bytes); };
}

/// One record each of the optional status files, in C:\RA.
void WriteStatusFiles(TestBoard& board) {
  // The four files use pattern 0. A row that writes pattern 1 or 2 elsewhere can thus tell from
  // the bytes which file or record was read.
  board.Write("RA/LASTCALL.BBS", StatusFile(FileKind::kLastCall, 1));
  board.Write("RA/SYSINFO.BBS", StatusFile(FileKind::kSysInfo, 1));
  board.Write("RA/TIMELOG.BBS", StatusFile(FileKind::kTimeLog, 1));
  board.Write("RA/EXITINFO.BBS", StatusFile(FileKind::kExitInfo, 1));
}

class StatusFileTest : public testing::TestWithParam<StatusCase> {};

// Checks two different meanings of "found". For LASTCALL, SYSINFO, TIMELOG and EXITINFO the flag
// says that the file exists, even if it is empty or too short. For USERON.BBS it takes a complete
// record of the node.
TEST_P(StatusFileTest, SetsFoundFlagsAndRecords) {
  const StatusCase& c = GetParam();
  TestBoard board;
  board.WriteMinimalBoard();
  WriteStatusFiles(board);
  // Runs after the default files are written, so that a row can overwrite or remove them.
  c.arrange(board);

  Context context;
  EXPECT_EQ(board.Run([&](host::Runtime& runtime) { racontext::InitContext(runtime, context); }), 0);
  // Warnings are silent while the start-up runs.
  EXPECT_EQ(board.Host().console.output, "");
  EXPECT_EQ(context.UserOnFound, c.found.userOn);
  EXPECT_EQ(context.LastCallFound, c.found.lastCall);
  EXPECT_EQ(context.SysInfoFound, c.found.sysInfo);
  EXPECT_EQ(context.TimeLogFound, c.found.timeLog);
  EXPECT_EQ(context.ExitInfoFound, c.found.exitInfo);
  if (c.lastCallRecord) {
    EXPECT_TRUE(harness::BytesEqual(*c.lastCallRecord, Held(context.LastCallRecord)));
  }
  if (c.timeLogRecord) {
    EXPECT_TRUE(harness::BytesEqual(*c.timeLogRecord, Held(context.TimeLogRecord)));
  }
  if (c.exitInfoRecord) {
    EXPECT_TRUE(harness::BytesEqual(*c.exitInfoRecord, Held(context.ExitInfoRecord)));
  }
}

// LASTCALL.BBS is read through to its end, so three records leave pattern 2 in the Context, and an
// empty file leaves the 118 zero bytes untouched. TIMELOG.BBS and EXITINFO.BBS are looked for in
// the current directory first; those rows write pattern 1 there, against pattern 0 in C:\RA.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusFileTest,
    testing::Values(StatusCase{.name = "EveryFileHoldsOneRecord",
                               .arrange = [](TestBoard&) {},
                               .lastCallRecord = boardgen::StatusRecord(FileKind::kLastCall, 0),
                               .timeLogRecord = boardgen::StatusRecord(FileKind::kTimeLog, 0),
                               .exitInfoRecord = boardgen::StatusRecord(FileKind::kExitInfo, 0)},
                    StatusCase{
                        .name = "OptionalFilesMissing",
                        .arrange =
                            [](TestBoard& board) {
                              for (const char* name : {"LASTCALL.BBS", "SYSINFO.BBS", "TIMELOG.BBS", "EXITINFO.BBS"}) {
                                std::filesystem::remove(board.HostPath(std::string("RA/") + name));
                              }
                            },
                        .found = {.lastCall = false, .sysInfo = false, .timeLog = false, .exitInfo = false}},
                    StatusCase{.name = "LastCallKeepsTheLastOfThreeRecords",
                               .arrange = Writes("RA/LASTCALL.BBS", StatusFile(FileKind::kLastCall, 3)),
                               .lastCallRecord = boardgen::StatusRecord(FileKind::kLastCall, 2)},
                    StatusCase{.name = "EmptyLastCallIsFoundAndLeavesTheRecord",
                               .arrange = Writes("RA/LASTCALL.BBS", Bytes{}),
                               .lastCallRecord = Bytes(118, 0)},
                    StatusCase{.name = "LastCallWithPartialLastRecordStaysFound",
                               .arrange = Writes("RA/LASTCALL.BBS", StatusFile(FileKind::kLastCall, 2, 50))},
                    StatusCase{.name = "ShortSysInfoStaysFound",
                               .arrange = Writes("RA/SYSINFO.BBS", StatusFile(FileKind::kSysInfo, 0, 100))},
                    StatusCase{.name = "TimeLogInCurrentDirectoryWins",
                               .arrange = Writes("WORK/TIMELOG.BBS", boardgen::StatusRecord(FileKind::kTimeLog, 1)),
                               .timeLogRecord = boardgen::StatusRecord(FileKind::kTimeLog, 1)},
                    StatusCase{.name = "ExitInfoInCurrentDirectoryWins",
                               .arrange = Writes("WORK/EXITINFO.BBS", boardgen::StatusRecord(FileKind::kExitInfo, 1)),
                               .exitInfoRecord = boardgen::StatusRecord(FileKind::kExitInfo, 1)},
                    StatusCase{.name = "ExitInfoOnlyInCurrentDirectory",
                               .arrange =
                                   [](TestBoard& board) {
                                     // The default copy in C:\RA has to go, otherwise the row
                                     // could not show that the file in the current directory is
                                     // enough by itself.
                                     std::filesystem::remove(board.HostPath("RA/EXITINFO.BBS"));
                                     board.Write("WORK/EXITINFO.BBS", boardgen::StatusRecord(FileKind::kExitInfo, 1));
                                   },
                               .exitInfoRecord = boardgen::StatusRecord(FileKind::kExitInfo, 1)},
                    StatusCase{.name = "ShortExitInfoStaysFound",
                               .arrange = Writes("RA/EXITINFO.BBS", StatusFile(FileKind::kExitInfo, 0, 2362))},
                    StatusCase{.name = "UserOnFoundOnlyWithItsRecord",
                               .arrange =
                                   [](TestBoard& board) {
                                     // The drop file is needed for the option below to count,
                                     // since without one the command line is ignored.
                                     board.Write("WORK/DORINFO1.DEF", kAnnAtConsole);
                                     board.Write("RA/USERON.BBS", ThreeNodes());
                                     board.Host().process.parameters = {"/N:3"};
                                   },
                               .found = {.userOn = true}},
                    StatusCase{.name = "ShortUserOnIsNotFound",
                               .arrange =
                                   [](TestBoard& board) {
                                     board.Write("WORK/DORINFO1.DEF", kAnnAtConsole);
                                     // 100 bytes are fewer than the 214 of one record, so the read
                                     // for node 1 fails and the flag stays false although the file
                                     // exists.
                                     board.Write("RA/USERON.BBS", Bytes(100, 'u'));
                                     board.Host().process.parameters = {"/N:1"};
                                   }}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// Starts from a Context with wrong values already in it, to show that InitContext sets these
// fields itself and does not rely on a fresh object.
TEST(InitContextTest, FillsTheWholeState) {
  TestBoard board;
  boardgen::Config config;
  config.systemName = "Harbour Light";
  config.sysopName = "Sam Operator";
  // The configured log name is there to show that the start-up does not turn it into LogFilePath,
  // which is expected to be empty below.
  config.logFileName = "RA.LOG";
  board.WriteMinimalBoard(config);
  // The trailing backslash is expected to be dropped, giving "C:\RA", so that file names can be
  // appended with a separator of their own.
  board.Host().process.environment["RA"] = "C:\\RA\\";

  Context context;
  // The opposite of the value expected after the start-up, as is FirstEntry below. With the final
  // values set here, a missing assignment would go unnoticed.
  context.StartingUp = true;
  context.FirstEntry = false;
  context.LogFilePath = "stale";
  context.GraphicsMode = 3;
  context.LogProgramName = "stale";
  EXPECT_EQ(board.Run([&](host::Runtime& runtime) { racontext::InitContext(runtime, context); }), 0);

  EXPECT_EQ(context.SystemPath, "C:\\RA");
  EXPECT_TRUE(harness::BytesEqual(boardgen::ConfigRecord(config), Held(context.ConfigRecord.bytes)));
  EXPECT_TRUE(harness::BytesEqual(boardgen::StatusRecord(FileKind::kModem), Held(context.ModemRecord)));
  EXPECT_FALSE(context.StartingUp);
  EXPECT_TRUE(context.FirstEntry);
  EXPECT_EQ(context.LogFilePath, "");
  EXPECT_EQ(context.LogProgramName, "");
  EXPECT_EQ(context.GraphicsMode, 0);
  // One table serves months and weekdays. Index 0 is blank, 1 to 12 are the months, and weekdays
  // follow from 13 for Sunday to 19 for Saturday; "Dec " is at 12 and "Wed " at 16. The trailing
  // blank is part of each name.
  const std::array<std::string, 20> names = {"",     "Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                             "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec ", "Sun ",
                                             "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", "Sat "};
  EXPECT_EQ(context.MonthDayNames, names);
}

// With RA set to a single backslash, dropping the trailing one leaves an empty SystemPath. The
// separator put before a file name then makes the path start at the root of the drive.
TEST(InitContextTest, OneBackslashLooksInTheRootOfTheCurrentDrive) {
  TestBoard board;
  boardgen::Config config;
  config.sysopName = "Sam Operator";
  // The board goes straight into the root directory instead of its RA subdirectory, because that
  // is where the empty path has to lead.
  boardgen::WriteBoard(board.Root(), board.HostPath("FDB"), config, {});
  // Patterns 3 and 2 differ from the default pattern, so the comparisons below prove that these
  // very files were read.
  board.Write("MODEM.RA", boardgen::StatusRecord(FileKind::kModem, 3));
  board.Write("SYSINFO.BBS", boardgen::StatusRecord(FileKind::kSysInfo, 2));
  board.Host().process.environment["RA"] = "\\";

  Context context;
  EXPECT_EQ(board.Run([&](host::Runtime& runtime) { racontext::InitContext(runtime, context); }), 0);
  EXPECT_EQ(context.SystemPath, "");
  EXPECT_TRUE(harness::BytesEqual(boardgen::ConfigRecord(config), Held(context.ConfigRecord.bytes)));
  EXPECT_TRUE(harness::BytesEqual(boardgen::StatusRecord(FileKind::kModem, 3), Held(context.ModemRecord)));
  EXPECT_TRUE(context.SysInfoFound);
  EXPECT_TRUE(harness::BytesEqual(boardgen::StatusRecord(FileKind::kSysInfo, 2), Held(context.SysInfoRecord)));
  // No LASTCALL.BBS was written to the root, so the flag also shows that the lookup did not fall
  // back to another directory.
  EXPECT_FALSE(context.LastCallFound);
}

// --- Fatal stops of the start-up -----------------------------------------

struct FatalCase {
  // The rows of this table are initialised by position, so the order of these four members is
  // fixed by the table.
  std::string name{};
  std::function<void(TestBoard&)> arrange{};
  // 1 goes with an error box that the start-up shows itself, and 5 with a runtime error for denied
  // access.
  int exitCode{};
  std::string output{};
};

std::ostream& operator<<(std::ostream& out, const FatalCase& c) { return out << c.name; }

class StartUpFailureTest : public testing::TestWithParam<FatalCase> {};

// The default board is complete, so the row's own change is the sole reason for the stop. Both the
// exit code and the exact text are compared, which tells an orderly stop from a runtime error.
TEST_P(StartUpFailureTest, EndsTheProgram) {
  const FatalCase& c = GetParam();
  TestBoard board;
  board.WriteMinimalBoard();
  WriteStatusFiles(board);
  c.arrange(board);
  // Taken after the arrangement, so that the comparison at the end covers just what the start-up
  // did: a failed start must not create, change or remove a file.
  const harness::Tree before = harness::Snapshot(board.Root());

  Context context;
  EXPECT_EQ(board.Run([&](host::Runtime& runtime) { racontext::InitContext(runtime, context); }), c.exitCode);
  // The place in a runtime error message is masked, because the address is not something that a
  // row can state in advance.
  EXPECT_EQ(MaskPlace(board.Host().console.output), c.output);
  EXPECT_TRUE(harness::TreesEqual(before, harness::Snapshot(board.Root())));
}

// The text as it looks after MaskPlace, with letters standing in for the segment and offset.
const std::string kAccessDenied = "Runtime error 005 at SSSS:OOOO.\n";

void ReadOnly(TestBoard& board, const std::string& relative) { harness::SetReadOnly(board.HostPath(relative), true); }

// The same cause can end in two ways. A CONFIG.RA that cannot be opened gives an error box and
// exit code 1, while a refused MODEM.RA or status file ends with runtime error 5. A missing status
// file is no reason to stop, but one that exists and is refused is.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpFailureTest,
    testing::Values(
        FatalCase{"RaMissing", [](TestBoard& board) { board.Host().process.environment.erase("RA"); }, 1,
                  ErrorBox("Could not find RA environment variable.")},
        FatalCase{"RaEmpty", [](TestBoard& board) { board.Host().process.environment["RA"] = ""; }, 1,
                  ErrorBox("Could not find RA environment variable.")},
        FatalCase{"ConfigMissing", [](TestBoard& board) { std::filesystem::remove(board.HostPath("RA/CONFIG.RA")); }, 1,
                  ErrorBox("Could not find CONFIG.RA")},
        FatalCase{"ConfigShort",
                  [](TestBoard& board) {
                    Bytes config = boardgen::ConfigRecord({});
                    // One byte short is the closest case to a complete record, so it catches a
                    // read that accepts a partial one.
                    config.pop_back();
                    board.Write("RA/CONFIG.RA", config);
                  },
                  1, ErrorBox("Trouble reading CONFIG.RA")},
        FatalCase{"ConfigRefused", [](TestBoard& board) { ReadOnly(board, "RA/CONFIG.RA"); }, 1,
                  ErrorBox("Trouble reading CONFIG.RA")},
        FatalCase{"ModemMissing", [](TestBoard& board) { std::filesystem::remove(board.HostPath("RA/MODEM.RA")); }, 1,
                  ErrorBox("Could not find MODEM.RA")},
        FatalCase{"ModemShort", Writes("RA/MODEM.RA", StatusFile(FileKind::kModem, 0, 1158)), 1,
                  ErrorBox("Trouble reading MODEM.RA")},
        FatalCase{"ModemEmpty", Writes("RA/MODEM.RA", Bytes{}), 1, ErrorBox("Trouble reading MODEM.RA")},
        FatalCase{"ModemRefused", [](TestBoard& board) { ReadOnly(board, "RA/MODEM.RA"); }, 5, kAccessDenied},
        FatalCase{"UserOnRefused",
                  [](TestBoard& board) {
                    board.Write("RA/USERON.BBS", ThreeNodes());
                    ReadOnly(board, "RA/USERON.BBS");
                  },
                  5, kAccessDenied},
        FatalCase{"LastCallRefused", [](TestBoard& board) { ReadOnly(board, "RA/LASTCALL.BBS"); }, 5, kAccessDenied},
        FatalCase{"SysInfoIsADirectory",
                  [](TestBoard& board) {
                    std::filesystem::remove(board.HostPath("RA/SYSINFO.BBS"));
                    // A directory under the file's name is present but cannot be opened as a file,
                    // so it counts as denied access and not as a missing file.
                    std::filesystem::create_directory(board.HostPath("RA/SYSINFO.BBS"));
                  },
                  5, kAccessDenied},
        FatalCase{"TimeLogInCurrentDirectoryRefused",
                  [](TestBoard& board) {
                    // C:\RA holds a usable TIMELOG.BBS in this row too. The stop shows that the
                    // file in the current directory is chosen by its presence, with no second try
                    // elsewhere.
                    board.Write("WORK/TIMELOG.BBS", boardgen::StatusRecord(FileKind::kTimeLog));
                    ReadOnly(board, "WORK/TIMELOG.BBS");
                  },
                  5, kAccessDenied},
        FatalCase{"ExitInfoRefused", [](TestBoard& board) { ReadOnly(board, "RA/EXITINFO.BBS"); }, 5, kAccessDenied},
        // The drop file is read before CONFIG.RA is looked for.
        FatalCase{"DropFileUnreadableBeforeConfig",
                  [](TestBoard& board) {
                    std::filesystem::create_directory(board.HostPath("WORK/DORINFO1.DEF"));
                    // Two faults are set up so that the result reveals the order: if CONFIG.RA
                    // were looked for first, the row would end with exit code 1 and an error box
                    // instead of 5.
                    std::filesystem::remove(board.HostPath("RA/CONFIG.RA"));
                  },
                  5, kAccessDenied}),
    [](const testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

// --- Warnings --------------------------------------------------------------

TEST(WarningTest, SilentWhileStartingUp) {
  TestBoard board;
  Context context;
  // Set by hand because InitContext is not called here, and that routine would leave it false.
  context.StartingUp = true;
  EXPECT_EQ(board.Run([&](host::Runtime& runtime) { racontext::Warning(runtime, context, "Could not find X"); }), 0);
  EXPECT_EQ(board.Host().console.output, "");
}

struct WarningCase {
  std::string name{};
  std::function<void(TestBoard&)> arrange{};
  // The reader under test, called in the same run after InitContext. Its expected output is in the
  // next member.
  std::function<void(host::Runtime&, Context&)> read{};
  std::string output{};
};

std::ostream& operator<<(std::ostream& out, const WarningCase& c) { return out << c.name; }

class ReaderWarningTest : public testing::TestWithParam<WarningCase> {};

// The full console form of a warning, with a blank line after it. Because the whole output is
// compared, an extra or missing newline makes a row fail.
std::string WarningText(std::string_view message) { return "\n ERROR - " + std::string(message) + "\n\n"; }

// A reader called after the start-up shows its warnings.
TEST_P(ReaderWarningTest, WritesTheWarningAfterTheStartUp) {
  const WarningCase& c = GetParam();
  TestBoard board;
  board.WriteMinimalBoard();
  c.arrange(board);
  Context context;
  EXPECT_EQ(board.Run([&](host::Runtime& runtime) {
    // Has to come first: it clears StartingUp, and until then warnings are swallowed. It meets the
    // same missing or short files itself but stays silent, so the output compared below comes from
    // the reader alone.
    racontext::InitContext(runtime, context);
    c.read(runtime, context);
  }),
            0);
  EXPECT_EQ(board.Host().console.output, c.output);
}

// A missing file gives "Could not find" and an existing one without a complete record "Trouble
// reading". Node 0 falls in the second group: the file is there, but no record belongs to that
// node. One stray byte after two full LASTCALL records is enough for a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderWarningTest,
    testing::Values(
        WarningCase{"UserOnMissing", [](TestBoard&) {},
                    [](host::Runtime& r, Context& c) { racontext::ReadUserOn(r, c, 1); },
                    WarningText("Could not find USERON.BBS")},
        WarningCase{"UserOnNodeZero", Writes("RA/USERON.BBS", ThreeNodes()),
                    [](host::Runtime& r, Context& c) { racontext::ReadUserOn(r, c, 0); },
                    WarningText("Trouble reading USERON.BBS")},
        WarningCase{"LastCallMissing", [](TestBoard&) {},
                    [](host::Runtime& r, Context& c) { racontext::ReadLastCall(r, c); },
                    WarningText("Could not find LASTCALL.BBS")},
        WarningCase{"LastCallEmpty", Writes("RA/LASTCALL.BBS", Bytes{}),
                    [](host::Runtime& r, Context& c) { racontext::ReadLastCall(r, c); },
                    WarningText("Trouble reading LASTCALL.BBS")},
        WarningCase{"LastCallPartialLastRecord", Writes("RA/LASTCALL.BBS", StatusFile(FileKind::kLastCall, 2, 1)),
                    [](host::Runtime& r, Context& c) { racontext::ReadLastCall(r, c); },
                    WarningText("Trouble reading LASTCALL.BBS")},
        WarningCase{"SysInfoShort", Writes("RA/SYSINFO.BBS", StatusFile(FileKind::kSysInfo, 0, 100)),
                    [](host::Runtime& r, Context& c) { racontext::ReadSysInfo(r, c); },
                    WarningText("Trouble reading SYSINFO.BBS")},
        WarningCase{"TimeLogMissing", [](TestBoard&) {},
                    [](host::Runtime& r, Context& c) { racontext::ReadTimeLog(r, c); },
                    WarningText("Could not find TIMELOG.BBS")},
        WarningCase{"ExitInfoMissingTwice", [](TestBoard&) {},
                    [](host::Runtime& r, Context& c) {
                      // Called twice to show that the warning is repeated for each call and not
                      // suppressed after the first.
                      racontext::ReadExitInfo(r, c);
                      racontext::ReadExitInfo(r, c);
                    },
                    WarningText("Could not find EXITINFO.BBS") + WarningText("Could not find EXITINFO.BBS")}),
    [](const testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

}  // namespace
}  // namespace racontext_test
