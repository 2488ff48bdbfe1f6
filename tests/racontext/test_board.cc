/*
 * Ties a temporary board directory to an in-process run. Writes go straight to the board, while
 * Run hands the program a host made of the test's files, console and process, which keep their
 * state between runs.
 */
#include "test_board.h"

#include <filesystem>

namespace racontext_test {

// A listed path is reported as not found with no error, as for a truly absent file. The text must
// match exactly, case included.
host::DosError TestFiles::FindFirst(const host::DosPath& dosPath, bool& found) {
  if (searchMisses.contains(dosPath.text)) {
    found = false;
    return host::dos_error::kNone;
  }
  return ForwardingFileSystem::FindFirst(dosPath, found);
}

host::DosError TestFiles::OpenReadWrite(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) {
  recordFilesOpened.emplace_back(dosPath.text);
  return ForwardingFileSystem::OpenReadWrite(dosPath, file);
}

// Relies on the members' order of declaration: board_ supplies the drives for posix_, which host_
// then wraps.
TestBoard::TestBoard() : posix_(board_.Drives(), ""), host_(posix_) {
  std::filesystem::create_directories(board_.SystemDir());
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
