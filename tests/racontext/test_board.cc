#include "test_board.h"

#include <filesystem>

namespace racontext_test {

std::optional<std::string> TestProcess::Environment(std::string_view name) {
  const auto found = environment.find(std::string(name));
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

bool TestFiles::FindFirst(std::string_view dosPath) {
  if (searchMisses.contains(dosPath)) return false;
  return ForwardingFileSystem::FindFirst(dosPath);
}

host::DosError TestFiles::OpenReadWrite(std::string_view dosPath, std::unique_ptr<host::File>& file) {
  recordFilesOpened.emplace_back(dosPath);
  return ForwardingFileSystem::OpenReadWrite(dosPath, file);
}

namespace {

/// Drive C: on the board's drive directory, with C:\WORK the current
/// directory, handed to the file system instead of the process's own.
host::DriveMap DriveC(const support::Board& board) {
  std::filesystem::create_directories(board.SystemDir());
  host::DriveMap drives;
  drives.roots['C' - 'A'] = std::filesystem::canonical(board.DriveDir()).string();
  drives.currentDirectory = std::filesystem::canonical(board.WorkDir()).string();
  return drives;
}

}  // namespace

TestBoard::TestBoard() : posix_(DriveC(board_), ""), host_(posix_) {
  host_.process.environment["RA"] = board_.Layout().ra;
}

TestBoard::~TestBoard() = default;

void TestBoard::WriteMinimalBoard(const boardgen::Config& config) {
  board_.WriteBoard(config, {});
  Write("RA/MODEM.RA", boardgen::StatusRecord(boardgen::FileKind::kModem));
}

void TestBoard::Write(const std::string& relative, const boardgen::Bytes& bytes) const {
  board_.Write(relative, bytes);
}

void TestBoard::Write(const std::string& relative, std::string_view bytes) const {
  board_.Write(relative, bytes);
}

int TestBoard::Run(const std::function<void(host::Runtime&)>& body) {
  host::Host host{host_.files, host_.console, host_.process};
  return host::RunProgram(host, body);
}

}  // namespace racontext_test
