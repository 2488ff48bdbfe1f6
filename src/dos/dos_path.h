// DOS paths on the host: drive letters mapped to host directories by the
// environment (DOSDRIVE_X), both "\" and "/" as separators, and names
// matched without regard to case. Paths are bytes; only a to z are folded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/codepage.h"
#include "host/host.h"

namespace host {

/// The host directories of the drives A to Z and the current directory,
/// all absolute, without a trailing "/" and with symbolic links resolved.
struct DriveMap {
  /// Indexed by letter - 'A'; an empty root is a drive with no files.
  std::array<std::string, 26> roots;
  /// Empty when the current directory is lost (removed): then no path
  /// that depends on it names a file.
  std::string currentDirectory = "/";

  /// The mapped drive whose root holds the current directory (the longest
  /// such root), as an upper-case letter; nothing when none does.
  std::optional<char> CurrentDrive() const;
  /// The mapped drive whose root holds a host path, compared as written.
  std::optional<char> DriveHolding(std::string_view hostPath) const;
};

/// The drive letter, in upper case, of a path that names a drive with no
/// mapping.
std::optional<char> UnmappedDrive(std::string_view dosPath, const DriveMap& drives);

/// The drive letter of a path that starts with "X:", in upper case.
std::optional<char> DriveLetter(std::string_view dosPath);

/// Appends the non-empty components of a path split at either separator.
void AppendComponents(std::string_view path, std::vector<std::string>& components);

/// Works out "." and ".." in a list of components from a root: "." is
/// passed over and ".." never climbs above the root.
std::vector<std::string> SimplifiedComponents(const std::vector<std::string>& components);

/// A DOS path laid onto the host: a host directory taken as it is, and the
/// components below it still in their DOS spelling.
struct HostPath {
  std::string base;
  std::vector<std::string> components;
  /// How many of the last components came from the board's files, joined
  /// to a host directory of the user's that no drive needs to hold: the
  /// host walks them below that directory as it walks a path below a
  /// drive's root. 0 on a drive, and for a path that is the user's alone.
  std::size_t boardComponents = 0;

  /// base and components joined with "/".
  std::string Joined() const;
};

/// False for a path that can name no file, only a directory: one that
/// ends in a separator, or whose last component is "." or "..".
bool NamesAFile(std::string_view dosPath);

/// Reads a DOS path against the drive map. On a drive, "." is passed over
/// and ".." never climbs above the drive's root, as on DOS. The user's part
/// of a path that starts with "/" is a host path and keeps the host's
/// meaning of "..", as does a relative one when no drive holds the current
/// directory; the board's part joined to such a host directory never
/// climbs above it. A path that the board's files give is on a drive: one
/// that starts at a root is on the current drive, else on the system
/// directory's drive; a relative one without a current drive stays below
/// the current directory. Nothing when the path ends in a separator, names
/// a drive that has no mapping, needs a drive that there is not, or
/// depends on a current directory that is lost.
std::optional<HostPath> TranslateDosPath(const DosPath& dosPath, const DriveMap& drives);

/// True for a path that starts at a root: "\", "/", or "X:" followed by a
/// separator.
bool IsAbsoluteDosPath(std::string_view dosPath);

/// The full name of a relative DOS path: "X:\" and the directories from
/// the drive's root down, joined with backslashes, with "." and ".."
/// worked out; the host's absolute path when no drive holds the current
/// directory. Absolute paths, names on unmapped drives, every name while
/// the current directory is lost and a name from the board's files while
/// no drive holds it come back unchanged.
std::string FullDosPath(const DosPath& dosPath, const DriveMap& drives);

/// Equal when a to z are folded to upper case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

bool HasWildcard(std::string_view name);

/// DOS wildcard match without regard to case: "*" any run of characters,
/// "?" any one; a pattern ending in ".*" also matches the name without an
/// extension, so "*.*" matches every name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);


}  // namespace host
