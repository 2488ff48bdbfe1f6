#include "editors/frame.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dos/files.h"

namespace editors {

using host::OnFailure;
using radata::Text;

std::vector<Text<>> DosParameters(EditorRun& run) {
  std::vector<Text<>> parameters = radata::ProgramParameters(run.runtime);
  run.DryRun = std::erase(parameters, Text<>(radata::kDryRunOption)) > 0;
  // One line for each record listed, also on a terminal.
  if (run.DryRun) run.runtime.console().UseStreamMode();
  return parameters;
}

void WriteBanner(EditorRun& run, const Banner& banner) {
  host::Console& console = run.runtime.console();
  console.WriteLine(std::string(banner.programName) + "v0.95\xE1");
  console.WriteLine("  utility to update RA 2.xx file database to change who uploaded a file");
  console.WriteLine(banner.thirdLine);
  for (int i = 0; i < banner.emptyLines; ++i) console.WriteLine();
  run.StatusRow = console.CursorRow() - banner.statusRowBack;
}

void StartUp(EditorRun& run) {
  radata::LocateSystemPath(run.runtime, run.SystemPath);
  radata::editors::LoadConfig(run.runtime, run.SystemPath, run.ConfigRecord, run.Paths);
}

void ShowStatusLine(EditorRun& run, int row, std::string_view text) { run.runtime.console().ShowAtRow(row, text); }

void ListChange(EditorRun& run, std::uint16_t area, std::uint64_t index, const radata::FileHeaderRecord& read,
                const radata::FileHeaderRecord& changed) {
  run.runtime.console().WriteOwnLine("  area " + radata::AreaNumberText(area) + " record " + std::to_string(index) +
                                     " " + read.FileName() + ": \"" + read.Uploader() + "\" -> \"" +
                                     changed.Uploader() + "\"");
  ++run.ListedRecords;
  run.ListedAreas.resize(radata::kLastAreaNumber + 1);
  if (!run.ListedAreas[area]) {
    run.ListedAreas[area] = true;
    ++run.ListedAreaCount;
  }
}

namespace {

/// The dry run's closing line.
std::string DryRunSummary(const EditorRun& run) {
  const std::size_t areas = run.ListedAreaCount;
  return "Dry run: " + std::to_string(run.ListedRecords) + (run.ListedRecords == 1 ? " record" : " records") +
         " in " + std::to_string(areas) + (areas == 1 ? " area" : " areas") + " would change; nothing was written.";
}


/// FILES.RA as the walk takes it, record after record: Eof and Read with
/// the outcomes of the file's own, but served from blocks read ahead, so
/// that a run of vacant slots costs one read and no length test of its own.
/// A record in use is handed out as the last of its block: its area is
/// processed before the next record is asked for, and other nodes may
/// change FILES.RA meanwhile, so the records after it are read afresh. A
/// record that no block holds whole is left to the file itself, so the end,
/// a record cut short and a failed read meet the outcomes they meet without
/// blocks.
class AreaRecordsAhead {
 public:
  AreaRecordsAhead(host::Runtime& runtime, host::RecordFile& file) : runtime_(runtime), file_(file) {}

  bool Eof() {
    // A record of the block ahead shows that the file goes on; past it, the
    // file is asked. After an area, the block is read afresh from here: the
    // record is there when the read brings it whole.
    if (Holds(next_) && stale_) Fetch(next_);
    if (Holds(next_)) return false;
    file_.Seek(next_, OnFailure::kStop);
    return file_.Eof(OnFailure::kStop);
  }

  void Read(radata::FileAreaRecord& record) {
    // A block that starts here and holds it not whole is not read again.
    if ((!Holds(next_) && blockFirst_ != next_) || stale_) Fetch(next_);
    if (Holds(next_)) {
      record = block_[next_ - blockFirst_];
    } else {
      file_.Seek(next_, OnFailure::kStop);
      file_.Read(record.bytes, OnFailure::kStop);
    }
    ++next_;
    if (record.HoldsArea()) Forget();
  }

 private:
  static constexpr std::uint32_t kBlockRecords = 65536 / radata::FileAreaRecord::kSize;
  /// The block read after an area in use: boards hold their areas mostly
  /// side by side, so a few records, not a full block.
  static constexpr std::uint32_t kAfterAreaRecords = 8;
  static constexpr std::uint32_t kNoBlock = UINT32_MAX;

  bool Holds(std::uint32_t index) const { return index >= blockFirst_ && index - blockFirst_ < whole_; }

  /// A block that fails to read holds nothing: its records are read one by one.
  void Fetch(std::uint32_t index) {
    block_.resize(kBlockRecords);
    file_.Seek(index, OnFailure::kStop);
    const std::size_t got = file_.ReadBlock(
        std::span(reinterpret_cast<std::uint8_t*>(block_.data()), fetchRecords_ * radata::FileAreaRecord::kSize),
        OnFailure::kTolerate);
    const bool failed = runtime_.IoResult() != host::dos_error::kNone;
    blockFirst_ = index;
    whole_ = failed ? 0 : static_cast<std::uint32_t>(got / radata::FileAreaRecord::kSize);
    fetchRecords_ = kBlockRecords;
    stale_ = false;
  }

  /// What was read ahead may be old by now: it still tells that the file
  /// went on, but its records are read again before they are used.
  void Forget() {
    stale_ = true;
    fetchRecords_ = kAfterAreaRecords;
  }

  host::Runtime& runtime_;
  host::RecordFile& file_;
  std::vector<radata::FileAreaRecord> block_;
  /// The first record of the block; none before the first read.
  std::uint32_t blockFirst_ = kNoBlock;
  /// The whole records the block holds.
  std::uint32_t whole_ = 0;
  /// How many records the next block read asks for.
  std::size_t fetchRecords_ = kBlockRecords;
  /// An area was processed since the block was read.
  bool stale_ = false;
  std::uint32_t next_ = 0;
};

}  // namespace

void ProcessArea(EditorRun& run, const AreaEditor& editor, std::uint16_t area) {
  editor.showStatus(area);

  const Text<> headerPath = radata::editors::HeaderFilePath(run.Paths, area);
  // The file base path is the board's: it leads only onto the drives.
  const host::DosPath path = host::DosPath::FromBoard(headerPath, run.SystemPath);
  if (!radata::FileExists(run.runtime, path)) return;

  host::RecordFile file(run.runtime);
  // Not tested by itself: a refused open shows as a failed read, and the
  // end-of-file test on the file that is not open then stops the program.
  file.Open(path, radata::FileHeaderRecord::kSize, OnFailure::kTolerate);
  editor.rewriteScan(run, file, area);
  file.Close(OnFailure::kStop);
}

void WalkAllAreas(EditorRun& run, const AreaEditor& editor) {
  host::RecordFile files(run.runtime);
  files.Open(run.Paths.FilesPath, radata::FileAreaRecord::kSize, OnFailure::kStop);
  AreaRecordsAhead records(run.runtime, files);
  // Record k is area k + 1: the walk ends after the last area number, also
  // in a FILES.RA that another process keeps appending to.
  for (std::uint32_t area = 1; area <= radata::kLastAreaNumber && !records.Eof(); ++area) {
    run.runtime.console().NoticeBreak();
    records.Read(run.AreaRecord);
    if (run.AreaRecord.HoldsArea()) ProcessArea(run, editor, static_cast<std::uint16_t>(area));
  }
  files.Close(OnFailure::kStop);
}

int RunEditor(host::Host& host, const std::function<void(EditorRun&)>& program) {
  return host::RunProgram(host, [&](host::Runtime& runtime) {
    EditorRun run(runtime);
    program(run);
    if (run.DryRun) {
      runtime.console().WriteOwnLine(DryRunSummary(run));
    } else {
      runtime.console().WriteLine();
    }
  });
}

}  // namespace editors
