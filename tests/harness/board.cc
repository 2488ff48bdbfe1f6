/*
 * Turns a BoardLayout into the entries, host paths, environment and drive map of a test board, and
 * passes its writes to boardgen. Entries stay relative to the board's directory until HostPath
 * puts the root before them. The environment and the drive map both take the host directory from
 * DriveDir, so both kinds of run see the same drive.
 */
#include "harness/board.h"

#include <filesystem>
#include <utility>

#include "doubles/drives.h"

namespace harness {

std::string BoardLayout::OnDrive(const std::string& pathOnDrive) const {
  if (driveDir.empty()) return pathOnDrive;
  if (pathOnDrive.empty()) return driveDir;
  return driveDir + "/" + pathOnDrive;
}

std::string BoardLayout::HeaderFileEntry(std::size_t area) const {
  return FileBaseDir() + "/" + boardgen::Naming{}.HeaderFileName(area);
}

BoardDir::BoardDir(std::string root, BoardLayout layout) : root_(std::move(root)), layout_(std::move(layout)) {}

// HostPath of an empty entry would end in a slash, so root_ is returned as it is.
std::string BoardDir::DriveDir() const { return layout_.driveDir.empty() ? root_ : HostPath(layout_.driveDir); }

harness::Environment BoardDir::Environment(const std::string& locale) const {
  return {{std::string("DOSDRIVE_") + layout_.drive, DriveDir()}, {"RA", layout_.ra}, {"LC_ALL", locale}};
}

host::DriveMap BoardDir::Drives() const { return doubles::GivenDrives(WorkDir(), {{layout_.drive, DriveDir()}}); }

void BoardDir::WriteBoard(const boardgen::Config& config, const std::vector<boardgen::Area>& areas,
                          const boardgen::Naming& naming) const {
  boardgen::WriteBoard(SystemDir(), HostPath(layout_.FileBaseDir()), config, areas, naming);
}

void BoardDir::Write(const std::string& entry, const boardgen::Bytes& bytes) const {
  boardgen::WriteFile(HostPath(entry), bytes);
}

void BoardDir::Write(const std::string& entry, std::string_view bytes) const {
  boardgen::WriteFile(HostPath(entry), bytes);
}

// TempDir is the first base, so it is constructed before BoardDir takes its path.
Board::Board(BoardLayout layout) : BoardDir(TempDir::path(), std::move(layout)) {
  std::filesystem::create_directories(WorkDir());
}

}  // namespace harness
