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

#include "host/codepage.h"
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

/// The map of the environment's DOSDRIVE_A .. DOSDRIVE_Z (an empty value
/// counts as unset) and the process's current directory.
DriveMap DriveMapFromEnvironment(const EnvironmentLookup& environment);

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

  /// base and components joined with "/".
  std::string Joined() const;
};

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
  DriveDirectories() = default;
  explicit DriveDirectories(const DriveMap& drives);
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
  int Open(const std::string& path, int flags, unsigned mode);

 private:
  static constexpr int kNotOpened = -2;
  struct Root {
    std::string path;
    int fd = kNotOpened;  ///< -1 when the open failed: such paths are walked whole
  };
  /// Longest first, so that a root inside another is the one used.
  std::vector<Root> roots_;
  /// A drive served by the host's root: every absolute path is below it.
  bool hostRootIsADrive_ = false;
  /// Whether the system resolves a path with no link in one call.
  bool resolvesWithoutLinks_ = true;
};

/// Case-blind names on the host. A directory that a lookup had to list
/// gets an index of its entries, kept for the run and used again while the
/// directory's device, inode, modification and change time stay as they
/// were (one stat before each use), so the cost of a lookup does not grow
/// with the directory, and an entry that another process creates, renames
/// or removes is seen at once, also when the modification time is put back
/// (touch -r, rsync -t, tar): no process can set the change time. A listing is kept only when the directory's
/// modification time was at least kSettledNs older than the clock when the
/// listing began: a change within the file system's time resolution would
/// not show in the modification time.
class NameIndex {
 public:
  /// Nanoseconds since the epoch, on the clock that file times use.
  using Clock = std::function<std::int64_t()>;
  static constexpr std::int64_t kSettledNs = 2'000'000'000;

  NameIndex();
  explicit NameIndex(Clock clock);
  /// Lookups below a drive's root start from roots' open directory.
  explicit NameIndex(DriveDirectories& roots);

  /// The host path of an existing entry or of the name to create: each
  /// component is the directory entry that matches it (exact spelling
  /// first, else the first in byte order that is equal with a to z
  /// folded), or the component as spelled when none does. A directory on
  /// the way that is there but cannot be listed (too many open files, no
  /// permission, a device error) fails the lookup: listingError gets the
  /// errno value, else 0.
  std::string Resolve(const HostPath& path, int* listingError = nullptr);

  /// True when an entry of any kind matches the path; the last component
  /// may hold wildcards. An empty path matches nothing. A listing that
  /// fails, as for Resolve, finds nothing and sets listingError.
  bool Find(const HostPath& path, int* listingError = nullptr);

 private:
  /// What tells that a directory changed.
  struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  /// A directory's entries in case-blind order, equal names in byte order:
  /// the first entry equal to a name is the one that stands for it. A
  /// sorted list takes a third of the memory of a hash map.
  struct Listing {
    Stamp stamp;
    std::vector<std::string> entries;

    /// The entry that stands for name, or nothing; with exact, also
    /// whether an entry is spelled exactly as name.
    const std::string* Match(std::string_view name, bool* exact = nullptr) const;
  };

  /// How a lookup matched a component.
  enum class How {
    kExact,     ///< the entry of the exact spelling exists
    kListed,    ///< no entry of the exact spelling; the listing's match
    kAsSpelled  ///< "." or "..", no match, or the directory not there
  };
  struct Entry {
    std::string name;
    How how = How::kAsSpelled;
    /// For kListed: the directory's stamp, and whether its listing is kept,
    /// so that the match holds while the stamp does.
    Stamp stamp;
    bool kept = false;
    /// The errno value of a directory that is there but could not be listed.
    int error = 0;

    /// True when the match holds as long as the directories do.
    bool Holds() const { return how == How::kExact || (how == How::kListed && kept); }
  };
  Entry MatchingEntry(const std::string& directory, const std::string& name);

  struct Step;
  /// The host path of the directory that holds the path's last component;
  /// steps become the walk's steps when they hold while the directories do,
  /// else they stay empty. error: as for Walk.
  std::string ResolveDirectory(const HostPath& path, std::vector<Step>& steps, int& error);
  /// The host path of a path and whether its last entry was seen to exist;
  /// error gets the errno value of a listing that failed, else 0.
  std::pair<std::string, bool> Walk(const HostPath& path, int& error);
  /// Find, with the listing's error.
  bool Search(const HostPath& path, int& error);

  /// One component of a directory path as a walk matched it.
  struct Step {
    std::string name;
    bool listed = false;  ///< matched through a kept listing of this stamp
    Stamp stamp;
  };
  /// The directory that steps lead to from base, while each step still
  /// holds: a run of exact steps while their joined path exists, a listed
  /// one while its directory's stamp is the same.
  std::optional<std::string> StillHolds(const std::string& base, const std::vector<Step>& steps);

  NameIndex(Clock clock, DriveDirectories& roots);
  /// The roots of no drive, for an index that is given none.
  static DriveDirectories& NoRoots();

  Clock clock_;
  DriveDirectories& roots_;
  /// By the directory's host path.
  std::unordered_map<std::string, Listing> listings_;
  /// The steps of each directory path that a walk matched, by its spelling.
  std::unordered_map<std::string, std::vector<Step>> directories_;
  /// The spelling and the steps of the last whole walk that holds.
  std::string lastSpelled_;
  std::vector<Step> lastSteps_;
  static constexpr std::size_t kKeptDirectories = 16;
};

}  // namespace host
