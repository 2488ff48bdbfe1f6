// The Linux host's side of DOS paths: the drive map taken from the
// environment, and the drive roots held open, from which every path below
// them is walked, its links checked one by one; so is the board's part of a
// path below a host directory of the user's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/codepage.h"
#include "dos/dos_path.h"
#include "host/posix/system_calls.h"

namespace host {

/// Appends "/" and name to a host path, in place.
void AppendHost(std::string& path, std::string_view name);

/// A host directory and a name below it, joined with one "/".
std::string JoinHost(std::string_view directory, std::string_view name);


/// The map of the environment's DOSDRIVE_A .. DOSDRIVE_Z (an empty value
/// counts as unset) and the process's current directory.
DriveMap DriveMapFromEnvironment(const EnvironmentLookup& environment, SystemCalls& calls = RealSystemCalls());

/// The roots of the mapped drives and the current directory, each held
/// open from the first path below it for the rest of the run, as the drive
/// map is worked out once: the system then walks only the components below
/// the root, and not the host directories above it, in each lookup and
/// open.
class DriveDirectories {
 public:
  /// Where the walk of a host path starts: a directory held open and the
  /// path below it, or the path itself (directory is then the process's
  /// current directory, which an absolute path does not use).
  struct Start {
    int directory;
    const char* rest;
    /// The path lies below a drive's root or the current directory, where
    /// Open checks each symbolic link.
    bool below = false;
  };

  /// No roots: every path is walked from its own start.
  explicit DriveDirectories(SystemCalls& calls = RealSystemCalls());
  explicit DriveDirectories(const DriveMap& drives, SystemCalls& calls = RealSystemCalls());
  DriveDirectories(const DriveDirectories&) = delete;
  DriveDirectories& operator=(const DriveDirectories&) = delete;
  ~DriveDirectories();

  /// The start of path; rest points into path.
  Start StartOf(const std::string& path);

  /// Opens a host path as openat(2) does, with flags and mode. Below a
  /// drive's root or the current directory a symbolic link, in the middle
  /// of the path or at its end, is followed only when it gives no more
  /// than its owner has: when the owner is root or this process's user, or
  /// owns what the link leads to; its target is walked by the same rule.
  /// Any other link fails the open with EACCES, and nothing is created
  /// through it. Each link is read from the entry that the walk holds
  /// open, so none can be swapped between the check and the open. The
  /// roots and the current directory themselves are followed as they are.
  /// flags hold no O_TRUNC: a file is emptied only once it is checked.
  /// A path below no root whose first anchor characters are a host
  /// directory of the user's (as RA may name) is walked below that
  /// directory by the same rule; the directory itself, as the user gave
  /// it, is followed as it is and held open for the rest of the run.
  int Open(const std::string& path, int flags, unsigned mode, std::size_t anchor = std::string::npos);

  /// The calls that the walks go through, for the lookups that start
  /// where StartOf says.
  SystemCalls& Calls() const { return calls_; }

 private:
  SystemCalls& calls_;
  static constexpr int kNotOpened = -2;
  struct Root {
    std::string path;
    int fd = kNotOpened;  ///< -1 when the open failed: such paths are walked whole
  };
  /// Longest first, so that a root inside another is the one used.
  std::vector<Root> roots_;
  /// The user's host directories that paths were walked below, held open
  /// once opened.
  std::vector<Root> anchors_;
  /// A drive served by the host's root: every absolute path is below it.
  bool hostRootIsADrive_ = false;
  /// Whether the system resolves a path with no link in one call.
  bool resolvesWithoutLinks_ = true;
};

}  // namespace host
