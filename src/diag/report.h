// bbsdiag's main program: after the context start-up it writes BBSDIAG.TXT,
// the sysop's and system's names and the file base path, then every area
// of FILES.RA with up to ten entries of its header file. A header record
// that cannot be read goes to the system log as "Area empty?".
#pragma once

#include <string_view>

#include "host/files.h"
#include "host/host.h"
#include "host/runtime.h"
#include "racontext/context.h"
#include "radata/records.h"

namespace diag {

/// The global state of one bbsdiag run.
struct DiagRun {
  explicit DiagRun(host::Runtime& runtime)
      : runtime(runtime), AreaFile(runtime), HeaderFile(runtime), ReportFile(runtime) {}

  host::Runtime& runtime;
  racontext::Context context;
  /// FILES.RA, open from StartReport to the end of WalkFileAreas.
  host::RecordFile AreaFile;
  radata::FileAreaRecord AreaRecord;
  /// One area's header file, open only inside ListAreaFiles.
  host::RecordFile HeaderFile;
  radata::FileHeaderRecord HeaderRecord;
  /// BBSDIAG.TXT, open from StartReport until the end of the run.
  host::TextFile ReportFile;
};

/// Writes "****  ERROR  ****" and message as two console lines and ends
/// the program with exit code 9.
[[noreturn]] void AbortRun(DiagRun& run, std::string_view message);

/// Appends line (cut at 255 characters) and CR LF to the report.
void WriteReportLine(DiagRun& run, std::string_view line);

/// Finds and opens FILES.RA, then creates BBSDIAG.TXT and writes the
/// header block. FILES.RA comes first, so a missing one leaves an old
/// report untouched.
void StartReport(DiagRun& run);

/// One pass over FILES.RA, every record by its position.
void WalkFileAreas(DiagRun& run);

/// The listing of one area's header file: at most ten named entries.
void ListAreaFiles(DiagRun& run, std::string_view areaNumberText);

/// The whole program on host; returns the exit code.
int RunBbsdiag(host::Host& host);

}  // namespace diag
