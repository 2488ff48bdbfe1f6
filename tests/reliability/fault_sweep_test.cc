// Every file operation of a run failed in turn: each program's main runs
// are made once to count their file operations, then once for every
// operation and every kind of fault that fits it, each on a fresh copy of
// the board. Each run either stops with the failure's error, with everything
// before it done and nothing after, stops with its message before changing
// anything, or goes on past it, printing what a run without faults does;
// whatever failed, no record is torn and no byte changes that such a run
// leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "diag/report.h"
#include "editors/blanking/tag_wipe.h"
#include "editors/filling/ownertag.h"
#include "host/posix/posix_host.h"
#include "reliability/board.h"
#include "harness/board.h"
#include "doubles/fault_host.h"
#include "harness/file_tree.h"
#include "harness/records.h"
#include "harness/temp_dir.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using boardgen::Bytes;
using host::DosError;

struct Scenario {
  std::string name{};
  Program program = Program::kOwnertag;
  std::vector<std::string> parameters{};
  std::string keys{};
  BoardOptions board{};
  /// The editors: the areas the run edits.
  std::vector<std::size_t> editedAreas{};
  /// The editors: what the run does to one header record.
  std::function<void(Bytes& header, std::size_t record)> rule{};
};

std::ostream& operator<<(std::ostream& out, const Scenario& scenario) { return out << scenario.name; }

constexpr std::size_t kHeaderRecord = 194;
constexpr std::size_t kAreaRecord = 168;

/// The Uploader field of a header record.
std::string Uploader(const Bytes& header, std::size_t record) {
  const std::size_t at = record * kHeaderRecord + boardgen::header::kUploader.offset;
  return std::string(header.begin() + static_cast<long>(at) + 1,
                     header.begin() + static_cast<long>(at) + 1 + header[at]);
}

auto FillRule(std::string name) {
  return [name](Bytes& header, std::size_t record) {
    if (header[record * kHeaderRecord + boardgen::header::kUploader.offset] == 0) {
      header = harness::WithUploader(header, record, name);
    }
  };
}

auto BlankRule(std::vector<std::string> names) {
  return [names](Bytes& header, std::size_t record) {
    const std::string uploader = Uploader(header, record);
    if (names.empty() || std::find(names.begin(), names.end(), uploader) != names.end()) {
      header = harness::WithBlankUploader(header, record);
    }
  };
}

struct RunResult {
  int exitCode = -1;
  std::string console;
  std::vector<OperationRecord> operations;
  bool faultHit = false;
  harness::Tree tree;
};

int RunInProcess(Program program, host::Host& host) {
  switch (program) {
    case Program::kOwnertag: return editors::filling::RunOwnertag(host);
    case Program::kTagWipe: return editors::blanking::RunTagWipe(host);
    case Program::kBbsdiag: return diag::RunBbsdiag(host);
  }
  return -1;
}

/// One run of the scenario on a fresh copy of board.
RunResult RunOnce(const Scenario& scenario, const harness::BoardDir& board, std::size_t failNumber = 0,
                  DosError error = 0) {
  harness::TempDir root;
  fs::copy(board.Root(), root.path(), fs::copy_options::recursive);
  const harness::BoardDir copy(root.path(), board.Layout());

  host::PosixFileSystem real(copy.Drives(), "program");
  FaultHost host(real);
  host.SetEnvironment("RA", copy.Layout().ra);
  host.SetParameters(scenario.parameters);
  host.SetKeys(scenario.keys);
  if (failNumber != 0) host.FailOperation(failNumber, error);
  RunResult result;
  result.exitCode = RunInProcess(scenario.program, host);
  result.console = harness::MaskPlace(host.output());
  result.operations = host.operations();
  result.faultHit = host.faultHit();
  result.tree = copy.Snapshot();
  return result;
}

/// The upper-case last component of a DOS path.
std::string BaseName(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

bool IsHeaderFile(std::string_view path) { return BaseName(path).starts_with("FDB"); }

/// The area number of a header file path.
std::size_t HeaderArea(std::string_view path) {
  return static_cast<std::size_t>(std::stoul(BaseName(path).substr(3)));
}

/// What the failure of one operation must lead to.
enum class Outcome {
  kStop,       ///< the stop-on-failure report with the error number
  kStopAt103,  ///< a tolerant open whose failure the end-of-file test meets
  kFatal,      ///< the error box
  kTolerated,  ///< the run goes on to its normal end
};

struct Expectation {
  Outcome outcome = Outcome::kStop;
  std::string fatalMessage{};
};

/// How many bytes the read at index, or the read right after the seek at
/// index, asks for.
std::size_t ReadSize(const std::vector<OperationRecord>& operations, std::size_t index) {
  if (operations[index].operation == FileOperation::kSeek && index + 1 < operations.size()) ++index;
  return operations[index].operation == FileOperation::kRead ? operations[index].size : 0;
}

/// Which of the editors' operations are tolerant: the header file's open
/// and, before each read, its positioning and the read; and FILES.RA's
/// reads ahead, whose records are then read one by one.
Expectation ExpectEditor(const std::vector<OperationRecord>& operations, std::size_t index) {
  const OperationRecord& op = operations[index];
  if (BaseName(op.path) == "FILES.RA") {
    const bool readAhead = op.operation == FileOperation::kRead && op.size > kAreaRecord;
    return readAhead ? Expectation{Outcome::kTolerated} : Expectation{};
  }
  if (!IsHeaderFile(op.path)) return {};
  if (op.operation == FileOperation::kOpenReadWrite) return {Outcome::kStopAt103};
  if (op.operation == FileOperation::kRead) return {Outcome::kTolerated};
  const bool seekBeforeRead = op.operation == FileOperation::kSeek && index + 1 < operations.size() &&
                              operations[index + 1].operation == FileOperation::kRead;
  if (seekBeforeRead) return {Outcome::kTolerated};
  return {};
}

/// Which of bbsdiag's operations are tolerant: the reads of records (with
/// CONFIG.RA's open), where a failure leads to the error box for the two
/// files that must be read and goes on for the others.
Expectation ExpectBbsdiag(const OperationRecord& op) {
  const std::string file = BaseName(op.path);
  if (file == "CONFIG.RA" && (op.operation == FileOperation::kOpenReadWrite || op.operation == FileOperation::kRead)) {
    return {Outcome::kFatal, "Trouble reading CONFIG.RA"};
  }
  if (op.operation != FileOperation::kRead) return {};
  if (file == "MODEM.RA") return {Outcome::kFatal, "Trouble reading MODEM.RA"};
  return {Outcome::kTolerated};
}

/// Succeeds when console is the reference console up to a stop, followed
/// by the stop-on-failure report of error on a line of its own.
::testing::AssertionResult StoppedConsole(const std::string& console, const std::string& reference, int error) {
  const std::string report = RuntimeError(error);
  if (!console.ends_with(report)) {
    return ::testing::AssertionFailure() << "no \"" << report << "\" at the end of the console:\n" << console;
  }
  std::string before = console.substr(0, console.size() - report.size());
  if (!reference.starts_with(before) && before.ends_with('\n')) before.pop_back();
  if (!reference.starts_with(before)) {
    return ::testing::AssertionFailure() << "the console before the report is not the normal run's:\n" << console;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> LinesOf(const harness::Tree& tree, std::string_view entry, bool& complete) {
  complete = true;
  const auto found = tree.find(std::string(entry));
  if (found == tree.end()) return {};
  return SplitDosLines(std::string(found->second.bytes.begin(), found->second.bytes.end()), complete);
}

bool IsPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

/// The tree without bbsdiag's outputs.
harness::Tree DataFiles(harness::Tree tree) {
  tree.erase(std::string(kReportEntry));
  tree.erase(std::string(kLogEntry));
  return tree;
}

class FaultSweep : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    WriteSmallBoard(board_, GetParam().board);
    original_ = board_.Snapshot();
  }

  /// The tree after an editor run that made the given writes of the
  /// reference run.
  harness::Tree AfterWrites(const std::vector<const OperationRecord*>& writes) const {
    harness::Tree tree = original_;
    for (const OperationRecord* write : writes) {
      Bytes& bytes = tree.at(board_.HeaderFileEntry(HeaderArea(write->path))).bytes;
      std::copy(write->data.begin(), write->data.end(), bytes.begin() + static_cast<long>(write->position));
    }
    return tree;
  }

  /// The reference run, without any fault: it ends with 0, every header
  /// record of the edited areas as the editor makes it, bbsdiag's report
  /// and log whole.
  void CheckReference(const RunResult& reference) {
    const Scenario& scenario = GetParam();
    ASSERT_EQ(reference.exitCode, 0) << reference.console;
    if (scenario.program == Program::kBbsdiag) {
      EXPECT_EQ(reference.console, "Processing the files data base\nResults will be placed in BBSDIAG.TXT\n");
      CheckBbsdiagOutputs(reference, {}, 1);
      return;
    }
    harness::Tree expected = original_;
    for (std::size_t area : scenario.editedAreas) {
      Bytes& header = expected.at(board_.HeaderFileEntry(area)).bytes;
      for (std::size_t record = 0; (record + 1) * kHeaderRecord <= header.size(); ++record) {
        scenario.rule(header, record);
      }
    }
    EXPECT_TRUE(harness::TreesEqual(expected, reference.tree));
  }

  /// Every header record is as it was or as the rule makes it, nothing
  /// in between; no other file changes and none appears.
  ::testing::AssertionResult EditorInvariants(const harness::Tree& tree) const {
    const Scenario& scenario = GetParam();
    harness::Tree ruled = original_;
    for (std::size_t area : scenario.editedAreas) {
      Bytes& header = ruled.at(board_.HeaderFileEntry(area)).bytes;
      for (std::size_t record = 0; (record + 1) * kHeaderRecord <= header.size(); ++record) {
        scenario.rule(header, record);
      }
    }
    for (const auto& [entry, file] : tree) {
      const auto before = original_.find(entry);
      if (before == original_.end()) return ::testing::AssertionFailure() << entry << " appeared";
      if (before->second == file) continue;
      if (!IsHeaderFile(entry) || file.bytes.size() != before->second.bytes.size()) {
        return ::testing::AssertionFailure() << entry << " changed";
      }
      for (std::size_t at = 0; at < file.bytes.size(); at += kHeaderRecord) {
        const auto record = [&](const Bytes& bytes) {
          return Bytes(bytes.begin() + static_cast<long>(at),
                       bytes.begin() + static_cast<long>(std::min(at + kHeaderRecord, bytes.size())));
        };
        const Bytes now = record(file.bytes);
        if (now != record(before->second.bytes) && now != record(ruled.at(entry).bytes)) {
          return ::testing::AssertionFailure() << entry << ": the record at " << at << " is torn";
        }
      }
    }
    if (tree.size() != original_.size()) return ::testing::AssertionFailure() << "a file went missing";
    return ::testing::AssertionSuccess();
  }

  /// BBSDIAG.TXT and the log of a run that went on to its end.
  void CheckBbsdiagOutputs(const RunResult& run, const ReportChanges& changes, int node) {
    const BoardOptions& options = GetParam().board;
    EXPECT_TRUE(harness::TreesEqual(DataFiles(original_), DataFiles(run.tree)));
    bool complete = false;
    EXPECT_EQ(LinesOf(run.tree, kReportEntry, complete), ExpectedReport(changes));
    std::vector<std::string> log = ExpectedLogLines(options, node, ExpectedLogEntries(changes));
    if (options.logExists) log.insert(log.begin(), std::string(kEarlierLogLine));
    EXPECT_EQ(LinesOf(run.tree, kLogEntry, complete), log);
    EXPECT_TRUE(complete);
  }

  /// BBSDIAG.TXT and the log of a run that stopped: whole lines, the first
  /// ones of the normal run.
  void CheckStoppedBbsdiagOutputs(const RunResult& run, const RunResult& reference) {
    EXPECT_TRUE(harness::TreesEqual(DataFiles(original_), DataFiles(run.tree)));
    for (std::string_view entry : {kReportEntry, kLogEntry}) {
      bool complete = false;
      const std::vector<std::string> lines = LinesOf(run.tree, entry, complete);
      EXPECT_TRUE(complete) << entry << " ends in a torn line";
      bool referenceComplete = false;
      EXPECT_TRUE(IsPrefix(lines, LinesOf(reference.tree, entry, referenceComplete)))
          << entry << " holds lines that the normal run does not write";
    }
  }

  void CheckFaulted(const RunResult& reference, std::size_t index, DosError error, const RunResult& run) {
    const Scenario& scenario = GetParam();
    const OperationRecord& op = reference.operations[index];
    ASSERT_TRUE(run.faultHit);
    const bool editor = scenario.program != Program::kBbsdiag;
    const Expectation expectation = editor ? ExpectEditor(reference.operations, index) : ExpectBbsdiag(op);
    ++outcomes_[expectation.outcome];
    switch (expectation.outcome) {
      case Outcome::kStop:
      case Outcome::kStopAt103: {
        const int code = expectation.outcome == Outcome::kStop ? error : host::dos_error::kFileNotOpen;
        EXPECT_EQ(run.exitCode, code);
        EXPECT_TRUE(StoppedConsole(run.console, reference.console, code));
        if (editor) {
          // Everything before the failed operation was done, nothing after.
          std::vector<const OperationRecord*> writes;
          for (std::size_t i = 0; i < index; ++i) {
            if (reference.operations[i].operation == FileOperation::kWrite) writes.push_back(&reference.operations[i]);
          }
          EXPECT_TRUE(harness::TreesEqual(AfterWrites(writes), run.tree));
          EXPECT_TRUE(EditorInvariants(run.tree));
        } else {
          CheckStoppedBbsdiagOutputs(run, reference);
        }
        break;
      }
      case Outcome::kFatal:
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.console, ErrorBox(expectation.fatalMessage));
        EXPECT_TRUE(harness::TreesEqual(original_, run.tree));
        break;
      case Outcome::kTolerated:
        EXPECT_EQ(run.exitCode, 0) << run.console;
        EXPECT_EQ(run.console, reference.console);
        if (editor) {
          // ReadFailed: no record of that file from the failed one on is
          // written; everything else is. A block read ahead that fails
          // (or its positioning) changes nothing: its records are then
          // read one by one.
          const std::uint64_t failedAt = op.position - op.position % kHeaderRecord;
          const bool blockRead = ReadSize(reference.operations, index) > kHeaderRecord;
          std::vector<const OperationRecord*> writes;
          for (const OperationRecord& write : reference.operations) {
            if (write.operation != FileOperation::kWrite) continue;
            if (!blockRead && write.openNumber == op.openNumber && write.position >= failedAt) continue;
            writes.push_back(&write);
          }
          EXPECT_TRUE(harness::TreesEqual(AfterWrites(writes), run.tree));
          EXPECT_TRUE(EditorInvariants(run.tree));
        } else {
          CheckBbsdiagOutputs(run, BbsdiagChanges(reference.operations, index), BbsdiagNode(reference.operations, index));
        }
        break;
    }
  }

  /// What a failed read changes in bbsdiag's report and log.
  static ReportChanges BbsdiagChanges(const std::vector<OperationRecord>& operations, std::size_t index) {
    const OperationRecord& op = operations[index];
    ReportChanges changes;
    if (BaseName(op.path) == "FILES.RA") changes.notProcessedArea = op.position / kAreaRecord + 1;
    if (IsHeaderFile(op.path)) {
      changes.unreadArea = HeaderArea(op.path);
      changes.unreadRecord = op.position / kHeaderRecord;
    }
    return changes;
  }

  /// The node of the log lines: the caller is found in the first record of
  /// USERON.BBS, unless that read fails and ends the scan.
  static int BbsdiagNode(const std::vector<OperationRecord>& operations, std::size_t index) {
    for (std::size_t i = 0; i < operations.size(); ++i) {
      if (BaseName(operations[i].path) == "USERON.BBS" && operations[i].operation == FileOperation::kRead) {
        return i == index ? 0 : 1;
      }
    }
    return 1;
  }

  harness::Board board_;
  harness::Tree original_;
  std::map<Outcome, std::size_t> outcomes_;
};

TEST_P(FaultSweep, EveryFileOperationFailedInTurn) {
  const Scenario& scenario = GetParam();
  const RunResult reference = RunOnce(scenario, board_);
  CheckReference(reference);
  if (HasFailure()) return;

  std::size_t runs = 1;
  std::map<FaultKind, std::map<DosError, std::size_t>> faults;
  std::size_t failedRuns = 0;
  for (std::size_t index = 0; index < reference.operations.size() && failedRuns < 10; ++index) {
    const OperationRecord& op = reference.operations[index];
    for (FaultKind kind : kFaultKinds) {
      const std::optional<DosError> error = FaultError(kind, op.operation);
      if (!error) continue;
      SCOPED_TRACE(::testing::Message() << "operation " << index + 1 << ", " << OperationName(op.operation)
                                        << " of " << op.path << " at " << op.position << ", failed with "
                                        << *error);
      const bool hadFailure = HasFailure();
      CheckFaulted(reference, index, *error, RunOnce(scenario, board_, index + 1, *error));
      ++runs;
      ++faults[kind][*error];
      if (!hadFailure && HasFailure()) ++failedRuns;
    }
  }

  std::ostringstream summary;
  summary << "sweep " << scenario.name << ": " << reference.operations.size() << " file operations, " << runs
          << " runs; faults:";
  for (const auto& [kind, errors] : faults) {
    std::size_t count = 0;
    std::string numbers;
    for (const auto& [error, n] : errors) {
      count += n;
      numbers += (numbers.empty() ? "" : " ") + std::to_string(error) + " x" + std::to_string(n);
    }
    summary << " " << FaultKindName(kind) << " " << count << " (" << numbers << "),";
  }
  summary << " outcomes: stop " << outcomes_[Outcome::kStop] + outcomes_[Outcome::kStopAt103] << ", fatal "
          << outcomes_[Outcome::kFatal] << ", tolerated " << outcomes_[Outcome::kTolerated];
  std::cout << summary.str() << std::endl;
}

const std::vector<std::string> kNoNames;

INSTANTIATE_TEST_SUITE_P(
    Programs, FaultSweep,
    ::testing::Values(
        Scenario{.name = "ownertag_all_areas",
                 .program = Program::kOwnertag,
                 .editedAreas = {1, 3},
                 .rule = FillRule(std::string(kSysopName))},
        Scenario{.name = "ownertag_named_areas",
                 .program = Program::kOwnertag,
                 .parameters = {"/U:Lou_Draper", "/A:3", "/A:1"},
                 .editedAreas = {1, 3},
                 .rule = FillRule("Lou Draper")},
        Scenario{.name = "tag_wipe_names_in_named_areas",
                 .program = Program::kTagWipe,
                 .parameters = {"/U:Lou_Draper", "/U:Ann", "/A:3", "/A:1"},
                 .editedAreas = {1, 3},
                 .rule = BlankRule({"Lou Draper", "Ann"})},
        Scenario{.name = "tag_wipe_all_areas_after_yes",
                 .program = Program::kTagWipe,
                 .parameters = {"/ALL"},
                 .keys = "y",
                 .editedAreas = {1, 3},
                 .rule = BlankRule(kNoNames)},
        Scenario{.name = "bbsdiag_dated_log_missing", .program = Program::kBbsdiag, .board = {0, false}},
        Scenario{.name = "bbsdiag_dated_log_existing", .program = Program::kBbsdiag, .board = {0, true}},
        Scenario{.name = "bbsdiag_time_only_log_missing", .program = Program::kBbsdiag, .board = {1, false}},
        Scenario{.name = "bbsdiag_time_only_log_existing", .program = Program::kBbsdiag, .board = {1, true}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
