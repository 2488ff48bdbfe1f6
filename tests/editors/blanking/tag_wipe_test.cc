// tag_wipe end to end, in stream mode: the real executable on a generated
// board, with its whole console output, its exit code and every byte of
// every file compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/banner.h"
#include "harness/console_text.h"
#include "harness/dry_run.h"
#include "harness/file_tree.h"
#include "harness/records.h"
#include "harness/run_program.h"
#include "tag_wipe_board.h"

namespace {

using tag_wipe_test::Board;
using harness::ErrorBox;
using tag_wipe_test::kLongUploader;
using tag_wipe_test::RecordsByArea;

// Holds raw console bytes, among them 0xE1, which the code page test at the end has to swap when
// the output is UTF-8.
const std::string kBanner = harness::Banner(harness::Editor::kTagWipe);

/// The option list, the empty line after it and the error box.
const std::string kMustSelect =
    "    /A:xx   to choose a single area, may be used more that once.\n"
    "    /ALL    to choose ALL file areas to be blanked.\n"
    "    /U:xxx  to set a name to be blanked.\n"
    "    /UB     to set to blank all, regardless of name.\n"
    "\n" +
    ErrorBox("Must select the area(s) to be blanked");

// Ends at the colon with no line end, so a refused run's expected output stops right here and only
// a "y" adds the line ends.
const std::string kQuestion =
    "  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n"
    "           IN *ALL* FILE AREAS (y/N) :";

/// The four line ends after a "y".
const std::string kAnsweredYes = kQuestion + "\n\n\n\n";

/// In stream mode each status line lands on a line of its own.
std::string Status(int area, const std::string& names) {
  // The names argument brings its own leading space and full stop, and no line end follows it.
  // Status(3, " Ann, bob.") gives "Processing Area : 3", a line end, then "Blanking names  : Ann,
  // bob.".
  return "Processing Area : " + std::to_string(area) + "\nBlanking names  :" + names;
}

/// The walk's status lines for every area in use.
std::string Walk(const std::string& names) {
  // Area 2 is left out because /ALL passes over it, although a plain /A:2 still gets a status. The
  // last status has no line end, so callers add it or go on with the text of an error.
  return Status(1, names) + "\n" + Status(3, names) + "\n" + Status(4, names) + "\n" + Status(5, names);
}

// One row of the command line table. A row with nothing in its last member expects the board to
// stay exactly as it was.
struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string keys;    ///< the standard input
  std::string output;  ///< what follows the banner
  // The rows expect 1 when no area was selected, 0 after a walk or a refusal, and 255 after
  // Ctrl-C.
  int exitCode;
  // Record indexes count from 0 within each area, so {{3, {0, 3}}} means the first and fourth
  // records of area 3.
  RecordsByArea blanked;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct instead of the row's name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// GoogleTest constructs the fixture anew for each row, so every command line starts on a fresh
// board and rows can run in any order.
class TagWipeRun : public ::testing::TestWithParam<Case> {
 protected:
  // The keys are the whole of the standard input. With the default empty string, a question meets
  // the end of input at once, which counts as a refusal.
  harness::RunResult Run(const std::vector<std::string>& args, const std::string& keys = "") {
    return harness::RunProgram(TAG_WIPE_EXE, args, board_.Environment(), board_.WorkDir(), keys);
  }

  Board board_;
};

// The expected tree is worked out from the row and compared with a snapshot of the whole board, so
// a change in an area that the row does not name fails too. The checks are EXPECT rather than
// ASSERT, so one run shows every mismatch of a row.
TEST_P(TagWipeRun, GivesTheWholeOutputAndChangesOnlyTheseUploaders) {
  const Case& c = GetParam();
  const harness::RunResult result = Run(c.args, c.keys);
  EXPECT_EQ(result.out, kBanner + c.output);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_TRUE(harness::TreesEqual(board_.Blanked(c.blanked), board_.Snapshot()));
}

// Takes the indexes from the board's own table, so rows need no change when records are added
// there. An area missing from that table makes at() throw.
RecordsByArea AllOf(int area) { return {{area, Board::EveryRecord().at(area)}}; }

// An underscore on the command line stands for a space in the name, as in Lou_Draper. The
// character at index 11 is swapped here so that the option holds no space, while the status line
// must show the name as stored.
const std::string kLongName = std::string(kLongUploader).replace(11, 1, "_");

// Options act from left to right: /A: wipes at once with the names gathered so far, and no names
// means all. With /A:5 /U:Kim /A:1 /A:$3, area 5 loses every uploader but areas 1 and 3 only Kim.
// /UB empties the list, so Ann, /UB, Bob leaves Bob. The list holds ten names, and an eleventh
// overwrites the tenth. The letters ALL anywhere in a parameter, even in the name Allan, select
// every area, unless a later /A: cancels that. Row names become test names, so they must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, TagWipeRun,
    ::testing::Values(
        Case{"NameAlone", {"/U:Ann"}, "", "\n" + kMustSelect, 1, {}},
        Case{"AreaZero", {"/A:0"}, "", "\n" + kMustSelect, 1, {}},
        Case{"AreaNotANumber", {"/A:x"}, "", "\n" + kMustSelect, 1, {}},
        Case{"UnknownParameter", {"hello"}, "", "\n" + kMustSelect, 1, {}},
        Case{"AreaAlone", {"/A:3"}, "", Status(3, " ALL.") + "\n", 0, AllOf(3)},
        Case{"ExactNameOnly",
             {"/U:Lou_Draper", "/A:3"},
             "",
             Status(3, " Lou Draper.") + "\n",
             0,
             {{3, {0}}}},
        Case{"NameAfterTheArea", {"/A:3", "/U:Ann"}, "", Status(3, " ALL.") + "\n", 0, AllOf(3)},
        Case{"AreaCancelsAll", {"/ALL", "/A:3"}, "", Status(3, " ALL.") + "\n", 0, AllOf(3)},
        Case{"TwoNames",
             {"/U:Lou_Draper", "/U:Ann", "/A:3"},
             "",
             Status(3, " Lou Draper, Ann.") + "\n",
             0,
             {{3, {0, 3}}}},
        Case{"EleventhNameReplacesTheTenth",
             {"/U:Ann", "/U:Bob", "/U:Cy", "/U:Di", "/U:Ed", "/U:Flo", "/U:Gus", "/U:Hal", "/U:Ivy", "/U:Jo",
              "/U:Kim", "/A:3"},
             "",
             Status(3, " Ann, Bob, Cy, Di, Ed, Flo, Gus, Hal, Ivy, Kim.") + "\n",
             0,
             {{3, {3, 4, 7, 9}}}},
        Case{"BlankAllDropsTheNamesBefore",
             {"/U:Ann", "/UB", "/U:Bob", "/A:3"},
             "",
             Status(3, " Bob.") + "\n",
             0,
             {{3, {4}}}},
        Case{"BlankAllThenArea", {"/U:Ann", "/UB", "/A:3"}, "", Status(3, " ALL.") + "\n", 0, AllOf(3)},
        Case{"EmptyNameMatchesOnlyABlank", {"/U:", "/A:3"}, "", Status(3, " .") + "\n", 0, {}},
        Case{"NameOfAllThirtyFiveCharacters",
             {"/U:" + kLongName, "/A:3"},
             "",
             Status(3, " " + std::string(kLongUploader) + ".") + "\n",
             0,
             {{3, {10}}}},
        Case{"NameLongerThanTheFieldNeverMatches",
             {"/U:" + kLongName + "e", "/A:3"},
             "",
             Status(3, " " + std::string(kLongUploader) + "e.") + "\n",
             0,
             {}},
        Case{"OptionsInAnyCaseNamesAsTyped",
             {"/u:Ann", "/u:bob", "/a:3"},
             "",
             Status(3, " Ann, bob.") + "\n",
             0,
             {{3, {3}}}},
        Case{"AreasInTurnEachWithTheNamesSoFar",
             {"/A:5", "/U:Kim", "/A:1", "/A:$3"},
             "",
             Status(5, " ALL.") + "\n" + Status(1, " Kim.") + "\n" + Status(3, " Kim.") + "\n",
             0,
             {{5, {0, 1}}, {1, {4}}, {3, {9}}}},
        Case{"AreaWithoutHeaderFile", {"/A:4", "/A:2"}, "", Status(4, " ALL.") + "\n" + Status(2, " ALL.") + "\n", 0,
             {}},
        Case{"AreaThenAllAnsweredY",
             {"/A:3", "/ALL"},
             "Y",
             Status(3, " ALL.") + kAnsweredYes + Walk(" ALL.") + "\n",
             0,
             Board::EveryRecord()},
        Case{"NameHoldingAllAnsweredY",
             {"/U:Allan"},
             "y",
             kAnsweredYes + Walk(" Allan.") + "\n",
             0,
             {{1, {1}}, {3, {6}}, {5, {0}}}},
        Case{"AllInsideAnAreaOption", {"/A:ALL"}, "y", kAnsweredYes + Walk(" ALL.") + "\n", 0, Board::EveryRecord()},
        Case{"RefusedWithN", {"/ALL"}, "n", kQuestion, 0, {}},
        Case{"RefusedWithEnter", {"/ALL"}, "\r", kQuestion, 0, {}},
        Case{"RefusedWithALineFeed", {"/ALL"}, "\n", kQuestion, 0, {}},
        Case{"RefusedWithAFunctionKey", {"/ALL"}, "\x1b[11~", kQuestion, 0, {}},
        Case{"RefusedByTheEndOfInput", {"/ALL"}, "", kQuestion, 0, {}},
        Case{"RefusedAfterAnArea", {"/A:3", "/ALL"}, "n", Status(3, " ALL.") + kQuestion, 0, AllOf(3)},
        Case{"CtrlCAtTheQuestion", {"/ALL"}, "\x03", kQuestion + "^C\n", 255, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// For tests that need steps of their own rather than a table row. Each TEST_F gets a new instance
// and with it an unwiped board.
class TagWipeTest : public ::testing::Test {
 protected:
  Board board_;
};

// --help, -h, --version and "-" options come before the banner, RA and any
// file, so they change nothing on the board even with RA unset.
TEST(TagWipeLinuxParameters, AnsweredBeforeTheBannerAndChangeNothing) {
  // Repeats the option lines of kMustSelect and adds --dry-run, which the error listing does not
  // mention. A change to the wording of an option has to be made in both places.
  const std::string kHelp =
      "  Usage - TAG_WIPE {/A:xx} {/ALL} {/U:xxx} {/UB}\n"
      "\n"
      "    /A:xx   to choose a single area, may be used more that once.\n"
      "    /ALL    to choose ALL file areas to be blanked.\n"
      "    /U:xxx  to set a name to be blanked.\n"
      "    /UB     to set to blank all, regardless of name.\n"
      "\n"
      "    --dry-run  to list the records that would change, writing nothing.\n"
      "\n" +
      harness::HelpNeeds("tag_wipe", " /U:Lou_Draper /A:3");
  const std::string kVersion = "tag_wipe 0.95\n";
  const std::string kTryHelp = "Try 'tag_wipe --help'.\n";
  // The box names one option exactly as typed. With several unknown ones it is the first, so
  // -u:Ann followed by -x reports -u:Ann.
  auto unknown = [](const std::string& option) {
    return ErrorBox("Unknown option " + option + "; options start with /");
  };
  // The standard error comes last and has a default, so rows that expect nothing there can leave
  // it out.
  struct LinuxCase {
    std::vector<std::string> args;
    std::string output;
    int exitCode;
    std::string err = "";
  };
  // The rows fix an order of precedence: help wins over version wherever it stands, and both win
  // over an unknown option, so /ALL -q --version prints the version and exits with 0. --dry-run
  // counts only in lower case with two dashes; other spellings are unknown options.
  for (const LinuxCase& c : std::vector<LinuxCase>{
           {{"--help"}, kHelp, 0},
           {{"/A:3", "-h"}, kHelp, 0},
           {{"--version", "--help"}, kHelp, 0},
           {{"/ALL", "--dry-run", "-h"}, kHelp, 0},
           {{"--version"}, kVersion, 0},
           {{"/ALL", "-q", "--version"}, kVersion, 0},
           {{"--dry-run", "--version"}, kVersion, 0},
           {{"/A:3", "--dry-run", "-q"}, unknown("-q"), 1, kTryHelp},
           {{"/A:3", "--DRY-RUN"}, unknown("--DRY-RUN"), 1, kTryHelp},
           {{"/A:3", "-dry-run"}, unknown("-dry-run"), 1, kTryHelp},
           {{"/A:3", "-q"}, unknown("-q"), 1, kTryHelp},
           {{"-u:Ann", "-x"}, unknown("-u:Ann"), 1, kTryHelp},
           {{"-?"}, unknown("-?"), 1, kTryHelp},
       }) {
    for (bool raSet : {true, false}) {
      SCOPED_TRACE(::testing::PrintToString(c.args) + (raSet ? " RA set" : " RA unset"));
      // A new board for each pass keeps a change made by one command line from showing up as a
      // failure of the next.
      Board board;
      harness::Environment env = board.Environment();
      // Removes the variable altogether, which is a different case from the empty value tested
      // with the start-up failures.
      if (!raSet) env.erase("RA");
      // A "y" waits on the standard input, so a confirmation would walk.
      const harness::RunResult result = harness::RunProgram(TAG_WIPE_EXE, c.args, env, board.WorkDir(), "y");
      EXPECT_EQ(result.out, c.output);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.exitCode, c.exitCode);
      EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
    }
  }
}

// A "-" parameter that holds one of tag_wipe's options, in any case, works
// as today.
TEST(TagWipeLinuxParameters, DashOptionsHoldingAnOptionWorkAsBefore) {
  Board board;
  const harness::RunResult result =
      harness::RunProgram(TAG_WIPE_EXE, {"-all"}, board.Environment(), board.WorkDir(), "y");
  // The single dash is no obstacle, because "-all" holds the letters ALL; it therefore asks the
  // question and takes the waiting "y".
  EXPECT_EQ(result.out, kBanner + kAnsweredYes + Walk(" ALL.") + "\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(harness::TreesEqual(board.Blanked(Board::EveryRecord()), board.Snapshot()));
}

// Both passes share one board, since neither may write, and the single comparison at the end
// covers them together.
TEST_F(TagWipeTest, NoParametersGiveTheOptionListBeforeRaIsLookedAt) {
  for (const bool withRa : {true, false}) {
    SCOPED_TRACE(withRa ? "RA set" : "RA unset");
    harness::Environment env = board_.Environment();
    if (!withRa) env.erase("RA");
    const harness::RunResult result = harness::RunProgram(TAG_WIPE_EXE, {}, env, board_.WorkDir(), "");
    // The list follows the banner directly. When parameters were given but selected no area, an
    // empty line stands between them, as the "\n" before kMustSelect in the table shows.
    EXPECT_EQ(result.out, kBanner + kMustSelect);
    EXPECT_EQ(result.exitCode, 1);
  }
  EXPECT_TRUE(harness::TreesEqual(board_.Before(), board_.Snapshot()));
}

TEST_F(TagWipeTest, StartUpFailuresComeBeforeAnyArea) {
  // One way for the start to fail. Each row breaks a single thing, so the message shows which
  // check stopped the program.
  struct StartUpCase {
    std::string name;
    std::string ra;
    // A path in the form of the tree's keys, used both to remove the file from the disk and to
    // drop it from the expected tree; empty when nothing is removed.
    std::string missing;
    std::string message;
    /// The directory of the system directory's hint on the standard error.
    std::string lookedIn = "";
  };
  for (const StartUpCase& c : std::vector<StartUpCase>{
           {"RA empty", "", "", "Could not find RA environment variable."},
           {"no CONFIG.RA", "C:\\RA", "C/RA/CONFIG.RA", "Could not locate CONFIG.RA", "C/RA"},
           {"no FILES.RA", "C:\\RA", "C/RA/FILES.RA", "Could not locate FILES.RA"},
       }) {
    SCOPED_TRACE(c.name);
    // Each row needs its own board because it may delete a file that the next row relies on.
    Board board;
    harness::Environment env = board.Environment();
    env["RA"] = c.ra;
    harness::Tree expected = board.Before();
    if (!c.missing.empty()) {
      std::filesystem::remove(board.HostPath(c.missing));
      // Has to go along with the removal on disk, or the comparison below would report the file
      // that the test itself deleted.
      expected.erase(c.missing);
    }
    const harness::RunResult result = harness::RunProgram(TAG_WIPE_EXE, {"/A:3"}, env, board.WorkDir(), "");
    EXPECT_EQ(result.out, kBanner + ErrorBox(c.message));
    // Only the row for CONFIG.RA sets a directory, so the other two require the standard error to
    // stay empty.
    EXPECT_EQ(result.err, c.lookedIn.empty() ? ""
                                              : "tag_wipe: CONFIG.RA not found in " +
                                                    harness::ShownHostPath(board.HostPath(c.lookedIn)) + " (RA=" +
                                                    c.ra + ")\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(harness::TreesEqual(expected, board.Snapshot()));
  }
}

TEST_F(TagWipeTest, BlankingKeepsTheOldCharactersBehindTheLengthByte) {
  // ASSERT, because the bytes read below mean nothing if the run itself failed.
  ASSERT_EQ(harness::RunProgram(TAG_WIPE_EXE, {"/A:3"}, board_.Environment(), board_.WorkDir(), "").exitCode, 0);
  const harness::Bytes header = harness::ReadFileBytes(board_.HeaderFile(3));
  // Record 0 starts at the first byte of the file, so the field's offset within the record is also
  // its offset in the file.
  const std::size_t uploader = 21;  // record 0
  // The field starts with its length, so a zero here is all that makes the name empty.
  EXPECT_EQ(header[uploader], 0);
  // Skips the length byte and takes the ten characters at offsets 22 to 31, which still spell the
  // old name.
  EXPECT_EQ(std::string(header.begin() + uploader + 1, header.begin() + uploader + 11), "Lou Draper");
}

TEST_F(TagWipeTest, ReadOnlyHeaderFileStopsTheWalkWithTheAreasBeforeItDone) {
  // Area 3 is the second of the walk, so the failure falls after area 1 has been written and
  // before areas 4 and 5 are reached.
  harness::SetReadOnly(board_.HeaderFile(3), true);
  harness::Tree expected = board_.Blanked(AllOf(1));
  // Tree entries carry the read-only flag as well as the bytes, so the expected tree must have it
  // too.
  expected.at(board_.HeaderFileEntry(3)).readOnly = true;

  const harness::RunResult result =
      harness::RunProgram(TAG_WIPE_EXE, {"/ALL"}, board_.Environment(), board_.WorkDir(), "y");
  // The place depends on the call site, not on the run.
  const std::string output = harness::MaskPlace(result.out);
  // The status of area 3 is printed before its file fails to open, and the error text starts on a
  // new line after it.
  EXPECT_EQ(output, kBanner + kAnsweredYes + Status(1, " ALL.") + "\n" + Status(3, " ALL.") +
                        "\nRuntime error 103 at SSSS:OOOO.\n");
  // The exit code is the number of the runtime error.
  EXPECT_EQ(result.exitCode, 103);
  EXPECT_TRUE(harness::TreesEqual(expected, board_.Snapshot()));
}

// --- --dry-run ---------------------------------------------------------------

/// A listing line of the dry run.
std::string Listed(int area, int record, const std::string& uploader) {
  // Records count from 0 but the file names from 1, so Listed(3, 6, "Allan") speaks of record 6
  // and FILE7.ZIP.
  return "  area " + std::to_string(area) + " record " + std::to_string(record) + " FILE" +
         std::to_string(record + 1) + ".ZIP: \"" + uploader + "\" -> \"\"\n";
}

// No question: the walk goes on as if "y" had been pressed. An area
// processed twice is listed twice, each time against the files as they
// are; the real run then blanks each of those records once.
TEST(TagWipeDryRun, ListsPassByPassWithoutAskingAndWritesNothing) {
  Board board;
  const std::vector<std::string> args{"/U:Allan", "/A:3", "/A:3", "/ALL"};
  std::vector<std::string> dryArgs = args;
  // Lands between the two /A:3 options. The listing expected below still starts with the first of
  // them, so the option holds for areas named before it too.
  dryArgs.insert(dryArgs.begin() + 2, "--dry-run");
  const harness::RunResult dry = harness::DryRunThatWritesNothing(board, board.Before(), [&] {
    return harness::RunProgram(TAG_WIPE_EXE, dryArgs, board.Environment(), board.WorkDir(), "");
  });
  // The passes are 3, 3, then 1, 3, 4 and 5 from /ALL. Record 6 of area 3 counts three times, and
  // areas 1 and 5 add one each, which makes 5 records, but only 3 different areas. Area 4 has no
  // match and gives just its status.
  EXPECT_EQ(dry.out, kBanner + Status(3, " Allan.") + "\n" + Listed(3, 6, "Allan") + Status(3, " Allan.") + "\n" +
                         Listed(3, 6, "Allan") + Status(1, " Allan.") + "\n" + Listed(1, 1, "Allan") +
                         Status(3, " Allan.") + "\n" + Listed(3, 6, "Allan") + Status(4, " Allan.") + "\n" +
                         Status(5, " Allan.") + "\n" + Listed(5, 0, "Allan") +
                         "Dry run: 5 records in 3 areas would change; nothing was written.\n");

  // Runs on the same board, which is still untouched. The "y" is needed here because the real run
  // does ask before /ALL.
  const harness::RunResult real = harness::RunProgram(TAG_WIPE_EXE, args, board.Environment(), board.WorkDir(), "y");
  EXPECT_EQ(real.exitCode, 0);
  EXPECT_TRUE(harness::TreesEqual(board.Blanked({{1, {1}}, {3, {6}}, {5, {0}}}), board.Snapshot()));
}

// The dry run leaves every byte and every modification time as it was; the
// real run of the same command line then blanks what it listed, and only
// that, and (when it asks nothing) writes the dry run's output without the
// listing.
TEST(TagWipeDryRun, ListsWhatTheRealRunThenChangesAndWritesNothing) {
  // A command line without --dry-run, the place to insert it, and what the two runs should have in
  // common.
  struct DryRunCase {
    std::vector<std::string> args;
    // An index into args from 0 up to its size; 4 in the row with four arguments puts the option
    // last.
    std::size_t dryRunAt;  ///< where --dry-run stands among them
    std::size_t listed;
    bool asks;  ///< the real run asks before the walk
  };
  // /A:5 /U:Bob /A:3 /A:4 lists 3: both records of area 5, Bob's one in area 3 and none in area 4.
  // An empty name lists 0, since it matches only a field that is already blank. /U:Marshall
  // contains ALL, so that row walks every area and asks although no /ALL is given.
  for (const DryRunCase& c : std::vector<DryRunCase>{
           {{"/A:3"}, 0, 10, false},
           {{"/U:Lou_Draper", "/U:Kim", "/A:3", "/A:1"}, 4, 4, false},
           {{"/A:5", "/U:Bob", "/A:3", "/A:4"}, 2, 3, false},
           {{"/U:", "/A:3"}, 1, 0, false},
           {{"/ALL"}, 1, 16, true},
           {{"/U:Ann", "/U:Marshall"}, 1, 2, true},
       }) {
    std::vector<std::string> dryArgs = c.args;
    dryArgs.insert(dryArgs.begin() + static_cast<std::ptrdiff_t>(c.dryRunAt), "--dry-run");
    SCOPED_TRACE(::testing::PrintToString(dryArgs));
    Board board;
    const harness::RunResult dry = harness::DryRunThatWritesNothing(board, board.Before(), [&] {
      return harness::RunProgram(TAG_WIPE_EXE, dryArgs, board.Environment(), board.WorkDir(), "");
    });
    // Reads the listing back into changes, which then serve as the prediction for the real run.
    const std::vector<harness::ListedChange> listed = harness::ListedChanges(dry.out);
    EXPECT_EQ(listed.size(), c.listed);

    // The "y" is passed for every row; where no question comes, it simply stays unread.
    const harness::RunResult real = harness::RunProgram(TAG_WIPE_EXE, c.args, board.Environment(), board.WorkDir(), "y");
    EXPECT_EQ(real.exitCode, 0);
    // A real run that asks also prints the question and its line ends, which the dry run leaves
    // out, so the two outputs can be compared only without it.
    if (!c.asks) {
      EXPECT_EQ(real.out, harness::WithoutListing(dry.out));
    }
    // The expected tree comes from the dry run's own listing, not from a fixed table, so a record
    // listed but not blanked, or blanked but not listed, fails.
    EXPECT_TRUE(harness::TreesEqual(harness::WithListedChanges(board.Before(), board, listed), board.Snapshot()));
  }
}

// --dry-run is taken out before the parameters are read: alone, it leaves
// none, so the option list and the error box come as with no parameters.
TEST(TagWipeDryRun, AloneItGivesTheOptionListAndTheErrorBox) {
  Board board;
  const harness::RunResult result =
      harness::RunProgram(TAG_WIPE_EXE, {"--dry-run"}, board.Environment(), board.WorkDir(), "y");
  EXPECT_EQ(result.out, kBanner + kMustSelect);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
}

// A header file that the real run cannot open for writing stops the dry run
// in the same way, after the same areas, with the same exit code.
TEST(TagWipeDryRun, AReadOnlyHeaderFileStopsItAsItStopsTheRealRun) {
  Board board;
  harness::SetReadOnly(board.HeaderFile(3), true);
  harness::Tree before = board.Before();
  before.at(board.HeaderFileEntry(3)).readOnly = true;
  const harness::RunResult dry =
      harness::RunProgram(TAG_WIPE_EXE, {"/U:Kim", "/ALL", "--dry-run"}, board.Environment(), board.WorkDir(), "");
  // The run breaks off in area 3, so the closing "Dry run:" line with the totals does not appear.
  EXPECT_EQ(harness::MaskPlace(dry.out), kBanner + Status(1, " Kim.") + "\n" + Listed(1, 4, "Kim") +
                                             Status(3, " Kim.") + "\nRuntime error 103 at SSSS:OOOO.\n");
  EXPECT_EQ(dry.exitCode, 103);
  EXPECT_TRUE(harness::TreesEqual(before, board.Snapshot()));

  const harness::RunResult real =
      harness::RunProgram(TAG_WIPE_EXE, {"/U:Kim", "/ALL"}, board.Environment(), board.WorkDir(), "y");
  EXPECT_EQ(real.exitCode, 103);
  // Only Kim's record in area 1 changes, the same one that the dry run listed before it stopped.
  harness::Tree blanked = board.Blanked({{1, {4}}});
  blanked.at(board.HeaderFileEntry(3)).readOnly = true;
  EXPECT_TRUE(harness::TreesEqual(blanked, board.Snapshot()));
}

}  // namespace

// A name typed in UTF-8 matches the uploader stored in the board's code
// page; under 437 a name that 437 cannot hold is refused, and a stored
// "Z?oty" stays as it is.
TEST(TagWipeCodePage, NameMatchesInTheBoardsCodePage) {
  // The first row must match and blank; the second must be refused with the files unchanged.
  const struct {
    // Goes into DOSCODEPAGE. The empty value leads to code page 437, as the error message expected
    // below shows.
    std::string page;
    std::string stored;
    std::string typed;
    std::string output;  ///< after the banner
    int exitCode;
    RecordsByArea blanked;
  } cases[] = {
      {"866", "\x88\xA2\xA0\xAD", "\u0418\u0432\u0430\u043D",
       Status(3, harness::UnderWine() ? " \x88\xA2\xA0\xAD." : " \u0418\u0432\u0430\u043D.") + "\n", 0, {{3, {4}}}},
      {"", "Z?oty", "Z\u0142oty", "", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    Board board;
    // Puts the stored bytes into record 4 of area 3, replacing the uploader that the board was
    // built with.
    harness::WriteFileBytes(board.HeaderFile(3),
                            harness::WithUploader(harness::ReadFileBytes(board.HeaderFile(3)), 4, c.stored));
    // Taken after the write above, so that the stored name is part of the expected state and only
    // the blanking is added to it.
    harness::Tree expected = board.Snapshot();
    for (const auto& [area, indexes] : c.blanked) {
      harness::TreeEntry& file = expected.at(board.HeaderFileEntry(area));
      for (std::size_t index : indexes) file.bytes = harness::WithBlankUploader(file.bytes, index);
    }
    harness::Environment env = board.Environment("C.UTF-8");
    env["DOSCODEPAGE"] = c.page;
    const harness::RunResult result =
        harness::RunProgram(TAG_WIPE_EXE, {"/U:" + c.typed, "/A:3"}, env, board.WorkDir(), "");
    if (c.exitCode == 0) {
      std::string banner = kBanner;
      // Byte 0xE1 is a different letter in code page 866, and UTF-8 output shows it as U+0441.
      // Under Wine the bytes come through unconverted, so the banner is left alone.
      if (!harness::UnderWine()) banner.replace(banner.find('\xE1'), 1, "\u0441");
      EXPECT_EQ(result.out, banner + c.output);
      EXPECT_EQ(result.err, "");
    } else {
      // The refusal comes before the banner, so the error box is the whole output. The parameter
      // itself goes to the standard error as it was typed.
      EXPECT_EQ(result.out, ErrorBox("Parameter 1 holds a character that code page 437 does not have"));
      EXPECT_EQ(result.err, "/U:" + c.typed + "\n");
    }
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(harness::TreesEqual(expected, board.Snapshot()));
  }
}
