#include "host/posix/dos_errors.h"

#include <cerrno>

namespace host {

// The one table from host errors to DOS error numbers. A host error with
// no DOS counterpart gets dos_error::kGeneralFailure (31).
DosError DosErrorFromHost(int hostError, Operation operation, bool directoryMissing) {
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
