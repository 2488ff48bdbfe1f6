/*
 * Opens a file in two stages: the handle is obtained first, then asked what it refers to, and only
 * one that passes is handed to the caller. Asking the handle rather than the path ties the answer
 * to the very file that was opened.
 */
#include "host/windows/open.h"

#include "host/windows/dos_errors.h"

namespace host::windows {
namespace {

DosError LastError() { return DosErrorFromWindows(GetLastError()); }

/// Why an open handle may not be kept; 0 when it may.
DosError Refusal(HANDLE handle, bool mayWrite) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION information;
      if (!GetFileInformationByHandle(handle, &information)) return LastError();
      if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return dos_error::kAccessDenied;
      if (mayWrite && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return dos_error::kAccessDenied;
      return dos_error::kNone;
    }
    case FILE_TYPE_CHAR: {
      // GetConsoleMode succeeds only on a console, so success means refusal here; NUL fails the
      // call and is kept.
      DWORD consoleMode;
      return GetConsoleMode(handle, &consoleMode) ? dos_error::kAccessDenied : dos_error::kNone;
    }
    default:
      return dos_error::kAccessDenied;
  }
}

}  // namespace

DosError OpenFile(const std::wstring& path, OpenMode mode, HANDLE& file, SystemCalls& calls) {
  const bool mayWrite = mode != OpenMode::kRead;
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::kRead:
      break;
    case OpenMode::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    case OpenMode::kCreate:
      // Emptied only after the checks, so a read-only file stays whole.
      access = GENERIC_WRITE;
      // OPEN_ALWAYS leaves an existing file's contents alone, where CREATE_ALWAYS would empty it
      // during the open, ahead of Refusal.
      disposition = OPEN_ALWAYS;
      break;
    case OpenMode::kCreateExclusive:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
  }
  const HANDLE handle =
      calls.CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  DosError error = Refusal(handle, mayWrite);
  // A new handle stands at offset 0, so SetEndOfFile cuts the file to nothing. Devices have no
  // length to cut.
  if (error == dos_error::kNone && mode == OpenMode::kCreate && GetFileType(handle) == FILE_TYPE_DISK &&
      !SetEndOfFile(handle)) {
    // Read before CloseHandle runs, since that call may replace the thread's error code.
    error = LastError();
  }
  if (error != dos_error::kNone) {
    CloseHandle(handle);
    return error;
  }
  file = handle;
  return dos_error::kNone;
}

}  // namespace host::windows
