// Finding and loading the RemoteAccess files that all three tools share,
// and the error box with which they stop on a fatal condition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/files.h"
#include "dos/runtime.h"
#include "radata/records.h"
#include "radata/text.h"

namespace radata {

/// The editors' paths, computed once at start.
struct EditorPaths {
  Text<> ConfigPath;
  Text<> FilesPath;
  Text<> HeaderPathPrefix;
};

/// The value of RA as the environment holds it; empty when it is missing.
std::string RaVariable(host::Runtime& runtime);

/// Sets systemPath, the RemoteAccess system directory, from RA: cut to
/// the most that systemPath holds, then without one trailing backslash.
/// Fatal when RA is missing or empty.
template <std::size_t Max>
void LocateSystemPath(host::Runtime& runtime, Text<Max>& systemPath);

/// True when a directory search finds an entry of any kind for path. A
/// search that fails for another reason than the name's absence (a
/// directory that cannot be listed) is a stop on failure.
bool FileExists(host::Runtime& runtime, const host::DosPath& path,
                const std::source_location& where = std::source_location::current());

/// Reads one record under the tolerant rule and tests the outcome at once,
/// which clears it: true when neither the read nor any tolerant operation
/// on the files since the last test failed.
bool ReadSucceeded(host::Runtime& runtime, host::RecordFile& file, std::span<std::uint8_t> record);

/// bbsdiag's forms: "\CONFIG.RA" and "\HDR\FDB", failures in its own words.
namespace bbsdiag {

/// Fatal when CONFIG.RA is missing or cannot be read whole.
void LoadConfig(host::Runtime& runtime, const Text<>& systemPath, ConfigRecord& config);

/// FileBasePath\HDR\FDB<n>.HDR with the first double backslash reduced.
Text<> HeaderFilePath(const ConfigRecord& config, std::string_view areaNumberText);

}  // namespace bbsdiag

/// The editors' forms: "\config.ra" and "\hdr\fdb", the paths computed once.
namespace editors {

/// Sets the paths, fatal when CONFIG.RA or FILES.RA is missing, reads
/// CONFIG.RA stop-on-failure and derives HeaderPathPrefix.
void LoadConfig(host::Runtime& runtime, const Text<>& systemPath, ConfigRecord& config, EditorPaths& paths);

/// HeaderPathPrefix<n>.hdr.
Text<> HeaderFilePath(const EditorPaths& paths, std::uint16_t area);

}  // namespace editors

/// The highest area number: area numbers are 16 bits and 0 names no area.
/// The walks over FILES.RA end after it (its record index is 65534).
constexpr std::uint32_t kLastAreaNumber = 65535;

/// An area number in decimal digits, with no sign, zeros or blanks in front.
std::string AreaNumberText(std::uint16_t area);

/// The command-line parameters as the system delivers them, each a
/// text of at most 255 characters (a longer one is cut).
std::vector<Text<>> ProgramParameters(host::Runtime& runtime);

/// The editors' Linux option for a run that lists what it would change
/// and writes nothing.
inline constexpr std::string_view kDryRunOption = "--dry-run";

/// What a program tells the checks made before its banner.
struct HostConventions {
  std::string_view programName;  ///< in lower case, as --version shows it
  /// The texts of the program's own options; a "-" parameter holding one
  /// of them is one of its options ("-?", "-all").
  std::vector<std::string_view> recognised;
  /// Options are looked for in the parameter's upper-case copy.
  bool upperCase = false;
  /// Writes the program's usage text.
  std::function<void()> writeUsage;
  /// The program takes kDryRunOption: it is not refused, and --help names it.
  bool takesDryRun = false;
  /// What follows the program's name in the example of --help, from a blank.
  std::string_view exampleParameters = "";
};

/// The parameters that a Linux user expects, checked before the banner and
/// before RA or any file is looked at, so that none of them changes the
/// board: "--help" or "-h" anywhere writes the usage, then what the program
/// needs from its environment, and ends with 0; else "--version" anywhere
/// writes the name and version and ends with 0; else the first parameter
/// that starts with "-", holds none of the program's option texts and is
/// not an option it takes (--dry-run) is refused in the error box, with the
/// way to --help on standard error. A DOSCODEPAGE that names no code page
/// is refused before all of these, and a parameter that the code page
/// cannot hold after them, each in the error box with the value as typed
/// on the standard error.
void CheckHostConventions(host::Runtime& runtime, const HostConventions& conventions);

/// Draws the error box with message and ends the program with exit code 1.
[[noreturn]] void FatalError(host::Runtime& runtime, std::string_view message);
/// FatalError for a file operation that failed just before: the box, then
/// the failure that the runtime noted last on the standard error.
[[noreturn]] void FatalErrorAfterFailure(host::Runtime& runtime, std::string_view message);

template <std::size_t Max>
void LocateSystemPath(host::Runtime& runtime, Text<Max>& systemPath) {
  Text<Max> path(RaVariable(runtime));
  if (path.empty()) FatalError(runtime, "Could not find RA environment variable.");
  if (path.back() == '\\') path.DropLast();
  systemPath = path;
}

}  // namespace radata
