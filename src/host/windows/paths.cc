/*
 * Translates DOS names into Windows paths and full DOS names by way of lists of name components.
 * DrivesFor settles the current drive and its components first; WindowsPath and FullDosPathOn then
 * start from that state for relative names, append the given ones and simplify the result. Names
 * stay code page bytes until WindowsPath joins them to a UTF-16 directory. LongPathForm and
 * SystemFinalDirectory deal with Windows paths alone, the one adding the long-path prefix and the
 * other taking it off.
 */
#include "host/windows/paths.h"

#include <windows.h>

#include <algorithm>

#include "dos/dos_path.h"
#include "host/windows/utf16.h"

namespace host::windows {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

/// True when directory is root itself or lies below it, letters compared
/// as the file system compares them.
bool Holds(std::wstring_view root, std::wstring_view directory) {
  while (!root.empty() && IsSeparator(root.back())) root.remove_suffix(1);
  if (root.empty() || directory.size() < root.size()) return false;
  // A match must end at a whole name: "C:\BBS" does not hold "C:\BBSOLD", whose character at index
  // 6 is "O" and not a separator.
  if (directory.size() > root.size() && !IsSeparator(directory[root.size()])) return false;
  return CompareStringOrdinal(root.data(), static_cast<int>(root.size()), directory.data(),
                              static_cast<int>(root.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::string> ComponentsOf(std::wstring_view directory, const CodePage& page) {
  std::vector<std::string> components;
  AppendComponents(Utf16ToCodePage(directory, page), components);
  return components;
}

void AppendComponent(std::wstring& path, std::string_view component, const CodePage& page) {
  // A root such as "C:\" already ends in a separator, and a second one must not follow it.
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  path += CodePageToUtf16(component, page);
}

}  // namespace

std::optional<std::wstring> SystemFinalDirectory(const std::wstring& directory) {
  // Opened for no access, as a directory (backup semantics).
  const HANDLE handle = CreateFileW(LongPathForm(directory).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring final(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
  // With too small a buffer the call returns the size needed, terminator included; on success it
  // returns the length without it. So a length that reaches the buffer's size means another try,
  // and the same test after the second call catches a path that grew in between.
  if (length >= final.size()) {
    final.resize(length);
    length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
  }
  CloseHandle(handle);
  if (length == 0 || length >= final.size()) return std::nullopt;
  final.resize(length);
  // The longer prefix is tested first, because the shorter one matches it too and would leave
  // "UNC\server\share". Index 7 is the backslash after "UNC", so "\\?\UNC\server\share" becomes
  // "\\server\share".
  if (final.starts_with(L"\\\\?\\UNC\\")) return L"\\" + final.substr(7);
  if (final.starts_with(L"\\\\?\\")) return final.substr(4);
  return final;
}

WindowsDrives DrivesFor(const std::array<std::wstring, 26>& mapped, std::wstring_view currentDirectory,
                        const CodePage& page, const FinalDirectory& final) {
  WindowsDrives drives;
  drives.mapped = mapped;
  drives.page = &page;
  const auto compared = [&](std::wstring_view directory) {
    std::wstring name(directory);
    if (!final || name.empty()) return name;
    return final(name).value_or(name);
  };
  const std::wstring current = compared(currentDirectory);
  std::size_t longest = 0;
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    if (mapped[i].empty()) continue;
    const std::wstring root = compared(mapped[i]);
    if (!Holds(root, current)) continue;
    // With "C:\retro" (8) and "C:\retro\bbs" (12) both holding "C:\retro\bbs\files", the second
    // wins whatever the order of the letters, and its components replace those of the first.
    // Between roots of equal length the earlier letter stays.
    if (!drives.currentDrive || root.size() > longest) {
      drives.currentDrive = static_cast<char>('A' + i);
      // Holds ignores separators at the root's end, so the root "D:\bbs\" (7) can hold the current
      // directory "D:\bbs" (6). Without the min, substr would throw for a start past the end.
      const std::wstring_view below = std::wstring_view(current).substr(std::min(root.size(), current.size()));
      drives.currentComponents = ComponentsOf(below, page);
      longest = root.size();
    }
  }
  if (drives.currentDrive) return drives;
  const std::string given = Utf16ToCodePage(currentDirectory, page);
  const std::optional<char> letter = DriveLetter(given);
  // A letter that is mapped leads to another directory than the real drive's, so taking it here
  // would send relative names to the wrong place; the current drive then stays unset.
  if (letter && mapped[*letter - 'A'].empty()) {
    drives.currentDrive = letter;
    AppendComponents(std::string_view(given).substr(2), drives.currentComponents);
  }
  return drives;
}

std::optional<std::wstring> WindowsPath(const DosPath& given, const WindowsDrives& drives) {
  const std::string_view dosPath = given.text;
  // Two separators first: a network name, or a device or long-path name.
  if (dosPath.size() >= 2 && IsSeparator(dosPath[0]) && IsSeparator(dosPath[1])) return std::nullopt;
  if (!NamesAFile(dosPath)) return std::nullopt;
  std::optional<char> drive = drives.currentDrive;
  std::string_view rest = dosPath;
  if (const std::optional<char> letter = DriveLetter(dosPath)) {
    drive = letter;
    rest.remove_prefix(2);
  }
  const bool fromRoot = !rest.empty() && IsSeparator(rest.front());
  if (!drive && fromRoot && given.StartsOnBoard()) drive = DriveLetter(given.systemPath);
  // A ":" past the drive names a stream of a file, never a file.
  if (rest.find(':') != std::string_view::npos || !drive) return std::nullopt;
  // With C as the current drive in BBS and nothing mapped, "C:X.TXT" becomes "C:\BBS\X.TXT", while
  // "D:X.TXT" starts from an empty list and becomes "D:\X.TXT".
  std::vector<std::string> components =
      !fromRoot && drive == drives.currentDrive ? drives.currentComponents : std::vector<std::string>{};
  AppendComponents(rest, components);
  // Windows drops the dots and blanks that end a name, so "FILES.RA..."
  // would name FILES.RA: such a name is no file here, as on Linux, where it
  // names a file of its own that a board does not hold.
  const auto endsInDotOrBlank = [](const std::string& name) {
    return name != "." && name != ".." && (name.back() == '.' || name.back() == ' ');
  };
  // Checked before "." and ".." are worked out, so a name ending in a dot refuses the path even
  // where a later ".." would have cancelled it.
  if (std::any_of(components.begin(), components.end(), endsInDotOrBlank)) return std::nullopt;
  components = SimplifiedComponents(components);

  const std::wstring& mapped = drives.mapped[*drive - 'A'];
  // "X:" alone would be the current directory of X; its root is "X:\".
  std::wstring path = mapped.empty() ? std::wstring{static_cast<wchar_t>(*drive), L':', L'\\'} : mapped;
  for (const std::string& component : components) AppendComponent(path, component, *drives.page);
  // Only a mapping given as a bare "D:" with no components after it gets here; a real drive's root
  // was built with its backslash.
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  return path;
}

std::wstring LongPathForm(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  // When Windows cannot make a full path, the caller gets its own path back and not an error.
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  // These forms also begin with two backslashes, so they must leave before the network test below,
  // which would put a second prefix on them.
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string FullDosPathOn(const DosPath& given, const WindowsDrives& drives) {
  const std::string_view dosPath = given.text;
  if (IsAbsoluteDosPath(dosPath) || !drives.currentDrive) return std::string(dosPath);
  std::optional<char> drive = drives.currentDrive;
  std::string_view name = dosPath;
  if (const std::optional<char> letter = DriveLetter(dosPath)) {
    drive = letter;
    name.remove_prefix(2);
  }
  std::vector<std::string> components = drive == drives.currentDrive ? drives.currentComponents
                                                                     : std::vector<std::string>{};
  AppendComponents(name, components);
  components = SimplifiedComponents(components);
  std::string full = std::string(1, *drive) + ":\\";
  // The root already ends in a backslash, so the first component gets none. From "C:\BBS", the
  // name "..\FILES\A.TXT" gives "C:\FILES\A.TXT", and an empty list gives "C:\".
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) full += '\\';
    full += components[i];
  }
  return full;
}

}  // namespace host::windows
