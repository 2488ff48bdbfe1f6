// Damaged boards through the three real programs: truncated, over-long and
// random files, length bytes of 255, names with control bytes, directories
// and read-only files where files should be, an unmapped drive, a USERON.BBS
// name past its field. No crash, no sanitizer report (nothing on stderr but
// the note that names an unmapped drive), and the message, exit code and
// files of each stop. Where the programs go on, what they must write is
// worked out here from the damaged bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <regex>

#include "reliability/board.h"
#include "harness/board.h"
#include "harness/file_tree.h"
#include "harness/records.h"
#include "harness/run_program.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using boardgen::Bytes;

// Record sizes in bytes. CONFIG.RA is read as a single record, the other files as a row of them,
// and a file's size is compared with multiples of these to tell whole records from a partial one.
constexpr std::size_t kConfigSize = 6331;
constexpr std::size_t kAreaSize = 168;
constexpr std::size_t kHeaderSize = 194;
constexpr std::size_t kUserOnSize = 214;

std::string ConfigFile(const harness::BoardDir& board) { return board.SystemDir() + "/CONFIG.RA"; }
std::string FilesFile(const harness::BoardDir& board) { return board.SystemDir() + "/FILES.RA"; }
std::string UserOnFile(const harness::BoardDir& board) { return board.SystemDir() + "/USERON.BBS"; }

/// A text field as the programs read it: the length byte's count of
/// characters, but never past the end of the record.
std::string Text(const Bytes& bytes, std::size_t record, std::size_t recordSize, std::size_t offset) {
  // The record must lie wholly inside bytes, since the length byte is read without a check. A
  // length of 255 at offset 4 of a 168-byte area record is limited to 168 - 4 - 1 = 163
  // characters, while at offset 1374 of CONFIG.RA all 255 fit.
  const std::size_t at = record * recordSize + offset;
  const std::size_t length = std::min<std::size_t>(bytes[at], recordSize - offset - 1);
  return std::string(bytes.begin() + static_cast<long>(at) + 1, bytes.begin() + static_cast<long>(at + 1 + length));
}

// Report lines hold at most 255 characters. "Sysop : " and a name of 255 make 263, so the last
// eight characters of the name are lost.
std::string Cut(std::string line) {
  if (line.size() > 255) line.resize(255);
  return line;
}

// Each byte is the low eight bits of one draw from the generator, so the content depends on how
// many draws came before.
Bytes RandomBytes(std::mt19937& random, std::size_t size) {
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Both ends are included, and low must not be above high. Callers that need a file shorter than a
// record therefore pass the record size minus 1.
std::size_t RandomSize(std::mt19937& random, std::size_t low, std::size_t high) {
  return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

// The size must not exceed the file's present one, or resize would lengthen the file with zero
// bytes instead.
void Truncate(const std::string& file, std::size_t size) {
  Bytes bytes = harness::ReadFileBytes(file);
  bytes.resize(size);
  harness::WriteFileBytes(file, bytes);
}

void Append(const std::string& file, const Bytes& more) {
  Bytes bytes = harness::ReadFileBytes(file);
  bytes.insert(bytes.end(), more.begin(), more.end());
  harness::WriteFileBytes(file, bytes);
}

/// Sets a byte in every record of a file, where the record is long enough.
void SetInEveryRecord(const std::string& file, std::size_t recordSize, std::size_t offset, std::uint8_t value) {
  // Only whole records are changed. In area 3's header file of 682 bytes the records at 0, 194 and
  // 388 get the value; at 582 another 194 bytes would pass the end, so the partial record keeps
  // its bytes.
  Bytes bytes = harness::ReadFileBytes(file);
  for (std::size_t at = 0; at + recordSize <= bytes.size(); at += recordSize) bytes[at + offset] = value;
  harness::WriteFileBytes(file, bytes);
}

// The file has to go first, because create_directories fails where a regular file has the name.
// Removing a name that does not exist is no error, which the report and log cases rely on.
void MakeDirectory(const std::string& file) {
  fs::remove(file);
  fs::create_directories(file);
}

/// What one program must do on a damaged board that ends its run before
/// it gets far.
struct Stop {
  // Compared with the program's exit code; console below is compared with its whole output, not
  // just the end of it.
  int exitCode;
  std::string console;
  /// bbsdiag: how many of the report's lines, as a whole run would write
  /// them, are in BBSDIAG.TXT; nothing when it is not created.
  std::optional<std::size_t> reportLines = std::nullopt;
};

struct Case {
  // Also the suffix of the test's name and the source of the random seed. It must be unique within
  // its table and hold only letters, digits and underscores, and renaming a case with random
  // damage changes that damage.
  std::string name;
  // Runs once per test, on a freshly written small board and before any program starts, so all
  // three programs meet the same damage.
  std::function<void(const harness::BoardDir& board, std::mt19937& random)> damage;
  /// How each program stops; a program without a stop goes on to the end,
  /// and its output is worked out from the damaged bytes.
  std::optional<Stop> ownertag = std::nullopt;
  // An editor that stops must leave the board exactly as damaged; there is no field for partial
  // work as there is for bbsdiag's report.
  std::optional<Stop> tagWipe = std::nullopt;
  // Independent of the editors' stops: a damaged log or report path, for example, stops bbsdiag
  // alone while both editors go on to the end.
  std::optional<Stop> bbsdiag = std::nullopt;
  /// The node of bbsdiag's log lines.
  int node = 1;
  /// The drive without a mapping that each program names on the standard
  /// error, once; else nothing is written there.
  std::optional<char> unmappedDrive = std::nullopt;
  /// Why the case is Linux's alone, skipped when the programs run under
  /// Wine; nothing when it runs there too.
  const char* linuxOnly = nullptr;
  /// The entry of the current directory; empty: the drive's WORK.
  std::string cwd = {};
  /// RA is the system directory's host path rather than D:\RA.
  bool raIsHostPath = false;
  /// Where bbsdiag's system log is written; empty: D:\RA\RA.LOG.
  std::string logEntry = {};
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// These two texts are used while the case tables below are being built. Objects in one source file
// are initialized from top to bottom, so they must stay above the tables.
const std::string kDiagConsole = "Processing the files data base\nResults will be placed in BBSDIAG.TXT\n";
// Expected from tag_wipe once it has read CONFIG.RA and before it opens FILES.RA: stops on
// CONFIG.RA leave this text out, stops on FILES.RA include it.
const std::string kConfirmation =
    "  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n           IN *ALL* FILE AREAS (y/N) :\n\n\n\n";

// Puts together the whole console text of a stopped editor: banner, whatever was printed before
// the failure, then the runtime error, whose number is also the exit code.
Stop EditorStop(Program program, int code, const std::string& afterBanner = {}) {
  return {code, Banner(program) + afterBanner + RuntimeError(code)};
}

/// The log's times are the clock's: shown as DD-Mon HH:MM:SS.
std::string WithoutTimes(const std::string& log) {
  // Only the date and time are replaced: "> 05-Jan 09:07:03 RA01 Area empty?" becomes "> DD-Mon
  // HH:MM:SS RA01 Area empty?". The node stays and is still compared. The pattern fits the dated
  // log style only, and both sides of a comparison must pass through here.
  static const std::regex time("> [0-9]{2}-[A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} RA");
  return std::regex_replace(log, time, "> DD-Mon HH:MM:SS RA");
}

// Runs the programs on one damaged board and checks them against expectations computed from its
// bytes. SetUp damages the board and records it in damaged_; Run restores that state on disk and
// starts one program; ExpectEditor or ExpectBbsdiag then changes a copy of damaged_ as the program
// should have changed the board, and compares the copy with a new snapshot. Since the whole tree
// is compared, a file that should not have been touched or created fails the test too.
class DamagedBoardTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    WriteSmallBoard(board_);
    // Seeding from the name gives each case a sequence of its own, so adding or reordering cases
    // does not change the damage of the others.
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(GetParam().name)));
    GetParam().damage(board_, random);
    // Taken after the damage and before the first run. Everything expected is worked out from this
    // snapshot, not from files a program may have changed.
    damaged_ = board_.Snapshot();
  }

  harness::RunResult Run(Program program) {
    // Each program meets the damaged board, not the one another changed.
    fs::remove_all(board_.Root());
    // The root was removed together with its contents, so it has to exist again before the entries
    // are put back.
    fs::create_directories(board_.Root());
    for (const auto& [entry, file] : damaged_) {
      const std::string path = board_.HostPath(entry);
      if (file.kind == harness::TreeEntry::Kind::kDirectory) {
        fs::create_directories(path);
      } else {
        harness::WriteFileBytes(path, file.bytes);
        // Set only after the bytes are written, since a read-only file could not be filled.
        if (file.readOnly) harness::SetReadOnly(path, true);
      }
    }
    // tag_wipe alone takes an argument and asks for confirmation, so it gets /ALL here and a "y"
    // as input below.
    const std::vector<std::string> args = program == Program::kTagWipe ? std::vector<std::string>{"/ALL"}
                                                                       : std::vector<std::string>{};
    harness::Environment environment = board_.Environment();
    // Gives the programs the system directory as a host path instead of D:\RA, which changes what
    // a relative log file name is measured from.
    if (GetParam().raIsHostPath) environment["RA"] = board_.SystemDir();
    const std::string cwd = GetParam().cwd.empty() ? board_.WorkDir() : board_.HostPath(GetParam().cwd);
    harness::RunResult result = harness::RunProgram(ProgramPath(program), args, environment, cwd,
                                                    program == Program::kTagWipe ? "y" : "");
    result.out = harness::MaskPlace(result.out);
    // The exact text wanted at the start of the standard error, such as "ownertag: drive Q: is not
    // mapped; set DOSDRIVE_Q to the directory that serves it". It stays empty when the case names
    // no drive, and then all of the standard error goes to the StopLineFits check.
    std::string err;
    if (const std::optional<char> drive = GetParam().unmappedDrive) {
      err = std::string(ProgramName(program)) + ": drive " + *drive + ": is not mapped; set DOSDRIVE_" + *drive +
            " to the directory that serves it\n";
    }
    EXPECT_EQ(result.err.substr(0, err.size()), err) << ProgramName(program);
    EXPECT_TRUE(harness::StopLineFits(ProgramName(program), result.out, result.err.substr(err.size())));
    EXPECT_EQ(result.signal, 0) << ProgramName(program);
    return result;
  }

  // Reads the snapshot, not the disk, so the answer is the same before and after a run. The entry
  // must exist, otherwise at() throws.
  const Bytes& File(const std::string& entry) const { return damaged_.at(entry).bytes; }

  /// The header files the programs find: areas 1 and 3, unless the file
  /// base path was damaged.
  std::vector<std::size_t> FoundHeaders() const {
    const Bytes& config = File("d/RA/CONFIG.RA");
    // With any other base path no header file counts as found, even when the altered path names a
    // place that holds one. The path cases depend on this: reaching such a file shows up as a
    // difference.
    if (Text(config, 0, kConfigSize, 3089) != kFileBasePath) return {};
    std::vector<std::size_t> found;
    for (std::size_t area : {1, 3}) {
      const auto file = damaged_.find(board_.HeaderFileEntry(area));
      // A directory in the file's place does not count, and a missing entry is passed over. Areas
      // 2 and 4 never have a header file on the small board.
      if (file != damaged_.end() && file->second.kind == harness::TreeEntry::Kind::kFile) found.push_back(area);
    }
    return found;
  }

  bool HeaderFound(std::size_t area) const {
    const std::vector<std::size_t> found = FoundHeaders();
    return std::find(found.begin(), found.end(), area) != found.end();
  }

  /// What an editor must write and leave: the walk over FILES.RA, every area
  /// in use processed, every whole record of its header file filled or
  /// blanked.
  void ExpectEditor(Program program, const harness::RunResult& result) {
    const Bytes& config = File("d/RA/CONFIG.RA");
    const Bytes& files = File("d/RA/FILES.RA");
    const std::string sysop = Text(config, 0, kConfigSize, 1374);
    std::string console = Banner(program) + (program == Program::kTagWipe ? kConfirmation : "");
    bool lineHoldsText = false;
    harness::Tree expected = damaged_;
    int exitCode = 0;
    // The loop is entered for a partial record too, so that the check below can turn it into exit
    // code 100. An empty FILES.RA skips the loop, and the editor is expected to end normally.
    for (std::size_t record = 0; record * kAreaSize < files.size(); ++record) {
      // With 400 bytes, records 0 and 1 are whole; record 2 starts at 336 but would need 504, so
      // the walk ends there with code 100. Changes already made to earlier areas stay in the
      // expected tree.
      if ((record + 1) * kAreaSize > files.size()) {
        exitCode = 100;
        break;
      }
      // Offset 4 is the length byte of the area's name. An area without a name is skipped without
      // output, yet it still takes up a number: the small board shows areas 1, 3 and 4.
      if (files[record * kAreaSize + 4] == 0) continue;
      const std::size_t area = record + 1;
      const std::string number = std::to_string(area);
      // The previous area's line was left open, so its line end comes only now; the first area
      // needs none.
      if (lineHoldsText) console += "\n";
      console += program == Program::kOwnertag ? "Processing Area : " + number + " with name : " + sysop
                                               : "Processing Area : " + number + "\nBlanking names  : ALL.";
      lineHoldsText = true;
      if (!HeaderFound(area)) continue;
      // A reference into the expected tree, so each assignment below changes what the final
      // comparison wants. It starts as the damaged bytes.
      Bytes& header = expected.at(board_.HeaderFileEntry(area)).bytes;
      // A partial record at the end is left as it is: of 682 bytes the records 0, 1 and 2 are
      // edited and the last 100 bytes must survive unchanged.
      for (std::size_t i = 0; (i + 1) * kHeaderSize <= header.size(); ++i) {
        if (program == Program::kTagWipe) {
          // Every whole record is blanked, whether or not it has a file name or an uploader.
          header = harness::WithBlankUploader(header, i);
        } else if (header[i * kHeaderSize + 21] == 0) {
          // Reached only when the uploader's length byte at offset 21 is 0, so names already
          // present are kept. The file name is not looked at, so a vacant entry is filled as well.
          header = harness::WithUploader(header, i, sysop);
        }
      }
    }
    // A normal end always closes with a line end. A failure closes the open line only if there is
    // one: when the very first record is partial, the error follows the banner or the confirmation
    // directly.
    console += exitCode == 0 ? "\n" : (lineHoldsText ? "\n" : "") + RuntimeError(exitCode);
    EXPECT_EQ(result.out, console);
    EXPECT_EQ(result.exitCode, exitCode);
    EXPECT_TRUE(harness::TreesEqual(expected, board_.Snapshot()));
  }

  /// The report bbsdiag must write, and the number of "Area empty?" entries.
  std::vector<std::string> WorkedOutReport(std::size_t& logEntries) const {
    const Bytes& config = File("d/RA/CONFIG.RA");
    const Bytes& files = File("d/RA/FILES.RA");
    std::vector<std::string> lines{"Starting BBSDIAG program",
                                   " ",
                                   Cut("Sysop : " + Text(config, 0, kConfigSize, 1374)),
                                   Cut("System : " + Text(config, 0, kConfigSize, 1258)),
                                   Cut("Filebase : " + Text(config, 0, kConfigSize, 3089)),
                                   " ",
                                   "Starting to process the files data base",
                                   " "};
    // Reset here, so the caller's earlier value does not matter. It ends as the number of header
    // reads that fail.
    logEntries = 0;
    // The end is tested at the bottom because at least one area is always reported: an empty
    // FILES.RA still gives "Not processing area 1". Unlike the editors, bbsdiag does not skip an
    // area without a name.
    for (std::size_t area = 1;; ++area) {
      const std::string number = std::to_string(area);
      const bool whole = area * kAreaSize <= files.size();
      if (whole) {
        lines.push_back(Cut("Processing area " + number + " " + Text(files, area - 1, kAreaSize, 4)));
        lines.push_back(Cut("File Path " + Text(files, area - 1, kAreaSize, 46)));
        if (HeaderFound(area)) {
          const Bytes& header = File(board_.HeaderFileEntry(area));
          std::size_t listed = 0;
          bool atEnd = false;
          // At most ten named entries are listed per area. Records without a name and failed reads
          // do not count towards the ten, so the scan can go past the tenth record.
          for (std::size_t i = 0; !atEnd && listed < 10; ++i) {
            const bool read = (i + 1) * kHeaderSize <= header.size();
            if (!read) {
              // A partial record, or an empty header file, gives one log entry and no report line.
              ++logEntries;
            } else if (const std::string name = Text(header, i, kHeaderSize, 0); !name.empty()) {
              ++listed;
              const std::uint8_t* size = &header[i * kHeaderSize + 13];
              // The size is stored with its lowest byte first. The top byte is made unsigned
              // before the shift, because a value of 128 or more would otherwise run into the sign
              // bit of an int. The bytes FE FF FF FF give 0xFFFFFFFE, which is printed as -2.
              const auto fileSize = static_cast<std::int32_t>(size[0] | size[1] << 8 | size[2] << 16 |
                                                              static_cast<std::uint32_t>(size[3]) << 24);
              lines.push_back(Cut("FileName = " + name + " size : " + std::to_string(fileSize)));
              lines.push_back(Cut("Uploaded by = |" + Text(header, i, kHeaderSize, 21) + "|"));
            }
            // A failed read leaves the position at the end of the file, so it is always the last
            // one. With 582 bytes the third read ends exactly at the end and nothing fails; with
            // 682 a fourth read fails and then the scan stops.
            atEnd = (read ? (i + 1) * kHeaderSize : header.size()) >= header.size();
          }
        } else {
          // A missing header file is noted in the report only and adds no log entry.
          lines.push_back("Area " + number + " not found.");
        }
        lines.push_back(" ");
      } else {
        lines.push_back("Not processing area " + number);
      }
      // A partial area record counts as read up to the end of the file, so the walk stops after
      // its "Not processing" line instead of trying a further area.
      if ((whole ? area * kAreaSize : files.size()) >= files.size()) break;
    }
    lines.push_back(" ");
    lines.push_back("End of run");
    return lines;
  }

  void ExpectBbsdiag(const harness::RunResult& result, const std::optional<Stop>& stop) {
    std::size_t logEntries = 0;
    harness::Tree expected = damaged_;
    // The report goes to the current directory, so a case that starts elsewhere, such as in
    // "outside", finds it there.
    const std::string reportEntry = GetParam().cwd.empty() ? std::string(kReportEntry) : GetParam().cwd + "/BBSDIAG.TXT";
    const std::string logEntry = GetParam().logEntry.empty() ? std::string(kLogEntry) : GetParam().logEntry;
    if (stop) {
      EXPECT_EQ(result.out, stop->console);
      EXPECT_EQ(result.exitCode, stop->exitCode);
      if (stop->reportLines) {
        std::vector<std::string> report = WorkedOutReport(logEntries);
        // Cuts the full report to the lines written before the stop. On the small board 8 opening
        // lines, 9 for area 1, 4 for area 2 and 6 for area 3 make 27, the point where area 3's
        // partial record brings the first log write; 8 + 2 = 10 ends at area 1's "File Path". The
        // count must not exceed the full report, or resize would add empty lines.
        report.resize(*stop->reportLines);
        expected[reportEntry] = harness::TreeEntry::File(DosLines(report));
      }
      EXPECT_TRUE(harness::TreesEqual(expected, board_.Snapshot()));
      return;
    }
    EXPECT_EQ(result.out, kDiagConsole);
    EXPECT_EQ(result.exitCode, 0);
    // Working out the report also sets logEntries, so this has to come before the test below.
    expected[reportEntry] = harness::TreeEntry::File(DosLines(WorkedOutReport(logEntries)));
    if (logEntries > 0) {
      // The small board has no log, so the default options apply: dated lines, with the creation
      // line first. The times are placeholders that WithoutTimes replaces.
      expected[logEntry] =
          harness::TreeEntry::File(WithoutTimes(DosLines(ExpectedLogLines({}, GetParam().node, logEntries))));
    }
    harness::Tree actual = board_.Snapshot();
    // The log is looked up rather than required, because a run without entries leaves none. One
    // that appears unexpectedly stays in the tree and fails the comparison.
    if (const auto log = actual.find(logEntry); log != actual.end()) {
      const std::string text = WithoutTimes(std::string(log->second.bytes.begin(), log->second.bytes.end()));
      log->second.bytes.assign(text.begin(), text.end());
    }
    EXPECT_TRUE(harness::TreesEqual(expected, actual));
  }

  // GoogleTest creates a new fixture for each test, so no case sees another's board.
  harness::Board board_;
  // Not changed after SetUp; expectations are built on copies of it.
  harness::Tree damaged_;
};

TEST_P(DamagedBoardTest, AllThreePrograms) {
  const Case& c = GetParam();
  if (c.linuxOnly != nullptr) SKIP_UNDER_WINE(c.linuxOnly);
  // The order does not matter to the results, since Run rebuilds the damaged board each time.
  for (Program program : {Program::kOwnertag, Program::kTagWipe, Program::kBbsdiag}) {
    SCOPED_TRACE(ProgramName(program));
    const harness::RunResult result = Run(program);
    if (program == Program::kBbsdiag) {
      ExpectBbsdiag(result, c.bbsdiag);
      continue;
    }
    const std::optional<Stop>& stop = program == Program::kOwnertag ? c.ownertag : c.tagWipe;
    if (!stop) {
      ExpectEditor(program, result);
      continue;
    }
    EXPECT_EQ(result.out, stop->console);
    EXPECT_EQ(result.exitCode, stop->exitCode);
    // A stopped editor must not have changed, created or removed anything.
    EXPECT_TRUE(harness::TreesEqual(damaged_, board_.Snapshot()));
  }
}

using O = Program;

// A case without a stop for a program expects that program to finish and leaves its output to
// ExpectEditor or ExpectBbsdiag. Adding a case therefore takes only a name and the damage, unless
// a program stops early.
const Case kCases[] = {
    {.name = "config_truncated",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) { Truncate(ConfigFile(board), RandomSize(random, 0, kConfigSize - 1)); },
     .ownertag = EditorStop(O::kOwnertag, 100),
     .tagWipe = EditorStop(O::kTagWipe, 100),
     .bbsdiag = Stop{1, ErrorBox("Trouble reading CONFIG.RA")}},
    {.name = "config_empty",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { Truncate(ConfigFile(board), 0); },
     .ownertag = EditorStop(O::kOwnertag, 100),
     .tagWipe = EditorStop(O::kTagWipe, 100),
     .bbsdiag = Stop{1, ErrorBox("Trouble reading CONFIG.RA")}},
    {.name = "config_over_long",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) { Append(ConfigFile(board), RandomBytes(random, RandomSize(random, 1, 9000))); }},
    {.name = "config_random",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) {
       // At least one whole record, so the read succeeds and random names reach the output. A
       // shorter file would be the truncated case again.
       harness::WriteFileBytes(ConfigFile(board), RandomBytes(random, RandomSize(random, kConfigSize, 3 * kConfigSize)));
     }},
    {.name = "files_truncated",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) { Truncate(FilesFile(board), 2 * kAreaSize + RandomSize(random, 1, kAreaSize - 1)); }},
    {.name = "files_empty", .damage = [](const harness::BoardDir& board, std::mt19937&) { Truncate(FilesFile(board), 0); }},
    {.name = "files_over_long",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) { Append(FilesFile(board), RandomBytes(random, RandomSize(random, 1, 2000))); }},
    {.name = "files_random",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) { harness::WriteFileBytes(FilesFile(board), RandomBytes(random, RandomSize(random, 1, 3000))); }},
    {.name = "header_truncated",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) { Truncate(board.HeaderFile(1), RandomSize(random, 1, 3 * kHeaderSize - 1)); }},
    {.name = "header_empty", .damage = [](const harness::BoardDir& board, std::mt19937&) { Truncate(board.HeaderFile(1), 0); }},
    {.name = "header_over_long",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) { Append(board.HeaderFile(1), RandomBytes(random, RandomSize(random, 1, 3000))); }},
    {.name = "header_random",
     .damage = [](const harness::BoardDir& board, std::mt19937& random) {
       harness::WriteFileBytes(board.HeaderFile(1), RandomBytes(random, RandomSize(random, 1, 4000)));
       // Twenty whole records are more than the ten that bbsdiag lists, so the limit on listed
       // entries comes into play.
       harness::WriteFileBytes(board.HeaderFile(3), RandomBytes(random, 20 * kHeaderSize));
     }},
    {.name = "every_length_byte_255",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       // System name and sysop name. The file base path at 3089 is left alone on purpose, so the
       // header files are still found and their damaged names are read as well.
       for (std::size_t offset : {1258, 1374}) SetInEveryRecord(ConfigFile(board), kConfigSize, offset, 255);
       for (std::size_t offset : {4, 46}) SetInEveryRecord(FilesFile(board), kAreaSize, offset, 255);
       for (std::size_t area : {1, 3}) {
         for (std::size_t offset : {0, 21}) SetInEveryRecord(board.HeaderFile(area), kHeaderSize, offset, 255);
       }
       // The user's name no longer ends where it should, and the log lines are expected with node
       // 0, written as RA00.
       SetInEveryRecord(UserOnFile(board), kUserOnSize, 0, 255);
     },
     .node = 0},
    {.name = "log_file_name_length_255",  // a name whose directories do not exist
     .damage = [](const harness::BoardDir& board, std::mt19937&) { SetInEveryRecord(ConfigFile(board), kConfigSize, 1410, 255); },
     .bbsdiag = Stop{3, kDiagConsole + RuntimeError(3), 27}},  // through area 3's last entry
    {.name = "file_base_path_length_255",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { SetInEveryRecord(ConfigFile(board), kConfigSize, 3089, 255); }},
    {.name = "names_with_control_bytes",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       Bytes config = harness::ReadFileBytes(ConfigFile(board));
       // The sysop name reaches most places: ownertag's console, the uploader fields it fills and
       // bbsdiag's report. Each must carry the control bytes unchanged.
       boardgen::StoreText(config, boardgen::config::kSysopName, "Sam\x1b[2J\a\r\nOp\x7f");
       // The length is given because the text contains a zero byte; without it the string would
       // end after "Har". The 14 counts every byte, including the zero, the escape and the bell.
       boardgen::StoreText(config, boardgen::config::kSystemName, std::string("Har\0bour\x1b]0;x\a", 14));
       harness::WriteFileBytes(ConfigFile(board), config);
       Bytes files = harness::ReadFileBytes(FilesFile(board));
       // Area 3's name: two records of 168 bytes plus 4 make offset 340. With its length byte, 41
       // characters reach up to offset 46 of the record, where the path begins.
       boardgen::StoreText(files, {kAreaSize * 2 + 4, 41}, "Ga\x1b[31mmes\r\n");
       harness::WriteFileBytes(FilesFile(board), files);
       Bytes header = harness::ReadFileBytes(board.HeaderFile(1));
       boardgen::StoreText(header, {0, 12}, "A\x08\x08.ZIP\x1a");
       // Record 2 is the third entry, EDITOR.ZIP. Its uploader is not empty, so ownertag must keep
       // these bytes while tag_wipe blanks them.
       harness::WriteFileBytes(board.HeaderFile(1), harness::WithUploader(header, 2, "\x1b[H\x1b[2J\x03"));
     }},
    {.name = "unmapped_drive_in_file_base_path",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       Bytes config = harness::ReadFileBytes(ConfigFile(board));
       // No program stops on this: the areas are reported without header files, and the drive is
       // named once on the standard error.
       boardgen::StoreText(config, boardgen::config::kFileBasePath, "Q:\\RA\\FDB\\");
       harness::WriteFileBytes(ConfigFile(board), config);
     },
     .unmappedDrive = 'Q',
     .linuxOnly = "a drive without DOSDRIVE_X; on Windows it is the machine's own drive"},
    {.name = "user_name_past_its_field",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       Bytes users = harness::ReadFileBytes(UserOnFile(board));
       users[0] = 80;  // the name "Lou Draper" and the bytes up to Node and beyond
       harness::WriteFileBytes(UserOnFile(board), users);
     },
     .node = 0},
    {.name = "config_is_a_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { MakeDirectory(ConfigFile(board)); },
     .ownertag = EditorStop(O::kOwnertag, 5),
     .tagWipe = EditorStop(O::kTagWipe, 5),
     .bbsdiag = Stop{1, ErrorBox("Trouble reading CONFIG.RA")}},
    {.name = "files_is_a_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { MakeDirectory(FilesFile(board)); },
     .ownertag = EditorStop(O::kOwnertag, 5),
     .tagWipe = EditorStop(O::kTagWipe, 5, kConfirmation),
     .bbsdiag = Stop{5, RuntimeError(5)}},
    {.name = "header_is_a_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { MakeDirectory(board.HeaderFile(1)); },
     .ownertag = EditorStop(O::kOwnertag, 103, "Processing Area : 1 with name : Sam Operator\n"),
     .tagWipe = EditorStop(O::kTagWipe, 103, kConfirmation + "Processing Area : 1\nBlanking names  : ALL.\n"),
     .bbsdiag = Stop{5, kDiagConsole + RuntimeError(5), 10}},  // through area 1's "File Path"
    {.name = "report_is_a_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { MakeDirectory(board.HostPath(std::string(kReportEntry))); },
     .bbsdiag = Stop{5, RuntimeError(5)}},
    {.name = "log_is_a_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { MakeDirectory(board.HostPath(std::string(kLogEntry))); },
     .bbsdiag = Stop{5, kDiagConsole + RuntimeError(5), 27}},  // through area 3's last entry
    {.name = "modem_is_a_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { MakeDirectory(board.SystemDir() + "/MODEM.RA"); },
     .bbsdiag = Stop{5, RuntimeError(5)}},
    {.name = "drop_file_is_a_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { MakeDirectory(board.SystemDir() + "/DORINFO1.DEF"); },
     .bbsdiag = Stop{5, RuntimeError(5)}},
    {.name = "config_read_only",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { harness::SetReadOnly(ConfigFile(board), true); },
     .ownertag = EditorStop(O::kOwnertag, 5),
     .tagWipe = EditorStop(O::kTagWipe, 5),
     .bbsdiag = Stop{1, ErrorBox("Trouble reading CONFIG.RA")}},
    {.name = "files_read_only",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { harness::SetReadOnly(FilesFile(board), true); },
     .ownertag = EditorStop(O::kOwnertag, 5),
     .tagWipe = EditorStop(O::kTagWipe, 5, kConfirmation),
     .bbsdiag = Stop{5, RuntimeError(5)}},
    {.name = "status_files_read_only",
     .damage = [](const harness::BoardDir& board, std::mt19937&) { harness::SetReadOnly(UserOnFile(board), true); },
     .bbsdiag = Stop{5, RuntimeError(5)}},
    {.name = "drop_file_read_only",  // only read, so no harm
     .damage = [](const harness::BoardDir& board, std::mt19937&) { harness::SetReadOnly(board.SystemDir() + "/DORINFO1.DEF", true); }},
};

INSTANTIATE_TEST_SUITE_P(Boards, DamagedBoardTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Changes one text field and writes the rest of CONFIG.RA back as it was, so the other settings
// keep their small-board values.
void SetConfigText(const harness::BoardDir& board, boardgen::TextField field, const std::string& text) {
  Bytes config = harness::ReadFileBytes(ConfigFile(board));
  boardgen::StoreText(config, field, text);
  harness::WriteFileBytes(ConfigFile(board), config);
}

/// A file base path that the padding of backslashes turns into the path of
/// a board file once the header path is cut at 255 characters.
std::string PaddedWithBackslashes(const std::string& path) { return path + std::string(255 - path.size(), '\\'); }

/// The same with "\." repeated: "." names the directory before it, so
/// the cut path must not lead back to the file before the dots.
std::string PaddedWithDots(const std::string& path) {
  // For D:\RA\FILES.RA, 14 characters, the first backslash makes 15 and 120 pairs of "\." fill it
  // to exactly 255. When the space left is odd, one last backslash makes up the length.
  std::string padded = path + "\\";
  while (padded.size() + 2 <= 255) padded += "\\.";
  return padded + std::string(255 - padded.size(), '\\');
}

/// The host path with backslashes, as a DOS path below the host's root.
std::string WithBackslashes(std::string path) {
  // Turns /a/outside into \a\outside: no drive letter, but a path from the root.
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

/// A directory beside the drive's, which holds a header file for area 1
/// with an empty uploader, like the board's own.
void WriteOutsideHeaders(const harness::BoardDir& board) {
  // A program that wrongly followed a path to this copy would change it: README.TXT has no
  // uploader for ownertag to keep, and tag_wipe would blank the named ones. Either shows up in the
  // tree comparison.
  harness::WriteFileBytes(board.HostPath("outside/HDR/FDB1.HDR"), harness::ReadFileBytes(board.HeaderFile(1)));
}

constexpr const char* kOutsideEveryDrive = "a current directory outside every drive; on Windows each is on a drive";

// Paths from CONFIG.RA lead only where the user pointed: onto the drives,
// never past a last separator, never above a host directory of the user's.
const Case kPathCases[] = {
    {.name = "file_base_path_names_files_ra_after_its_cut",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       // The 255 characters leave no room for what is added to reach a header file, so only the
       // padded name of FILES.RA would remain. The areas must be reported as not found and
       // FILES.RA must keep its bytes.
       SetConfigText(board, boardgen::config::kFileBasePath, PaddedWithBackslashes("D:\\RA\\FILES.RA"));
     }},
    {.name = "file_base_path_names_config_ra_after_its_cut",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       SetConfigText(board, boardgen::config::kFileBasePath, PaddedWithBackslashes("D:\\RA\\CONFIG.RA"));
     }},
    {.name = "file_base_path_names_files_ra_through_dots_after_its_cut",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       SetConfigText(board, boardgen::config::kFileBasePath, PaddedWithDots("D:\\RA\\FILES.RA"));
     }},
    {.name = "file_base_path_names_files_ra_with_dots_after_its_cut",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       // The 14 characters of the path and 241 dots make 255 again, this time without any
       // separator after the file's name.
       SetConfigText(board, boardgen::config::kFileBasePath, "D:\\RA\\FILES.RA" + std::string(241, '.'));
     }},
    {.name = "file_base_path_is_a_host_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       WriteOutsideHeaders(board);
       // The host path is stored with forward slashes. The header copy exists there, but every
       // area is still expected to be without one.
       SetConfigText(board, boardgen::config::kFileBasePath, board.HostPath("outside"));
     }},
    {.name = "file_base_path_from_the_root_outside_every_drive",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       WriteOutsideHeaders(board);
       // Starting in "outside", no drive is current, so a path from the root has no drive to
       // belong to and must not be taken as the host's own root.
       SetConfigText(board, boardgen::config::kFileBasePath, WithBackslashes(board.HostPath("outside")));
     },
     .linuxOnly = kOutsideEveryDrive,
     .cwd = "outside"},
    {.name = "file_base_path_host_directory_outside_every_drive",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       WriteOutsideHeaders(board);
       SetConfigText(board, boardgen::config::kFileBasePath, board.HostPath("outside"));
     },
     .linuxOnly = kOutsideEveryDrive,
     .cwd = "outside"},
    {.name = "file_base_path_climbs_outside_every_drive",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       WriteOutsideHeaders(board);
       // Up from "outside" and down again leads to the directory with the header copy, so a
       // program that resolved the path on the host would find it.
       SetConfigText(board, boardgen::config::kFileBasePath, "..\\outside");
     },
     .linuxOnly = kOutsideEveryDrive,
     .cwd = "outside"},
    {.name = "log_file_name_ends_after_a_status_file",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       // The separator after the file's name makes USERON.BBS a directory in the path. The
       // expected stop is error 3 at the first log write, and the comparison also shows that
       // USERON.BBS was not appended to.
       SetConfigText(board, boardgen::config::kLogFileName, "D:\\RA\\USERON.BBS\\");
     },
     .bbsdiag = Stop{3, kDiagConsole + RuntimeError(3), 27}},  // through area 3's last entry
    {.name = "log_file_name_names_a_status_file_through_a_dot",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       SetConfigText(board, boardgen::config::kLogFileName, "D:\\RA\\USERON.BBS\\.");
     },
     .bbsdiag = Stop{3, kDiagConsole + RuntimeError(3), 27}},
    {.name = "log_file_name_names_a_status_file_through_dot_dot",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       // X does not exist, and stepping back out of it must not lead to the file in front of it.
       SetConfigText(board, boardgen::config::kLogFileName, "D:\\RA\\USERON.BBS\\X\\..");
     },
     .bbsdiag = Stop{3, kDiagConsole + RuntimeError(3), 27}},
    {.name = "log_file_name_empty",  // the system directory with a last backslash
     .damage = [](const harness::BoardDir& board, std::mt19937&) { SetConfigText(board, boardgen::config::kLogFileName, ""); },
     .bbsdiag = Stop{3, kDiagConsole + RuntimeError(3), 27}},
    {.name = "log_file_name_is_a_host_path",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       // The directory exists, so the expected error 3 cannot come from a missing one; evil.log
       // must not appear in it.
       fs::create_directories(board.HostPath("outside"));
       SetConfigText(board, boardgen::config::kLogFileName, board.HostPath("outside/evil.log"));
     },
     .bbsdiag = Stop{3, kDiagConsole + RuntimeError(3), 27}},
    {.name = "log_file_name_climbs_outside_every_drive",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       fs::create_directories(board.HostPath("outside"));
       // The known content makes an append visible: the file must still hold exactly these four
       // bytes.
       harness::WriteFileBytes(board.HostPath("LOGS/victim.log"), Bytes{'k', 'e', 'e', 'p'});
       SetConfigText(board, boardgen::config::kLogFileName, "..\\LOGS\\victim.log");
     },
     .bbsdiag = Stop{3, kDiagConsole + RuntimeError(3), 27},
     .linuxOnly = kOutsideEveryDrive,
     .cwd = "outside"},
    {.name = "log_file_name_climbs_above_a_host_system_directory",
     .damage = [](const harness::BoardDir& board, std::mt19937&) {
       harness::WriteFileBytes(board.HostPath("victim.log"), Bytes{'k', 'e', 'e', 'p'});
       // The system directory is d/RA below the board's root, so two steps up would reach the
       // victim.log just written. The climb is expected to end at the system directory instead:
       // the log is created as d/RA/victim.log, and the outer file keeps its bytes.
       SetConfigText(board, boardgen::config::kLogFileName, "..\\..\\victim.log");
     },
     .linuxOnly = "RA as a Linux path",
     .raIsHostPath = true,
     .logEntry = "d/RA/victim.log"},
};

// The same fixture and checks as for the damaged files; only the table differs, and the prefix
// keeps the test names apart.
INSTANTIATE_TEST_SUITE_P(PathsFromTheBoard, DamagedBoardTest, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
