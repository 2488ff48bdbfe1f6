/*
 * Places a test board on the host disk. Layout methods build entry names below the drive
 * directory, and Board resolves such entries with HostPath before boardgen writes the bytes.
 * Environment then points a program at the same drive directory.
 */
#include "support/board.h"

#include <filesystem>
#include <utility>

namespace support {

// With driveDir "c", "RA/CONFIG.RA" becomes "c/RA/CONFIG.RA". An empty side takes its slash with
// it, so the join adds no leading or trailing one.
std::string BoardLayout::OnDrive(const std::string& pathOnDrive) const {
  if (driveDir.empty()) return pathOnDrive;
  if (pathOnDrive.empty()) return driveDir;
  return driveDir + "/" + pathOnDrive;
}

std::string BoardLayout::HeaderFileEntry(std::size_t area) const {
  return FileBaseDir() + "/" + boardgen::Naming{}.HeaderFileName(area);
}

Board::Board(BoardLayout layout) : layout_(std::move(layout)) {
  std::filesystem::create_directories(WorkDir());
}

std::string Board::DriveDir() const {
  return layout_.driveDir.empty() ? Root() : HostPath(layout_.driveDir);
}

support::Environment Board::Environment(const std::string& locale) const {
  return {{std::string("DOSDRIVE_") + layout_.drive, DriveDir()}, {"RA", layout_.ra}, {"LC_ALL", locale}};
}

void Board::WriteBoard(const boardgen::Config& config, const std::vector<boardgen::Area>& areas,
                       const boardgen::Naming& naming) const {
  boardgen::WriteBoard(HostPath(layout_.SystemDir()), HostPath(layout_.FileBaseDir()), config, areas, naming);
}

void Board::Write(const std::string& entry, const boardgen::Bytes& bytes) const {
  boardgen::WriteFile(HostPath(entry), bytes);
}

void Board::Write(const std::string& entry, std::string_view bytes) const {
  boardgen::WriteFile(HostPath(entry), bytes);
}

}  // namespace support
