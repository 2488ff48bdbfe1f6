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
  return roots.Calls().StatusAt(start.directory, start.rest, status, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

bool EntryExists(DriveDirectories& roots, const std::string& hostPath) {
  struct stat status;
  return Status(roots, hostPath, status, false);
}

/// A directory listing, closed through the calls that opened it.
class DirectoryStream {
 public:
  DirectoryStream(SystemCalls& calls, DIR* stream) : calls_(calls), stream_(stream) {}
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  ~DirectoryStream() {
    if (stream_ != nullptr) calls_.CloseDirectory(stream_);
  }
  explicit operator bool() const { return stream_ != nullptr; }
  /// The next entry, or nullptr at the end (errno 0) or on failure.
  const dirent* Next() { return calls_.ReadDirectory(stream_); }

 private:
  SystemCalls& calls_;
  DIR* stream_;
};

DirectoryStream OpenDirectory(DriveDirectories& roots, const std::string& directory) {
  SystemCalls& calls = roots.Calls();
  const DriveDirectories::Start start = roots.StartOf(directory);
  const int fd = calls.Open(start.directory, start.rest, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return DirectoryStream(calls, nullptr);
  DIR* const stream = calls.OpenDirectory(fd);
  if (stream == nullptr) {
    const int error = errno;
    calls.Close(fd);
    errno = error;
  }
  return DirectoryStream(calls, stream);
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
    const dirent* entry = stream.Next();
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

const std::string* NameIndex::Index::Match(std::string_view name, bool* exact) const {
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

std::optional<NameIndex::Stamp> NameIndex::StampOf(const std::string& directory) {
  struct stat status;
  if (!Status(roots_, directory, status, true)) return std::nullopt;
  return Stamp{status.st_dev, status.st_ino, Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
}

bool NameIndex::Index::Answers(std::string_view name) const {
  // An entry of the exact spelling is looked at, as without an index.
  bool exact = false;
  Match(name, &exact);
  return searchable && !exact;
}

std::optional<NameIndex::Step> NameIndex::FromIndex(const std::string& directory, const std::string& name,
                                                    std::optional<Stamp>& stamp) {
  const auto found = indexes_.find(directory);
  if (found == indexes_.end() || !found->second.Answers(name)) return std::nullopt;
  if (!stamp) stamp = StampOf(directory);
  if (!stamp || *stamp != found->second.stamp) {
    indexes_.erase(found);
    return std::nullopt;
  }
  const std::string* match = found->second.Match(name);
  if (match == nullptr) return Step{name};
  return Step{*match, true};
}

bool NameIndex::EnterIndexed(std::string& directory, const std::vector<std::string>& names, std::size_t& next,
                             std::optional<Stamp>& stamp) {
  std::string spelled = directory;
  std::string deepest;
  std::size_t after = next;
  for (std::size_t i = next; i + 1 < names.size(); ++i) {
    AppendHost(spelled, names[i]);
    const auto found = indexes_.find(spelled);
    if (found != indexes_.end() && found->second.Answers(names[i + 1])) {
      deepest = spelled;
      after = i + 1;
    }
  }
  if (after == next) return false;
  // A stat that finds the directory finds each name on the way to it spelled
  // as it is, and an entry of the exact spelling is the one that stands for it.
  std::optional<Stamp> entered = StampOf(deepest);
  if (!entered) {
    indexes_.erase(deepest);
    return false;
  }
  directory = std::move(deepest);
  next = after;
  stamp = entered;
  return true;
}

NameIndex::Step NameIndex::MatchingEntry(const std::string& directory, const std::string& name) {
  const std::string exact = JoinHost(directory, name);
  struct stat status;
  if (Status(roots_, exact, status, false)) return {name, true};
  // Only then does the directory show that no entry has the exact spelling.
  const bool noExactEntry = errno == ENOENT;
  const std::optional<Stamp> stamp = StampOf(directory);
  if (!stamp) {
    const int error = errno;
    indexes_.erase(directory);
    return {name, false, NameAbsent(error) ? 0 : error};
  }
  auto found = indexes_.find(directory);
  if (found == indexes_.end() || found->second.stamp != *stamp) {
    if (found != indexes_.end()) indexes_.erase(found);
    const std::int64_t listingBegan = clock_();
    Index index{*stamp, {}};
    if (const int error = ListDirectory(roots_, directory, index.entries)) {
      return {name, false, NameAbsent(error) ? 0 : error};
    }
    std::sort(index.entries.begin(), index.entries.end(), [](const std::string& a, const std::string& b) {
      return FoldedLess(a, b) || (!FoldedLess(b, a) && a < b);
    });
    if (listingBegan - stamp->modifiedNs < kSettledNs) {
      const std::string* match = index.Match(name);
      if (match == nullptr) return {name};
      return {*match, noExactEntry};
    }
    index.entries.shrink_to_fit();
    found = indexes_.emplace(directory, std::move(index)).first;
  }
  found->second.searchable = found->second.searchable || noExactEntry;
  const std::string* match = found->second.Match(name);
  if (match == nullptr) return {name};
  return {*match, noExactEntry};
}

std::pair<std::string, bool> NameIndex::Walk(const HostPath& path, int& error) {
  error = 0;
  const std::vector<std::string>& names = path.components;
  if (names.empty()) return {path.base, false};
  std::string directory = path.base;
  // The stamp of directory when this walk took it.
  std::optional<Stamp> stamp;
  bool restTried = false;
  // Each name is matched by the first of these that can tell, the cheapest
  // first: "." and ".." as spelled; an index whose directory's stamp is the
  // same, once a stat has found the names to it spelled as they are; one
  // look at the rest of the path spelled as it is; else the entry of the
  // exact spelling or the listing's match.
  for (std::size_t next = 0;;) {
    const std::string& name = names[next];
    std::optional<Step> step;
    if (name == "." || name == "..") {
      step = Step{name};
    } else {
      if (!stamp && EnterIndexed(directory, names, next, stamp)) continue;
      step = FromIndex(directory, name, stamp);
    }
    if (!step && !restTried && next + 1 < names.size()) {
      restTried = true;
      std::string rest = directory;
      for (std::size_t i = next; i < names.size(); ++i) AppendHost(rest, names[i]);
      if (EntryExists(roots_, rest)) return {std::move(rest), true};
    }
    if (!step) step = MatchingEntry(directory, name);
    stamp.reset();
    if (step->error != 0) {
      error = step->error;
      if (next + 1 < names.size()) return {std::move(directory), false};
    }
    AppendHost(directory, step->name);
    if (++next == names.size()) return {std::move(directory), step->seen};
  }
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
