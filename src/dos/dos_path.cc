#include "dos/dos_path.h"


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


std::string Join(const std::vector<std::string>& components, char separator) {
  std::string joined;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) joined += separator;
    joined += components[i];
  }
  return joined;
}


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
/// above them, and are counted.
void AppendLaidComponents(std::string_view path, std::size_t userPart, HostPath& hostPath) {
  userPart = std::min(userPart, path.size());
  AppendComponents(path.substr(0, userPart), hostPath.components);
  const std::vector<std::string> board = SimplifiedComponents(Components(path.substr(userPart)));
  hostPath.components.insert(hostPath.components.end(), board.begin(), board.end());
  hostPath.boardComponents = board.size();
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
    AppendLaidComponents(text, dosPath.userPart, path);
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
    AppendLaidComponents(rest, onBoard ? 0 : dosPath.userPart, path);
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

bool NamesAFile(std::string_view dosPath) {
  // As on DOS, the empty name after a last separator is no file; nor is
  // "." or "..", which name a directory, so a cut path such as
  // "FILES.RA\." never leads back to the file before it.
  if (!dosPath.empty() && IsSeparator(dosPath.back())) return false;
  std::string_view last = dosPath.substr(dosPath.find_last_of("\\/") + 1);
  if (last.size() >= 2 && last[1] == ':') last.remove_prefix(2);
  return last != "." && last != "..";
}

std::optional<HostPath> TranslateDosPath(const DosPath& dosPath, const DriveMap& drives) {
  if (!NamesAFile(dosPath.text)) return std::nullopt;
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


}  // namespace host
