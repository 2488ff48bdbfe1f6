#include "diag/report.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/files.h"
#include "dos/runtime.h"
#include "racontext/context.h"
#include "radata/number.h"
#include "radata/ra_files.h"
#include "radata/records.h"
#include "radata/text.h"

namespace diag {

using host::OnFailure;
using radata::Text;

namespace {

constexpr std::uint16_t kMostListed = 10;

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

void ListAreaFiles(DiagRun& run, std::string_view areaNumberText);

/// Writes "****  ERROR  ****" and message as two console lines and ends
/// the program with exit code 9.
[[noreturn]] void AbortRun(DiagRun& run, std::string_view message) {
  host::Console& console = run.runtime.console();
  console.WriteLine("****  ERROR  ****");
  console.WriteLine(Text<>(message));
  host::Runtime::Exit(9);
}

/// Appends line (cut at 255 characters) and CR LF to the report.
void WriteReportLine(DiagRun& run, std::string_view line) { run.ReportFile.WriteLine(Text<>(line)); }

/// Finds and opens FILES.RA, then creates BBSDIAG.TXT and writes the
/// header block. FILES.RA comes first, so a missing one leaves an old
/// report untouched.
void StartReport(DiagRun& run) {
  if (run.context.SystemPath.empty()) AbortRun(run, "RA system variable not detected");
  const Text<> filesPath = run.context.SystemPath + "\\files.ra";
  if (!radata::FileExists(run.runtime, filesPath)) AbortRun(run, "RA file information not found");
  run.AreaFile.Open(filesPath, radata::FileAreaRecord::kSize, OnFailure::kStop);
  run.ReportFile.Create("BBSDIAG.TXT");

  const radata::ConfigRecord& config = run.context.ConfigRecord;
  WriteReportLine(run, "Starting BBSDIAG program");
  WriteReportLine(run, " ");
  WriteReportLine(run, Text<>("Sysop : ") + config.SysopName());
  WriteReportLine(run, Text<>("System : ") + config.SystemName());
  WriteReportLine(run, Text<>("Filebase : ") + config.FileBasePath());
  WriteReportLine(run, " ");
  WriteReportLine(run, "Starting to process the files data base");
  WriteReportLine(run, " ");
}

/// One pass over FILES.RA, every record by its position, up to the last
/// area number: a FILES.RA that another process keeps appending to ends
/// there too.
void WalkFileAreas(DiagRun& run) {
  std::uint16_t areaNumber = 0;
  do {
    ++areaNumber;
    run.runtime.console().NoticeBreak();
    const std::string areaNumberText = radata::AreaNumberText(areaNumber);
    // Each pass seeks its own record, so a record that failed to read
    // does not shift the ones after it.
    run.AreaFile.Seek(areaNumber - 1u, OnFailure::kStop);
    if (radata::ReadSucceeded(run.runtime, run.AreaFile, run.AreaRecord.bytes)) {
      WriteReportLine(run, Text<>("Processing area ") + areaNumberText + " " + run.AreaRecord.AreaName());
      WriteReportLine(run, Text<>("File Path ") + run.AreaRecord.AreaPath());
      ListAreaFiles(run, areaNumberText);
    } else {
      WriteReportLine(run, Text<>("Not processing area ") + areaNumberText);
    }
  } while (areaNumber < radata::kLastAreaNumber && !run.AreaFile.Eof(OnFailure::kStop));
  run.AreaFile.Close(OnFailure::kStop);
}

/// The listing of one area's header file: at most ten named entries.
void ListAreaFiles(DiagRun& run, std::string_view areaNumberText) {
  const Text<> headerText = radata::bbsdiag::HeaderFilePath(run.context.ConfigRecord, areaNumberText);
  // The file base path is the board's: it leads only onto the drives.
  const host::DosPath headerPath = host::DosPath::FromBoard(headerText, run.context.SystemPath);
  if (radata::FileExists(run.runtime, headerPath)) {
    run.HeaderFile.Open(headerPath, radata::FileHeaderRecord::kSize, OnFailure::kStop);
    std::uint64_t recordIndex = 0;
    std::uint16_t listed = 0;
    bool atEnd = false;
    do {
      run.runtime.console().NoticeBreak();
      run.HeaderFile.Seek(recordIndex, OnFailure::kStop);
      if (!radata::ReadSucceeded(run.runtime, run.HeaderFile, run.HeaderRecord.bytes)) {
        racontext::WriteLog(run.runtime, run.context, "Area empty?");
      } else if (!run.HeaderRecord.FileName().empty()) {
        ++listed;
        WriteReportLine(run, Text<>("FileName = ") + run.HeaderRecord.FileName() +
                                 " size : " + radata::DecimalText(run.HeaderRecord.FileSize()));
        WriteReportLine(run, Text<>("Uploaded by = |") + run.HeaderRecord.Uploader() + "|");
      }
      ++recordIndex;
      // The end test comes first and is made even after the tenth entry.
      atEnd = run.HeaderFile.Eof(OnFailure::kStop);
    } while (!atEnd && listed < kMostListed);
    run.HeaderFile.Close(OnFailure::kStop);
  } else {
    WriteReportLine(run, Text<>("Area ") + areaNumberText + " not found.");
  }
  WriteReportLine(run, " ");
}

void WriteUsage(host::Runtime& runtime) {
  runtime.console().WriteLines({
      "  Usage - BBSDIAG {/N:node}",
      "",
      "    BBSDIAG writes a report of every file area and the first ten files",
      "   of each into BBSDIAG.TXT in the current directory.",
      "",
      "    Use of /N: will result in the node number following the colon to be",
      "   shown in the system log, when a DORINFO1.DEF is found.",
      "",
  });
}

}  // namespace

int RunBbsdiag(host::Host& host) {
  return host::RunProgram(host, [](host::Runtime& runtime) {
    radata::CheckHostConventions(runtime, {.programName = "bbsdiag",
                                           .recognised = {"/N:"},
                                           .upperCase = true,
                                           .writeUsage = [&] { WriteUsage(runtime); }});
    DiagRun run(runtime);
    racontext::InitContext(runtime, run.context);
    // The console is set up only now, so the start-up's error box went to
    // the standard output as plain lines.
    runtime.console().SettleMode();
    StartReport(run);
    runtime.console().WriteLine("Processing the files data base");
    runtime.console().WriteLine("Results will be placed in BBSDIAG.TXT");
    WalkFileAreas(run);
    WriteReportLine(run, " ");
    WriteReportLine(run, "End of run");
    run.ReportFile.Close();
    host::Runtime::Exit(0);
  });
}

}  // namespace diag
