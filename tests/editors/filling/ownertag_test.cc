// ownertag end to end, in stream mode: the real executable on a generated
// board, with its whole console output, its exit code and every byte of
// every file compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "boardgen/boardgen.h"
#include "ownertag_board.h"
#include "harness/banner.h"
#include "harness/board.h"
#include "harness/console_text.h"
#include "harness/dry_run.h"
#include "harness/file_tree.h"
#include "harness/records.h"
#include "harness/run_program.h"

namespace {

using ownertag_test::Board;
using harness::ErrorBox;
using ownertag_test::Fills;
using ownertag_test::kSysop;

/// The banner as ownertag writes it: code page 437 bytes, or UTF-8 when the
/// locale says so.
std::string Banner(const std::string& locale = "C") {
  return harness::Banner(harness::Editor::kOwnertag,
                         locale == "C" ? harness::BannerBytes::kCodePage437 : harness::BannerBytes::kUtf8);
}

const std::string kUsage =
    "\n"
    "  Usage - OWNERTAG {/U:Lou_Draper} {/A:filearea(s)}\n"
    "\n"
    "    With no parameters, OWNERTAG will go through all areas changing\n"
    "   blank ownertags into the sysops name.  \n"
    "\n"
    "    Use of /U: will result in the ownertag be set to what follows \n"
    "   the colon with the underscores replaced by spaces.\n"
    "\n"
    "    Use of /A: will result in the area following the colon to be searched\n"
    "   and affected.\n"
    "\n";

/// The line that --help adds for --dry-run.
const std::string kDryRunHelp = "    --dry-run  to list the records that would change, writing nothing.\n";

std::string Status(int area, const std::string& name) {
  return "Processing Area : " + std::to_string(area) + " with name : " + name;
}

/// In stream mode each status text lands on a line of its own; the run's
/// closing line end ends the last one.
std::string Statuses(const std::vector<std::string>& statuses) {
  std::string text;
  for (const std::string& status : statuses) text += (text.empty() ? "" : "\n") + status;
  return text + "\n";
}

/// The status texts of the walk over every area in use: 2 is a vacant slot.
std::vector<std::string> WalkStatuses(const std::string& name) {
  std::vector<std::string> statuses;
  for (int area : {1, 3, 4, 5, 6, 7}) statuses.push_back(Status(area, name));
  return statuses;
}
std::string Walk(const std::string& name) { return Statuses(WalkStatuses(name)); }

/// The areas of the walk that hold empty uploaders (5 has no header file,
/// 7 an empty one).
Fills WalkFills(const std::string& name) { return {{1, name}, {3, name}, {4, name}, {6, name}}; }

/// The whole console output, the standard error (nothing, unless said), the
/// exit code.
void ExpectRun(const harness::RunResult& result, const std::string& output, int exitCode,
               const std::string& err = "") {
  EXPECT_EQ(harness::MaskPlace(result.out), output);
  // Windows words the cause of a stop in its own way.
  const bool stopped = result.out.find("Runtime error ") != std::string::npos ||
                       result.out.find(harness::ErrorBox("Trouble reading CONFIG.RA")) != std::string::npos;
  if (harness::UnderWine() && stopped && !err.empty()) {
    EXPECT_TRUE(harness::StopLineFits("ownertag", result.out, result.err));
  } else {
    EXPECT_EQ(result.err, err);
  }
  EXPECT_EQ(result.exitCode, exitCode);
}

/// The standard error of a stop at area 3's header file, refused for writing.
std::string ReadOnlyHeaderLine(const Board& board) {
  return "ownertag: D:\\RA\\FDB\\hdr\\fdb3.hdr (" + board.HeaderFile(3) +
         "): Permission denied (error 5); stopped with error 103\n";
}

harness::RunResult RunOwnertag(const Board& board, const std::vector<std::string>& args,
                               const harness::Environment& env) {
  return harness::RunProgram(OWNERTAG_EXE, args, env, board.WorkDir(), "");
}

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string output;  ///< what follows the banner
  Fills fills;
  std::string locale = "C";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OwnertagRun : public ::testing::TestWithParam<Case> {
 protected:
  Board board_;
};

TEST_P(OwnertagRun, GivesTheWholeOutputAndFillsOnlyTheseUploaders) {
  const Case& c = GetParam();
  if (c.locale != "C") SKIP_UNDER_WINE("the locale's UTF-8; redirected, Windows writes code page 437");
  const harness::RunResult result = RunOwnertag(board_, c.args, board_.Environment(c.locale));
  ExpectRun(result, Banner(c.locale) + c.output, 0);
  EXPECT_TRUE(harness::TreesEqual(board_.Filled(c.fills), board_.Snapshot()));
}

constexpr std::string_view kFortyCharacters = "Bartholomew_Featherstonehaugh-Smythe_III";
constexpr std::string_view kFortyShown = "Bartholomew Featherstonehaugh-Smythe III";
static_assert(kFortyCharacters.size() == 40 && kFortyShown.size() == 40);

INSTANTIATE_TEST_SUITE_P(
    CommandLines, OwnertagRun,
    ::testing::Values(
        Case{"TheRoadOfOneRun", {"/U:Lou_Draper", "/A:3"}, Statuses({Status(3, "Lou Draper")}), {{3, "Lou Draper"}}},
        Case{"NoParametersWalkEveryAreaWithTheSysopsName", {}, Walk(kSysop), WalkFills(kSysop)},
        Case{"NameAloneWalksEveryArea", {"/U:Lou_Draper"}, Walk("Lou Draper"), WalkFills("Lou Draper")},
        Case{"NameAfterTheAreaComesTooLate", {"/A:3", "/U:x"}, Statuses({Status(3, kSysop)}), {{3, kSysop}}},
        Case{"EachAreaWithTheNameBeforeIt",
             {"/U:Lou_Draper", "/A:3", "/U:Ann", "/A:4"},
             Statuses({Status(3, "Lou Draper"), Status(4, "Ann")}),
             {{3, "Lou Draper"}, {4, "Ann"}}},
        Case{"AreaTwice", {"/A:3", "/A:3"}, Statuses({Status(3, kSysop), Status(3, kSysop)}), {{3, kSysop}}},
        Case{"SecondVisitFindsNothingEmpty",
             {"/A:3", "/U:Ann", "/A:3"},
             Statuses({Status(3, kSysop), Status(3, "Ann")}),
             {{3, kSysop}}},
        Case{"HelpAlone", {"?"}, kUsage, {}},
        Case{"HelpAfterAnAreaChangesNothing", {"/A:3", "/?"}, kUsage, {}},
        Case{"AreaZeroNamesNoArea", {"/A:0"}, Walk(kSysop), WalkFills(kSysop)},
        Case{"AreaInHex", {"/a:$A"}, Statuses({Status(10, kSysop)}), {{10, kSysop}}},
        Case{"AreaKeepsItsLowSixteenBits", {"/A:70000"}, Statuses({Status(4464, kSysop)}), {{4464, kSysop}}},
        Case{"AreaMinusOne", {"/A:-1"}, Statuses({Status(65535, kSysop)}), {{65535, kSysop}}},
        Case{"AreaNotANumber", {"/A:x"}, Walk(kSysop), WalkFills(kSysop)},
        Case{"AreaEmpty", {"/A:"}, Walk(kSysop), WalkFills(kSysop)},
        Case{"OptionsInLowerCaseNameAsTyped",
             {"/u:lou_draper", "/a:3"},
             Statuses({Status(3, "lou draper")}),
             {{3, "lou draper"}}},
        Case{"OneArgumentWithABlank",
             {"/U:Lou Draper", "/A:3"},
             Statuses({Status(3, "Lou Draper")}),
             {{3, "Lou Draper"}}},
        Case{"FirstThreeCharactersDropped", {"X/U:Ann", "/A:3"}, Statuses({Status(3, ":Ann")}), {{3, ":Ann"}}},
        Case{"EmptyNameLeavesEmptyFieldsEmpty", {"/U:", "/A:3"}, Statuses({Status(3, "")}), {}},
        Case{"FortyCharacterNameShownWholeStoredAsThirtyFive",
             {"/U:" + std::string(kFortyCharacters), "/A:3"},
             Statuses({Status(3, std::string(kFortyShown))}),
             {{3, std::string(kFortyShown)}}},
        Case{"UnknownParameterIgnored", {"hello", "/A:3"}, Statuses({Status(3, kSysop)}), {{3, kSysop}}},
        Case{"VacantSlotNamedAsAnArea", {"/A:2"}, Statuses({Status(2, kSysop)}), {{2, kSysop}}},
        Case{"AreasWithoutRecordsShowOnlyTheirStatus",
             {"/A:5", "/A:7"},
             Statuses({Status(5, kSysop), Status(7, kSysop)}),
             {}},
        Case{"PartialRecordFailsAndTheRunGoesOn",
             {"/A:6", "/A:3"},
             Statuses({Status(6, kSysop), Status(3, kSysop)}),
             {{6, kSysop}, {3, kSysop}}},
        Case{"Utf8ParameterStoredInCodePage437",
             {"/U:M\u00FCller", "/A:3"},
             Statuses({Status(3, "M\u00FCller")}),
             {{3, "M\x81ller"}},
             "C.UTF-8"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// --help, -h, --version and "-" options come before the banner, RA and any
// file, so they change nothing on the board even with RA unset.
TEST(OwnertagLinuxParameters, AnsweredBeforeTheBannerAndChangeNothing) {
  const std::string kVersion = "ownertag 0.95\n";
  const std::string kHelp = kUsage + kDryRunHelp + "\n" + harness::HelpNeeds("ownertag", " /U:Lou_Draper /A:3");
  const std::string kTryHelp = "Try 'ownertag --help'.\n";
  auto unknown = [](const std::string& option) {
    return ErrorBox("Unknown option " + option + "; options start with /");
  };
  struct LinuxCase {
    std::vector<std::string> args;
    std::string output;
    int exitCode;
    std::string err = "";
  };
  for (const LinuxCase& c : std::vector<LinuxCase>{
           {{"--help"}, kHelp, 0},
           {{"-h"}, kHelp, 0},
           {{"/A:3", "--help"}, kHelp, 0},
           {{"--version", "-h"}, kHelp, 0},
           {{"-x", "-h"}, kHelp, 0},
           {{"--dry-run", "--help"}, kHelp, 0},
           {{"--version"}, kVersion, 0},
           {{"/A:3", "-x", "--version"}, kVersion, 0},
           {{"--dry-run", "--version"}, kVersion, 0},
           {{"--dry-run", "-x"}, unknown("-x"), 1, kTryHelp},
           {{"--Dry-Run"}, unknown("--Dry-Run"), 1, kTryHelp},
           {{"--dry-run=yes"}, unknown("--dry-run=yes"), 1, kTryHelp},
           {{"-x"}, unknown("-x"), 1, kTryHelp},
           {{"/A:3", "-all", "-y"}, unknown("-all"), 1, kTryHelp},
           {{"--HELP"}, unknown("--HELP"), 1, kTryHelp},
           {{"-"}, unknown("-"), 1, kTryHelp},
           {{"-/N:2"}, unknown("-/N:2"), 1, kTryHelp},
       }) {
    for (bool raSet : {true, false}) {
      SCOPED_TRACE(::testing::PrintToString(c.args) + (raSet ? " RA set" : " RA unset"));
      Board board;
      board.TakeBefore();
      harness::Environment env = board.Environment();
      if (!raSet) env.erase("RA");
      ExpectRun(RunOwnertag(board, c.args, env), c.output, c.exitCode, c.err);
      EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
    }
  }
}

// A "-" parameter that holds one of ownertag's options works as today.
TEST(OwnertagLinuxParameters, DashOptionsHoldingAnOptionWorkAsBefore) {
  for (const auto& [args, output, fills] : std::vector<std::tuple<std::vector<std::string>, std::string, Fills>>{
           {{"-?"}, kUsage, {}},
           // The first three characters go, so the name is ":Ann" and ":3"
           // names no area.
           {{"-/u:Ann", "-/a:3"}, Walk(":Ann"), WalkFills(":Ann")},
       }) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Board board;
    board.TakeBefore();
    ExpectRun(RunOwnertag(board, args, board.Environment()), Banner() + output, 0);
    EXPECT_TRUE(harness::TreesEqual(board.Filled(fills), board.Snapshot()));
  }
}

/// RA as given, or the system directory's host path, finds the board.
void ExpectSystemDirectoryFound(const std::optional<std::string>& ra) {
  SCOPED_TRACE(ra.value_or("(the host path)"));
  Board board;
  harness::Environment env = board.Environment();
  env["RA"] = ra ? *ra : board.HostPath("D/RA");
  const harness::RunResult result = RunOwnertag(board, {"/A:3"}, env);
  ExpectRun(result, Banner() + Statuses({Status(3, kSysop)}), 0);
  EXPECT_TRUE(harness::TreesEqual(board.Filled({{3, kSysop}}), board.Snapshot()));
}

TEST(OwnertagSystemDirectory, EveryFormOfItFindsTheSameFiles) {
  // One trailing backslash is removed; a second one, or a slash, leaves an
  // empty component, which the host passes over.
  for (const std::string& ra : std::vector<std::string>{"D:\\RA\\", "D:\\RA", "D:\\RA\\\\", "D:/RA/", "d:\\ra"}) {
    ExpectSystemDirectoryFound(ra);
  }
}

TEST(OwnertagSystemDirectory, AHostPathFindsTheSameFiles) {
  SKIP_UNDER_WINE("RA as a Linux path");
  ExpectSystemDirectoryFound(std::nullopt);
}

struct StartUpCase {
  std::string name;
  std::vector<std::string> args;
  std::optional<std::string> ra;  ///< nothing: RA unset
  std::vector<std::string> missing;
  std::string message;
  /// The standard error of a run on board; nothing: empty.
  std::function<std::string(const Board& board)> err{};
};

/// The hint beside "Could not locate CONFIG.RA": where it was looked for.
std::string NotFoundIn(const Board& board, const std::string& entry, const std::string& ra) {
  return "ownertag: CONFIG.RA not found in " + harness::ShownHostPath(board.HostPath(entry)) + " (RA=" + ra + ")\n";
}

void ExpectStartUpFailure(const StartUpCase& c) {
  SCOPED_TRACE(c.name);
  Board board;
  harness::Environment env = board.Environment();
  if (c.ra) {
    env["RA"] = *c.ra;
  } else {
    env.erase("RA");
  }
  for (const std::string& file : c.missing) std::filesystem::remove(board.HostPath(file));
  board.TakeBefore();
  const harness::RunResult result = RunOwnertag(board, c.args, env);
  ExpectRun(result, Banner() + ErrorBox(c.message), 1, c.err ? c.err(board) : "");
  EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
}

TEST(OwnertagStartUp, FailuresGiveTheErrorBoxAndChangeNothing) {
  const std::string kNoRa = "Could not find RA environment variable.";
  for (const StartUpCase& c : std::vector<StartUpCase>{
           {"RA unset", {}, std::nullopt, {}, kNoRa},
           {"RA unset, help asked", {"?"}, std::nullopt, {}, kNoRa},
           {"RA empty", {"/A:3"}, "", {}, kNoRa},
           {"no CONFIG.RA",
            {},
            "D:\\RA",
            {"D/RA/CONFIG.RA"},
            "Could not locate CONFIG.RA",
            [](const Board& b) { return NotFoundIn(b, "D/RA", "D:\\RA"); }},
           {"RA names a directory that is not there",
            {},
            "D:\\RA\\NOPE\\",
            {},
            "Could not locate CONFIG.RA",
            [](const Board& b) { return NotFoundIn(b, "D/RA/NOPE", "D:\\RA\\NOPE\\"); }},
           // What a shell leaves of an unquoted D:\RA: relative to the
           // current directory of D:, which is WORK.
           {"RA lost its backslash to the shell",
            {},
            "D:RA",
            {},
            "Could not locate CONFIG.RA",
            [](const Board& b) {
              return NotFoundIn(b, "D/WORK/RA", "D:RA") +
                     "ownertag: RA=D:RA holds no backslash: a shell drops one that is not quoted; write RA='D:\\RA'\n";
            }},
           {"no FILES.RA, single areas named", {"/A:3"}, "D:\\RA", {"D/RA/FILES.RA"}, "Could not locate FILES.RA"},
           {"no FILES.RA, help asked", {"?"}, "D:\\RA", {"D/RA/FILES.RA"}, "Could not locate FILES.RA"},
           {"neither",
            {},
            "D:\\RA",
            {"D/RA/CONFIG.RA", "D/RA/FILES.RA"},
            "Could not locate CONFIG.RA",
            [](const Board& b) { return NotFoundIn(b, "D/RA", "D:\\RA"); }},
       }) {
    ExpectStartUpFailure(c);
  }
}

TEST(OwnertagStartUp, AnUnmappedDriveIsNamedOnTheErrorOutput) {
  SKIP_UNDER_WINE("a drive without DOSDRIVE_X; on Windows it is the machine's own drive");
  ExpectStartUpFailure({"unmapped drive",
                        {},
                        "E:\\RA",
                        {},
                        "Could not locate CONFIG.RA",
                        [](const Board&) {
                          return "ownertag: drive E: is not mapped; set DOSDRIVE_E to the directory that serves it\n"
                                 "ownertag: CONFIG.RA not found: RA=E:\\RA names no host directory\n";
                        }});
}

// A DOSDRIVE_X that names no directory is told as the run starts, whether
// or not a path on its drive is used; the run then goes on as before.
TEST(OwnertagStartUp, ADriveMappedToNoDirectoryIsNamedOnTheErrorOutput) {
  for (const std::string entry : {"nowhere", "D/RA/CONFIG.RA"}) {
    SCOPED_TRACE(entry);
    Board board;
    board.TakeBefore();
    harness::Environment env = board.Environment();
    env["DOSDRIVE_E"] = board.HostPath(entry);
    const std::string told = "ownertag: DOSDRIVE_E=" + harness::ShownHostPath(board.HostPath(entry)) +
                             " is not a directory\n";
    ExpectRun(RunOwnertag(board, {"/A:3"}, env), Banner() + Statuses({Status(3, kSysop)}), 0, told);
    EXPECT_TRUE(harness::TreesEqual(board.Filled({{3, kSysop}}), board.Snapshot()));

    env["RA"] = "E:\\RA";
    ExpectRun(RunOwnertag(board, {"/A:3"}, env), Banner() + ErrorBox("Could not locate CONFIG.RA"), 1,
              told + "ownertag: CONFIG.RA not found in " + harness::ShownHostPath(board.HostPath(entry + "/RA")) +
                  " (RA=E:\\RA)\n");
  }
}

TEST(OwnertagStops, RefusedOrShortFilesStopTheRunWithTheirErrorNumber) {
  struct StopCase {
    std::string name;
    std::string file;
    bool shorten;  ///< one byte short, else read-only
    std::vector<std::string> args;
    std::string output;  ///< what follows the banner
    int exitCode;
    Fills fills;
    /// The standard error after "ownertag: " and the DOS path.
    std::string err = {};
  };
  for (const StopCase& c : std::vector<StopCase>{
           {"CONFIG.RA short", "D/RA/CONFIG.RA", true, {"/A:3"}, "Runtime error 100 at SSSS:OOOO.\n", 100, {},
            "D:\\RA\\config.ra (%): read past the end of the file (error 100)\n"},
           {"CONFIG.RA read-only", "D/RA/CONFIG.RA", false, {"/A:3"}, "Runtime error 005 at SSSS:OOOO.\n", 5, {},
            "D:\\RA\\config.ra (%): Permission denied (error 5)\n"},
           {"FILES.RA read-only, walked", "D/RA/FILES.RA", false, {}, "Runtime error 005 at SSSS:OOOO.\n", 5, {},
            "D:\\RA\\files.ra (%): Permission denied (error 5)\n"},
           // Only the walk opens FILES.RA; a named area needs it to exist.
           {"FILES.RA read-only, not walked", "D/RA/FILES.RA", false, {"/A:3"}, Statuses({Status(3, kSysop)}), 0,
            {{3, kSysop}}},
       }) {
    SCOPED_TRACE(c.name);
    Board board;
    if (c.shorten) {
      harness::Bytes bytes = harness::ReadFileBytes(board.HostPath(c.file));
      bytes.pop_back();
      harness::WriteFileBytes(board.HostPath(c.file), bytes);
    } else {
      harness::SetReadOnly(board.HostPath(c.file), true);
    }
    board.TakeBefore();
    const harness::RunResult result = RunOwnertag(board, c.args, board.Environment());
    std::string err = c.err;
    if (const std::size_t host = err.find('%'); host != std::string::npos) err.replace(host, 1, board.HostPath(c.file));
    ExpectRun(result, Banner() + c.output, c.exitCode, err.empty() ? "" : "ownertag: " + err);
    EXPECT_TRUE(harness::TreesEqual(board.Filled(c.fills), board.Snapshot()));
  }
}

class OwnertagTest : public ::testing::Test {
 protected:
  Board board_;
};

TEST_F(OwnertagTest, LongerConfigIsReadForItsFirstRecord) {
  harness::Bytes config = harness::ReadFileBytes(board_.HostPath("D/RA/CONFIG.RA"));
  config.insert(config.end(), {'x', 'y', 'z'});
  harness::WriteFileBytes(board_.HostPath("D/RA/CONFIG.RA"), config);
  board_.TakeBefore();
  const harness::RunResult result = RunOwnertag(board_, {"/A:3"}, board_.Environment());
  ExpectRun(result, Banner() + Statuses({Status(3, kSysop)}), 0);
  EXPECT_TRUE(harness::TreesEqual(board_.Filled({{3, kSysop}}), board_.Snapshot()));
}

TEST_F(OwnertagTest, EmptyFilesRaWalksNoArea) {
  harness::WriteFileBytes(board_.HostPath("D/RA/FILES.RA"), harness::Bytes{});
  board_.TakeBefore();
  const harness::RunResult result = RunOwnertag(board_, {}, board_.Environment());
  ExpectRun(result, Banner() + "\n", 0);
  EXPECT_TRUE(harness::TreesEqual(board_.Before(), board_.Snapshot()));
}

TEST_F(OwnertagTest, PartialFilesRaRecordStopsTheWalkWithError100AfterTheWholeOnes) {
  harness::Bytes files = harness::ReadFileBytes(board_.HostPath("D/RA/FILES.RA"));
  files.resize(files.size() + 50, 'P');
  harness::WriteFileBytes(board_.HostPath("D/RA/FILES.RA"), files);
  board_.TakeBefore();
  const harness::RunResult result = RunOwnertag(board_, {}, board_.Environment());
  std::string walk = Walk(kSysop);
  walk.pop_back();  // the stop comes instead of the closing line end
  ExpectRun(result, Banner() + walk + "\nRuntime error 100 at SSSS:OOOO.\n", 100,
            "ownertag: D:\\RA\\files.ra (" + board_.HostPath("D/RA/FILES.RA") +
                "): read past the end of the file (error 100)\n");
  EXPECT_TRUE(harness::TreesEqual(board_.Filled(WalkFills(kSysop)), board_.Snapshot()));
}

TEST_F(OwnertagTest, ReadOnlyHeaderFileStopsWithError103AfterTheAreasBeforeIt) {
  harness::SetReadOnly(board_.HeaderFile(3), true);
  board_.TakeBefore();
  const harness::RunResult result = RunOwnertag(board_, {}, board_.Environment());
  ExpectRun(result, Banner() + Status(1, kSysop) + "\n" + Status(3, kSysop) + "\nRuntime error 103 at SSSS:OOOO.\n",
            103, ReadOnlyHeaderLine(board_));
  // Area 1 is done, nothing is written to area 3, and the walk goes no further.
  EXPECT_TRUE(harness::TreesEqual(board_.Filled({{1, kSysop}}), board_.Snapshot()));
}

/// A sysop name with control bytes, run in locale: the status line shows it so.
void ExpectControlBytesShown(const std::string& locale, const std::string& shown) {
  const std::string sysop = "Sam\x01\x1b[2J\x07Op";
  Board board(sysop);
  const harness::RunResult result = RunOwnertag(board, {"/A:3"}, board.Environment(locale));
  ExpectRun(result, Banner(locale) + Statuses({Status(3, shown.empty() ? sysop : shown)}), 0);
  EXPECT_TRUE(harness::TreesEqual(board.Filled({{3, sysop}}), board.Snapshot()));
}

TEST(OwnertagControlBytes, SysopNameShownAsGlyphsInUtf8) {
  SKIP_UNDER_WINE("the locale's UTF-8; redirected, Windows writes code page 437");
  ExpectControlBytesShown("C.UTF-8", "Sam\u263A\u2190[2J\u2022Op");
}

TEST(OwnertagControlBytes, SysopNamePassedAsBytesOtherwise) { ExpectControlBytesShown("C", ""); }

TEST(OwnertagPaths, AFileBasePathThatClimbsStaysOnItsDrive) {
  // Drive D: lies two levels down, so that climbing past its root would
  // reach the test's own directory, where an outside/HDR/FDB1.HDR waits.
  const harness::Board board({.drive = 'D', .driveDir = "top/D", .ra = "D:\\RA"});
  const boardgen::Config config{.systemName = "Harbour Light BBS",
                                .sysopName = kSysop,
                                .logFileName = "D:\\RA\\RA.LOG",
                                .logStyle = 0,
                                .fileBasePath = "D:\\..\\..\\outside\\"};
  const std::vector<boardgen::HeaderEntry> entries{{"FILE1.ZIP", 1000, ""}, {"FILE2.ZIP", 2000, "Ann"}};
  boardgen::WriteBoard(board.HostPath("top/D/RA"), board.HostPath("top/D/outside"), config,
                       {{.name = "New Uploads", .path = "D:\\FILES\\", .entries = entries}});
  board.Write("outside/HDR/FDB1.HDR", boardgen::HeaderFile(entries));
  const harness::Tree before = board.Snapshot();

  const harness::RunResult result =
      harness::RunProgram(OWNERTAG_EXE, {"/A:1"}, board.Environment(), board.WorkDir(), "");
  ExpectRun(result, Banner() + Statuses({Status(1, kSysop)}), 0);
  harness::Tree expected = before;
  harness::TreeEntry& onTheDrive = expected.at("top/D/outside/HDR/FDB1.HDR");
  onTheDrive.bytes = harness::WithUploader(onTheDrive.bytes, 0, kSysop);
  EXPECT_TRUE(harness::TreesEqual(expected, board.Snapshot()));
}

// --- --dry-run ---------------------------------------------------------------

/// A listing line of the dry run.
std::string Listed(int area, int record, const std::string& fileName, const std::string& after) {
  return "  area " + std::to_string(area) + " record " + std::to_string(record) + " " + fileName + ": \"\" -> \"" +
         after + "\"\n";
}

// Each record to fill stands under its area's status line, with the name as
// the real run would store it (cut at 35 characters); the closing line
// counts them.
TEST(OwnertagDryRun, ListsEachRecordToFillUnderItsAreasStatusLine) {
  Board board;
  const std::string forty(kFortyShown);
  const harness::RunResult result = RunOwnertag(
      board, {"/U:Lou_Draper", "/A:1", "--dry-run", "/U:" + std::string(kFortyCharacters), "/A:3"},
      board.Environment());
  ExpectRun(result,
            Banner() + Status(1, "Lou Draper") + "\n" + Listed(1, 1, "FILE2.ZIP", "Lou Draper") +
                Listed(1, 3, "FILE4.ZIP", "Lou Draper") + Listed(1, 4, "", "Lou Draper") + Status(3, forty) + "\n" +
                Listed(3, 0, "FILE1.ZIP", forty.substr(0, 35)) + Listed(3, 2, "FILE3.ZIP", forty.substr(0, 35)) +
                "Dry run: 5 records in 2 areas would change; nothing was written.\n",
            0);
  EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
}

// The dry run leaves every byte and every modification time as it was; the
// real run of the same command line then writes what it listed, and only
// that, and its output is the dry run's without the listing.
TEST(OwnertagDryRun, ListsWhatTheRealRunThenChangesAndWritesNothing) {
  struct DryRunCase {
    std::vector<std::string> args;
    std::size_t dryRunAt;  ///< where --dry-run stands among them
    std::size_t listed;
  };
  for (const DryRunCase& c : std::vector<DryRunCase>{
           {{}, 0, 7},
           {{"/U:Lou_Draper", "/A:3"}, 2, 2},
           {{"/A:3", "/U:Ann", "/A:4", "/A:6"}, 1, 4},
           {{"/a:$A", "/A:-1", "/A:4464", "/A:5", "/A:7"}, 0, 3},
           // An empty name changes no byte: nothing is listed, nothing written.
           {{"/U:", "/A:3"}, 1, 0},
       }) {
    std::vector<std::string> dryArgs = c.args;
    dryArgs.insert(dryArgs.begin() + static_cast<std::ptrdiff_t>(c.dryRunAt), "--dry-run");
    SCOPED_TRACE(::testing::PrintToString(dryArgs));
    Board board;
    const harness::RunResult dry = harness::DryRunThatWritesNothing(
        board, board.Before(), [&] { return RunOwnertag(board, dryArgs, board.Environment()); });
    const std::vector<harness::ListedChange> listed = harness::ListedChanges(dry.out);
    EXPECT_EQ(listed.size(), c.listed);

    const harness::RunResult real = RunOwnertag(board, c.args, board.Environment());
    ExpectRun(real, harness::WithoutListing(dry.out), 0);
    EXPECT_TRUE(harness::TreesEqual(harness::WithListedChanges(board.Before(), board, listed), board.Snapshot()));
  }
}

// An area processed twice is listed twice, each time against the files as
// they are: the second listing shows what the real run's first pass takes.
TEST(OwnertagDryRun, AnAreaProcessedTwiceIsListedPassByPass) {
  Board board;
  const std::vector<std::string> args{"/U:Ann", "/A:3", "/U:Bob", "/A:3"};
  std::vector<std::string> dryArgs = args;
  dryArgs.push_back("--dry-run");
  ExpectRun(RunOwnertag(board, dryArgs, board.Environment()),
            Banner() + Status(3, "Ann") + "\n" + Listed(3, 0, "FILE1.ZIP", "Ann") + Listed(3, 2, "FILE3.ZIP", "Ann") +
                Status(3, "Bob") + "\n" + Listed(3, 0, "FILE1.ZIP", "Bob") + Listed(3, 2, "FILE3.ZIP", "Bob") +
                "Dry run: 4 records in 1 area would change; nothing was written.\n",
            0);
  EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
  ExpectRun(RunOwnertag(board, args, board.Environment()), Banner() + Statuses({Status(3, "Ann"), Status(3, "Bob")}),
            0);
  EXPECT_TRUE(harness::TreesEqual(board.Filled({{3, "Ann"}}), board.Snapshot()));
}

// A header file that the real run cannot open for writing stops the dry run
// in the same way, after the same areas, with the same exit code.
TEST(OwnertagDryRun, AReadOnlyHeaderFileStopsItAsItStopsTheRealRun) {
  Board board;
  harness::SetReadOnly(board.HeaderFile(3), true);
  board.TakeBefore();
  harness::AgeFiles(board.Root());
  const harness::ModificationTimes times = harness::FileTimes(board.Root());
  const harness::RunResult dry = RunOwnertag(board, {"--dry-run"}, board.Environment());
  ExpectRun(dry,
            Banner() + Status(1, kSysop) + "\n" + Listed(1, 1, "FILE2.ZIP", kSysop) + Listed(1, 3, "FILE4.ZIP", kSysop) +
                Listed(1, 4, "", kSysop) + Status(3, kSysop) + "\nRuntime error 103 at SSSS:OOOO.\n",
            103, ReadOnlyHeaderLine(board));
  EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
  EXPECT_EQ(harness::FileTimes(board.Root()), times);

  const harness::RunResult real = RunOwnertag(board, {}, board.Environment());
  ExpectRun(real, harness::WithoutListing(harness::MaskPlace(dry.out)), 103, ReadOnlyHeaderLine(board));
  EXPECT_TRUE(harness::TreesEqual(board.Filled({{1, kSysop}}), board.Snapshot()));
}

}  // namespace

// The board's code page, as DOSCODEPAGE names it: a name typed in UTF-8 is
// stored in the page's bytes and shown as its characters, the banner's
// 0xE1 included. Redirected, Windows writes the page's bytes as they are.
TEST(OwnertagCodePage, NameStoredInThePagesBytesAndShownInUtf8) {
  const struct {
    std::string page;
    std::string typed;
    std::string stored;
    std::string sharpS;  ///< the banner's byte 0xE1 in the page
  } cases[] = {
      {"866", "\u0418\u0432\u0430\u043D", "\x88\xA2\xA0\xAD", "\u0441"},  // Иван; с
      {"850", "J\u00F8rgen", "J\x9Brgen", "\u00DF"},
      {"852", "\u0141ukasz", "\x9D" "ukasz", "\u00DF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    Board board;
    harness::Environment env = board.Environment("C.UTF-8");
    env["DOSCODEPAGE"] = c.page;
    const harness::RunResult result = RunOwnertag(board, {"/U:" + c.typed, "/A:3"}, env);
    std::string banner = Banner();
    if (!harness::UnderWine()) banner.replace(banner.find('\xE1'), 1, c.sharpS);
    ExpectRun(result, banner + Statuses({Status(3, harness::UnderWine() ? c.stored : c.typed)}), 0);
    EXPECT_TRUE(harness::TreesEqual(board.Filled({{3, c.stored}}), board.Snapshot()));
  }
}

// A character that the code page does not have is never stored as "?": the
// parameter is refused after --help, --version and "-" options, before the
// banner and before any file is looked at.
TEST(OwnertagCodePage, CharacterOutsideThePageRefusedWithNothingWritten) {
  auto refused = [](int position, const std::string& page) {
    return ErrorBox("Parameter " + std::to_string(position) + " holds a character that code page " + page +
                    " does not have");
  };
  const struct {
    std::string page;
    std::vector<std::string> args;
    std::string output;
    int exitCode;
    std::string err;
  } cases[] = {
      {"", {"/A:3", "/U:Z\u0142oty"}, refused(2, "437"), 1, "/U:Z\u0142oty\n"},
      {"", {"/U:\u20AC", "/A:3"}, refused(1, "437"), 1, "/U:\u20AC\n"},
      {"866", {"/U:Stra\u00DFe"}, refused(1, "866"), 1, "/U:Stra\u00DFe\n"},
      {"852", {"/U:\u0418\u0432\u0430\u043D", "/U:\u00DF"}, refused(1, "852"), 1, "/U:\u0418\u0432\u0430\u043D\n"},
      {"", {"/U:Z\u0142oty", "--help"},
       kUsage + kDryRunHelp + "\n" + harness::HelpNeeds("ownertag", " /U:Lou_Draper /A:3"), 0, ""},
      {"", {"/U:Z\u0142oty", "--version"}, "ownertag 0.95\n", 0, ""},
      {"", {"/U:Z\u0142oty", "-x"}, ErrorBox("Unknown option -x; options start with /"), 1,
       "Try 'ownertag --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page + " " + ::testing::PrintToString(c.args));
    Board board;
    board.TakeBefore();
    harness::Environment env = board.Environment("C.UTF-8");
    env["DOSCODEPAGE"] = c.page;
    ExpectRun(RunOwnertag(board, c.args, env), c.output, c.exitCode, c.err);
    EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
  }
}

// Bytes that are not UTF-8, and every byte in the C locale, pass unchanged.
TEST(OwnertagCodePage, BytesThatAreNotUtf8PassUnchanged) {
  SKIP_UNDER_WINE("the bytes of a Linux command line");
  for (const std::string locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    Board board;
    harness::Environment env = board.Environment(locale);
    env["DOSCODEPAGE"] = "866";
    const harness::RunResult result = RunOwnertag(board, {"/U:\x88\xA2\xA0\xAD", "/A:3"}, env);
    std::string output = Banner() + Statuses({Status(3, "\x88\xA2\xA0\xAD")});
    if (locale != "C") output = Banner() + Statuses({Status(3, "\u0418\u0432\u0430\u043D")});
    if (locale != "C") output.replace(output.find('\xE1'), 1, "\u0441");
    ExpectRun(result, output, 0);
    EXPECT_TRUE(harness::TreesEqual(board.Filled({{3, "\x88\xA2\xA0\xAD"}}), board.Snapshot()));
  }
}

// A DOSCODEPAGE that names no single-byte DOS code page of the system is
// refused before anything is read or written, --help included.
TEST(OwnertagCodePage, UnknownCodePageRefused) {
  for (const std::string value : {"932", "99999", "123456", "CP866", "866 ", "-1"}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/A:3"}, std::vector<std::string>{"--help"}}) {
      SCOPED_TRACE(value + " " + ::testing::PrintToString(args));
      Board board;
      board.TakeBefore();
      harness::Environment env = board.Environment();
      env["DOSCODEPAGE"] = value;
      ExpectRun(RunOwnertag(board, args, env),
                ErrorBox("DOSCODEPAGE names no single-byte DOS code page that this system converts"), 1, value + "\n");
      EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
    }
  }
}
