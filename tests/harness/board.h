// A board in a directory, laid out as one DOS drive: the system directory
// RA, its file base RA\FDB and the current directory WORK. An entry is a
// path relative to the board's directory, the way Snapshot names it
// ("d/RA/FILES.RA").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "boardgen/boardgen.h"
#include "dos/dos_path.h"
#include "harness/file_tree.h"
#include "harness/run_program.h"
#include "harness/temp_dir.h"

namespace harness {

/// Which drive a board is, where that drive lies below the board's
/// directory, and the RA a run is given.
struct BoardLayout {
  char drive = 'D';
  /// The directory that is the drive's root; empty: the board's directory itself.
  std::string driveDir = "d";
  std::string ra = "D:\\RA";

  /// The entry of a path below the drive's root: "RA/FILES.RA" is "d/RA/FILES.RA".
  std::string OnDrive(const std::string& pathOnDrive) const;
  std::string SystemDir() const { return OnDrive("RA"); }
  std::string FileBaseDir() const { return OnDrive("RA/FDB"); }
  std::string WorkDir() const { return OnDrive("WORK"); }
  /// The header file of an area in the file base.
  std::string HeaderFileEntry(std::size_t area) const;
};

/// The paths, the environment and the writes of a board whose directory
/// is root, which it does not own.
class BoardDir {
 public:
  explicit BoardDir(std::string root, BoardLayout layout = {});

  const BoardLayout& Layout() const { return layout_; }
  const std::string& Root() const { return root_; }
  /// The host path of an entry.
  std::string HostPath(const std::string& entry) const { return root_ + "/" + entry; }
  /// The host directory that is the drive's root.
  std::string DriveDir() const;
  std::string SystemDir() const { return HostPath(layout_.SystemDir()); }
  std::string WorkDir() const { return HostPath(layout_.WorkDir()); }
  std::string HeaderFileEntry(std::size_t area) const { return layout_.HeaderFileEntry(area); }
  std::string HeaderFile(std::size_t area) const { return HostPath(HeaderFileEntry(area)); }

  /// The environment of a run: the drive's mapping, RA and the locale.
  harness::Environment Environment(const std::string& locale = "C") const;
  /// What an in-process run's file system is given in place of that
  /// environment and the process's current directory: the drive, with WORK
  /// the current directory.
  host::DriveMap Drives() const;

  /// The configuration and FILES.RA in RA, a header file in the file base
  /// for every area that asks for one.
  void WriteBoard(const boardgen::Config& config, const std::vector<boardgen::Area>& areas,
                  const boardgen::Naming& naming = {}) const;
  void Write(const std::string& entry, const boardgen::Bytes& bytes) const;
  void Write(const std::string& entry, std::string_view bytes) const;

  /// Every file and directory below the board's directory.
  Tree Snapshot() const { return harness::Snapshot(root_); }

 private:
  std::string root_;
  BoardLayout layout_;
};

/// A board in a fresh temporary directory, removed with all it holds; it
/// starts with the drive's empty WORK directory.
class Board : private TempDir, public BoardDir {
 public:
  explicit Board(BoardLayout layout = {});
};

}  // namespace harness
