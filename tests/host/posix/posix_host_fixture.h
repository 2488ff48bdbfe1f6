// What the tests of the POSIX host share: a host in a fresh current
// directory, the standard streams and the environment put back after a
// test, and system calls that split and fail the host's transfers.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/posix/posix_host.h"
#include "harness/file_tree.h"
#include "harness/pty.h"
#include "harness/temp_dir.h"
#include "doubles/forwarding_system_calls.h"

namespace host::posix_test {

using namespace std::chrono_literals;
using harness::Pty;
using harness::ReadFileText;
using harness::WriteFileBytes;

inline char kProgramName[] = "host_tests";
inline char* kNoParameters[] = {kProgramName, nullptr};

/// Sets or removes an environment variable, and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Set(old_); }

  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

/// Puts fd in the place of a standard stream, and the stream back after.
class Redirect {
 public:
  Redirect(int stream, int fd) : stream_(stream), saved_(dup(stream)) { dup2(fd, stream); }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;
  ~Redirect() {
    dup2(saved_, stream_);
    close(saved_);
  }

 private:
  int stream_;
  int saved_;
};

/// Keeps typing "z" and a line end on the terminal once a few seconds have passed, so a
/// key read that hangs ends as a failed expectation instead.
class StrayKeys {
 public:
  explicit StrayKeys(int master)
      : typist_([this, master] {
          const auto start = std::chrono::steady_clock::now();
          while (!stop_) {
            std::this_thread::sleep_for(20ms);
            if (std::chrono::steady_clock::now() - start > 3s && write(master, "z\n", 2) != 2) break;
          }
        }) {}
  StrayKeys(const StrayKeys&) = delete;
  StrayKeys& operator=(const StrayKeys&) = delete;
  ~StrayKeys() {
    stop_ = true;
    typist_.join();
  }

 private:
  std::atomic<bool> stop_ = false;
  std::thread typist_;
};

/// Whether two terminal settings agree in the modes and the read timing.
bool SameSettings(const termios& a, const termios& b);

/// A PosixHost in a fresh current directory, with no drive mapped. The
/// host takes the drive map and the current directory when it is made, so
/// it is made at its first use, and again after either changes.
class PosixHostTest : public ::testing::Test {
 protected:
  PosixHostTest() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      drives_.push_back(std::make_unique<ScopedEnv>(std::string("DOSDRIVE_") + letter, std::nullopt));
    }
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) != nullptr) savedDirectory_ = current;
    EnterDirectory(dir_.path());
  }
  ~PosixHostTest() override { EnterDirectory(savedDirectory_); }

  void EnterDirectory(const std::string& path) {
    ASSERT_EQ(chdir(path.c_str()), 0) << path;
    host_.reset();
  }

  void MapDrive(char letter, const std::string& hostDirectory) {
    drives_[letter - 'A']->Set(hostDirectory);
    host_.reset();
  }

  PosixHost& host() {
    if (!host_) host_ = std::make_unique<PosixHost>(1, kNoParameters);
    return *host_;
  }

  /// The whole file read through the host from the position.
  std::string ReadRest(File& file) {
    std::string all;
    for (;;) {
      std::uint8_t buffer[7];
      std::size_t done = 0;
      EXPECT_EQ(file.Read(buffer, sizeof buffer, done), dos_error::kNone);
      all.append(reinterpret_cast<const char*>(buffer), done);
      if (done < sizeof buffer) return all;
    }
  }

  DosError WriteText(File& file, std::string_view text) {
    return file.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }

  /// Reads one whole line through the host, in as many calls as it takes.
  static DosError ReadWholeLine(File& file, TextLine& line,
                                std::size_t maxLength = std::string::npos) {
    line = TextLine();
    DosError error = dos_error::kNone;
    while (error == dos_error::kNone && !line.ended) error = file.ReadLine(maxLength, line);
    return error;
  }

  harness::TempDir dir_;
  std::vector<std::unique_ptr<ScopedEnv>> drives_;
  std::string savedDirectory_;
  std::unique_ptr<PosixHost> host_;
};

/// A directory search that must not fail: whether it found the name.
bool Found(FileSystem& files, std::string_view dosPath);

enum class Opener { kReadWrite, kRead, kAppend, kCreate, kCreateNew };

DosError OpenWith(FileSystem& files, Opener opener, const std::string& dosPath, std::unique_ptr<File>& file);

// --- Transfers below the host, through a fake that splits and fails them.

/// What the next system call does: move at most atMost bytes, or fail with
/// error; meanwhile runs first, as another process would.
struct Step {
  std::size_t atMost = SIZE_MAX;
  int error = 0;
  std::function<void()> meanwhile = nullptr;
};

/// Plays the scripted steps first, then hands transfers to the system in
/// pieces of at most `piece` bytes; what goes to the standard output is
/// kept instead.
class SplittingCalls : public doubles::ForwardingSystemCalls {
 public:
  explicit SplittingCalls(std::size_t piece) : piece_(piece) {}

  std::ptrdiff_t Read(int fd, void* data, std::size_t size) override {
    const std::optional<std::size_t> allowed = Next(reads);
    if (!allowed) return -1;
    return inner_.Read(fd, data, std::min(size, *allowed));
  }
  std::ptrdiff_t Write(int fd, const void* data, std::size_t size) override {
    const std::optional<std::size_t> allowed = Next(writes);
    if (!allowed) return -1;
    const std::size_t n = std::min(size, *allowed);
    if (fd != STDOUT_FILENO) return inner_.Write(fd, data, n);
    ++consoleWrites;
    console.append(static_cast<const char*>(data), n);
    return static_cast<std::ptrdiff_t>(n);
  }
  std::ptrdiff_t ReadAt(int fd, void* data, std::size_t size, std::int64_t offset) override {
    const std::optional<std::size_t> allowed = Next(reads);
    if (!allowed) return -1;
    return inner_.ReadAt(fd, data, std::min(size, *allowed), offset);
  }
  std::ptrdiff_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    const std::optional<std::size_t> allowed = Next(writes);
    if (!allowed) return -1;
    return inner_.WriteAt(fd, data, std::min(size, *allowed), offset);
  }
  std::uint8_t* Map(int fd, std::size_t size, std::int64_t offset) override {
    if (refuseMapping) return nullptr;
    return inner_.Map(mapInstead >= 0 ? mapInstead : fd, size, offset);
  }

  /// Map refuses, as for a file that cannot be mapped.
  bool refuseMapping = false;
  /// Map maps this descriptor in place of the file's, so that a page can
  /// fault inside the file's length, as on a device that fails.
  int mapInstead = -1;

  std::deque<Step> reads;
  std::deque<Step> writes;
  std::string console;
  int consoleWrites = 0;

 private:
  /// The bytes this call may move; nothing, with errno set, when it fails.
  std::optional<std::size_t> Next(std::deque<Step>& script) {
    if (script.empty()) return piece_;
    const Step step = script.front();
    script.pop_front();
    if (step.meanwhile) step.meanwhile();
    if (step.error != 0) {
      errno = step.error;
      return std::nullopt;
    }
    return step.atMost;
  }

  std::size_t piece_;
};

class SplitTransferTest : public PosixHostTest {
 protected:
  SplitTransferTest() { WriteFileBytes(dir_ / "rec.dat", "AAAAAAAAAABBBBBBBBBBCCCCCCCCCC"); }

  std::unique_ptr<File> OpenRecords() {
    std::unique_ptr<File> file;
    EXPECT_EQ(fakeHost_.files.OpenReadWrite("rec.dat", file), dos_error::kNone);
    return file;
  }

  /// Reads a 10-byte record; the bytes that arrived, or the error number.
  std::string ReadRecord(File& file, DosError& error) {
    std::uint8_t record[10] = {};
    std::size_t done = 99;
    error = file.Read(record, sizeof record, done);
    return error == dos_error::kNone ? std::string(reinterpret_cast<const char*>(record), done) : "";
  }

  SplittingCalls calls_{3};
  PosixHost fakeHost_{1, kNoParameters, calls_};
};

/// How the child's cursor query went, as its exit code.
enum QueryOutcome { kNoAnswer = 200, kBadSettings, kTooSlow, kTooQuick };

/// Runs QueryCursorRow in a child process whose controlling terminal is
/// the pty (none when pty is null), while terminal(child) plays the
/// terminal, and returns the child's wait status; it exits with the row or
/// a QueryOutcome.
int QueryInChildStatus(const harness::Pty* pty, const std::function<void(pid_t)>& terminal);

}  // namespace host::posix_test
