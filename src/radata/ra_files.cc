#include "radata/ra_files.h"

#include <initializer_list>

#include "host/files.h"

namespace radata {

using host::OnFailure;

BoundedText LocateSystemPath(host::Runtime& runtime, std::size_t maxLength) {
  BoundedText path(runtime.process().Environment("RA").value_or(""), maxLength);
  if (path.empty()) FatalError(runtime, "Could not find RA environment variable.");
  if (path.back() == '\\') path.DropLast();
  return path;
}

bool FileExists(host::Runtime& runtime, std::string_view path) { return runtime.files().FindFirst(path); }

void LoadConfig(host::Runtime& runtime, const BoundedText& systemPath, ConfigRecord& config) {
  BoundedText path = systemPath + "\\CONFIG.RA";
  if (!FileExists(runtime, path)) FatalError(runtime, "Could not find CONFIG.RA");
  host::RecordFile file(runtime);
  // The open is not tested by itself: after a failed open the read fails too.
  file.Open(path, ConfigRecord::kSize, OnFailure::kTolerate);
  file.Read(config.bytes, OnFailure::kTolerate);
  if (runtime.IoResult() != host::dos_error::kNone) FatalError(runtime, "Trouble reading CONFIG.RA");
  file.Close(OnFailure::kStop);
}

void LoadConfig(host::Runtime& runtime, const BoundedText& systemPath, ConfigRecord& config,
                EditorPaths& paths) {
  paths.ConfigPath = systemPath + "\\config.ra";
  paths.FilesPath = systemPath + "\\files.ra";
  if (!FileExists(runtime, paths.ConfigPath)) FatalError(runtime, "Could not locate CONFIG.RA");
  if (!FileExists(runtime, paths.FilesPath)) FatalError(runtime, "Could not locate FILES.RA");

  host::RecordFile file(runtime);
  file.Open(paths.ConfigPath, ConfigRecord::kSize, OnFailure::kStop);
  file.Read(config.bytes, OnFailure::kStop);
  file.Close(OnFailure::kStop);

  BoundedText prefix(config.FileBasePath());
  if (!prefix.empty() && prefix.back() == '\\') prefix.DropLast();
  paths.HeaderPathPrefix = prefix + "\\hdr\\fdb";
}

BoundedText HeaderFilePath(const ConfigRecord& config, std::string_view areaNumberText) {
  std::string path = (BoundedText(config.FileBasePath()) + "\\HDR\\FDB" + areaNumberText + ".HDR").str();
  if (std::size_t pair = path.find("\\\\"); pair != std::string::npos) path.erase(pair, 1);
  return BoundedText(path);
}

BoundedText HeaderFilePath(const EditorPaths& paths, std::uint16_t area) {
  return paths.HeaderPathPrefix + AreaNumberText(area) + ".hdr";
}

std::string AreaNumberText(std::uint16_t area) { return std::to_string(area); }

std::vector<BoundedText> ProgramParameters(host::Runtime& runtime) {
  std::vector<BoundedText> parameters;
  for (const std::string& parameter : runtime.process().Parameters()) parameters.emplace_back(parameter);
  return parameters;
}

void CheckHostConventions(host::Runtime& runtime, const HostConventions& conventions) {
  const std::vector<BoundedText> parameters = ProgramParameters(runtime);
  auto any = [&](std::initializer_list<std::string_view> texts) {
    for (const BoundedText& parameter : parameters) {
      for (std::string_view text : texts) {
        if (parameter == text) return true;
      }
    }
    return false;
  };
  if (any({"--help", "-h"})) {
    conventions.writeUsage();
    host::Runtime::Exit(0);
  }
  if (any({"--version"})) {
    runtime.console().WriteLine(std::string(conventions.programName) + " " + RATOOLS_VERSION);
    host::Runtime::Exit(0);
  }
  for (const BoundedText& parameter : parameters) {
    if (parameter.empty() || parameter.str().front() != '-') continue;
    const BoundedText tested = conventions.upperCase ? parameter.UpperCase() : parameter;
    bool known = false;
    for (std::string_view text : conventions.recognised) known = known || tested.Contains(text);
    if (!known) FatalError(runtime, BoundedText("Unknown option ") + parameter + "; options start with /");
  }
}

void FatalError(host::Runtime& runtime, std::string_view message) {
  host::Console& console = runtime.console();
  console.WriteLineIgnoringFailures();
  console.WriteLineIgnoringFailures("     ******  ERROR  ********");
  console.WriteLineIgnoringFailures();
  console.WriteLineIgnoringFailures(std::string("  ") + std::string(message));
  console.WriteLineIgnoringFailures();
  host::Runtime::Exit(1);
}

}  // namespace radata
