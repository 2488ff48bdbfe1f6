// A file system held in memory, for runs that need many of them a second
// (the fuzz targets of the whole programs). DOS paths go through the same
// rules as on the real host: the drive map, "." and "..", names matched
// with a to z folded (the exact spelling first, else the first in byte
// order), and the DOS error numbers of a missing file (2), a missing
// directory (3) and a directory in place of a file (5). The host side is a
// tree of directories and files below "/", built by the test.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_path.h"
#include "host/host.h"

namespace doubles {

class MemoryFileSystem : public host::FileSystem {
 public:
  /// drives maps letters onto directories of the tree, which are made
  /// when missing, as is the current directory.
  explicit MemoryFileSystem(host::DriveMap drives);
  /// A copy holds its own tree: what one run writes, the other never sees.
  MemoryFileSystem(const MemoryFileSystem& other);
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;
  ~MemoryFileSystem() override;

  /// Makes the directories of an absolute host path, as mkdir -p does.
  void MakeDirectories(std::string_view hostPath);
  /// Writes a file at an absolute host path, its directories made.
  void WriteFile(std::string_view hostPath, std::string bytes);
  /// Copies a real directory's files and directories below hostPath.
  void CopyTree(const std::string& realDirectory, std::string_view hostPath);
  /// The bytes of the file at an absolute host path, spelled exactly.
  std::optional<std::string> FileBytes(std::string_view hostPath) const;
  /// Every file of the tree by its host path, with its length.
  std::map<std::string, std::size_t> FileSizes() const;

  host::DosError FindFirst(const host::DosPath& dosPath, bool& found) override;
  std::string FullPath(const host::DosPath& dosPath) override;
  std::optional<std::string> HostPathOf(const host::DosPath& dosPath) override;
  host::DosError OpenReadWrite(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override;
  host::DosError Create(const host::DosPath& dosPath, host::CreateMode mode, std::unique_ptr<host::File>& file) override;
  host::DosError OpenRead(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override;
  host::DosError OpenAppend(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override;

  struct Node;

 private:
  /// How an open finds its file.
  enum class Want { kExisting, kCreate, kCreateNew };
  host::DosError Lookup(const host::DosPath& dosPath, Want want, Node*& file);

  host::DriveMap drives_;
  std::unique_ptr<Node> root_;
};

}  // namespace doubles
