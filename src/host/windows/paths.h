// DOS paths on Windows. A drive letter is a real drive, unless DOSDRIVE_X
// maps drive X to a Windows directory (so that a board that an emulator
// serves from D:\retro\bbs as C: keeps the paths of its files). Paths are
// bytes of the board's code page above the seam and UTF-16 in the wide
// Win32 calls.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/codepage.h"
#include "host/host.h"

namespace host::windows {

/// The drives as the program sees them.
struct WindowsDrives {
  /// Indexed by letter - 'A': the Windows directory that DOSDRIVE_X names,
  /// used as it is; empty for the real drive of that letter.
  std::array<std::wstring, 26> mapped;
  /// The drive that holds the current directory, an upper-case letter;
  /// nothing when none does (a network share), and then no path that
  /// depends on it names a file.
  std::optional<char> currentDrive;
  /// The current directory below that drive's root, in the code page.
  std::vector<std::string> currentComponents;
  /// The board's code page, in which the names are bytes above the seam.
  const CodePage* page = &BuiltInCodePage();
};

/// A directory as the file system reaches it in the end, its links and
/// junctions followed; nothing when it cannot be opened.
using FinalDirectory = std::function<std::optional<std::wstring>(const std::wstring& directory)>;

/// The final path of a directory on this system (GetFinalPathNameByHandleW),
/// as "X:\..." or "\\server\share\...".
std::optional<std::wstring> SystemFinalDirectory(const std::wstring& directory);

/// The drives for a current directory as GetCurrentDirectoryW gives it:
/// the mapped drive whose directory holds it (the longest such one,
/// compared without regard to case, as the file system does), else its
/// own drive letter when no mapping takes that letter. With final, the
/// mapped directories and the current one are compared as final gives
/// them (one it cannot open as it is), so that a mapping that reaches its
/// directory through a link or junction still holds the current directory.
WindowsDrives DrivesFor(const std::array<std::wstring, 26>& mapped, std::wstring_view currentDirectory,
                        const CodePage& page = BuiltInCodePage(), const FinalDirectory& final = nullptr);

/// The Windows path of a DOS path. "\" and "/" both separate; "." and ".."
/// are worked out before the drive's directory is put in front, and never
/// climb above the drive's root; a leading separator is the root of the
/// current drive, and "X:name" goes on from the current directory only on
/// the current drive. Nothing for a name that is no file: a network name
/// or a device or long-path name ("\\server", "\\?\", "\\.\"), a ":" after
/// the drive (a stream of a file), a path that ends in a separator (as on
/// DOS), or a path that needs a current drive when there is none; a path
/// that the board's files give and that starts at a root is then on the
/// system directory's drive.
std::optional<std::wstring> WindowsPath(const DosPath& dosPath, const WindowsDrives& drives);

/// The form of a Windows path that the wide calls take at any length, past
/// MAX_PATH: the full path that Windows itself makes of it (GetFullPathNameW:
/// relative to the current directory, "/" as "\", "." and ".." worked out,
/// trailing dots and blanks dropped) behind "\\?\", or "\\?\UNC\" for a
/// network share. A device ("\\.\NUL") stays as it is.
std::wstring LongPathForm(const std::wstring& path);

/// The full name of a relative DOS path: "X:\" and the directories from
/// the drive's root down, joined with backslashes, "." and ".." worked out.
/// Absolute paths, and every name when there is no current drive, come
/// back unchanged.
std::string FullDosPathOn(const DosPath& dosPath, const WindowsDrives& drives);

}  // namespace host::windows
