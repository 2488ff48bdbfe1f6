#include "editors/frame.h"

#include <algorithm>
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

namespace {

/// The dry run's line for a record that the rule would change, under its
/// area's status line: the uploader as read and as the rule leaves it.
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

/// The dry run's closing line.
std::string DryRunSummary(const EditorRun& run) {
  const std::size_t areas = run.ListedAreaCount;
  return "Dry run: " + std::to_string(run.ListedRecords) + (run.ListedRecords == 1 ? " record" : " records") +
         " in " + std::to_string(areas) + (areas == 1 ? " area" : " areas") + " would change; nothing was written.";
}

/// How many header records one read ahead fetches: as many as fit in 64 KiB.
constexpr std::uint32_t kBlockRecords = 65536 / radata::FileHeaderRecord::kSize;
constexpr std::size_t kBlockSize = std::size_t{kBlockRecords} * radata::FileHeaderRecord::kSize;

/// The rewrite scan of one header file. Records are taken from blocks read
/// ahead; a record that the rule would change is read again on its own
/// just before the rule is applied to it, so that the change is decided on
/// the record as it stands and only the changed field goes back. The end of
/// the file is judged from what the blocks bring, and confirmed with the
/// file's length when one comes back short, so that records appended
/// meanwhile are still reached. When a block cannot be read, its stretch
/// is read record by record, each meeting the outcome of a read of its own.
class RewriteScan {
 public:
  RewriteScan(EditorRun& run, const AreaEditor& editor, std::uint16_t area, host::RecordFile& file)
      : run_(run), editor_(editor), area_(area), file_(file) {
    run_.HeaderBlock.resize(kBlockRecords);
  }

  void Run() {
    std::uint64_t index = 0;
    bool atEnd = false;
    do {
      // The records of the block before its last whole one need no block
      // read and no end test: only the rule, and a record that it changes
      // read again on its own.
      const std::uint64_t inner = InnerEnd(index);
      while (index < inner && !atEnd) {
        if (ReadFailed_) {
          run_.runtime.console().NoticeBreak();
          ++index;
          continue;
        }
        index += editor_.firstChanged(std::span(&BlockRecord(index), static_cast<std::size_t>(inner - index)),
                                      run_.runtime.console());
        if (index == inner) break;
        if (!ReadAndApply(index)) atEnd = file_.Eof(OnFailure::kStop);
        ++index;
      }
      if (atEnd) break;
      // Never between a record's read and its write.
      run_.runtime.console().NoticeBreak();
      bool single = index < singleUntil_;
      if (!single && !Covers(index)) {
        if (!ReadBlock(index)) {
          singleUntil_ = index + kBlockRecords;
          single = true;
        } else if (!Covers(index) && file_.Eof(OnFailure::kStop)) {
          break;
        }
      }
      bool readAlone = single || !Whole(index);
      bool readAloneFailed = false;
      // The block's copy is taken once: the rule may change it in place,
      // and a record that it changes is read again on its own.
      if (!readAlone && !ReadFailed_ && editor_.applyRule(BlockRecord(index))) readAlone = true;
      if (readAlone) readAloneFailed = !ReadAndApply(index);
      ++index;
      if (single || readAloneFailed || !Whole(index - 1)) {
        atEnd = file_.Eof(OnFailure::kStop);
      } else if (!Covers(index) && !blockFull_ && position_ == ByteOf(index)) {
        // The block ended here when it was read: the length tells whether
        // the file still ends here.
        atEnd = file_.Eof(OnFailure::kStop);
      }
    } while (!atEnd);
  }

 private:
  static std::uint64_t ByteOf(std::uint64_t index) { return index * radata::FileHeaderRecord::kSize; }

  /// Reads the block that starts at record index; false when it failed,
  /// or when a full block does not lie inside the file's length (a device
  /// may bring bytes for ever and have none): its records are then taken
  /// one by one, each with its own end test.
  bool ReadBlock(std::uint64_t index) {
    file_.Seek(index, OnFailure::kTolerate);
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(run_.HeaderBlock.data()), kBlockSize);
    const std::size_t got = file_.ReadBlock(bytes, OnFailure::kTolerate);
    blockFirst_ = index;
    blockBytes_ = 0;
    blockFull_ = false;
    position_ = kUnknown;
    if (run_.runtime.IoResult() != host::dos_error::kNone) return false;
    if (got == kBlockSize && file_.Eof(OnFailure::kStop)) return false;
    blockBytes_ = got;
    blockFull_ = got == kBlockSize;
    position_ = ByteOf(index) + got;
    return true;
  }

  /// True when the block holds a byte of record index.
  bool Covers(std::uint64_t index) const {
    return index >= blockFirst_ && ByteOf(index - blockFirst_) < blockBytes_;
  }
  /// True when the block holds all of record index.
  bool Whole(std::uint64_t index) const {
    return index >= blockFirst_ && ByteOf(index - blockFirst_ + 1) <= blockBytes_;
  }
  /// The block's last whole record, when index lies in the block before
  /// it; else index.
  std::uint64_t InnerEnd(std::uint64_t index) const {
    const std::uint64_t whole = blockBytes_ / radata::FileHeaderRecord::kSize;
    if (index < singleUntil_ || index < blockFirst_ || whole == 0) return index;
    return std::max(index, blockFirst_ + whole - 1);
  }
  radata::FileHeaderRecord& BlockRecord(std::uint64_t index) {
    return run_.HeaderBlock[static_cast<std::size_t>(index - blockFirst_)];
  }

  /// One record as the scan takes it on its own: position and read
  /// (tolerant), the rule, and the Uploader text that it changed written
  /// back (stop-on-failure). False when the read failed.
  bool ReadAndApply(std::uint64_t index) {
    file_.Seek(index, OnFailure::kTolerate);
    if (!radata::ReadSucceeded(run_.runtime, file_, run_.HeaderRecord.bytes)) {
      ReadFailed_ = true;
      position_ = kUnknown;
      return false;
    }
    position_ = ByteOf(index + 1);
    if (ReadFailed_) return true;
    const radata::FileHeaderRecord read = run_.HeaderRecord;
    if (editor_.applyRule(run_.HeaderRecord)) {
      if (run_.DryRun) {
        ListChange(run_, area_, index, read, run_.HeaderRecord);
      } else {
        // The whole new text: its length byte and every character.
        const radata::ByteSpan uploader = run_.HeaderRecord.UploaderBytes();
        file_.StoreBytes(index, uploader.offset, uploader.size, read.bytes, run_.HeaderRecord.bytes,
                         OnFailure::kStop);
      }
    }
    return true;
  }

  static constexpr std::uint64_t kUnknown = UINT64_MAX;

  EditorRun& run_;
  const AreaEditor& editor_;
  const std::uint16_t area_;
  host::RecordFile& file_;
  /// Once set, stays set for the rest of the file: no later record is changed.
  bool ReadFailed_ = false;
  std::uint64_t blockFirst_ = 0;
  std::size_t blockBytes_ = 0;
  bool blockFull_ = false;
  /// Records before this one, after a block that failed, are read one by one.
  std::uint64_t singleUntil_ = 0;
  /// The file's position after the scan's last read, when known.
  std::uint64_t position_ = kUnknown;
};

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
    // file is asked.
    if (Holds(next_)) return false;
    file_.Seek(next_, OnFailure::kStop);
    return file_.Eof(OnFailure::kStop);
  }

  void Read(radata::FileAreaRecord& record) {
    // A block that starts here and holds it not whole is not read again.
    if (!Holds(next_) && blockFirst_ != next_) Fetch(next_);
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
  }

  /// Drops what was read ahead.
  void Forget() {
    blockFirst_ = kNoBlock;
    whole_ = 0;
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
  RewriteScan(run, editor, area, file).Run();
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
