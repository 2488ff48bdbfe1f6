/*
 * Makes single system calls fail and checks which DOS error the file system and the console turn
 * them into. FailingCall passes calls on to the system's own until its failing field names one;
 * that call then returns -1 with errno set, on every use. The tests hand it to a PosixFileSystem
 * or a PosixConsole and read the error from the open, the close or the key read.
 */
#include "host/posix/system_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/posix/console.h"
#include "host/posix/files.h"
#include "harness/temp_dir.h"
#include "doubles/forwarding_system_calls.h"

namespace host {
namespace {

enum class Call { kNone, kStatus, kTruncate, kOpenWithoutLinks, kClose, kPoll };

/// The system's own calls, except that the one named fails with EIO, or
/// with EMFILE for an open.
class FailingCall : public doubles::ForwardingSystemCalls {
 public:
  Call failing = Call::kNone;

  int Status(int fd, struct stat& status) override {
    return Fails(Call::kStatus, EIO) ? -1 : inner_.Status(fd, status);
  }
  int Truncate(int fd, std::int64_t length) override {
    return Fails(Call::kTruncate, EIO) ? -1 : inner_.Truncate(fd, length);
  }
  int OpenWithoutLinks(int directory, const char* path, int flags, unsigned mode) override {
    return Fails(Call::kOpenWithoutLinks, EMFILE) ? -1 : inner_.OpenWithoutLinks(directory, path, flags, mode);
  }
  int Close(int fd) override {
    // The descriptor is really closed before the failure is reported, so the test leaks none.
    const int closed = inner_.Close(fd);
    return Fails(Call::kClose, EIO) ? -1 : closed;
  }
  int Poll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask) override {
    return Fails(Call::kPoll, EIO) ? -1 : inner_.Poll(descriptors, count, timeout, mask);
  }

 private:
  bool Fails(Call call, int error) {
    if (failing != call) return false;
    errno = error;
    return true;
  }
};

TEST(SystemCalls, EachCallOfTheFilesCanFail) {
  const struct {
    const char* name;
    Call call;
    bool create;
    DosError opened;
    DosError closed;
  } cases[] = {
      {"the status after the open", Call::kStatus, false, dos_error::kDeviceFault, dos_error::kNone},
      {"the truncate of a create", Call::kTruncate, true, dos_error::kDeviceWriteFault, dos_error::kNone},
      {"the open below a drive's root", Call::kOpenWithoutLinks, false, dos_error::kTooManyOpenFiles,
       dos_error::kNone},
      {"the close", Call::kClose, false, dos_error::kNone, dos_error::kDeviceFault},
  };
  for (const auto& c : cases) {
    const harness::TempDir dir;
    std::ofstream(dir / "REC.DAT") << "record";
    DriveMap drives;
    drives.roots['C' - 'A'] = std::filesystem::canonical(dir.path()).string();
    drives.currentDirectory = drives.roots['C' - 'A'];
    FailingCall calls;
    PosixFileSystem files(drives, "system_calls_tests", calls);
    // Armed only once the file system is built, so that the failure meets the open or close of
    // REC.DAT and not the setup.
    calls.failing = c.call;
    std::unique_ptr<File> file;
    const DosError opened =
        c.create ? files.Create("rec.dat", CreateMode::kTruncate, file) : files.OpenRead("rec.dat", file);
    EXPECT_EQ(opened, c.opened) << c.name;
    // The rows whose open fails have no file to close, so their closed value is not looked at; the
    // close row is the one that gets here.
    if (file) {
      EXPECT_EQ(file->Close(), c.closed) << c.name;
    }
  }
}

TEST(SystemCalls, AWaitForAKeyThatFailsIsAReadFault) {
  FailingCall calls;
  calls.failing = Call::kPoll;
  PosixConsole console(Charset::kBytes, calls);
  std::uint8_t key = 0;
  EXPECT_EQ(console.ReadKey(key), dos_error::kDeviceReadFault);
}

}  // namespace
}  // namespace host
