#include "host/dos_path.h"

// The host's own directories (realpath, stat, readdir) are POSIX; the
// path rules themselves are shared with the Windows build.
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

namespace host {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<char> DriveLetter(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return std::nullopt;
  const char letter = UpperCase(dosPath[0]);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  return letter;
}

void AppendComponents(std::string_view path, std::vector<std::string>& components) {
  std::size_t start = 0;
  for (std::size_t at = 0; at <= path.size(); ++at) {
    if (at == path.size() || IsSeparator(path[at])) {
      if (at > start) components.emplace_back(path.substr(start, at - start));
      start = at + 1;
    }
  }
}

std::vector<std::string> SimplifiedComponents(const std::vector<std::string>& components) {
  std::vector<std::string> simple;
  for (const std::string& component : components) {
    if (component == ".") continue;
    if (component == "..") {
      if (!simple.empty()) simple.pop_back();
      continue;
    }
    simple.push_back(component);
  }
  return simple;
}

namespace {

std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> components;
  AppendComponents(path, components);
  return components;
}

/// Appends "/" and name to a host path, in place.
void AppendHost(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

/// True when root is directory itself or one of its ancestors.
bool Holds(std::string_view root, std::string_view directory) {
  if (root == "/") return true;
  return directory.starts_with(root) &&
         (directory.size() == root.size() || directory[root.size()] == '/');
}

/// The components of directory below root, which holds it.
std::vector<std::string> ComponentsBelow(std::string_view root, std::string_view directory) {
  return Components(root == "/" ? directory : directory.substr(root.size()));
}

#ifndef _WIN32
std::string JoinHost(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  AppendHost(joined, name);
  return joined;
}

/// An absolute host directory without a trailing "/", symbolic links
/// resolved when it exists; empty when it is relative and the current
/// directory is lost.
std::string NormalizeDirectory(const std::string& directory, const std::string& current) {
  // A relative one needs the current directory, resolved or not.
  if (directory.front() != '/' && current.empty()) return "";
  char resolved[PATH_MAX];
  if (realpath(directory.c_str(), resolved) != nullptr) return resolved;
  std::string absolute = directory.front() == '/' ? directory : JoinHost(current, directory);
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

#endif

std::string Join(const std::vector<std::string>& components, char separator) {
  std::string joined;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) joined += separator;
    joined += components[i];
  }
  return joined;
}

#ifndef _WIN32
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

/// Opens path from directory as openat(2) does, failing with ELOOP when
/// any of its components is a symbolic link.
int OpenWithoutLinks(int directory, const char* path, int flags, unsigned mode) {
  open_how how{};
  how.flags = static_cast<unsigned>(flags);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(syscall(SYS_openat2, directory, path, &how, sizeof how));
}

/// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

/// Closes fd, leaving errno as it was.
void CloseKeepingErrno(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

int OpenFollowingOwnLinks(int directory, std::string_view path, int flags, unsigned mode, int& links);

/// Opens the entry name of directory as openat(2) does with O_NOFOLLOW,
/// and follows the entry when it is a symbolic link that its owner may
/// follow (see DriveDirectories::Open); links counts the links followed.
int OpenEntry(int directory, const std::string& name, int flags, unsigned mode, int& links) {
  const int fd = openat(directory, name.c_str(), flags | O_NOFOLLOW, mode);
  // A link fails with ELOOP, or with ENOTDIR where a directory is asked for.
  if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
  const int error = errno;
  // The link itself, held, so that its owner and its target are those of
  // the one entry.
  const int link = openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) {
    errno = error;
    return -1;
  }
  struct stat owner;
  if (fstat(link, &owner) != 0 || !S_ISLNK(owner.st_mode)) {
    close(link);
    errno = error;
    return -1;
  }
  char target[PATH_MAX];
  const ssize_t length = readlinkat(link, "", target, sizeof target);
  CloseKeepingErrno(link);
  if (length < 0) return -1;
  if (static_cast<std::size_t>(length) == sizeof target || ++links > kMostLinks) {
    errno = ELOOP;
    return -1;
  }
  const std::string_view to(target, static_cast<std::size_t>(length));
  if (owner.st_uid == 0 || owner.st_uid == geteuid()) return OpenFollowingOwnLinks(directory, to, flags, mode, links);
  // Another user's link leads only to what that user owns, and creates
  // nothing: what it reaches is opened, then looked at.
  const int reached = OpenFollowingOwnLinks(directory, to, flags & ~(O_CREAT | O_EXCL), 0, links);
  struct stat status;
  if (reached >= 0 && fstat(reached, &status) == 0 && status.st_uid == owner.st_uid) return reached;
  if (reached >= 0) close(reached);
  errno = EACCES;
  return -1;
}

/// Opens path from directory (from the host's root when it starts with
/// "/"), one component at a time, each through OpenEntry.
int OpenFollowingOwnLinks(int directory, std::string_view path, int flags, unsigned mode, int& links) {
  std::vector<std::string> components;
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  // A path that ends in "/" names a directory.
  if (components.empty() || path.ends_with('/')) components.emplace_back(".");
  int held = -1;
  if (path.starts_with('/')) {
    held = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (held < 0) return -1;
  }
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const int next = OpenEntry(held >= 0 ? held : directory, components[i], O_PATH | O_DIRECTORY | O_CLOEXEC, 0, links);
    if (held >= 0) CloseKeepingErrno(held);
    if (next < 0) return -1;
    held = next;
  }
  const int fd = OpenEntry(held >= 0 ? held : directory, components.back(), flags, mode, links);
  if (held >= 0) CloseKeepingErrno(held);
  return fd;
}
#endif

bool MatchesFrom(std::string_view pattern, std::string_view name) {
  // Classic backtracking over the last "*": linear in practice.
  std::size_t p = 0, n = 0;
  std::optional<std::size_t> starAt;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || UpperCase(pattern[p]) == UpperCase(name[n]))) {
      ++p, ++n;
    } else if (starAt) {
      p = *starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::optional<char> DriveMap::CurrentDrive() const {
  if (currentDirectory.empty()) return std::nullopt;
  return DriveHolding(currentDirectory);
}

std::optional<char> DriveMap::DriveHolding(std::string_view hostPath) const {
  std::optional<char> holding;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const std::string& root = roots[i];
    if (root.empty() || !Holds(root, hostPath)) continue;
    if (!holding || root.size() > longest) {
      holding = static_cast<char>('A' + i);
      longest = root.size();
    }
  }
  return holding;
}

#ifndef _WIN32
DriveMap DriveMapFromEnvironment(const EnvironmentLookup& environment) {
  DriveMap drives;
  char current[PATH_MAX];
  drives.currentDirectory = getcwd(current, sizeof current) != nullptr ? current : "";
  for (std::size_t i = 0; i < drives.roots.size(); ++i) {
    const std::string name = std::string("DOSDRIVE_") + static_cast<char>('A' + i);
    const std::optional<std::string> value = environment(name);
    if (value && !value->empty()) drives.roots[i] = NormalizeDirectory(*value, drives.currentDirectory);
  }
  return drives;
}
#endif

std::string HostPath::Joined() const {
  std::string joined = base;
  for (const std::string& component : components) AppendHost(joined, component);
  return joined;
}

std::optional<char> UnmappedDrive(std::string_view dosPath, const DriveMap& drives) {
  const std::optional<char> letter = DriveLetter(dosPath);
  if (letter && drives.roots[*letter - 'A'].empty()) return letter;
  return std::nullopt;
}

namespace {

/// Appends the components of a path whose first userPart characters are
/// the user's: those as they are, then the board's, which never climb
/// above them.
void AppendLaidComponents(std::string_view path, std::size_t userPart, std::vector<std::string>& components) {
  userPart = std::min(userPart, path.size());
  AppendComponents(path.substr(0, userPart), components);
  const std::vector<std::string> board = SimplifiedComponents(Components(path.substr(userPart)));
  components.insert(components.end(), board.begin(), board.end());
}

std::optional<HostPath> LayOnHost(const DosPath& dosPath, const DriveMap& drives);

/// The drive of the system directory: its own letter, or the drive that
/// holds the host path it names.
std::optional<char> SystemPathDrive(std::string_view systemPath, const DriveMap& drives) {
  if (const std::optional<char> letter = DriveLetter(systemPath)) {
    if (UnmappedDrive(systemPath, drives)) return std::nullopt;
    return letter;
  }
  const std::optional<HostPath> path = LayOnHost(DosPath(systemPath), drives);
  if (!path) return std::nullopt;
  return drives.DriveHolding(path->Joined());
}

std::optional<HostPath> LayOnHost(const DosPath& dosPath, const DriveMap& drives) {
  const std::string_view text = dosPath.text;
  const bool onBoard = dosPath.StartsOnBoard();
  HostPath path;
  if (!onBoard && text.starts_with('/')) {
    path.base = "/";
    AppendLaidComponents(text, dosPath.userPart, path.components);
    return path;
  }
  const bool lost = drives.currentDirectory.empty();
  const std::optional<char> current = drives.CurrentDrive();
  std::optional<char> drive = current;
  std::string_view rest = text;
  if (const std::optional<char> letter = DriveLetter(text)) {
    if (UnmappedDrive(text, drives)) return std::nullopt;
    drive = letter;
    rest = text.substr(2);
  }
  const bool fromRoot = !rest.empty() && IsSeparator(rest.front());
  // Without a current directory, neither the current drive nor the
  // directory on it is known.
  if (lost && !(drive && fromRoot)) return std::nullopt;
  if (!drive && onBoard && fromRoot) {
    // The board's root is a drive's, never the host's.
    drive = SystemPathDrive(dosPath.systemPath, drives);
    if (!drive) return std::nullopt;
  }
  if (!drive) {
    // A host directory that no drive holds: the host's own meaning.
    path.base = fromRoot ? "/" : drives.currentDirectory;
    // (No drive letter here: rest is the whole text.)
    AppendLaidComponents(rest, onBoard ? 0 : dosPath.userPart, path.components);
    return path;
  }
  const std::string& root = drives.roots[*drive - 'A'];
  // "X:name" goes on from the current directory when X holds it.
  const std::vector<std::string> start =
      !fromRoot && drive == current ? ComponentsBelow(root, drives.currentDirectory) : std::vector<std::string>{};
  std::vector<std::string> components = start;
  AppendComponents(rest, components);
  const bool dotted = std::any_of(components.begin(), components.end(),
                                  [](const std::string& component) { return component == "." || component == ".."; });
  if (dotted) components = SimplifiedComponents(components);
  // The base is the deepest directory of the start that the path keeps, so
  // its components are not looked up again.
  std::size_t kept = 0;
  while (kept < start.size() && kept < components.size() && components[kept] == start[kept]) ++kept;
  path.base = root;
  for (std::size_t i = 0; i < kept; ++i) AppendHost(path.base, start[i]);
  components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(kept));
  path.components = std::move(components);
  return path;
}

}  // namespace

std::optional<HostPath> TranslateDosPath(const DosPath& dosPath, const DriveMap& drives) {
  // As on DOS, the empty name after a last separator is no file.
  if (!dosPath.text.empty() && IsSeparator(dosPath.text.back())) return std::nullopt;
  return LayOnHost(dosPath, drives);
}

bool IsAbsoluteDosPath(std::string_view dosPath) {
  if (!dosPath.empty() && IsSeparator(dosPath.front())) return true;
  return DriveLetter(dosPath) && dosPath.size() > 2 && IsSeparator(dosPath[2]);
}

std::string FullDosPath(const DosPath& path, const DriveMap& drives) {
  const std::string_view dosPath = path.text;
  if (IsAbsoluteDosPath(dosPath) || drives.currentDirectory.empty()) return std::string(dosPath);
  const std::optional<char> current = drives.CurrentDrive();
  // The host's path of the current directory would make a user's path of it.
  if (!current && path.StartsOnBoard() && !DriveLetter(dosPath)) return std::string(dosPath);
  std::optional<char> drive = current;
  std::string_view name = dosPath;
  if (const std::optional<char> letter = DriveLetter(dosPath)) {
    if (drives.roots[*letter - 'A'].empty()) return std::string(dosPath);
    drive = letter;
    name = dosPath.substr(2);
  }
  std::vector<std::string> components;
  if (drive == current) {
    components = drive ? ComponentsBelow(drives.roots[*drive - 'A'], drives.currentDirectory)
                       : Components(drives.currentDirectory);
  }
  AppendComponents(name, components);
  components = SimplifiedComponents(components);
  if (!drive) return "/" + Join(components, '/');
  return std::string(1, *drive) + ":\\" + Join(components, '\\');
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (MatchesFrom(pattern, name)) return true;
  return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
         MatchesFrom(pattern.substr(0, pattern.size() - 2), name);
}

#ifndef _WIN32
DriveDirectories::DriveDirectories(const DriveMap& drives) {
  std::vector<std::string> paths(drives.roots.begin(), drives.roots.end());
  paths.push_back(drives.currentDirectory);
  for (const std::string& root : paths) {
    // The host's root gains nothing.
    if (root.empty() || root == "/") continue;
    if (std::ranges::none_of(roots_, [&](const Root& known) { return known.path == root; })) roots_.push_back({root});
  }
  std::ranges::sort(roots_, [](const Root& a, const Root& b) { return a.path.size() > b.path.size(); });
  hostRootIsADrive_ = std::ranges::find(drives.roots, "/") != drives.roots.end();
}

DriveDirectories::~DriveDirectories() {
  for (const Root& root : roots_) {
    if (root.fd >= 0) close(root.fd);
  }
}

DriveDirectories::Start DriveDirectories::StartOf(const std::string& path) {
  for (Root& root : roots_) {
    if (!path.starts_with(root.path)) continue;
    const std::size_t end = root.path.size();
    if (path.size() > end && path[end] != '/') continue;
    if (root.fd == kNotOpened) root.fd = open(root.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Walked whole from the host's root, every link on the way checked.
    if (root.fd < 0) return {AT_FDCWD, path.c_str(), true};
    if (path.size() == end) return {root.fd, ".", true};
    return {root.fd, path.c_str() + end + 1, true};
  }
  return {AT_FDCWD, path.c_str(), hostRootIsADrive_};
}

int DriveDirectories::Open(const std::string& path, int flags, unsigned mode) {
  const Start start = StartOf(path);
  if (!start.below) return openat(start.directory, start.rest, flags, mode);
  // Most paths hold no link: one call opens them, or finds that one does.
  int error = 0;
  if (resolvesWithoutLinks_) {
    const int fd = OpenWithoutLinks(start.directory, start.rest, flags, mode);
    if (fd >= 0) return fd;
    error = errno;
    if (error == ENOSYS) resolvesWithoutLinks_ = false;
    // EPERM and EINVAL may also be a filter's or an older system's refusal.
    if (error != ELOOP && error != ENOSYS && error != EPERM && error != EINVAL) return -1;
  }
  int links = 0;
  const int fd = OpenFollowingOwnLinks(start.directory, start.rest, flags, mode, links);
  // Refused by a filter, not by the file.
  if (fd >= 0 && error == EPERM) resolvesWithoutLinks_ = false;
  return fd;
}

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

#endif

}  // namespace host
