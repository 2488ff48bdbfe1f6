/*
 * Checks what a host made over POSIX does to the process around it and what it tells of that
 * process: descriptors 0 to 2, the controlling terminal, environment variables and parameters.
 * Tests that close descriptors or start a session would spoil the test program itself, so InChild
 * runs them in a forked child, and the exit code carries the verdict: 0, or a number that tells
 * which check failed. The other tests set variables with ScopedEnv before they ask the host.
 */
#include "host/posix/posix_host_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::posix_test {
namespace {

/// Runs body in a child process and returns its exit code (-1 when a
/// signal ended it); body's own return value is the code.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  // _exit skips the exit handlers and the stdio buffers that fork copied from the test program,
  // which would otherwise run and be written twice.
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalInPlaceOfAFile, DoesNotBecomeTheControllingTerminal) {
  const Pty pty;
  const int code = InChild([&] {
    setsid();  // a session without a controlling terminal, which an open could give it
    PosixHost host(1, kNoParameters);
    std::unique_ptr<File> file;
    if (host.files.OpenRead(pty.slaveName, file) != dos_error::kAccessDenied) return 1;
    // /dev/tty opens only for a session that has a controlling terminal, so a descriptor here
    // means the refused open had attached the pty: code 2.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    return tty < 0 ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullForReading) {
  struct stat null;
  ASSERT_EQ(stat("/dev/null", &null), 0);
  const harness::TempDir dir;
  const std::vector<int> cases[] = {{0, 1, 2}, {1}, {0, 2}, {2}, {}};
  for (const std::vector<int>& closed : cases) {
    const int code = InChild([&] {
      struct stat before[3];
      for (int fd = 0; fd < 3; ++fd) fstat(fd, &before[fd]);
      for (const int fd : closed) close(fd);
      PosixHost host(1, kNoParameters);
      for (int fd = 0; fd < 3; ++fd) {
        struct stat now;
        // The tens of the code name the check and the units the descriptor: 31 says that
        // descriptor 1 was closed and did not come back as /dev/null opened for reading.
        if (fstat(fd, &now) != 0) return 10 + fd;
        if (std::find(closed.begin(), closed.end(), fd) == closed.end()) {
          if (now.st_dev != before[fd].st_dev || now.st_ino != before[fd].st_ino) return 20 + fd;
        } else if (!S_ISCHR(now.st_mode) || now.st_rdev != null.st_rdev ||
                   (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) {
          return 30 + fd;
        }
      }
      // A file the program opens never takes the place of one of them.
      std::unique_ptr<File> file;
      if (host.files.Create(dir / "board.dat", CreateMode::kTruncate, file) != dos_error::kNone) return 40;
      struct stat created;
      if (stat((dir / "board.dat").c_str(), &created) != 0) return 41;
      for (int fd = 0; fd < 3; ++fd) {
        struct stat now;
        if (fstat(fd, &now) == 0 && now.st_ino == created.st_ino && now.st_dev == created.st_dev) return 50 + fd;
      }
      // The console write to a standard output that was closed fails as on
      // a closed descriptor.
      const bool outputClosed = std::find(closed.begin(), closed.end(), 1) != closed.end();
      if (outputClosed && host.console.Write("text") != dos_error::kGeneralFailure) return 60;
      return 0;
    });
    EXPECT_EQ(code, 0) << "closed " << ::testing::PrintToString(closed);
  }
}

TEST_F(PosixHostTest, EnvironmentByExactName) {
  const ScopedEnv variable("RATOOLS_TEST_VALUE", "D:\\RA\\");
  const ScopedEnv empty("RATOOLS_TEST_EMPTY", "");
  EXPECT_EQ(host().process.Environment("RATOOLS_TEST_VALUE"), "D:\\RA\\");
  EXPECT_EQ(host().process.Environment("RATOOLS_TEST_EMPTY"), "");
  EXPECT_EQ(host().process.Environment("ratools_test_value"), std::nullopt);
  EXPECT_EQ(host().process.Environment("RATOOLS_TEST"), std::nullopt);
  // A name with the "=" in it finds nothing, though the stored entry does begin with those
  // characters.
  EXPECT_EQ(host().process.Environment("RATOOLS_TEST_VALUE="), std::nullopt);
  EXPECT_EQ(host().process.Environment(""), std::nullopt);
}

TEST_F(PosixHostTest, ParametersInTheCodePage) {
  char first[] = "/U:Zo\xC3\xAB";
  char second[] = "M\x81ller";
  char* argv[] = {kProgramName, first, second, nullptr};
  {
    const ScopedEnv locale("LC_ALL", "C.UTF-8");
    PosixHost host(3, argv);
    // In a UTF-8 locale C3 AB becomes the one byte 89; a lone 81 is not valid UTF-8 and stays as
    // it came.
    EXPECT_EQ(host.process.Parameters(), (std::vector<std::string>{"/U:Zo\x89", "M\x81ller"}));
    EXPECT_EQ(host.console.OutputCharset(), Charset::kUtf8);
  }
  {
    const ScopedEnv locale("LC_ALL", "C");
    PosixHost host(3, argv);
    EXPECT_EQ(host.process.Parameters(), (std::vector<std::string>{"/U:Zo\xC3\xAB", "M\x81ller"}));
    EXPECT_EQ(host.console.OutputCharset(), Charset::kBytes);
  }
  EXPECT_EQ(host().process.Parameters(), std::vector<std::string>{});
}

}  // namespace
}  // namespace host::posix_test
