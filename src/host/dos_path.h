// DOS paths on the host: drive letters mapped to host directories by the
// environment (DOSDRIVE_X), both "\" and "/" as separators, and names
// matched without regard to case. Paths are bytes; only a to z are folded.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/codepage.h"

namespace host {

/// The host directories of the drives A to Z and the current directory,
/// all absolute, without a trailing "/" and with symbolic links resolved.
struct DriveMap {
  /// Indexed by letter - 'A'; an empty root is a drive with no files.
  std::array<std::string, 26> roots;
  std::string currentDirectory = "/";

  /// The mapped drive whose root holds the current directory (the longest
  /// such root), as an upper-case letter; nothing when none does.
  std::optional<char> CurrentDrive() const;
};

/// The map of the environment's DOSDRIVE_A .. DOSDRIVE_Z (an empty value
/// counts as unset) and the process's current directory.
DriveMap DriveMapFromEnvironment(const EnvironmentLookup& environment);

/// A DOS path laid onto the host: a host directory taken as it is, and the
/// components below it still in their DOS spelling.
struct HostPath {
  std::string base;
  std::vector<std::string> components;

  /// base and components joined with "/".
  std::string Joined() const;
};

/// Reads a DOS path against the drive map; nothing when it names a drive
/// that has no mapping.
std::optional<HostPath> TranslateDosPath(std::string_view dosPath, const DriveMap& drives);

/// True for a path that starts at a root: "\", "/", or "X:" followed by a
/// separator.
bool IsAbsoluteDosPath(std::string_view dosPath);

/// The full name of a relative DOS path: "X:\" and the directories from
/// the drive's root down, joined with backslashes, with "." and ".."
/// worked out; the host's absolute path when no drive holds the current
/// directory. Absolute paths, and names on unmapped drives, come back
/// unchanged.
std::string FullDosPath(std::string_view dosPath, const DriveMap& drives);

/// Equal when a to z are folded to upper case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

bool HasWildcard(std::string_view name);

/// DOS wildcard match without regard to case: "*" any run of characters,
/// "?" any one; a pattern ending in ".*" also matches the name without an
/// extension, so "*.*" matches every name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

/// The host path of an existing entry or of the name to create: each
/// component is the directory entry that matches it (exact spelling first,
/// else the first in byte order that is equal with a to z folded), or the
/// component as spelled when none does.
std::string ResolveCaseBlind(const HostPath& path);

/// True when an entry of any kind matches the path; the last component
/// may hold wildcards. An empty path matches nothing.
bool FindEntry(const HostPath& path);

}  // namespace host
