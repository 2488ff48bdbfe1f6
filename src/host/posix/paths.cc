#include "host/posix/paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace {



/// An absolute host directory without a trailing "/", symbolic links
/// resolved when it exists; empty when it is relative and the current
/// directory is lost.
std::string NormalizeDirectory(SystemCalls& calls, const std::string& directory, const std::string& current) {
  // A relative one needs the current directory, resolved or not.
  if (directory.front() != '/' && current.empty()) return "";
  char resolved[PATH_MAX];
  if (calls.RealPath(directory.c_str(), resolved) != nullptr) return resolved;
  std::string absolute = directory.front() == '/' ? directory : JoinHost(current, directory);
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

/// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

/// Closes fd, leaving errno as it was.
void CloseKeepingErrno(SystemCalls& calls, int fd) {
  const int error = errno;
  calls.Close(fd);
  errno = error;
}

int OpenFollowingOwnLinks(SystemCalls& calls, int directory, std::string_view path, int flags, unsigned mode,
                          int& links);

/// Opens the entry name of directory as openat(2) does with O_NOFOLLOW,
/// and follows the entry when it is a symbolic link that its owner may
/// follow (see DriveDirectories::Open); links counts the links followed.
int OpenEntry(SystemCalls& calls, int directory, const std::string& name, int flags, unsigned mode, int& links) {
  const int fd = calls.Open(directory, name.c_str(), flags | O_NOFOLLOW, mode);
  // A link fails with ELOOP, or with ENOTDIR where a directory is asked for.
  if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
  const int error = errno;
  // The link itself, held, so that its owner and its target are those of
  // the one entry.
  const int link = calls.Open(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
  if (link < 0) {
    errno = error;
    return -1;
  }
  struct stat owner;
  if (calls.Status(link, owner) != 0 || !S_ISLNK(owner.st_mode)) {
    calls.Close(link);
    errno = error;
    return -1;
  }
  char target[PATH_MAX];
  const std::ptrdiff_t length = calls.ReadLinkAt(link, "", target, sizeof target);
  CloseKeepingErrno(calls, link);
  if (length < 0) return -1;
  if (static_cast<std::size_t>(length) == sizeof target || ++links > kMostLinks) {
    errno = ELOOP;
    return -1;
  }
  const std::string_view to(target, static_cast<std::size_t>(length));
  if (owner.st_uid == 0 || owner.st_uid == calls.EffectiveUser()) {
    return OpenFollowingOwnLinks(calls, directory, to, flags, mode, links);
  }
  // Another user's link leads only to what that user owns, and creates
  // nothing: what it reaches is opened, then looked at.
  const int reached = OpenFollowingOwnLinks(calls, directory, to, flags & ~(O_CREAT | O_EXCL), 0, links);
  struct stat status;
  if (reached >= 0 && calls.Status(reached, status) == 0 && status.st_uid == owner.st_uid) return reached;
  if (reached >= 0) calls.Close(reached);
  errno = EACCES;
  return -1;
}

/// Opens path from directory (from the host's root when it starts with
/// "/"), one component at a time, each through OpenEntry.
int OpenFollowingOwnLinks(SystemCalls& calls, int directory, std::string_view path, int flags, unsigned mode,
                          int& links) {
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
    held = calls.Open(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (held < 0) return -1;
  }
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    const int next =
        OpenEntry(calls, held >= 0 ? held : directory, components[i], O_PATH | O_DIRECTORY | O_CLOEXEC, 0, links);
    if (held >= 0) CloseKeepingErrno(calls, held);
    if (next < 0) return -1;
    held = next;
  }
  const int fd = OpenEntry(calls, held >= 0 ? held : directory, components.back(), flags, mode, links);
  if (held >= 0) CloseKeepingErrno(calls, held);
  return fd;
}

}  // namespace

void AppendHost(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

std::string JoinHost(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  AppendHost(joined, name);
  return joined;
}

DriveMap DriveMapFromEnvironment(const EnvironmentLookup& environment, SystemCalls& calls) {
  DriveMap drives;
  char current[PATH_MAX];
  drives.currentDirectory = calls.CurrentDirectory(current, sizeof current) != nullptr ? current : "";
  for (std::size_t i = 0; i < drives.roots.size(); ++i) {
    const std::string name = std::string("DOSDRIVE_") + static_cast<char>('A' + i);
    const std::optional<std::string> value = environment(name);
    if (value && !value->empty()) drives.roots[i] = NormalizeDirectory(calls, *value, drives.currentDirectory);
  }
  return drives;
}

DriveDirectories::DriveDirectories(SystemCalls& calls) : calls_(calls) {}

DriveDirectories::DriveDirectories(const DriveMap& drives, SystemCalls& calls) : calls_(calls) {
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
  for (const std::vector<Root>* held : {&roots_, &anchors_}) {
    for (const Root& root : *held) {
      if (root.fd >= 0) calls_.Close(root.fd);
    }
  }
}

DriveDirectories::Start DriveDirectories::StartOf(const std::string& path) {
  for (Root& root : roots_) {
    if (!path.starts_with(root.path)) continue;
    const std::size_t end = root.path.size();
    if (path.size() > end && path[end] != '/') continue;
    if (root.fd == kNotOpened) root.fd = calls_.Open(AT_FDCWD, root.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    // Walked whole from the host's root, every link on the way checked.
    if (root.fd < 0) return {AT_FDCWD, path.c_str(), true};
    if (path.size() == end) return {root.fd, ".", true};
    return {root.fd, path.c_str() + end + 1, true};
  }
  return {AT_FDCWD, path.c_str(), hostRootIsADrive_};
}

int DriveDirectories::Open(const std::string& path, int flags, unsigned mode, std::size_t anchor) {
  Start start = StartOf(path);
  if (!start.below && anchor < path.size()) {
    const std::string directory = path.substr(0, anchor);
    auto held = std::ranges::find(anchors_, directory, &Root::path);
    if (held == anchors_.end()) {
      // Not kept when it fails: the directory may yet be made.
      const int fd = calls_.Open(AT_FDCWD, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
      if (fd < 0) return -1;
      held = anchors_.insert(anchors_.end(), Root{directory, fd});
    }
    const std::size_t below = path[anchor] == '/' ? anchor + 1 : anchor;
    start = {held->fd, path.c_str() + below, true};
  }
  if (!start.below) return calls_.Open(start.directory, start.rest, flags, mode);
  // Most paths hold no link: one call opens them, or finds that one does.
  int error = 0;
  if (resolvesWithoutLinks_) {
    const int fd = calls_.OpenWithoutLinks(start.directory, start.rest, flags, mode);
    if (fd >= 0) return fd;
    error = errno;
    if (error == ENOSYS) resolvesWithoutLinks_ = false;
    // EPERM and EINVAL may also be a filter's or an older system's refusal.
    if (error != ELOOP && error != ENOSYS && error != EPERM && error != EINVAL) return -1;
  }
  int links = 0;
  const int fd = OpenFollowingOwnLinks(calls_, start.directory, start.rest, flags, mode, links);
  // Refused by a filter, not by the file.
  if (fd >= 0 && error == EPERM) resolvesWithoutLinks_ = false;
  return fd;
}


}  // namespace host
