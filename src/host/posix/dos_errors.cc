#include "host/posix/dos_errors.h"

#include <locale.h>
#include <string.h>

#include <cerrno>

namespace host {
namespace {

/// What the last error came from: a host error, or the host's own refusal.
struct HostFailure {
  int hostError = 0;
  const char* reason = nullptr;
};

thread_local HostFailure lastFailure;

}  // namespace

DosError Refused(DosError error, const char* reason) {
  lastFailure = {0, reason};
  return error;
}

std::string LastHostFailure() {
  if (lastFailure.reason != nullptr) return lastFailure.reason;
  if (lastFailure.hostError == 0) return {};
  // The C locale's texts, whatever the user's locale says.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (c == static_cast<locale_t>(0)) return "host error " + std::to_string(lastFailure.hostError);
  return strerror_l(lastFailure.hostError, c);
}

// The one table from host errors to DOS error numbers. A host error with
// no DOS counterpart gets dos_error::kGeneralFailure (31).
DosError DosErrorFromHost(int hostError, Operation operation, bool directoryMissing) {
  lastFailure = {hostError, nullptr};
  switch (hostError) {
    case ENOENT:
      return directoryMissing ? dos_error::kPathNotFound : dos_error::kFileNotFound;
    case ENOTDIR:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case ENXIO:  // a non-blocking open of a socket, or of a FIFO without a reader
      return dos_error::kAccessDenied;
    case EEXIST:
      return dos_error::kFileExists;
    case EROFS:
      return dos_error::kWriteProtected;
    case EIO:
      switch (operation) {
        case Operation::kWrite:
          return dos_error::kDeviceWriteFault;
        case Operation::kRead:
          return dos_error::kDeviceReadFault;
        case Operation::kOther:
          return dos_error::kDeviceFault;
      }
      return dos_error::kDeviceFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::kDiskFull;
    default:
      return dos_error::kGeneralFailure;
  }
}

}  // namespace host
