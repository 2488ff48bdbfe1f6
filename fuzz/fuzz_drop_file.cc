// The drop-file line reader on any file: the host's line reader gives the
// file's lines (LF ends one, a CR before it is dropped, a last line without
// LF counts), the text file's reader cuts each at 255 characters and reads
// empty lines past the end, and the drop file's reader takes what it reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "boardgen/boardgen.h"
#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "dos/files.h"
#include "host/posix/posix_host.h"
#include "racontext/context.h"
#include "doubles/captured_console.h"
#include "doubles/drives.h"
#include "doubles/fixed_process.h"

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

/// The directory the drop file lies in, the current one of the runs.
const std::string& Directory() {
  static const std::string dir = fuzz::ScratchDirectory("ratools-fuzz-drop");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static host::PosixFileSystem files(doubles::GivenDrives(Directory()), "fuzz_drop_file");
  doubles::CapturedConsole console;
  doubles::FixedProcess process;
  host::Host host{files, console, process};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  boardgen::WriteFile(Directory() + "/DORINFO1.DEF", text);
  const std::vector<std::string> expected = Lines(text);

  std::unique_ptr<host::File> file;
  FUZZ_CHECK(host.files.OpenRead("dorinfo1.def", file) == host::dos_error::kNone);
  for (std::size_t i = 0;; ++i) {
    host::TextLine line;
    while (!line.ended) FUZZ_CHECK(file->ReadLine(std::string::npos, line) == host::dos_error::kNone);
    if (line.atEnd) {
      FUZZ_CHECK(i == expected.size() && line.text.empty());
      break;
    }
    FUZZ_CHECK(i < expected.size() && line.text == expected[i]);
  }
  FUZZ_CHECK(file->Close() == host::dos_error::kNone);

  const int exitCode = host::RunProgram(host, [&](host::Runtime& runtime) {
    host::TextFile drop(runtime);
    drop.OpenRead("DORINFO1.DEF");
    for (std::size_t i = 0; i < expected.size() + 2; ++i) {
      const std::string line = drop.ReadLine();
      FUZZ_CHECK(line == (i < expected.size() ? expected[i].substr(0, 255) : ""));
    }
    drop.Close();

    racontext::Context context;
    context.StartingUp = true;  // no warnings on the console
    context.SystemPath = racontext::SystemPathText(".");
    racontext::ReadDoorInfo(runtime, context);
    FUZZ_CHECK(context.GraphicsMode <= 3);
    FUZZ_CHECK(context.LocalLogon == (expected.size() >= 4 && expected[3].substr(0, 255) == "COM0"));
  });
  FUZZ_CHECK(exitCode == 0);
  return 0;
}
