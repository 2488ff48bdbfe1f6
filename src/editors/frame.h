// The frame that tag_wipe and ownertag share: banner, start-up, the
// per-area rewrite scan, the walk over every area and the end of a run.
// Each program hands the frame its status display and its record rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/console.h"
#include "host/host.h"
#include "dos/runtime.h"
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
  std::vector<radata::FileHeaderRecord> HeaderBlock;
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
  /// Applies the program's rule to a record read without failure; true
  /// exactly when it changed a byte of the record, whose Uploader text then
  /// goes back (its length byte and characters, nothing else). A record that it returns false for is left
  /// untouched: the scan applies it to the records of a block in place.
  std::function<bool(radata::FileHeaderRecord& record)> applyRule;
  /// The rule over a stretch of a block's records, each after a Ctrl-C
  /// check: the index of the first record that it changed, or the
  /// stretch's size. One call for a stretch, not one for each record.
  std::function<std::size_t(std::span<radata::FileHeaderRecord> records, host::Console& console)> firstChanged;
};

/// The AreaEditor of a program's status display and record rule.
template <typename Rule>
AreaEditor MakeAreaEditor(std::function<void(std::uint16_t area)> showStatus, Rule rule) {
  return {std::move(showStatus), rule,
          [rule](std::span<radata::FileHeaderRecord> records, host::Console& console) {
            for (std::size_t i = 0; i < records.size(); ++i) {
              console.NoticeBreak();
              if (rule(records[i])) return i;
            }
            return records.size();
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
