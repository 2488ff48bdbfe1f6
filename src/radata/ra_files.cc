/*
 * Loads the RemoteAccess configuration, builds the paths of header files, checks the command line
 * and ends the program on fatal errors. Both LoadConfig functions first test that CONFIG.RA
 * exists, hint at where it was looked for when it does not, and then read one record; they differ
 * in how a failed open or read is told and in how header paths are put together. The fatal
 * functions show a box and exit with code 1, and their callers go on as if they do not return.
 */
#include "radata/ra_files.h"

#include <initializer_list>
#include <optional>
#include <string>


namespace radata {

using host::OnFailure;

// An unset RA and an empty one look the same to the callers.
std::string RaVariable(host::Runtime& runtime) { return runtime.process().Environment("RA").value_or(""); }

bool FileExists(host::Runtime& runtime, const host::DosPath& path, const std::source_location& where) {
  bool found = false;
  const host::DosError error = runtime.files().FindFirst(path, found);
  // The failure is noted together with its path before Check, which stops the program on an error.
  // A result of false therefore means that the search itself worked and found nothing.
  if (error != host::dos_error::kNone) runtime.NoteFailure(runtime.FailureOf(error, path));
  runtime.Check(error, OnFailure::kStop, where);
  return found;
}

namespace {

/// Tells on standard error, before the error box for a missing CONFIG.RA,
/// where it was looked for: the host directory of systemPath and the RA
/// value; and, for an RA such as C:RA, that the shell took its backslash.
void HintConfigNotFound(host::Runtime& runtime, std::string_view systemPath) {
  const std::string ra = RaVariable(runtime);
  host::Console& console = runtime.console();
  // Where the file was looked for, less its own name.
  const std::string configPath = std::string(systemPath) + "\\CONFIG.RA";
  if (const std::optional<std::string> file = runtime.files().HostPathOf(configPath)) {
    // "/srv/bbs/CONFIG.RA" gives "/srv/bbs". For "/CONFIG.RA" nothing is left before the
    // separator, so the hint shows the first character, "/", in place of an empty name.
    const std::string directory = file->substr(0, file->find_last_of("/\\"));
    console.WriteHint("CONFIG.RA not found in " + (directory.empty() ? file->substr(0, 1) : directory) + " (RA=" +
                      ra + ")");
  } else {
    console.WriteHint("CONFIG.RA not found: RA=" + ra + " names no host directory");
  }
  // What a shell leaves of an unquoted C:\RA.
  const bool driveLetter = ra.size() > 2 && ((ra[0] | 0x20) >= 'a' && (ra[0] | 0x20) <= 'z') && ra[1] == ':';
  // RA=C:RA gets the hint and is shown as C:\RA. "C:/RA" and values with a backslash do not, nor
  // does "C:" alone, whose length also rules out reading ra[2].
  if (driveLetter && ra[2] != '/' && ra.find('\\') == std::string::npos) {
    console.WriteHint("RA=" + ra + " holds no backslash: a shell drops one that is not quoted; write RA='" +
                      ra.substr(0, 2) + "\\" + ra.substr(2) + "'");
  }
}

}  // namespace

bool ReadSucceeded(host::Runtime& runtime, host::RecordFile& file, std::span<std::uint8_t> record) {
  // A tolerated failure does not stop the program but waits for IoResult, so the test must follow
  // the read directly, with no other file operation between them.
  file.Read(record, OnFailure::kTolerate);
  return runtime.IoResult() == host::dos_error::kNone;
}

namespace bbsdiag {

void LoadConfig(host::Runtime& runtime, const Text<>& systemPath, ConfigRecord& config) {
  const Text<> path = systemPath + "\\CONFIG.RA";
  if (!FileExists(runtime, path)) {
    HintConfigNotFound(runtime, systemPath.str());
    FatalError(runtime, "Could not find CONFIG.RA");
  }
  host::RecordFile file(runtime);
  // The open is not tested by itself: after a failed open the read fails too.
  file.Open(path, ConfigRecord::kSize, OnFailure::kTolerate);
  // Unlike a missing file, this has a host error behind it, which is told after the box.
  if (!ReadSucceeded(runtime, file, config.bytes)) FatalErrorAfterFailure(runtime, "Trouble reading CONFIG.RA");
  file.Close(OnFailure::kStop);
}

Text<> HeaderFilePath(const ConfigRecord& config, std::string_view areaNumberText) {
  std::string path = (Text<>(config.FileBasePath()) + "\\HDR\\FDB" + areaNumberText + ".HDR").str();
  // A base path that ends in a backslash makes a pair: "D:\FDB\" with area 7 gives
  // "D:\FDB\\HDR\FDB7.HDR", and one of the two is erased. Without that backslash there is no pair
  // to find at the join.
  if (std::size_t pair = path.find("\\\\"); pair != std::string::npos) path.erase(pair, 1);
  return Text<>(path);
}

}  // namespace bbsdiag

namespace editors {

void LoadConfig(host::Runtime& runtime, const Text<>& systemPath, ConfigRecord& config, EditorPaths& paths) {
  paths.ConfigPath = systemPath + "\\config.ra";
  paths.FilesPath = systemPath + "\\files.ra";
  if (!FileExists(runtime, paths.ConfigPath)) {
    HintConfigNotFound(runtime, systemPath.str());
    FatalError(runtime, "Could not locate CONFIG.RA");
  }
  // FILES.RA is only tested here, not opened; its path stays in paths for the caller.
  if (!FileExists(runtime, paths.FilesPath)) FatalError(runtime, "Could not locate FILES.RA");

  host::RecordFile file(runtime);
  // Open, read and close stop the program themselves when they fail, so config is filled once this
  // function returns.
  file.Open(paths.ConfigPath, ConfigRecord::kSize, OnFailure::kStop);
  file.Read(config.bytes, OnFailure::kStop);
  file.Close(OnFailure::kStop);

  Text<> prefix(config.FileBasePath());
  // "D:\FDB\" and "D:\FDB" both lead to the prefix "D:\FDB\hdr\fdb", to which HeaderFilePath adds
  // the area: 12 gives "D:\FDB\hdr\fdb12.hdr". The test for empty keeps back() from being called
  // on an empty text.
  if (!prefix.empty() && prefix.back() == '\\') prefix.DropLast();
  paths.HeaderPathPrefix = prefix + "\\hdr\\fdb";
}

Text<> HeaderFilePath(const EditorPaths& paths, std::uint16_t area) {
  return paths.HeaderPathPrefix + AreaNumberText(area) + ".hdr";
}

}  // namespace editors

std::string AreaNumberText(std::uint16_t area) { return std::to_string(area); }

std::vector<Text<>> ProgramParameters(host::Runtime& runtime) {
  std::vector<Text<>> parameters;
  for (const std::string& parameter : runtime.process().Parameters()) parameters.emplace_back(parameter);
  return parameters;
}

namespace {

/// The lines of --help after the usage: what the program takes from its
/// environment, with an example, and where to read more.
void WriteWhatItNeeds(host::Runtime& runtime, const HostConventions& conventions) {
  const std::string name(conventions.programName);
  runtime.console().WriteLines({
      "  RA names the RemoteAccess system directory, as a DOS path such as D:\\RA.",
      "  DOSDRIVE_X names the host directory that serves drive X:.",
      "  DOSCODEPAGE=866 (say) names the board's code page; 437 when unset.",
      "  For example: DOSDRIVE_D=/srv/bbs RA='D:\\RA' " + name + std::string(conventions.exampleParameters),
      "  --version shows the version.",
      "  See man " + name + ".",
  });
}

}  // namespace

// The order of the checks decides which message wins: the code page, then help, version, unknown
// options and last the characters that do not fit. A run that passes them all returns without
// output.
void CheckHostConventions(host::Runtime& runtime, const HostConventions& conventions) {
  const host::CodePageChoice& codePage = runtime.process().ChosenCodePage();
  // This comes before --help, so a refused DOSCODEPAGE ends even a request for help. The message
  // about unfit parameters below also relies on page being set.
  if (!codePage.page) {
    runtime.console().WriteErrorLine(codePage.value);
    FatalError(runtime, "DOSCODEPAGE names no single-byte DOS code page that this system converts");
  }
  const std::vector<Text<>> parameters = ProgramParameters(runtime);
  auto any = [&](std::initializer_list<std::string_view> texts) {
    for (const Text<>& parameter : parameters) {
      for (std::string_view text : texts) {
        if (parameter == text) return true;
      }
    }
    return false;
  };
  // The option may stand anywhere among the parameters but must match as a whole; when both are
  // given, --help wins over --version.
  if (any({"--help", "-h"})) {
    conventions.writeUsage();
    if (conventions.takesDryRun) {
      runtime.console().WriteLines({"    --dry-run  to list the records that would change, writing nothing.", ""});
    }
    WriteWhatItNeeds(runtime, conventions);
    host::Runtime::Exit(0);
  }
  if (any({"--version"})) {
    runtime.console().WriteLine(std::string(conventions.programName) + " " + RATOOLS_VERSION);
    host::Runtime::Exit(0);
  }
  for (const Text<>& parameter : parameters) {
    // Only parameters that start with "-" are judged; "/" options and plain words are left to the
    // program.
    if (parameter.empty() || parameter.str().front() != '-') continue;
    if (conventions.takesDryRun && parameter == kDryRunOption) continue;
    const Text<> tested = conventions.upperCase ? parameter.UpperCase() : parameter;
    bool known = false;
    // The recognised text may stand anywhere in the parameter: if "/N:" is recognised, "-X/N:3"
    // passes. With upperCase set, the parameter is raised first, so the recognised texts must then
    // be in capitals.
    for (std::string_view text : conventions.recognised) known = known || tested.Contains(text);
    if (!known) {
      runtime.console().WriteErrorLine("Try '" + std::string(conventions.programName) + " --help'.");
      FatalError(runtime, Text<>("Unknown option ") + parameter + "; options start with /");
    }
  }
  // The line before the box shows the parameter as typed, since its converted form has lost the
  // character in question.
  if (const std::optional<host::UnfitParameter> unfit = runtime.process().FirstUnfitParameter()) {
    runtime.console().WriteErrorLine(unfit->typed);
    FatalError(runtime, "Parameter " + std::to_string(unfit->position) + " holds a character that code page " +
                            std::to_string(codePage.page->Number()) + " does not have");
  }
}

namespace {

// Failures to write are ignored so that a broken output cannot keep the program from reaching its
// exit.
void WriteErrorBox(host::Runtime& runtime, std::string_view message) {
  host::Console& console = runtime.console();
  console.WriteLineIgnoringFailures();
  console.WriteLineIgnoringFailures("     ******  ERROR  ********");
  console.WriteLineIgnoringFailures();
  console.WriteLineIgnoringFailures(std::string("  ") + std::string(message));
  console.WriteLineIgnoringFailures();
}

}  // namespace

void FatalError(host::Runtime& runtime, std::string_view message) {
  WriteErrorBox(runtime, message);
  host::Runtime::Exit(1);
}

// For callers that have just had a failed operation: TellFailure adds what the runtime knows of
// it, and must run before Exit.
void FatalErrorAfterFailure(host::Runtime& runtime, std::string_view message) {
  WriteErrorBox(runtime, message);
  runtime.TellFailure();
  host::Runtime::Exit(1);
}

}  // namespace radata
