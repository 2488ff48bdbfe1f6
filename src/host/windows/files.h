// Files on Windows: handles through the wide Win32 calls, each transfer
// at the position the caller has reached, and the names of the drives.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/windows/paths.h"
#include "host/windows/system_calls.h"

namespace host::windows {

/// Files and names through the drives handed in where the host is made.
class WindowsFileSystem : public FileSystem {
 public:
  explicit WindowsFileSystem(WindowsDrives drives, SystemCalls& calls = RealSystemCalls())
      : drives_(std::move(drives)), calls_(calls) {}

  DosError FindFirst(const DosPath& dosPath, bool& found) override;
  std::string FullPath(const DosPath& dosPath) override;
  std::optional<std::string> HostPathOf(const DosPath& dosPath) override;

  DosError OpenReadWrite(const DosPath& dosPath, std::unique_ptr<File>& file) override;
  DosError Create(const DosPath& dosPath, CreateMode mode, std::unique_ptr<File>& file) override;
  DosError OpenRead(const DosPath& dosPath, std::unique_ptr<File>& file) override;
  DosError OpenAppend(const DosPath& dosPath, std::unique_ptr<File>& file) override;

 private:
  WindowsDrives drives_;
  SystemCalls& calls_;
};

/// Writes all size bytes to file (at position, at its end for the
/// position ~0, or at the handle's own position when there is none),
/// continuing split transfers; stored tells how many went in before a
/// failure.
DosError WriteAt(SystemCalls& calls, HANDLE file, std::optional<std::uint64_t> position, const std::uint8_t* data,
                 std::size_t size, std::size_t& stored);

}  // namespace host::windows
