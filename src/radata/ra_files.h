// Finding and loading the RemoteAccess files that all three tools share,
// and the error box with which they stop on a fatal condition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/runtime.h"
#include "radata/records.h"
#include "radata/text.h"

namespace radata {

/// The editors' paths, computed once at start.
struct EditorPaths {
  BoundedText ConfigPath;
  BoundedText FilesPath;
  BoundedText HeaderPathPrefix;
};

/// The RemoteAccess system directory from RA, at most maxLength characters
/// and without one trailing backslash. Fatal when RA is missing or empty.
BoundedText LocateSystemPath(host::Runtime& runtime, std::size_t maxLength);

/// True when a directory search finds an entry of any kind for path.
bool FileExists(host::Runtime& runtime, std::string_view path);

/// bbsdiag's form: fatal when CONFIG.RA is missing or cannot be read whole.
void LoadConfig(host::Runtime& runtime, const BoundedText& systemPath, ConfigRecord& config);

/// The editors' form: sets the paths, fatal when CONFIG.RA or FILES.RA is
/// missing, reads CONFIG.RA stop-on-failure and derives HeaderPathPrefix.
void LoadConfig(host::Runtime& runtime, const BoundedText& systemPath, ConfigRecord& config,
                EditorPaths& paths);

/// bbsdiag's header file path: FileBasePath\HDR\FDB<n>.HDR with the first
/// double backslash reduced.
BoundedText HeaderFilePath(const ConfigRecord& config, std::string_view areaNumberText);
/// The editors' header file path: HeaderPathPrefix<n>.hdr.
BoundedText HeaderFilePath(const EditorPaths& paths, std::uint16_t area);

/// An area number in decimal digits, with no sign, zeros or blanks in front.
std::string AreaNumberText(std::uint16_t area);

/// The command-line parameters as the system delivers them, each a
/// bounded text (a longer one is cut).
std::vector<BoundedText> ProgramParameters(host::Runtime& runtime);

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
};

/// The parameters that a Linux user expects, checked before the banner and
/// before RA or any file is looked at, so that none of them changes the
/// board: "--help" or "-h" anywhere writes the usage and ends with 0; else
/// "--version" anywhere writes the name and version and ends with 0; else
/// the first parameter that starts with "-" and holds none of the
/// program's option texts is refused in the error box.
void CheckHostConventions(host::Runtime& runtime, const HostConventions& conventions);

/// Draws the error box with message and ends the program with exit code 1.
[[noreturn]] void FatalError(host::Runtime& runtime, std::string_view message);

}  // namespace radata
