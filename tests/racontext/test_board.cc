#include "test_board.h"

#include <cstdlib>
#include <filesystem>

namespace racontext_test {

std::optional<std::string> TestHost::Environment(std::string_view name) {
  const auto found = environment.find(std::string(name));
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

bool TestHost::FindFirst(std::string_view dosPath) {
  if (searchMisses.contains(dosPath)) return false;
  return ForwardingHost::FindFirst(dosPath);
}

host::DosError TestHost::OpenReadWrite(std::string_view dosPath, host::FileHandle& file) {
  recordFilesOpened.emplace_back(dosPath);
  return ForwardingHost::OpenReadWrite(dosPath, file);
}

host::DosError TestHost::ConsoleWrite(std::string_view bytes) {
  console += bytes;
  return host::dos_error::kNone;
}

TestBoard::DriveC::DriveC(const support::Board& board)
    : previousDirectory_(std::filesystem::current_path().string()) {
  // The host's drive map reads the process environment itself.
  ::setenv("DOSDRIVE_C", board.DriveDir().c_str(), 1);
  std::filesystem::create_directories(board.SystemDir());
  std::filesystem::current_path(board.WorkDir());
}

TestBoard::DriveC::~DriveC() {
  std::filesystem::current_path(previousDirectory_);
  ::unsetenv("DOSDRIVE_C");
}

TestBoard::TestBoard() : posix_(0, nullptr), host_(posix_) { host_.environment["RA"] = board_.Layout().ra; }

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

int TestBoard::Run(const std::function<void(host::Runtime&)>& body) { return host::RunProgram(host_, body); }

}  // namespace racontext_test
