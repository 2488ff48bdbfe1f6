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

/// Drive C: on dir, with C:\WORK the current directory.
host::DriveMap DriveC(const support::TempDir& dir) {
  std::filesystem::create_directories(dir / "RA");
  std::filesystem::create_directories(dir / "WORK");
  host::DriveMap drives;
  drives.roots['C' - 'A'] = std::filesystem::canonical(dir.path()).string();
  drives.currentDirectory = drives.roots['C' - 'A'] + "/WORK";
  return drives;
}

}  // namespace

TestBoard::TestBoard() : posix_(DriveC(dir_), ""), host_(posix_) { host_.process.environment["RA"] = "C:\\RA"; }

TestBoard::~TestBoard() = default;

void TestBoard::WriteMinimalBoard(const boardgen::Config& config) {
  boardgen::WriteBoard(HostPath("RA"), HostPath("FDB"), config, {});
  Write("RA/MODEM.RA", boardgen::StatusRecord(boardgen::FileKind::kModem));
}

void TestBoard::Write(const std::string& relative, const boardgen::Bytes& bytes) const {
  boardgen::WriteFile(HostPath(relative), bytes);
}

void TestBoard::Write(const std::string& relative, std::string_view bytes) const {
  boardgen::WriteFile(HostPath(relative), bytes);
}

int TestBoard::Run(const std::function<void(host::Runtime&)>& body) {
  host::Host host{host_.files, host_.console, host_.process};
  return host::RunProgram(host, body);
}

}  // namespace racontext_test
