/*
 * Maps Windows error codes to DOS numbers and remembers the last failing code, from which
 * LastWindowsFailure later makes a text. The mapping loses detail, since many codes share one DOS
 * number, so the original code is kept per thread.
 */
#include "host/windows/dos_errors.h"

#include <windows.h>

namespace host::windows {
namespace {

thread_local std::uint32_t lastFailure = ERROR_SUCCESS;

}  // namespace

std::string LastWindowsFailure() {
  if (lastFailure == ERROR_SUCCESS) return {};
  char text[512];
  // English, whatever the user's language, as the Linux host's texts are.
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, lastFailure,
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
  std::string cause(text, length);
  // System messages end in a full stop and a line break, which are trimmed off.
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' || cause.back() == '.' || cause.back() == ' ')) {
    cause.pop_back();
  }
  // Reached when the system has no text for the code, as length is then 0.
  if (cause.empty()) cause = "Windows error " + std::to_string(lastFailure);
  return cause;
}

DosError DosErrorFromWindows(std::uint32_t code) {
  // A success leaves the earlier cause in place.
  if (code != ERROR_SUCCESS) lastFailure = code;
  switch (code) {
    case ERROR_SUCCESS:
      return dos_error::kNone;
    case ERROR_OUTOFMEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ERROR_HANDLE_EOF:
      return dos_error::kReadPastEnd;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return dos_error::kDiskFull;
    case ERROR_ALREADY_EXISTS:
      return dos_error::kFileExists;
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return dos_error::kPathNotFound;
    default:
      break;
  }
  // Must follow the switch: code 14 lies in this range but has to become 8.
  if (code <= ERROR_NO_MORE_FILES) return static_cast<DosError>(code);
  // Write-protected (19) to general failure (31): DOS's critical errors 0
  // to 12, which its runtime reports as 150 to 162.
  if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE) {
    // For example, 21 (not ready) gives 21 - 19 + 150 = 152.
    return static_cast<DosError>(code - ERROR_WRITE_PROTECT) + dos_error::kWriteProtected;
  }
  if ((code >= ERROR_SHARING_VIOLATION && code <= ERROR_SHARING_BUFFER_EXCEEDED) || code == ERROR_FILE_EXISTS ||
      (code >= ERROR_CANNOT_MAKE && code <= ERROR_NET_WRITE_FAULT)) {
    return static_cast<DosError>(code);
  }
  return dos_error::kGeneralFailure;
}

}  // namespace host::windows
