// Files opened on Windows the way DOS opens them.
#pragma once

#include <windows.h>

#include <string>

#include "host/host.h"
#include "host/windows/system_calls.h"

namespace host::windows {

enum class OpenMode {
  kRead,             ///< an existing file, for reading
  kReadWrite,        ///< an existing file, for reading and writing
  kCreate,           ///< for writing: an existing file emptied, or a new one
  kCreateExclusive,  ///< for writing: a new file; kFileExists when the name is taken
};

/// Opens a file shared for reading and writing with every other open, so
/// the board's nodes keep working beside the program, as with DOS's
/// default sharing. A directory is refused, and so, when the open may
/// write, is a file with the read-only attribute, before anything of it
/// changes (Windows refuses such an open itself, but not Wine running as
/// root). The open never waits: a pipe or a console is refused like a
/// directory; other devices (NUL) are used as they are. On failure, file is
/// left alone.
DosError OpenFile(const std::wstring& path, OpenMode mode, HANDLE& file, SystemCalls& calls = RealSystemCalls());

}  // namespace host::windows
