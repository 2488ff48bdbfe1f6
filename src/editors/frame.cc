#include "editors/frame.h"

#include <string>

#include "host/files.h"

namespace editors {

using host::OnFailure;
using radata::BoundedText;

void WriteBanner(EditorRun& run, const Banner& banner) {
  host::Console& console = run.runtime.console();
  console.WriteLine(std::string(banner.programName) + "v0.95\xE1");
  console.WriteLine("  utility to update RA 2.xx file database to change who uploaded a file");
  console.WriteLine(banner.thirdLine);
  for (int i = 0; i < banner.emptyLines; ++i) console.WriteLine();
  run.StatusRow = console.CursorRow() - banner.statusRowBack;
}

void StartUp(EditorRun& run) {
  run.SystemPath = radata::LocateSystemPath(run.runtime, BoundedText::kLongest);
  radata::LoadConfig(run.runtime, run.SystemPath, run.ConfigRecord, run.Paths);
}

void ShowStatusLine(EditorRun& run, int row, std::string_view text) {
  host::Console& console = run.runtime.console();
  console.MoveToRow(row);
  console.ClearToEndOfLine();
  console.Write(text);
}

void ProcessArea(EditorRun& run, const AreaEditor& editor, std::uint16_t area) {
  editor.showStatus(area);

  BoundedText path = radata::HeaderFilePath(run.Paths, area);
  if (!radata::FileExists(run.runtime, path)) return;

  host::RecordFile file(run.runtime);
  // Not tested by itself: a refused open shows as a failed read, and the
  // end-of-file test on the file that is not open then stops the program.
  file.Open(path, radata::FileHeaderRecord::kSize, OnFailure::kTolerate);
  bool ReadFailed = false;
  // Counted wider than a header file can hold, so the index never wraps
  // back onto records already written.
  std::uint32_t index = 0;
  do {
    file.Seek(index, OnFailure::kTolerate);
    file.Read(run.HeaderRecord.bytes, OnFailure::kTolerate);
    if (run.runtime.IoResult() != host::dos_error::kNone) ReadFailed = true;
    if (!ReadFailed && editor.applyRule(run.HeaderRecord)) {
      file.Seek(index, OnFailure::kStop);
      file.Write(run.HeaderRecord.bytes, OnFailure::kStop);
    }
    ++index;
  } while (!file.Eof(OnFailure::kStop));
  file.Close(OnFailure::kStop);
}

void WalkAllAreas(EditorRun& run, const AreaEditor& editor) {
  host::RecordFile files(run.runtime);
  files.Open(run.Paths.FilesPath, radata::FileAreaRecord::kSize, OnFailure::kStop);
  std::uint16_t area = 1;
  while (!files.Eof(OnFailure::kStop)) {
    files.Read(run.AreaRecord.bytes, OnFailure::kStop);
    if (run.AreaRecord.HoldsArea()) ProcessArea(run, editor, area);
    ++area;
  }
  files.Close(OnFailure::kStop);
}

int RunEditor(host::Host& host, const std::function<void(EditorRun&)>& program) {
  return host::RunProgram(host, [&](host::Runtime& runtime) {
    EditorRun run(runtime);
    program(run);
    runtime.console().WriteLine();
  });
}

}  // namespace editors
