// Case-blind names on the Linux host, looked up in an index of each
// directory that had to be listed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/dos_path.h"
#include "host/posix/paths.h"

namespace host {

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
