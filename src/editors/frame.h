// The frame that tag_wipe and ownertag share: banner, start-up, the
// per-area rewrite scan, the walk over every area and the end of a run.
// Each program hands the frame its status display and its record rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "dos/files.h"
#include "dos/runtime.h"
#include "editors/rewrite_scan.h"
#include "radata/ra_files.h"
#include "radata/records.h"
#include "radata/text.h"

namespace editors {

/// The global state of one editor run.
struct EditorRun {
  explicit EditorRun(host::Runtime& runtime) : runtime(runtime) {}

  host::Runtime& runtime;
  radata::Text<> SystemPath;
  radata::ConfigRecord ConfigRecord;
  radata::EditorPaths Paths;
  int StatusRow = 1;
  bool AllAreas = false;
  radata::FileAreaRecord AreaRecord;
  radata::FileHeaderRecord HeaderRecord;
  /// The header records read ahead by the rewrite scan.
  editors::HeaderBlock HeaderBlock;
  /// --dry-run: each record that the rule would change is listed, and
  /// nothing is written.
  bool DryRun = false;
  /// The records that the dry run has listed, pass by pass.
  std::uint64_t ListedRecords = 0;
  /// The areas of those records, each counted once: one flag for each
  /// area number, taken from the heap at the first record listed.
  std::vector<bool> ListedAreas;
  std::size_t ListedAreaCount = 0;
};

/// What differs between the two banners.
struct Banner {
  std::string_view programName;  ///< " TAG_WIPE " or " OWNERTAG "
  std::string_view thirdLine;
  int emptyLines;
  int statusRowBack;  ///< StatusRow is the cursor row after the empty lines, minus this
};

/// What a program hands ProcessArea; made by MakeAreaEditor.
struct AreaEditor {
  /// Shows the status lines for one area.
  std::function<void(std::uint16_t area)> showStatus;
  /// The rewrite scan of one area's open header file with the program's rule.
  std::function<void(EditorRun& run, host::RecordFile& file, std::uint16_t area)> rewriteScan;
};

/// The dry run's line for a record that the rule would change, under its
/// area's status line: the uploader as read and as the rule leaves it.
void ListChange(EditorRun& run, std::uint16_t area, std::uint64_t index, const radata::FileHeaderRecord& read,
                const radata::FileHeaderRecord& changed);

/// The AreaEditor of a program's status display and record rule: given a
/// record read without failure, the rule may change its Uploader and is
/// true exactly when it changed a byte, whose Uploader text then goes back
/// (its length byte and characters, nothing else), or, in a dry run, is
/// listed.
template <typename Rule>
AreaEditor MakeAreaEditor(std::function<void(std::uint16_t area)> showStatus, Rule rule) {
  return {std::move(showStatus), [rule](EditorRun& run, host::RecordFile& file, std::uint16_t area) mutable {
            auto store = [&](std::uint64_t index, const radata::FileHeaderRecord& read,
                             const radata::FileHeaderRecord& changed) {
              if (run.DryRun) {
                ListChange(run, area, index, read, changed);
              } else {
                StoreUploader(file, index, read, changed);
              }
            };
            RewriteScan(run.runtime, file, run.HeaderBlock, run.HeaderRecord, rule, store);
          }};
}

/// The DOS parameters: the command line without --dry-run, which, given
/// anywhere, makes the run a dry run with the console in stream mode.
/// Called before the banner.
std::vector<radata::Text<>> DosParameters(EditorRun& run);
/// Writes the banner and records StatusRow.
void WriteBanner(EditorRun& run, const Banner& banner);
/// Finds the system directory and loads CONFIG.RA (fatal stops included).
void StartUp(EditorRun& run);
/// Writes one status line in place on row: column 1, cleared, no line end.
void ShowStatusLine(EditorRun& run, int row, std::string_view text);
/// The status display and the rewrite scan of one area's header file.
void ProcessArea(EditorRun& run, const AreaEditor& editor, std::uint16_t area);
/// ProcessArea for each area in use, in FILES.RA order.
void WalkAllAreas(EditorRun& run, const AreaEditor& editor);

/// Runs an editor: the program body, then the closing line end; returns
/// the exit code.
int RunEditor(host::Host& host, const std::function<void(EditorRun&)>& program);

}  // namespace editors
