// Files and names on the Linux host: DOS paths through the drive map with
// case-blind names, each opened file with its own methods.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dos/dos_path.h"
#include "host/host.h"
#include "host/posix/name_index.h"
#include "host/posix/paths.h"
#include "host/posix/system_calls.h"

namespace host {

/// Files and names on Linux: DOS paths through a drive map with case-blind
/// names. The drive map and the current directory are handed in once,
/// where the host is made: nothing in the programs changes either.
class PosixFileSystem : public FileSystem {
 public:
  /// programName goes in front of the hints on standard error.
  PosixFileSystem(DriveMap drives, std::string programName, SystemCalls& calls = RealSystemCalls());
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  DosError FindFirst(const DosPath& dosPath, bool& found) override;
  std::string FullPath(const DosPath& dosPath) override;
  /// Case-blind resolved.
  std::optional<std::string> HostPathOf(const DosPath& dosPath) override;

  DosError OpenReadWrite(const DosPath& dosPath, std::unique_ptr<File>& file) override;
  DosError Create(const DosPath& dosPath, CreateMode mode, std::unique_ptr<File>& file) override;
  DosError OpenRead(const DosPath& dosPath, std::unique_ptr<File>& file) override;
  DosError OpenAppend(const DosPath& dosPath, std::unique_ptr<File>& file) override;

 private:
  /// The DOS path laid onto the host; nothing when it names no file. The
  /// first use of each drive without a mapping is told on standard error.
  std::optional<HostPath> Translate(const DosPath& dosPath);
  /// The host name of a DOS path, case-blind resolved; kPathNotFound when
  /// it names no file, the error of a directory on the way that cannot be
  /// listed. anchor gets how much of name is a host directory
  /// of the user's that the board's part was joined to (see
  /// DriveDirectories::Open), npos when none is.
  DosError HostName(const DosPath& dosPath, std::string& name, std::size_t& anchor);
  /// What an opener does with a new descriptor before handing it out:
  /// whether it is a regular file, and its length.
  using PrepareOpened = std::function<DosError(int fd, bool regular, std::uint64_t length)>;
  /// Opens a DOS path with the host's open flags, the DOS way (see
  /// OpenChecked), and hands out the file positioned at start.
  DosError Open(const DosPath& dosPath, int flags, std::unique_ptr<File>& file,
                const PrepareOpened& prepare = nullptr);

  SystemCalls& calls_;
  std::string programName_;
  DriveMap drives_;
  DriveDirectories roots_;
  NameIndex names_;
  /// The drives without a mapping that were already told, by letter - 'A'.
  std::array<bool, 26> unmappedTold_{};
};

}  // namespace host
