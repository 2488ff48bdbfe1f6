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
/// (touch -r, rsync -t, tar): no process can set the change time. A listing
/// is kept only when the directory's modification time was at least
/// kSettledNs older than the clock when the listing began: a change within
/// the file system's time resolution would not show in the modification
/// time. The indexes are the only thing kept: a walk asks them afresh each
/// time, one stat for each directory with an index on the way and one for
/// each run of names spelled as they are.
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
  /// A directory's entries as listed under its stamp, in case-blind order,
  /// equal names in byte order: the first entry equal to a name is the one
  /// that stands for it. A sorted list takes a third of the memory of a
  /// hash map.
  struct Index {
    Stamp stamp;
    std::vector<std::string> entries;
    /// A name was seen not to be there under this stamp, rather than
    /// refused: the directory can be searched, so a name that it does not
    /// list is not there either.
    bool searchable = false;

    /// The entry that stands for name, or nothing; with exact, also
    /// whether an entry is spelled exactly as name.
    const std::string* Match(std::string_view name, bool* exact = nullptr) const;
    /// Whether the index alone tells the entry for name, once its stamp holds.
    bool Answers(std::string_view name) const;
  };
  /// How a walk matched one component.
  struct Step {
    std::string name;   ///< the directory entry, or the component as spelled
    bool seen = false;  ///< an entry of that name was seen to be there
    int error = 0;      ///< the errno value of a directory that is there but could not be listed
  };

  /// The stamp of a directory that is there, its links followed.
  std::optional<Stamp> StampOf(const std::string& directory);
  /// The step for name from the index of directory alone, when the index
  /// answers for name and its stamp (taken now unless the walk holds it)
  /// is the directory's; else nothing.
  std::optional<Step> FromIndex(const std::string& directory, const std::string& name, std::optional<Stamp>& stamp);
  /// Moves directory down to the deepest directory whose index answers for
  /// the name that follows, reached by names[next..] spelled as they are:
  /// one stat shows each of them there and gives the directory's stamp.
  bool EnterIndexed(std::string& directory, const std::vector<std::string>& names, std::size_t& next,
                    std::optional<Stamp>& stamp);
  /// The step for name in directory: the exact spelling if there is an
  /// entry of it, else the index's match, the directory listed (and the
  /// listing kept once settled) when its index is missing or stale.
  Step MatchingEntry(const std::string& directory, const std::string& name);

  /// The host path of a path and whether its last entry was seen to exist;
  /// error gets the errno value of a listing that failed, else 0.
  std::pair<std::string, bool> Walk(const HostPath& path, int& error);
  /// Find, with the listing's error.
  bool Search(const HostPath& path, int& error);

  NameIndex(Clock clock, DriveDirectories& roots);
  /// The roots of no drive, for an index that is given none.
  static DriveDirectories& NoRoots();

  Clock clock_;
  DriveDirectories& roots_;
  /// By the directory's host path.
  std::unordered_map<std::string, Index> indexes_;
};

}  // namespace host
