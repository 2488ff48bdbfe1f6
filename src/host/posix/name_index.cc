#include "host/posix/name_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {
namespace {

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// As stat(2) or, with followLinks false, lstat(2).
bool Status(DriveDirectories& roots, const std::string& path, struct stat& status, bool followLinks) {
  const DriveDirectories::Start start = roots.StartOf(path);
  return fstatat(start.directory, start.rest, &status, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool EntryExists(DriveDirectories& roots, const std::string& hostPath) {
  struct stat status;
  return Status(roots, hostPath, status, false);
}

struct CloseDirectory {
  void operator()(DIR* stream) const { closedir(stream); }
};
using DirectoryStream = std::unique_ptr<DIR, CloseDirectory>;

DirectoryStream OpenDirectory(DriveDirectories& roots, const std::string& directory) {
  const DriveDirectories::Start start = roots.StartOf(directory);
  const int fd = openat(start.directory, start.rest, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DirectoryStream stream(fdopendir(fd));
  if (!stream) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return stream;
}

/// True for an errno value that says a name is not there or leads nowhere,
/// rather than that it could not be looked at.
bool NameAbsent(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP; }

/// The names in a directory, "." and ".." among them; returns the errno
/// value of a listing that failed, else 0. Out of memory is thrown, as
/// for any allocation of the program's.
int ListDirectory(DriveDirectories& roots, const std::string& directory, std::vector<std::string>& names) {
  DirectoryStream stream = OpenDirectory(roots, directory);
  while (stream) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  const int error = errno;
  if (error == ENOMEM) throw std::bad_alloc();
  return error;
}

/// Orders names with a to z folded to upper case, bytes unsigned.
bool FoldedLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(UpperCase(x)) < static_cast<unsigned char>(UpperCase(y));
  });
}

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t RealClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

}  // namespace

NameIndex::NameIndex() : NameIndex(RealClock) {}

NameIndex::NameIndex(DriveDirectories& roots) : NameIndex(RealClock, roots) {}

NameIndex::NameIndex(Clock clock, DriveDirectories& roots) : clock_(std::move(clock)), roots_(roots) {}

NameIndex::NameIndex(Clock clock) : NameIndex(std::move(clock), NoRoots()) {}

DriveDirectories& NameIndex::NoRoots() {
  // Holds no root, so it never changes.
  static DriveDirectories none;
  return none;
}

const std::string* NameIndex::Listing::Match(std::string_view name, bool* exact) const {
  auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                [](const std::string& entry, std::string_view key) { return FoldedLess(entry, key); });
  if (found == entries.end() || !SameNameIgnoringCase(*found, name)) return nullptr;
  const std::string* match = &*found;
  if (exact != nullptr) {
    *exact = false;
    for (; found != entries.end() && SameNameIgnoringCase(*found, name) && !*exact; ++found) *exact = *found == name;
  }
  return match;
}

NameIndex::Entry NameIndex::MatchingEntry(const std::string& directory, const std::string& name) {
  if (name == "." || name == "..") return {name, How::kAsSpelled, {}, false};
  const std::string exact = JoinHost(directory, name);
  struct stat status;
  if (Status(roots_, exact, status, false)) return {name, How::kExact, {}, false};
  // Only then does the directory show that no entry has the exact spelling.
  const bool noExactEntry = errno == ENOENT;
  if (!Status(roots_, directory, status, true)) {
    const int error = errno;
    listings_.erase(directory);
    return {name, How::kAsSpelled, {}, false, NameAbsent(error) ? 0 : error};
  }
  const Stamp stamp{status.st_dev, status.st_ino, Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
  auto found = listings_.find(directory);
  if (found == listings_.end() || found->second.stamp != stamp) {
    if (found != listings_.end()) listings_.erase(found);
    const std::int64_t listingBegan = clock_();
    Listing listing{stamp, {}};
    if (const int error = ListDirectory(roots_, directory, listing.entries)) {
      return {name, How::kAsSpelled, {}, false, NameAbsent(error) ? 0 : error};
    }
    std::sort(listing.entries.begin(), listing.entries.end(), [](const std::string& a, const std::string& b) {
      return FoldedLess(a, b) || (!FoldedLess(b, a) && a < b);
    });
    if (listingBegan - stamp.modifiedNs < kSettledNs) {
      const std::string* match = listing.Match(name);
      if (match == nullptr) return {name, How::kAsSpelled, {}, false};
      return {*match, noExactEntry ? How::kListed : How::kAsSpelled, stamp, false};
    }
    listing.entries.shrink_to_fit();
    found = listings_.emplace(directory, std::move(listing)).first;
  }
  // The match holds while the stamp does, unless the exact spelling came
  // in between the two calls above.
  bool exactListed = false;
  const std::string* match = found->second.Match(name, &exactListed);
  if (match == nullptr) return {name, How::kAsSpelled, {}, false};
  return {*match, noExactEntry ? How::kListed : How::kAsSpelled, stamp, noExactEntry && !exactListed};
}

std::optional<std::string> NameIndex::StillHolds(const std::string& base, const std::vector<Step>& steps) {
  std::string directory = base;
  // Whether status is the stat of directory.
  bool statted = false;
  struct stat status;
  for (std::size_t i = 0; i < steps.size();) {
    if (!steps[i].listed) {
      // One stat shows that every entry of the run still exists as spelled.
      while (i < steps.size() && !steps[i].listed) AppendHost(directory, steps[i++].name);
      if (!Status(roots_, directory, status, true)) return std::nullopt;
      statted = true;
      continue;
    }
    if (!statted && !Status(roots_, directory, status, true)) return std::nullopt;
    const Stamp now{status.st_dev, status.st_ino, Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
    if (now != steps[i].stamp) return std::nullopt;
    AppendHost(directory, steps[i++].name);
    statted = false;
  }
  return directory;
}

std::string NameIndex::ResolveDirectory(const HostPath& path, std::vector<Step>& steps, int& error) {
  steps.clear();
  if (path.components.size() < 2) return path.base;
  std::string spelled = path.base;
  for (std::size_t i = 0; i + 1 < path.components.size(); ++i) AppendHost(spelled, path.components[i]);
  // The directories of a board are looked up again and again: what a walk
  // matched is used again while each of its steps still holds.
  const auto known = directories_.find(spelled);
  if (known != directories_.end()) {
    if (std::optional<std::string> directory = StillHolds(path.base, known->second)) {
      steps = known->second;
      return *directory;
    }
    directories_.erase(known);
  }
  bool holds = true;
  std::string directory = path.base;
  for (std::size_t i = 0; i + 1 < path.components.size(); ++i) {
    Entry entry = MatchingEntry(directory, path.components[i]);
    if (entry.error != 0) {
      error = entry.error;
      steps.clear();
      return directory;
    }
    holds = holds && entry.Holds();
    AppendHost(directory, entry.name);
    steps.push_back({std::move(entry.name), entry.how == How::kListed, entry.stamp});
  }
  if (!holds) {
    steps.clear();
    return directory;
  }
  // Only a few: a board's programs use a handful of directories again.
  if (directories_.size() >= kKeptDirectories) directories_.clear();
  directories_.emplace(std::move(spelled), steps);
  return directory;
}

std::pair<std::string, bool> NameIndex::Walk(const HostPath& path, int& error) {
  error = 0;
  if (path.components.empty()) return {path.base, false};
  // A file is often opened just after a test of its existence: the whole
  // walk is used again while each of its steps still holds, and then its
  // last entry still exists.
  const std::string spelled = path.Joined();
  if (spelled == lastSpelled_) {
    if (std::optional<std::string> resolved = StillHolds(path.base, lastSteps_)) return {*resolved, true};
  }
  lastSpelled_.clear();
  std::vector<Step> steps;
  const std::string directory = ResolveDirectory(path, steps, error);
  if (error != 0) return {directory, false};
  Entry last = MatchingEntry(directory, path.components.back());
  error = last.error;
  const bool seen = last.how != How::kAsSpelled;
  std::string resolved = JoinHost(directory, last.name);
  if ((!steps.empty() || path.components.size() == 1) && last.Holds()) {
    steps.push_back({std::move(last.name), last.how == How::kListed, last.stamp});
    lastSpelled_ = spelled;
    lastSteps_ = std::move(steps);
  }
  return {std::move(resolved), seen};
}

std::string NameIndex::Resolve(const HostPath& path, int* listingError) {
  int error = 0;
  std::string resolved = Walk(path, error).first;
  if (listingError != nullptr) *listingError = error;
  return resolved;
}

bool NameIndex::Find(const HostPath& path, int* listingError) {
  int error = 0;
  const bool found = Search(path, error);
  if (listingError != nullptr) *listingError = error;
  return found;
}

bool NameIndex::Search(const HostPath& path, int& error) {
  // A root is no directory entry, so a path without components finds nothing.
  if (path.components.empty()) return false;
  const std::string& last = path.components.back();
  if (!HasWildcard(last)) {
    // The walk's last lookup may have seen the entry already.
    const auto [resolved, seen] = Walk(path, error);
    return error == 0 && (seen || EntryExists(roots_, resolved));
  }
  HostPath directory = path;
  directory.components.pop_back();
  const std::string resolved = Walk(directory, error).first;
  if (error != 0) return false;
  std::vector<std::string> names;
  if (const int listing = ListDirectory(roots_, resolved, names)) {
    if (!NameAbsent(listing)) error = listing;
    return false;
  }
  return std::any_of(names.begin(), names.end(), [&](const std::string& candidate) {
    return candidate != "." && candidate != ".." && MatchesWildcard(last, candidate);
  });
}


}  // namespace host
