/*
 * Implements the fixture's free helpers: comparing terminal settings, searching and opening by DOS
 * path, and running a cursor query in a forked child whose exit code carries the outcome.
 */
#include "host/posix/posix_host_fixture.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>

namespace host::posix_test {

bool SameSettings(const termios& a, const termios& b) {
  // Of the control characters only VMIN and VTIME count; speeds are left out.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

bool Found(FileSystem& files, std::string_view dosPath) {
  bool found = false;
  // A missing name is no error, only found left false.
  EXPECT_EQ(files.FindFirst(dosPath, found), dos_error::kNone) << dosPath;
  return found;
}

DosError OpenWith(FileSystem& files, Opener opener, const std::string& dosPath, std::unique_ptr<File>& file) {
  switch (opener) {
    case Opener::kReadWrite: return files.OpenReadWrite(dosPath, file);
    case Opener::kRead: return files.OpenRead(dosPath, file);
    case Opener::kAppend: return files.OpenAppend(dosPath, file);
    case Opener::kCreate: return files.Create(dosPath, CreateMode::kTruncate, file);
    case Opener::kCreateNew: return files.Create(dosPath, CreateMode::kExclusive, file);
  }
  return -1;
}

int QueryInChildStatus(const harness::Pty* pty, const std::function<void(pid_t)>& terminal) {
  const pid_t child = fork();
  if (child == 0) {
    // Only a session leader without a controlling terminal can take one through TIOCSCTTY.
    setsid();
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    int tty = -1;
    if (pty != nullptr) {
      tty = open(pty->slaveName.c_str(), O_RDWR);
      ioctl(tty, TIOCSCTTY, 0);
    }
    termios before{};
    if (tty >= 0) tcgetattr(tty, &before);
    PosixHost host(1, kNoParameters);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> row = host.console.QueryCursorRow();
    const auto took = std::chrono::steady_clock::now() - start;
    termios after{};
    // Checked before the row, so a right answer can't hide settings left changed.
    if (tty >= 0 && (tcgetattr(tty, &after) != 0 || !SameSettings(before, after))) _exit(kBadSettings);
    // Rows must stay below 200, where the QueryOutcome codes begin.
    if (row) _exit(*row);
    if (pty != nullptr && took < 400ms) _exit(kTooQuick);
    if (took > 1500ms) _exit(kTooSlow);
    _exit(kNoAnswer);
  }
  // Runs in the parent while the child waits for its answer.
  terminal(child);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

}  // namespace host::posix_test
