/*
 * Tests PosixHost against a real kernel: files in temporary directories, terminals, pipes, FIFOs,
 * links with other owners and child processes. PosixHostTest clears the drive variables, enters a
 * new directory and builds its host at first use, because the environment and the current
 * directory belong to the whole process and are read when the host is made. SplitTransferTest adds
 * a second host whose transfers pass through SplittingCalls, which plays scripted partial and
 * failed calls and then goes on in small pieces. Tests that need a session of their own or closed
 * standard descriptors run in a forked child and report by exit code.
 */
#include "host/posix/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <csignal>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/file_tree.h"
#include "support/pty.h"
#include "support/special_files.h"
#include "support/temp_dir.h"
#include "testing/forwarding_system_calls.h"

namespace host {
namespace {

using namespace std::chrono_literals;
using support::Pty;
using support::ReadFileText;
using support::WriteFileBytes;

// A writable array and not a literal, because argv is an array of char* and a literal does not
// convert to that.
char kProgramName[] = "host_tests";
// The layout main gets for a program without parameters: argc is 1 and a null pointer follows the
// name.
char* kNoParameters[] = {kProgramName, nullptr};

/// Sets or removes an environment variable, and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before Set, since setenv may invalidate the pointer that getenv
  // returned. A variable that was not set leaves old_ empty, so the destructor removes it again
  // instead of leaving it behind as an empty string.
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Set(old_); }

  // nullopt removes the variable, while an empty string keeps it set without a value;
  // EnvironmentByExactName relies on that difference. The 1 lets setenv replace a value that is
  // already there.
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
  // saved_ is initialized before the body runs, and it has to be: dup2 closes what the stream
  // referred to, and without the copy the test program would lose its own stream. fd itself stays
  // open and remains the caller's to close.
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
  // The thread wakes every 20 ms, and after 3 s it types on each turn until it is stopped or a
  // write fails. The line end makes the typing reach a reader even when the terminal still
  // collects whole lines. A test that gets such a 'z' fails when it compares its keys.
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
  // The thread sees stop_ after at most one sleep, so the destructor takes about 20 ms. It has to
  // join here, because the thread reads stop_ through this object.
  ~StrayKeys() {
    stop_ = true;
    typist_.join();
  }

 private:
  // Declared before typist_, since members are initialized in this order and the thread reads the
  // flag as soon as it starts.
  std::atomic<bool> stop_ = false;
  std::thread typist_;
};

// Compares the four flag words and, of the control characters, VMIN and VTIME, which govern how a
// read returns once line editing is off. Line speeds and the other control characters are left
// out, so a change in those would go unnoticed.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

/// A PosixHost in a fresh current directory, with no drive mapped. The
/// host takes the drive map and the current directory when it is made, so
/// it is made at its first use, and again after either changes.
class PosixHostTest : public ::testing::Test {
 protected:
  PosixHostTest() {
    // Clears all 26 drive variables, so that a mapping in the environment of whoever runs the
    // tests cannot change a result. The entries are pushed in order from A, which lets MapDrive
    // find one by letter - 'A'; when they are destroyed the old values come back.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      drives_.push_back(std::make_unique<ScopedEnv>(std::string("DOSDRIVE_") + letter, std::nullopt));
    }
    // The current directory belongs to the whole process, so it is remembered here and entered
    // again in the destructor; a failed getcwd leaves the name empty.
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) != nullptr) savedDirectory_ = current;
    EnterDirectory(dir_.path());
  }
  // Runs before the members are destroyed, so the process has left the temporary directory by the
  // time dir_ goes.
  ~PosixHostTest() override { EnterDirectory(savedDirectory_); }

  // Drops the host, so a reference or a file system taken from host() before this call must not be
  // used after it. ASSERT_EQ returns at once when chdir fails, and the old host then stays.
  void EnterDirectory(const std::string& path) {
    ASSERT_EQ(chdir(path.c_str()), 0) << path;
    host_.reset();
  }

  // letter must be an upper-case A to Z, because it is the index into drives_: 'D' gives 3. Like
  // EnterDirectory it ends the life of the present host, and the next host() reads the new
  // mapping.
  void MapDrive(char letter, const std::string& hostDirectory) {
    drives_[letter - 'A']->Set(hostDirectory);
    host_.reset();
  }

  // The host is built with the directory and the drives of this moment. Tests therefore finish
  // their setup first, or go through EnterDirectory and MapDrive, which make the next call build
  // another one.
  PosixHost& host() {
    if (!host_) host_ = std::make_unique<PosixHost>(1, kNoParameters);
    return *host_;
  }

  /// The whole file read through the host from the position.
  std::string ReadRest(File& file) {
    std::string all;
    for (;;) {
      // Seven bytes make longer contents take several reads: "second" with its CR LF comes as 7
      // and then 1. A short count is taken as the end, which holds because Read goes on until the
      // buffer is full or the file ends; contents of exactly 7 bytes need a second read that gives
      // 0.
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
    // The reset is needed because ReadLine adds to the line it is given, and because ended would
    // still be true from the line before and stop the loop before its first read. An error ends
    // the loop too and is returned, with ended possibly still false.
    line = TextLine();
    DosError error = dos_error::kNone;
    while (error == dos_error::kNone && !line.ended) error = file.ReadLine(maxLength, line);
    return error;
  }

  support::TempDir dir_;
  std::vector<std::unique_ptr<ScopedEnv>> drives_;
  std::string savedDirectory_;
  std::unique_ptr<PosixHost> host_;
};

TEST(DosErrorFromHost, Table) {
  // One errno can have several DOS codes. ENOENT is 2 when the name itself is missing and 3 when a
  // directory before it is; EIO is 160, 161 or 162 for a write, a read or something else. The
  // ELOOP row sets directoryMissing as well and still expects 31, so the flag does not turn other
  // errors into 3.
  const struct {
    int hostError;
    Operation operation;
    bool directoryMissing;
    DosError expected;
  } cases[] = {
      {ENOENT, Operation::kOther, false, 2},  {ENOENT, Operation::kOther, true, 3},
      {ENOTDIR, Operation::kOther, false, 3}, {EMFILE, Operation::kOther, false, 4},
      {ENFILE, Operation::kOther, false, 4},  {EACCES, Operation::kOther, false, 5},
      {EPERM, Operation::kWrite, false, 5},   {EISDIR, Operation::kRead, false, 5},
      {ETXTBSY, Operation::kOther, false, 5}, {EEXIST, Operation::kOther, false, 80},
      {EROFS, Operation::kWrite, false, 150}, {EIO, Operation::kWrite, false, 160},
      {EIO, Operation::kRead, false, 161},    {EIO, Operation::kOther, false, 162},
      {ENOSPC, Operation::kWrite, false, 101}, {EDQUOT, Operation::kWrite, false, 101},
      {EFBIG, Operation::kWrite, false, 101}, {EPIPE, Operation::kWrite, false, 31},
      {EINVAL, Operation::kOther, false, 31}, {ELOOP, Operation::kOther, true, 31},
      {ENXIO, Operation::kOther, false, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosErrorFromHost(c.hostError, c.operation, c.directoryMissing), c.expected) << c.hostError;
  }
}

/// A directory search that must not fail: whether it found the name.
bool Found(FileSystem& files, std::string_view dosPath) {
  // Starts as false, so a search that fails and leaves it alone counts as not found. The check is
  // an EXPECT because a function that returns a value cannot use ASSERT.
  bool found = false;
  EXPECT_EQ(files.FindFirst(dosPath, found), dos_error::kNone) << dosPath;
  return found;
}

// Lets a table row choose how a file is opened. kCreate and kCreateNew both lead to Create: the
// first empties a file that exists, the second refuses it.
enum class Opener { kReadWrite, kRead, kAppend, kCreate, kCreateNew };

DosError OpenWith(FileSystem& files, Opener opener, const std::string& dosPath, std::unique_ptr<File>& file) {
  switch (opener) {
    case Opener::kReadWrite: return files.OpenReadWrite(dosPath, file);
    case Opener::kRead: return files.OpenRead(dosPath, file);
    case Opener::kAppend: return files.OpenAppend(dosPath, file);
    case Opener::kCreate: return files.Create(dosPath, CreateMode::kTruncate, file);
    case Opener::kCreateNew: return files.Create(dosPath, CreateMode::kExclusive, file);
  }
  // Reached only with a value outside the enumeration; -1 equals none of the codes that the tables
  // expect.
  return -1;
}

TEST_F(PosixHostTest, OpenResults) {
  WriteFileBytes(dir_ / "data.dat", "data");
  WriteFileBytes(dir_ / "ro.dat", "read-only");
  support::SetReadOnly(dir_ / "ro.dat", true);
  ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0755), 0);
  // A missing last name gives 2, a missing directory before it 3, and a plain file used as a
  // directory, as in data.dat\x, also 3. An unmapped drive counts as a missing directory. An
  // exclusive create answers 80 as soon as the name exists, even for a directory or a read-only
  // file, where the other ways that may write answer 5.
  const struct {
    std::string dosPath;
    Opener opener;
    DosError expected;
  } cases[] = {
      {"missing.dat", Opener::kReadWrite, 2},
      {"missing.dat", Opener::kRead, 2},
      {"missing.dat", Opener::kAppend, 2},
      {"nodir\\x.dat", Opener::kReadWrite, 3},
      {"nodir\\x.dat", Opener::kRead, 3},
      {"nodir\\x.dat", Opener::kAppend, 3},
      {"nodir\\x.dat", Opener::kCreate, 3},
      {"nodir\\x.dat", Opener::kCreateNew, 3},
      {"data.dat\\x", Opener::kReadWrite, 3},
      {"data.dat\\x", Opener::kCreate, 3},
      {"Q:\\x.dat", Opener::kReadWrite, 3},  // no DOSDRIVE_Q
      {"q:x.dat", Opener::kRead, 3},
      {"Q:\\x.dat", Opener::kAppend, 3},
      {"Q:\\x.dat", Opener::kCreate, 3},
      // A directory is never a file.
      {"sub", Opener::kReadWrite, 5},
      {"SUB", Opener::kRead, 5},
      {"sub", Opener::kAppend, 5},
      {"sub", Opener::kCreate, 5},
      {"sub", Opener::kCreateNew, 80},
      // Read-only: every open that may write is refused, whoever we are.
      {"ro.dat", Opener::kReadWrite, 5},
      {"RO.DAT", Opener::kAppend, 5},
      {"ro.dat", Opener::kCreate, 5},
      {"ro.dat", Opener::kRead, 0},
      {"ro.dat", Opener::kCreateNew, 80},
      {"DATA.DAT", Opener::kReadWrite, 0},
      {"Data.Dat", Opener::kRead, 0},
      {"data.DAT", Opener::kAppend, 0},
      {"DATA.dat", Opener::kCreateNew, 80},
      {"fresh.dat", Opener::kCreateNew, 0},
  };
  // All rows share one directory. data.dat must keep its text for the check at the end, so no row
  // opens it with kCreate, which would empty it.
  for (const auto& c : cases) {
    std::unique_ptr<File> file;
    const DosError error = OpenWith(host().files, c.opener, c.dosPath, file);
    EXPECT_EQ(error, c.expected) << c.dosPath << " opener " << static_cast<int>(c.opener);
    if (error == dos_error::kNone) {
      EXPECT_EQ(file->Close(), dos_error::kNone);
    } else {
      // After a failure the pointer is null, so a caller can tell from it alone that there is
      // nothing to close.
      EXPECT_EQ(file, nullptr) << c.dosPath;
    }
  }
  // A refused create must not have emptied the file first, and opening for append without a write
  // must leave the contents as they were.
  EXPECT_EQ(ReadFileText(dir_ / "ro.dat"), "read-only");
  EXPECT_EQ(ReadFileText(dir_ / "data.dat"), "data");
}

/// Opens both ends of a FIFO now and then once a few seconds have passed,
/// so that an open that waits for the other end ends, as a failed
/// expectation, instead of hanging.
class FifoPartner {
 public:
  // After 3 s the thread opens the FIFO's two ends in turn, every 20 ms, until the destructor
  // stops it. steppedIn_ keeps a record of this, so that a test fails even though the open it
  // waited for did return in the end.
  explicit FifoPartner(std::string path)
      : partner_([this, path = std::move(path)] {
          const auto start = std::chrono::steady_clock::now();
          while (!stop_) {
            std::this_thread::sleep_for(20ms);
            if (std::chrono::steady_clock::now() - start < 3s) continue;
            // Set before the opens, so it is already true when one of them lets a waiting open go
            // on.
            steppedIn_ = true;
            for (const int mode : {O_RDONLY, O_WRONLY}) {
              // O_NONBLOCK keeps this thread from waiting as well: an open for reading returns at
              // once, and one for writing fails with ENXIO when nobody reads. Opening for reading
              // releases a writer that waits, opening for writing releases a reader.
              const int fd = open(path.c_str(), mode | O_NONBLOCK);
              if (fd >= 0) close(fd);
            }
          }
        }) {}
  FifoPartner(const FifoPartner&) = delete;
  FifoPartner& operator=(const FifoPartner&) = delete;
  ~FifoPartner() {
    stop_ = true;
    partner_.join();
  }

  bool SteppedIn() const { return steppedIn_; }

 private:
  // Both flags stand before partner_, so they are initialized by the time the thread starts and
  // reads them.
  std::atomic<bool> stop_ = false;
  std::atomic<bool> steppedIn_ = false;
  std::thread partner_;
};

/// A Unix socket bound at path, as a server leaves it.
void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The length must be smaller than the array, not equal to it: the address was zeroed, and the
  // byte left over ends the name.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  // Closing the descriptor does not remove the name that bind made, so a socket that nobody serves
  // stays in the directory.
  close(fd);
}

TEST_F(PosixHostTest, OpensNeverWait) {
  const Pty pty;
  ASSERT_EQ(mkfifo((dir_ / "fifo.def").c_str(), 0644), 0);
  MakeSocket(dir_ / "socket.def");
  // The links give devices a name inside the test directory, where the host finds them by a DOS
  // name in any case.
  ASSERT_EQ(symlink(pty.slaveName.c_str(), (dir_ / "tty.def").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir_ / "null.def").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", (dir_ / "full.def").c_str()), 0);
  const FifoPartner partner(dir_ / "fifo.def");
  // A FIFO, a socket or a terminal is refused like a directory, whichever
  // way it is opened; other devices are used as they are.
  const struct {
    std::string dosPath;
    DosError readWrite, read, append, create;
  } cases[] = {
      {"FIFO.DEF", 5, 5, 5, 5},   {"socket.def", 5, 5, 5, 5}, {"Tty.Def", 5, 5, 5, 5},
      {"null.def", 0, 0, 0, 0},   {"FULL.DEF", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // kCreateNew has the same answer in every row and so no column of its own: the name is there
    // already, whatever it stands for.
    const std::pair<Opener, DosError> openers[] = {{Opener::kReadWrite, c.readWrite},
                                                   {Opener::kRead, c.read},
                                                   {Opener::kAppend, c.append},
                                                   {Opener::kCreate, c.create},
                                                   {Opener::kCreateNew, dos_error::kFileExists}};
    for (const auto& [opener, expected] : openers) {
      std::unique_ptr<File> file;
      EXPECT_EQ(OpenWith(host().files, opener, c.dosPath, file), expected)
          << c.dosPath << " opener " << static_cast<int>(opener);
      if (file != nullptr) {
        EXPECT_EQ(file->Close(), dos_error::kNone);
      }
    }
  }
  EXPECT_FALSE(partner.SteppedIn());  // no open waited for the FIFO's other end
  EXPECT_EQ(pty.Drain(50ms), "");     // nothing reached the terminal

  // /dev/null reads as an empty file: the first line read reports the end and no error.
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenRead("null.def", file), dos_error::kNone);
  TextLine line;
  EXPECT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
  EXPECT_TRUE(line.atEnd);
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(PosixHostTest, ABlockDeviceIsRefusedLikeAFifo) {
  // Making a device node and attaching a loop device need root, and a machine may offer no loop
  // device even then; both cases skip the test with their reason.
  if (const std::string why = support::WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
  const support::TempDir backing;
  const std::string bytes(65536, 'B');
  WriteFileBytes(backing / "disk.img", bytes);
  std::string whyNot;
  std::unique_ptr<support::LoopDevice> device = support::LoopDevice::Attach(backing / "disk.img", whyNot);
  if (!device) GTEST_SKIP() << whyNot;
  device->MakeNode(dir_ / "block.def");
  const std::pair<Opener, DosError> openers[] = {{Opener::kReadWrite, 5}, {Opener::kRead, 5}, {Opener::kAppend, 5},
                                                 {Opener::kCreate, 5},    {Opener::kCreateNew, 80}};
  for (const auto& [opener, expected] : openers) {
    std::unique_ptr<File> file;
    EXPECT_EQ(OpenWith(host().files, opener, "BLOCK.DEF", file), expected) << static_cast<int>(opener);
    // Runs only when an open was granted against the expectation. The text would then land on the
    // device and show in the comparison of the image below.
    if (file != nullptr) {
      EXPECT_EQ(WriteText(*file, "over the first bytes"), dos_error::kNone);
      EXPECT_EQ(file->Close(), dos_error::kNone);
    }
  }
  // The device is let go before the image is read back; it must still hold its 65536 B's.
  device.reset();
  EXPECT_EQ(ReadFileText(backing / "disk.img"), bytes);
}

/// A symbolic link that a test makes: a target starting with "@" is in
/// the directory away from the board.
struct TestLink {
  std::string name;
  // Without the "@" the target goes into the link as it is written, so a name such as y.lnk is
  // looked up from the directory that holds the link.
  std::string target;
  uid_t owner;
};

/// Where the paths of a test stand: below the current directory, below a
/// drive's root, or as a host path given by the user (as RA may be).
enum class Anchor { kCurrentDirectory, kDrive, kHostPath };

TEST_F(PosixHostTest, LinksAreFollowedOnlyWhereTheirOwnerMayGo) {
  if (const std::string why = support::WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
  constexpr uid_t kRoot = 0;
  constexpr uid_t kOther = support::kOtherUser;
  // The rows give the rule: another user's link is followed only when what it points to belongs to
  // that user too, and the links of a chain are judged one by one. Root's x.lnk that leads to
  // another user's y.lnk is refused at the second step, because y.lnk points to root's file.
  // Another user's x.lnk that leads to root's y.lnk is refused at the first, because y.lnk is not
  // that user's.
  const struct {
    std::string name;
    std::vector<TestLink> links;  ///< made in the board's directory B
    std::string opened;           ///< below B
    bool inDirectory;             ///< the target is @dir holding target.dat, else @target.dat
    uid_t targetOwner;            ///< of @dir or @target.dat
    bool followed;
  } cases[] = {
      {"root's link", {{"x.lnk", "@target.dat", kRoot}}, "X.LNK", false, kRoot, true},
      {"another user's link to root's file", {{"x.lnk", "@target.dat", kOther}}, "x.lnk", false, kRoot, false},
      {"another user's link to that user's file", {{"x.lnk", "@target.dat", kOther}}, "x.lnk", false, kOther, true},
      {"root's link to another user's link to root's file",
       {{"x.lnk", "y.lnk", kRoot}, {"y.lnk", "@target.dat", kOther}}, "x.lnk", false, kRoot, false},
      {"another user's link to root's link to root's file",
       {{"x.lnk", "y.lnk", kOther}, {"y.lnk", "@target.dat", kRoot}}, "x.lnk", false, kRoot, false},
      {"another user's link, relative, to root's link", {{"x.lnk", "sub/../y.lnk", kOther}, {"y.lnk", "@target.dat", kRoot}},
       "x.lnk", false, kRoot, false},
      {"another user's link to root's directory", {{"dir", "@dir", kOther}}, "DIR\\target.dat", true, kRoot, false},
      {"another user's link to that user's directory", {{"dir", "@dir", kOther}}, "dir\\TARGET.DAT", true, kOther, true},
      {"root's link to a directory", {{"dir", "@dir", kRoot}}, "dir\\target.dat", true, kRoot, true},
  };
  for (const auto& c : cases) {
    for (const Anchor anchor : {Anchor::kCurrentDirectory, Anchor::kDrive, Anchor::kHostPath}) {
      SCOPED_TRACE(c.name + (anchor == Anchor::kCurrentDirectory ? ", below the current directory"
                             : anchor == Anchor::kDrive         ? ", below a drive's root"
                                                                : ", a host path"));
      // Both directories are new for each case and anchor, because the create at the end of a
      // round empties the target and the links differ from row to row.
      const support::TempDir board;
      const support::TempDir away;
      const std::string target = c.inDirectory ? away / "dir/target.dat" : away / "target.dat";
      WriteFileBytes(target, "target");
      // The owner is set on the thing the link points to: for a link to a directory that is the
      // directory, not the file inside it.
      support::SetOwner(c.inDirectory ? away / "dir" : target, c.targetOwner);
      ASSERT_EQ(mkdir((board / "B").c_str(), 0755), 0);
      // Needed by the row whose link says sub/../y.lnk: the system resolves sub before it goes
      // back up, so sub has to exist.
      ASSERT_EQ(mkdir((board / "B/sub").c_str(), 0755), 0);
      for (const TestLink& link : c.links) {
        const std::string to = link.target.starts_with('@') ? away / link.target.substr(1) : link.target;
        ASSERT_EQ(symlink(to.c_str(), (board / "B/" + link.name).c_str()), 0);
        support::SetOwner(board / "B/" + link.name, link.owner);
      }
      std::string dosPath = "B\\" + c.opened;
      // For the drive and the host path the process stands in another directory, so the board can
      // be reached through the anchor alone and not by chance as a relative name.
      EnterDirectory(anchor == Anchor::kCurrentDirectory ? board.path() : dir_.path());
      if (anchor == Anchor::kDrive) {
        MapDrive('C', board.path());
        dosPath = "C:\\" + dosPath;
      }
      // Gives a host path whose tail still has backslashes and DOS case, which the host accepts as
      // well.
      if (anchor == Anchor::kHostPath) dosPath = board / dosPath;
      // A path that begins at the host's root is the user's own choice, and its links are followed
      // whoever owns them. The same rows that are refused below the current directory or a drive
      // are therefore granted here.
      const bool followed = c.followed || anchor == Anchor::kHostPath;
      // The existence test sees the entry either way.
      EXPECT_TRUE(Found(host().files, dosPath));
      // The order matters: kCreate empties the target, so it comes after kRead, which still
      // expects to find "target". The two openers besides these write nothing.
      for (const Opener opener : {Opener::kReadWrite, Opener::kRead, Opener::kAppend, Opener::kCreate}) {
        std::unique_ptr<File> file;
        EXPECT_EQ(OpenWith(host().files, opener, dosPath, file), followed ? dos_error::kNone : dos_error::kAccessDenied)
            << dosPath << " opener " << static_cast<int>(opener);
        if (file == nullptr) continue;
        if (opener == Opener::kRead) {
          EXPECT_EQ(ReadRest(*file), "target");
        }
        EXPECT_EQ(file->Close(), dos_error::kNone);
      }
      // Created through a link that is followed, the target is emptied.
      EXPECT_EQ(ReadFileText(target), followed ? "" : "target");
      // Takes the mapping of C: away without a reset of the host; EnterDirectory does the reset
      // right after and also leaves the board before its directory goes at the end of the round.
      drives_['C' - 'A']->Set(std::nullopt);
      EnterDirectory(dir_.path());
    }
  }
}

TEST_F(PosixHostTest, NothingIsMadeThroughALinkThatIsNotFollowed) {
  if (const std::string why = support::WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
  const support::TempDir away;
  // Both links point to files that do not exist yet. A create that follows one makes its target in
  // the other directory, and that is how the test sees whether it was followed.
  ASSERT_EQ(symlink((away / "theirs.dat").c_str(), (dir_ / "theirs.lnk").c_str()), 0);
  support::SetOwner(dir_ / "theirs.lnk", support::kOtherUser);
  ASSERT_EQ(symlink((away / "own.dat").c_str(), (dir_ / "own.lnk").c_str()), 0);
  const struct {
    std::string dosPath;
    DosError create, read;
    bool made;
  } cases[] = {
      {"theirs.lnk", 5, 5, false},
      {"own.lnk", 0, 0, true},
  };
  for (const auto& c : cases) {
    // The name is found although its target is missing, since the search looks at the entry and
    // not at what it leads to.
    EXPECT_TRUE(Found(host().files, c.dosPath)) << c.dosPath;
    std::unique_ptr<File> file;
    EXPECT_EQ(host().files.Create(c.dosPath, CreateMode::kTruncate, file), c.create) << c.dosPath;
    if (file != nullptr) {
      EXPECT_EQ(file->Close(), dos_error::kNone);
    }
    // The create comes before this read on purpose: own.dat exists only because the create made it
    // through the link, so a read first would find nothing.
    file.reset();
    EXPECT_EQ(host().files.OpenRead(c.dosPath, file), c.read) << c.dosPath;
    if (file != nullptr) {
      EXPECT_EQ(file->Close(), dos_error::kNone);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(away / "theirs.dat"));
  EXPECT_TRUE(std::filesystem::exists(away / "own.dat"));
}

/// Runs body in a child process and returns its exit code (-1 when a
/// signal ended it); body's own return value is the code.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  // The child leaves through _exit, so it neither runs the test program's exit handlers nor writes
  // out its buffered output a second time. A failed expectation in the child would be lost with
  // it, which is why body returns its findings as a number. Only the low eight bits arrive, so the
  // codes have to stay below 256.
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
    // O_NOCTTY keeps the probe itself from attaching a terminal. The open succeeds only if the
    // session has a controlling terminal by now, and the refused open of the pty is the only thing
    // that could have given it one.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    return tty < 0 ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullForReading) {
  struct stat null;
  ASSERT_EQ(stat("/dev/null", &null), 0);
  const support::TempDir dir;
  // The sets cover all three closed, one in the middle, two with an open one between them and the
  // last alone. The empty set checks that open descriptors are left as they are.
  const std::vector<int> cases[] = {{0, 1, 2}, {1}, {0, 2}, {2}, {}};
  for (const std::vector<int>& closed : cases) {
    const int code = InChild([&] {
      struct stat before[3];
      // Taken before anything is closed: device and inode tell later whether a descriptor still
      // refers to the same file.
      for (int fd = 0; fd < 3; ++fd) fstat(fd, &before[fd]);
      for (const int fd : closed) close(fd);
      // The system hands out the lowest free number. Were 0 to 2 left closed, a file opened later
      // could become descriptor 1, and console text would be written into it.
      PosixHost host(1, kNoParameters);
      for (int fd = 0; fd < 3; ++fd) {
        struct stat now;
        // The codes are built from a check and a descriptor: 10 for one that is still closed, 20
        // for an open one that was exchanged, 30 for a closed one that is not /dev/null for
        // reading, each plus the number. 22 says that standard error was exchanged although it had
        // been open.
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
      // Descriptor 1 now refers to /dev/null, which would swallow the text if it were open for
      // writing. Open for reading only, it makes the write fail with EBADF, just as a closed
      // descriptor does.
      if (outputClosed && host.console.Write("text") != dos_error::kGeneralFailure) return 60;
      return 0;
    });
    EXPECT_EQ(code, 0) << "closed " << ::testing::PrintToString(closed);
  }
}

TEST_F(PosixHostTest, DrivesAndCaseBlindNames) {
  WriteFileBytes(dir_ / "bbs/RA/CONFIG.RA", "config");
  WriteFileBytes(dir_ / "bbs/RA/hdr/FDB1.HDR", "header");
  MapDrive('D', dir_ / "bbs");
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenRead("d:\\ra\\config.ra", file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "config");
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // Slashes of both kinds and a doubled one separate names just like a single backslash.
  ASSERT_EQ(host().files.OpenReadWrite("D:/Ra//HDR\\fdb1.hdr", file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "header");
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // A host path works as well, its components still matched case-blind.
  ASSERT_EQ(host().files.OpenRead(dir_.path() + "\\BBS\\ra\\Config.Ra", file), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);

  // Wildcards stand in the last name here. An unmapped drive, a missing directory and an empty
  // path are plainly not found; Found would fail the test if the search reported an error for
  // them.
  const struct {
    std::string dosPath;
    bool found;
  } cases[] = {
      {"D:\\RA\\CONFIG.RA", true}, {"d:\\ra\\config.*", true}, {"D:\\RA\\HDR\\FDB?.HDR", true},
      {"D:\\RA\\HDR", true},       {"D:\\RA\\HDR\\*.BAK", false}, {"D:\\RA\\FILES.RA", false},
      {"E:\\RA\\CONFIG.RA", false}, {"D:\\NONE\\*.*", false},    {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(host().files, c.dosPath), c.found) << c.dosPath;
}

TEST_F(PosixHostTest, LongPathsAreNotCut) {
  // Two names of 90 characters make a DOS path of 3 + 90 + 1 + 90 + 1 + 8 = 193, far longer than
  // DOS itself allows.
  const std::string directory(90, 'd');
  WriteFileBytes(dir_ / (directory + "/" + directory + "/FDB1.HDR"), "header");
  MapDrive('D', dir_.path());
  const std::string dosPath = "D:\\" + directory + "\\" + directory + "\\fdb1.hdr";
  ASSERT_GT(dosPath.size(), 180u);
  EXPECT_TRUE(Found(host().files, dosPath));
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite(dosPath, file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "header");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(PosixHostTest, ALostCurrentDirectoryNamesNoFile) {
  WriteFileBytes(dir_ / "bbs/RA/CONFIG.RA", "config");
  ASSERT_EQ(mkdir((dir_ / "bbs/gone").c_str(), 0755), 0);
  MapDrive('D', dir_ / "bbs");
  // This call drops the host, and the next one is built only after the rmdir, so the host comes to
  // life in a directory that no longer has a name.
  EnterDirectory(dir_ / "bbs/gone");
  ASSERT_EQ(rmdir((dir_ / "bbs/gone").c_str()), 0);
  // Names the host's root would hold, were relative names read from there.
  std::unique_ptr<File> file;
  EXPECT_EQ(host().files.OpenRead("etc\\passwd", file), dos_error::kPathNotFound);
  // A path with a leading backslash but no letter needs the current drive, and that follows from
  // the current directory. It is as unknown here as the directory itself, and so is the place on
  // D: that the next line starts from.
  EXPECT_EQ(host().files.OpenRead("\\etc\\passwd", file), dos_error::kPathNotFound);
  EXPECT_EQ(host().files.OpenRead("D:RA\\CONFIG.RA", file), dos_error::kPathNotFound);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(Found(host().files, "etc"));
  EXPECT_FALSE(Found(host().files, "\\etc"));
  // With no directory to put in front, the name comes back as it was given.
  EXPECT_EQ(host().files.FullPath("ra.log"), "ra.log");
  // Paths from a root still work.
  EXPECT_TRUE(Found(host().files, "D:\\RA\\CONFIG.RA"));
  EXPECT_TRUE(Found(host().files, dir_ / "bbs/RA/config.ra"));
}

TEST_F(PosixHostTest, EachUnmappedDriveIsNamedOnceOnStandardError) {
  MapDrive('D', dir_.path());
  // The messages begin with the last part of this path in lower case: OwnerTag becomes ownertag.
  char name[] = "/opt/bbs/BIN/OwnerTag";
  char* argv[] = {name, nullptr};
  PosixHost host(1, argv);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    const Redirect errors(STDERR_FILENO, ends[1]);
    std::unique_ptr<File> file;
    // Q: is used three times and R: twice, in either case and through different calls, yet one
    // line for each drive is expected, in the order of first use. D: is mapped, so a missing name
    // on it says nothing.
    EXPECT_EQ(host.files.OpenRead("Q:\\RA\\CONFIG.RA", file), dos_error::kPathNotFound);
    EXPECT_FALSE(Found(host.files, "q:files.ra"));
    EXPECT_EQ(host.files.Create("R:\\BBSDIAG.TXT", CreateMode::kTruncate, file), dos_error::kPathNotFound);
    EXPECT_FALSE(Found(host.files, "D:\\none"));
    EXPECT_EQ(host.files.OpenAppend("R:RA.LOG", file), dos_error::kPathNotFound);
    EXPECT_FALSE(Found(host.files, "Q:\\HDR\\FDB1.HDR"));
  }
  // Standard error was put back at the end of the block, so this is the last write end. While it
  // is open, the read loop below would wait for more instead of seeing the end.
  close(ends[1]);
  std::string written;
  char buffer[512];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(n));
  close(ends[0]);
  EXPECT_EQ(written,
            "ownertag: drive Q: is not mapped; set DOSDRIVE_Q to the directory that serves it\n"
            "ownertag: drive R: is not mapped; set DOSDRIVE_R to the directory that serves it\n");
}

TEST_F(PosixHostTest, CurrentDriveThroughALink) {
  WriteFileBytes(dir_ / "bbs/RA/CONFIG.RA", "config");
  WriteFileBytes(dir_ / "bbs/work/local.txt", "local");
  // The drive is mapped to a link, while the process reports its directory by the real path. The
  // host finds bbs/work below D: only if it resolves the link before it compares the two.
  ASSERT_EQ(symlink((dir_ / "bbs").c_str(), (dir_ / "drive-d").c_str()), 0);
  MapDrive('D', dir_ / "drive-d");
  EnterDirectory(dir_ / "bbs/work");

  EXPECT_EQ(host().files.FullPath("log.txt"), "D:\\work\\log.txt");
  // D: without a backslash starts from the current directory on that drive: from D:\work one step
  // up is D:\, hence D:\log.txt.
  EXPECT_EQ(host().files.FullPath("D:..\\log.txt"), "D:\\log.txt");
  // A path that begins at a root comes back unchanged, without a drive letter. The search in the
  // next line does put it on the current drive, D:.
  EXPECT_EQ(host().files.FullPath("\\RA\\LOG.TXT"), "\\RA\\LOG.TXT");
  EXPECT_TRUE(Found(host().files, "\\ra\\config.ra"));
  EXPECT_TRUE(Found(host().files, "D:LOCAL.TXT"));
  EXPECT_TRUE(Found(host().files, "LOCAL.TXT"));

  // This directory does not exist, and the current one lies below no mapped drive any more. A full
  // name then has no drive form and is given as a host path.
  MapDrive('D', dir_ / "elsewhere");
  char work[PATH_MAX];
  // The temporary directory may itself be reached through links, so the expected path is resolved
  // the same way as the current directory is.
  ASSERT_NE(realpath((dir_ / "bbs/work").c_str(), work), nullptr);
  EXPECT_EQ(host().files.FullPath("log.txt"), std::string(work) + "/log.txt");
}

TEST_F(PosixHostTest, AFileSystemUsesTheDrivesAndDirectoryItIsGiven) {
  WriteFileBytes(dir_ / "bbs/RA/CONFIG.RA", "config");
  WriteFileBytes(dir_ / "bbs/WORK/LOCAL.TXT", "local");
  WriteFileBytes(dir_ / "LOCAL.TXT", "the process's own directory");
  // The process maps drive D: elsewhere; the map handed in wins.
  MapDrive('D', dir_ / "elsewhere");
  DriveMap drives;
  // The root is resolved to its real path, and currentDirectory is built from the same text, so
  // that the one is a prefix of the other and D:\WORK can be formed.
  drives.roots['D' - 'A'] = std::filesystem::canonical(dir_ / "bbs").string();
  drives.currentDirectory = drives.roots['D' - 'A'] + "/WORK";
  PosixFileSystem files(drives, "host_tests");

  EXPECT_EQ(files.FullPath("log.txt"), "D:\\WORK\\log.txt");
  EXPECT_TRUE(Found(files, "D:\\RA\\config.ra"));
  std::unique_ptr<File> file;
  // The process's directory has a LOCAL.TXT too, with other contents. Reading "local" shows that
  // the directory in the map counts and not that of the process.
  ASSERT_EQ(files.OpenRead("local.txt", file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "local");
  EXPECT_EQ(file->Close(), dos_error::kNone);
  ASSERT_EQ(files.OpenRead("\\RA\\CONFIG.RA", file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "config");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(PosixHostTest, CreateTruncatesTheCaseBlindMatch) {
  WriteFileBytes(dir_ / "LOG.TXT", "old contents");
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.Create("log.txt", CreateMode::kTruncate, file), dos_error::kNone);
  EXPECT_EQ(file->WriteLine("new"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  ASSERT_EQ(host().files.Create("New.Txt", CreateMode::kTruncate, file), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // The listing must hold exactly these two files: the old one keeps its name LOG.TXT and gets no
  // neighbour log.txt, while a new file takes the case it was asked for with.
  EXPECT_EQ(support::Snapshot(dir_.path()),
            (support::Tree{{"LOG.TXT", support::TreeEntry::File("new\r\n")},
                           {"New.Txt", support::TreeEntry::File("")}}));
}

TEST_F(PosixHostTest, CreateExclusiveLeavesAnExistingFileAlone) {
  WriteFileBytes(dir_ / "LOG.TXT", "old contents");
  std::unique_ptr<File> file;
  // The match ignores case here too: LOG.TXT is enough to refuse log.txt, though the host system
  // would let both exist.
  EXPECT_EQ(host().files.Create("log.txt", CreateMode::kExclusive, file), dos_error::kFileExists);
  EXPECT_EQ(ReadFileText(dir_ / "LOG.TXT"), "old contents");
  ASSERT_EQ(host().files.Create("other.txt", CreateMode::kExclusive, file), dos_error::kNone);
  EXPECT_EQ(file->WriteLine("first"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "other.txt"), "first\r\n");
}

TEST_F(PosixHostTest, AppendCutsAnEndOfFileMarkNearTheEnd) {
  const std::string text200(200, 'a');
  // The two long rows lie on either side of the limit, both 200 bytes in all. The last 128 bytes
  // begin at offset 72: a mark at 71 is not seen and stays, a mark at 72 is the first byte
  // searched and cuts the file there. In the row with two marks the literal is split, because
  // "\x1acd" would be read as a single escape.
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "X\r\n"},
      {"line\r\n", "line\r\nX\r\n"},
      {"line\r\n\x1a", "line\r\nX\r\n"},
      {"ab\x1a" "cd\x1a", "abX\r\n"},  // at the first mark
      {"\x1a", "X\r\n"},
      // Only the last 128 bytes are searched.
      {text200.substr(0, 71) + "\x1a" + text200.substr(0, 128), text200.substr(0, 71) + "\x1a" + text200.substr(0, 128) + "X\r\n"},
      {text200.substr(0, 72) + "\x1a" + text200.substr(0, 127), text200.substr(0, 72) + "X\r\n"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir_ / "ra.log", c.before);
    std::unique_ptr<File> file;
    ASSERT_EQ(host().files.OpenAppend("RA.LOG", file), dos_error::kNone);
    EXPECT_EQ(file->WriteLine("X"), dos_error::kNone);
    EXPECT_EQ(file->Close(), dos_error::kNone);
    EXPECT_EQ(ReadFileText(dir_ / "ra.log"), c.after) << c.before.size();
  }
}

TEST_F(PosixHostTest, ReadLine) {
  const std::string longLine(4095, 'x');  // its CR LF straddles the read-ahead
  // A line feed ends a line and takes one CR before it away, so "three" with two CRs keeps one. A
  // CR elsewhere is text. A last line without a line feed counts as a line, but nothing follows a
  // final line feed: two of them alone are two empty lines, and an empty file has none.
  const struct {
    std::string contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\nthree\r\r\n\r\nlast", {"one", "two", "three\r", "", "last"}},
      {"only\r\n", {"only"}},
      {"a\rb\n", {"a\rb"}},
      {"\n\n", {"", ""}},
      {longLine + "\r\ny", {longLine, "y"}},
      {std::string(9000, 'y') + "\n", {std::string(9000, 'y')}},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir_ / "text.txt", c.contents);
    std::unique_ptr<File> file;
    ASSERT_EQ(host().files.OpenRead("TEXT.TXT", file), dos_error::kNone);
    std::vector<std::string> lines;
    for (;;) {
      TextLine line;
      ASSERT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
      // An empty line and the end both come with empty text; atEnd is what tells them apart.
      if (line.atEnd) {
        EXPECT_EQ(line.text, "");
        break;
      }
      lines.push_back(line.text);
      // The longest table row has five lines, so ten means that the end is not being reported, and
      // the loop would go on for ever.
      ASSERT_LT(lines.size(), 10u);
    }
    EXPECT_EQ(lines, c.lines) << c.contents.substr(0, 30);
    // Past the end it stays at the end.
    TextLine line;
    EXPECT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
    EXPECT_TRUE(line.atEnd);
    EXPECT_EQ(file->Close(), dos_error::kNone);
  }
}

TEST_F(PosixHostTest, ReadLineKeepsWhatTheLineCanHold) {
  const std::string longLine(9000, 'y');
  // maxLength limits what is kept, not what is read: the rest of a long line is passed over and
  // the next read starts after its line feed. With a limit of 0 two lines are still two, both
  // empty. Whether a CR in fifth place is kept depends on the byte after it: dropped before a line
  // feed, kept before X although X itself no longer fits.
  const struct {
    std::string contents;
    std::size_t maxLength;
    std::vector<std::string> lines;
  } cases[] = {
      {"abcde\r\nnext\r\n", 5, {"abcde", "next"}},
      {"abcdef\r\nnext\r\n", 5, {"abcde", "next"}},
      {"abcd\r\n", 5, {"abcd"}},  // the CR is dropped, not kept as the fifth
      {"abc\rdefg\n", 5, {"abc\rd"}},
      {"abcd\rX\n", 5, {"abcd\r"}},  // a CR kept inside the line stays
      {"abcdefgh", 5, {"abcde"}},  // a last line without LF
      {"xy\nz", 0, {"", ""}},
      {longLine + "\r\n" + longLine, 255, {longLine.substr(0, 255), longLine.substr(0, 255)}},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir_ / "text.txt", c.contents);
    std::unique_ptr<File> file;
    ASSERT_EQ(host().files.OpenRead("TEXT.TXT", file), dos_error::kNone);
    std::vector<std::string> lines;
    for (;;) {
      TextLine line;
      ASSERT_EQ(ReadWholeLine(*file, line, c.maxLength), dos_error::kNone);
      if (line.atEnd) break;
      lines.push_back(line.text);
      ASSERT_LT(lines.size(), 10u);
    }
    EXPECT_EQ(lines, c.lines) << c.contents.substr(0, 30) << " kept " << c.maxLength;
    EXPECT_EQ(file->Close(), dos_error::kNone);
  }
}

TEST_F(PosixHostTest, ReadLineThenRecordReadsKeepThePosition) {
  WriteFileBytes(dir_ / "text.txt", "first\r\nsecond\r\n");
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenRead("text.txt", file), dos_error::kNone);
  TextLine line;
  ASSERT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
  EXPECT_EQ(line.text, "first");
  // The reader takes more from the system than one line, but the position must stand right after
  // it, at offset 7. Both AtEnd and the record reads that follow go by that position.
  bool atEnd = true;
  ASSERT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_FALSE(atEnd);
  EXPECT_EQ(ReadRest(*file), "second\r\n");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(PosixHostTest, RecordPositionsAndTheEnd) {
  WriteFileBytes(dir_ / "rec.dat", "0123456789");
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite("rec.dat", file), dos_error::kNone);
  bool atEnd = true;
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_FALSE(atEnd);

  std::uint8_t record[8] = {};
  // A start value that no read here can give, so a count that was not set shows up.
  std::size_t done = 99;
  EXPECT_EQ(file->Seek(6), dos_error::kNone);
  EXPECT_EQ(file->Read(record, sizeof record, done), dos_error::kNone);
  EXPECT_EQ(done, 4u);  // the file ended: fewer bytes, no error
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), done), "6789");
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_TRUE(atEnd);

  // A position past the end is allowed, 20 in a file of 10 bytes, and counts as the end; going
  // back to 9 leaves one byte to read.
  EXPECT_EQ(file->Seek(20), dos_error::kNone);
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(file->Seek(9), dos_error::kNone);
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_FALSE(atEnd);

  // Reads and writes share one position: "ab" replaces the bytes at 2 and 3, and the read goes on
  // at 4 with "456789".
  EXPECT_EQ(file->Seek(2), dos_error::kNone);
  EXPECT_EQ(WriteText(*file, "ab"), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "456789");
  EXPECT_EQ(file->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "01ab456789");
}

TEST_F(PosixHostTest, HandlesThatAreNotOpen) {
  WriteFileBytes(dir_ / "rec.dat", "0123456789");
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite("rec.dat", file), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // The file object outlives its Close and must refuse all further use itself, a second Close
  // included. The system may have given the old descriptor number to another file by then.
  std::uint8_t byte;
  std::size_t done = 0;
  bool atEnd = false;
  TextLine line;
  EXPECT_EQ(file->Read(&byte, 1, done), dos_error::kFileNotOpen);
  EXPECT_EQ(file->Write(&byte, 1), dos_error::kFileNotOpen);
  EXPECT_EQ(file->Seek(0), dos_error::kFileNotOpen);
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kFileNotOpen);
  EXPECT_EQ(file->ReadLine(255, line), dos_error::kFileNotOpen);
  EXPECT_EQ(file->WriteLine("x"), dos_error::kFileNotOpen);
  EXPECT_EQ(file->Close(), dos_error::kFileNotOpen);
}

TEST_F(PosixHostTest, RealDeviceFullGivesDiskFull) {
  // A write to /dev/full fails with ENOSPC, which gives a real full disk without a fake; the open
  // and the close succeed.
  ASSERT_EQ(symlink("/dev/full", (dir_ / "REPORT.TXT").c_str()), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.Create("report.txt", CreateMode::kTruncate, file), dos_error::kNone);
  EXPECT_EQ(file->WriteLine("line"), dos_error::kDiskFull);
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

/// Lowers the process's file size limit, and puts the old one back.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Only the soft limit is lowered. The hard one stays, because a process without privileges may
    // raise the soft limit again up to it, and the destructor depends on that.
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(PosixHostTest, AFileSizeLimitIsAFullDiskAndTakesBackThePartOfALine) {
  // The host ignores SIGXFSZ: the write past the limit fails with EFBIG.
  std::unique_ptr<File> report;
  ASSERT_EQ(host().files.Create("bbsdiag.txt", CreateMode::kTruncate, report), dos_error::kNone);
  // The first line takes 24 characters and CR LF, 26 bytes. Four bytes remain below the limit of
  // 30, so the second line can go in only in part, and the file has to end at 26 again.
  const ScopedFileSizeLimit limit(30);
  EXPECT_EQ(report->WriteLine("Starting BBSDIAG program"), dos_error::kNone);
  EXPECT_EQ(report->WriteLine("Uploaded by = |Lou Draper|"), dos_error::kDiskFull);
  EXPECT_EQ(report->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "bbsdiag.txt"), "Starting BBSDIAG program\r\n");
}

TEST_F(PosixHostTest, EnvironmentByExactName) {
  const ScopedEnv variable("RATOOLS_TEST_VALUE", "D:\\RA\\");
  const ScopedEnv empty("RATOOLS_TEST_EMPTY", "");
  // Names are compared whole and with their case. The variables set here begin with RATOOLS_TEST,
  // yet that name finds neither, and a name with "=" at its end does not match the start of a
  // stored "NAME=value". A variable that is set but empty gives "", not nullopt.
  EXPECT_EQ(host().process.Environment("RATOOLS_TEST_VALUE"), "D:\\RA\\");
  EXPECT_EQ(host().process.Environment("RATOOLS_TEST_EMPTY"), "");
  EXPECT_EQ(host().process.Environment("ratools_test_value"), std::nullopt);
  EXPECT_EQ(host().process.Environment("RATOOLS_TEST"), std::nullopt);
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
    // A UTF-8 locale turns the pair C3 AB into the one byte 89. The 81 in the second parameter is
    // no valid UTF-8 by itself, so that parameter is passed on unchanged.
    EXPECT_EQ(host.process.Parameters(), (std::vector<std::string>{"/U:Zo\x89", "M\x81ller"}));
    EXPECT_EQ(host.console.OutputCharset(), Charset::kUtf8);
  }
  {
    const ScopedEnv locale("LC_ALL", "C");
    PosixHost host(3, argv);
    // In the C locale nothing is converted: both bytes of the pair stay, and console output is
    // plain bytes too.
    EXPECT_EQ(host.process.Parameters(), (std::vector<std::string>{"/U:Zo\xC3\xAB", "M\x81ller"}));
    EXPECT_EQ(host.console.OutputCharset(), Charset::kBytes);
  }
  // The fixture's host has argc 1. The program name is not a parameter, so the list is empty.
  EXPECT_EQ(host().process.Parameters(), std::vector<std::string>{});
}

TEST_F(PosixHostTest, NowIsTheLocalTime) {
  // The sign in TZ is the reverse of the usual one: it says what to add to local time to get UTC,
  // so -3 lies east.
  const ScopedEnv zone("TZ", "RAT-3");  // three hours east of UTC
  tzset();
  const std::time_t before = std::time(nullptr);
  const DateTime now = host().process.Now();
  const std::time_t after = std::time(nullptr);
  std::tm fields{};
  fields.tm_year = now.year - 1900;
  fields.tm_mon = now.month - 1;
  fields.tm_mday = now.day;
  fields.tm_hour = now.hour;
  fields.tm_min = now.minute;
  fields.tm_sec = now.second;
  // timegm takes the fields as UTC, so the three hours are taken off again. The result must lie
  // between the two clock readings, which allows for a second that passes meanwhile. timegm also
  // fills in tm_wday, used below, where Sunday is 0.
  const std::time_t read = timegm(&fields) - 3 * 3600;
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
  EXPECT_EQ(now.dayOfWeek, fields.tm_wday);
}

// --- Transfers below the host, through a fake that splits and fails them.

/// What the next system call does: move at most atMost bytes, or fail with
/// error; meanwhile runs first, as another process would.
struct Step {
  // The default leaves the caller's own size in force, since the smaller of the two is used.
  std::size_t atMost = SIZE_MAX;
  // When it is not 0 the call fails with this errno and atMost has no effect, so Step{0, EINTR}
  // and Step{SIZE_MAX, EINTR} do the same.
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
    // Read and ReadAt take their steps from the same queue, as Write and WriteAt do from theirs,
    // so a script does not depend on which of the two the host uses.
    const std::optional<std::size_t> allowed = Next(reads);
    if (!allowed) return -1;
    return inner_.Read(fd, data, std::min(size, *allowed));
  }
  std::ptrdiff_t Write(int fd, const void* data, std::size_t size) override {
    const std::optional<std::size_t> allowed = Next(writes);
    if (!allowed) return -1;
    const std::size_t n = std::min(size, *allowed);
    // Console text is kept in this object and does not appear in the test output. Only calls that
    // were not made to fail are counted, and a step of 0 bytes counts as a write that stored
    // nothing.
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
    // With mapInstead set, the size and offset still come from the file the host means, but the
    // pages come from the other one.
    return inner_.Map(mapInstead >= 0 ? mapInstead : fd, size, offset);
  }

  /// Map refuses, as for a file that cannot be mapped.
  bool refuseMapping = false;
  /// Map maps this descriptor in place of the file's, so that a page can
  /// fault inside the file's length, as on a device that fails.
  int mapInstead = -1;

  // Loaded by the tests and used up from the front. Steps that a call does not need stay for the
  // next transfer, so tests load a script right before the call it is meant for.
  std::deque<Step> reads;
  std::deque<Step> writes;
  std::string console;
  int consoleWrites = 0;

 private:
  /// The bytes this call may move; nothing, with errno set, when it fails.
  std::optional<std::size_t> Next(std::deque<Step>& script) {
    // Without a script the calls succeed, in pieces of at most piece_ bytes.
    if (script.empty()) return piece_;
    const Step step = script.front();
    script.pop_front();
    // Runs before errno is set, because the system calls it makes could change errno.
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
  // Three records of ten bytes, told apart by their letter, so a result shows from which position
  // it was read or written.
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

  // calls_ has to stand before fakeHost_, which works through it from its construction on. The
  // base class has already entered the directory by then. fakeHost_ is not rebuilt by
  // EnterDirectory or MapDrive, so it keeps the directory and drives it started with.
  SplittingCalls calls_{3};
  PosixHost fakeHost_{1, kNoParameters, calls_};
};

TEST_F(SplitTransferTest, ReadsAndWritesAreContinued) {
  const std::unique_ptr<File> file = OpenRecords();
  // Ten bytes come in pieces of 1 and 2, with an interrupted call between them that is simply made
  // again, then 3, 3 and 1 from the ordinary pieces.
  calls_.reads = {Step{1}, Step{0, EINTR}, Step{2}};
  DosError error = -1;
  EXPECT_EQ(ReadRecord(*file, error), "AAAAAAAAAA");
  EXPECT_EQ(error, dos_error::kNone);
  calls_.writes = {Step{1}, Step{SIZE_MAX, EINTR}};
  EXPECT_EQ(WriteText(*file, "bbbbbbbbbb"), dos_error::kNone);
  // The record write left the position at 20, so this text replaces the first four C's.
  EXPECT_EQ(WriteText(*file, "cccc"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "AAAAAAAAAAbbbbbbbbbbccccCCCCCC");

  std::unique_ptr<File> text;
  ASSERT_EQ(fakeHost_.files.Create("lines.txt", CreateMode::kTruncate, text), dos_error::kNone);
  EXPECT_EQ(text->WriteLine("a whole line"), dos_error::kNone);
  EXPECT_EQ(text->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "lines.txt"), "a whole line\r\n");

  EXPECT_EQ(fakeHost_.console.Write("hello world"), dos_error::kNone);
  EXPECT_EQ(calls_.console, "hello world");
  // "hello world" has eleven characters: 3 + 3 + 3 + 2, four writes of the system.
  EXPECT_EQ(calls_.consoleWrites, 4);
}

TEST_F(SplitTransferTest, AReadAheadTakesOneReadOfTheSystem) {
  const std::unique_ptr<File> file = OpenRecords();
  std::uint8_t block[30] = {};
  std::size_t done = 0;
  // An interruption is repeated; what the read then gives comes back as
  // it is, and the position moves past it.
  calls_.reads = {Step{0, EINTR}, Step{4}};
  EXPECT_EQ(file->ReadSome(block, sizeof block, done), dos_error::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), done), "AAAA");
  // No steps are left, so one ordinary piece of three bytes comes back. Unlike Read, ReadSome does
  // not go on to fill the buffer.
  EXPECT_EQ(file->ReadSome(block, sizeof block, done), dos_error::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), done), "AAA");
  bool atEnd = true;
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_FALSE(atEnd);
}

TEST_F(SplitTransferTest, ReadLineAcrossPieces) {
  WriteFileBytes(dir_ / "text.txt", "one\r\ntwo\r\n");
  std::unique_ptr<File> file;
  ASSERT_EQ(fakeHost_.files.OpenRead("text.txt", file), dos_error::kNone);
  TextLine line;
  // Five bytes are exactly the first line with its CR LF, so the error strikes the read of the
  // second. That leaves the position at the start of "two", and the next attempt reads it whole.
  calls_.reads = {Step{5}, Step{SIZE_MAX, EIO}};
  ASSERT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
  EXPECT_EQ(line.text, "one");
  EXPECT_EQ(ReadWholeLine(*file, line), dos_error::kDeviceReadFault);
  ASSERT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
  EXPECT_EQ(line.text, "two");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(SplitTransferTest, AnInterruptedLineReadGoesOn) {
  WriteFileBytes(dir_ / "text.txt", "one\r\ntwo");
  std::unique_ptr<File> file;
  ASSERT_EQ(fakeHost_.files.OpenRead("text.txt", file), dos_error::kNone);
  TextLine line;
  // The pieces are "on" and, after another interruption, "e" with its CR LF; both parts must be
  // joined into one line. The last line has no line feed and is ended by the file.
  calls_.reads = {Step{0, EINTR}, Step{SIZE_MAX, EINTR}, Step{2}, Step{0, EINTR}};
  ASSERT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
  EXPECT_EQ(line.text, "one");
  ASSERT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
  EXPECT_EQ(line.text, "two");
  ASSERT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
  EXPECT_TRUE(line.atEnd);
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(SplitTransferTest, AFailedReadMovesPastWhatItRead) {
  const std::unique_ptr<File> file = OpenRecords();
  DosError error = -1;
  // A device error that read nothing: the position moves past the record.
  calls_.reads = {Step{SIZE_MAX, EIO}};
  ReadRecord(*file, error);
  EXPECT_EQ(error, dos_error::kDeviceReadFault);
  // The failed read moved the position by a whole record to 10, so this one gives the second
  // record and not the first again.
  EXPECT_EQ(ReadRecord(*file, error), "BBBBBBBBBB");

  // Part of the record arrived: the position stays after those bytes.
  EXPECT_EQ(file->Seek(0), dos_error::kNone);
  calls_.reads = {Step{3}, Step{1}, Step{SIZE_MAX, EIO}};
  ReadRecord(*file, error);
  EXPECT_EQ(error, dos_error::kDeviceReadFault);
  // 3 + 1 bytes had arrived before the error, so the read starts at 4 and takes six A's and four
  // B's.
  EXPECT_EQ(ReadRecord(*file, error), "AAAAAABBBB");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(SplitTransferTest, WriteFailures) {
  const struct {
    std::deque<Step> script;
    DosError expected;
  } cases[] = {
      {{Step{3}, Step{0}}, dos_error::kDiskFull},  // the system takes no more
      {{Step{3}, Step{SIZE_MAX, ENOSPC}}, dos_error::kDiskFull},
      {{Step{SIZE_MAX, EDQUOT}}, dos_error::kDiskFull},
      {{Step{SIZE_MAX, EFBIG}}, dos_error::kDiskFull},
      {{Step{SIZE_MAX, EIO}}, dos_error::kDeviceWriteFault},
      {{Step{SIZE_MAX, EROFS}}, dos_error::kWriteProtected},
  };
  const std::unique_ptr<File> file = OpenRecords();
  for (const auto& c : cases) {
    // A failing call uses up all steps of its script, so each of the three writers gets a copy of
    // its own. They must all give the same code for the same failure.
    calls_.writes = c.script;
    EXPECT_EQ(WriteText(*file, "xxxxxxxxxx"), c.expected);
    calls_.writes = c.script;
    EXPECT_EQ(file->WriteLine("line"), c.expected);
    calls_.writes = c.script;
    EXPECT_EQ(fakeHost_.console.Write("console text"), c.expected);
  }
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

/// Stores text over the bytes that stand there now, as the editors do;
/// the record ends with the text unless recordEnd says otherwise.
DosError StoreText(File& file, std::uint64_t position, std::string_view text, std::string_view replaced,
                   std::uint64_t recordEnd = 0) {
  // text and replaced must be equally long, since one size is passed for both. With recordEnd left
  // at 0 the record ends where the text does: ten bytes at position 10 give 20. A smaller
  // recordEnd than that has no effect.
  return file.Store(position, reinterpret_cast<const std::uint8_t*>(text.data()),
                    reinterpret_cast<const std::uint8_t*>(replaced.data()), text.size(),
                    std::max(recordEnd, position + text.size()));
}

TEST_F(SplitTransferTest, AStoreOfAFileThatCannotBeMappedIsPutBackWhenItFailsPartWay) {
  const std::unique_ptr<File> file = OpenRecords();
  calls_.refuseMapping = true;
  // Without a mapping the store has to write: four b's go in, then the disk is full. The script is
  // empty after that, so the old bytes can be written back.
  calls_.writes = {Step{4}, Step{SIZE_MAX, ENOSPC}};
  EXPECT_EQ(StoreText(*file, 10, "bbbbbbbbbb", "BBBBBBBBBB"), dos_error::kDiskFull);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "AAAAAAAAAABBBBBBBBBBCCCCCCCCCC");
  EXPECT_EQ(StoreText(*file, 20, "cc", "CC"), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "AAAAAAAAAABBBBBBBBBBccCCCCCCCC");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(SplitTransferTest, AStoreOfARegularFileGoesThroughTheMapping) {
  const std::unique_ptr<File> file = OpenRecords();
  // No write of the system is made, so none can fail.
  calls_.writes = {Step{SIZE_MAX, ENOSPC}};
  EXPECT_EQ(StoreText(*file, 10, "bbbbbbbbbb", "BBBBBBBBBB"), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "AAAAAAAAAAbbbbbbbbbbCCCCCCCCCC");
  EXPECT_EQ(calls_.writes.size(), 1u);
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(PosixHostTest, AStoreNeverGrowsAFileThatWasCutShort) {
  constexpr std::size_t kPage = 4096;
  const std::string original(3 * kPage, 'a');
  WriteFileBytes(dir_ / "hdr.dat", original);
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite("hdr.dat", file), dos_error::kNone);
  EXPECT_EQ(StoreText(*file, 10, "XYZ", "aaa"), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "hdr.dat"), std::string(original).replace(10, 3, "XYZ"));

  // Another process cuts the file inside its second page. A store that
  // crosses into the page past the end faults there: the record is gone,
  // and the bytes that went in before the fault are put back.
  ASSERT_EQ(truncate((dir_ / "hdr.dat").c_str(), kPage + 3), 0);
  // The file now ends at 4099. Ten bytes from 8187 put five into the rest of the second page, and
  // the sixth, at 8192, faults in the third.
  EXPECT_EQ(StoreText(*file, 2 * kPage - 5, "0123456789", "aaaaaaaaaa"), dos_error::kNone);
  // A store past the end inside the last page is taken back, one in a
  // later page faults; neither is an error.
  EXPECT_EQ(StoreText(*file, kPage + 10, "dropped", "aaaaaaa"), dos_error::kNone);
  EXPECT_EQ(StoreText(*file, 2 * kPage + 10, "gone", "aaaa"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // The file must have the length of the cut, 4099 bytes, with the first store at offset 10 still
  // in it: none of the later stores may make it longer or change it.
  std::string expected = original.substr(0, kPage + 3);
  expected.replace(10, 3, "XYZ");
  EXPECT_EQ(ReadFileText(dir_ / "hdr.dat"), expected);
}

TEST_F(PosixHostTest, AStoreCutByTheEndOfTheFileIsPutBack) {
  constexpr std::size_t kPage = 4096;
  WriteFileBytes(dir_ / "hdr.dat", std::string(2 * kPage, 'a'));
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite("hdr.dat", file), dos_error::kNone);
  EXPECT_EQ(StoreText(*file, 0, "b", "a"), dos_error::kNone);
  // Leaves 4093 bytes. The store at 4090 then has three bytes inside the file, three up to the
  // page's end at 4096 and four in the page that faults.
  ASSERT_EQ(truncate((dir_ / "hdr.dat").c_str(), kPage - 3), 0);
  // Three bytes land inside the file, three past its end in the same page,
  // then the next page faults.
  EXPECT_EQ(StoreText(*file, kPage - 6, "0123456789", "aaaaaaaaaa"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // One b and 4092 a's make up the 4093 bytes: the three that had landed inside the file are a's
  // again.
  EXPECT_EQ(ReadFileText(dir_ / "hdr.dat"), "b" + std::string(kPage - 4, 'a'));
}

TEST_F(SplitTransferTest, AStoreThatFaultsInsideTheFileIsADeviceErrorAndIsPutBack) {
  constexpr std::size_t kPage = 4096;
  WriteFileBytes(dir_ / "hdr.dat", std::string(3 * kPage, 'a'));
  WriteFileBytes(dir_ / "short.dat", std::string(kPage, 'a'));
  const int shorter = open((dir_ / "short.dat").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(shorter, 0);
  // The mapping now shows a file of one page, while hdr.dat, whose length the host sees, has
  // three. The store at 4093 puts in three bytes and faults at 4096, well inside hdr.dat. That is
  // a device error, whereas a fault past the end of a file that was cut is none.
  calls_.mapInstead = shorter;
  std::unique_ptr<File> file;
  ASSERT_EQ(fakeHost_.files.OpenReadWrite("hdr.dat", file), dos_error::kNone);
  EXPECT_EQ(StoreText(*file, kPage - 3, "012345", "aaaaaa"), dos_error::kDeviceFault);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  close(shorter);
  // The bytes went into short.dat through the mapping, so this is where it shows that the three
  // were put back.
  EXPECT_EQ(ReadFileText(dir_ / "short.dat"), std::string(kPage, 'a'));
}

TEST_F(SplitTransferTest, AppendCutsTheMarkAcrossPieces) {
  // Read three bytes at a time, the two marks come with the second piece. The cut is at the first,
  // offset 4, so nothing of them is left before "more".
  WriteFileBytes(dir_ / "ra.log", "text\x1a\x1a");
  std::unique_ptr<File> file;
  ASSERT_EQ(fakeHost_.files.OpenAppend("ra.log", file), dos_error::kNone);
  EXPECT_EQ(file->WriteLine("more"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "ra.log"), "textmore\r\n");
}

TEST_F(SplitTransferTest, AFullDiskTakesBackThePartOfALine) {
  // The report, created new, and the system log, appended to.
  const std::string log = "> 04-Jan 23:59:59 RA01 An earlier entry\r\n";
  WriteFileBytes(dir_ / "RA.LOG", log);
  const struct {
    std::deque<Step> script;
    DosError expected;
  } cases[] = {
      {{Step{5}, Step{SIZE_MAX, ENOSPC}}, dos_error::kDiskFull},
      {{Step{3}, Step{4}, Step{0}}, dos_error::kDiskFull},  // the system takes no more
      {{Step{1}, Step{SIZE_MAX, EDQUOT}}, dos_error::kDiskFull},
      {{Step{9}, Step{SIZE_MAX, EIO}}, dos_error::kDeviceWriteFault},
      {{Step{SIZE_MAX, ENOSPC}}, dos_error::kDiskFull},  // nothing stored
  };
  for (const auto& c : cases) {
    std::unique_ptr<File> report;
    ASSERT_EQ(fakeHost_.files.Create("bbsdiag.txt", CreateMode::kTruncate, report), dos_error::kNone);
    std::unique_ptr<File> appended;
    ASSERT_EQ(fakeHost_.files.OpenAppend("ra.log", appended), dos_error::kNone);
    // The same script is played for both files. The report starts empty and the log has an entry
    // already, so a line taken back must return to the end of the last whole line and not to the
    // start or to the length at opening.
    for (File* file : {report.get(), appended.get()}) {
      EXPECT_EQ(file->WriteLine("Starting BBSDIAG program"), dos_error::kNone);
      // Set only now, so that the line before goes in whole. Nine bytes are the most that a script
      // here lets in before the failure.
      calls_.writes = c.script;
      EXPECT_EQ(file->WriteLine("Uploaded by = |Lou Draper|"), c.expected);
      // The next line follows the last whole one.
      EXPECT_EQ(file->WriteLine("End of run"), dos_error::kNone);
      EXPECT_EQ(file->Close(), dos_error::kNone);
    }
    EXPECT_EQ(ReadFileText(dir_ / "bbsdiag.txt"), "Starting BBSDIAG program\r\nEnd of run\r\n");
    EXPECT_EQ(ReadFileText(dir_ / "RA.LOG"), log + "Starting BBSDIAG program\r\nEnd of run\r\n");
    // Both lines were added to the log, so it gets its old contents back for the next case; the
    // report is emptied by its Create.
    WriteFileBytes(dir_ / "RA.LOG", log);
  }
}

TEST_F(SplitTransferTest, ALineCutShortStaysWhenAnotherWriterAppended) {
  const std::string log = "> 04-Jan 23:59:59 RA01 An earlier entry\r\n";
  const std::string other = "> 05-Jan 09:07:03 RA02 Another node\r\n";
  auto otherNodeAppends = [&] {
    const int fd = open((dir_ / "RA.LOG").c_str(), O_WRONLY | O_APPEND);
    // On failure ASSERT_EQ returns from the lambda alone, and it compiles here because the lambda
    // returns nothing.
    ASSERT_EQ(write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
    close(fd);
  };
  // Between the stored part and the failure, and between the open and the
  // write: either way the log is left as it is, the other node's line whole.
  const struct {
    bool beforeTheWrite;
    std::string after;
  } cases[] = {
      {false, log + "> 05-" + other},
      {true, log + other + "> 05-"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir_ / "RA.LOG", log);
    std::unique_ptr<File> file;
    ASSERT_EQ(fakeHost_.files.OpenAppend("ra.log", file), dos_error::kNone);
    if (c.beforeTheWrite) {
      otherNodeAppends();
      calls_.writes = {Step{5}, Step{SIZE_MAX, ENOSPC}};
    } else {
      // The step runs otherNodeAppends and then fails, so the other line arrives after five bytes
      // are stored and before the host learns of the failure.
      calls_.writes = {Step{5}, Step{SIZE_MAX, ENOSPC, otherNodeAppends}};
    }
    EXPECT_EQ(file->WriteLine("> 05-Jan 09:07:03 RA01 Area empty?"), dos_error::kDiskFull);
    EXPECT_EQ(file->Close(), dos_error::kNone);
    EXPECT_EQ(ReadFileText(dir_ / "RA.LOG"), c.after);
  }
}

/// A file whose first line goes on for length bytes of 'z' before its LF
/// and a second line; it counts the bytes it hands out and the largest
/// read asked of it. Writes go to the system.
class LongLineCalls : public doubles::ForwardingSystemCalls {
 public:
  explicit LongLineCalls(std::uint64_t length) : length_(length) {}

  // Every file read through this object has the same contents, since the descriptor is not looked
  // at; nothing of the 16 MiB has to be on disk.
  std::ptrdiff_t ReadAt(int, void* data, std::size_t size, std::int64_t offset) override {
    static constexpr std::string_view kTail = "\r\nnext\r\n";
    const auto at = static_cast<std::uint64_t>(offset);
    const std::uint64_t total = length_ + kTail.size();
    const std::size_t n = at >= total ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, total - at));
    auto* bytes = static_cast<char*>(data);
    for (std::size_t i = 0; i < n;) {
      if (at + i < length_) {
        // Fills as far as the request or the z's go in one step. When a read crosses the end of
        // the z's, the loop goes on byte by byte with kTail, where at + i - length_ is the index.
        const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(n - i, length_ - at - i));
        std::fill_n(bytes + i, run, 'z');
        i += run;
      } else {
        bytes[i] = kTail[at + i - length_];
        ++i;
      }
    }
    served += n;
    // Records the size asked for and not the bytes given, so an oversized request shows even at
    // the end of the file.
    largestRead = std::max(largestRead, size);
    return static_cast<std::ptrdiff_t>(n);
  }

  std::uint64_t served = 0;
  std::size_t largestRead = 0;

 private:
  std::uint64_t length_;
};

TEST_F(PosixHostTest, ALongLineIsReadInStretchesKeepingWhatItCanHold) {
  constexpr std::uint64_t kLength = 16 << 20;
  WriteFileBytes(dir_ / "DORINFO1.DEF", "");  // its bytes come from the fake
  LongLineCalls calls(kLength);
  PosixHost host(1, kNoParameters, calls);
  std::unique_ptr<File> file;
  ASSERT_EQ(host.files.OpenRead("dorinfo1.def", file), dos_error::kNone);
  TextLine line;
  std::uint64_t stretches = 0;
  while (!line.ended) {
    const std::uint64_t before = calls.served;
    // The same line goes in again each time. Its text stays at the first 255 bytes while the calls
    // work through the rest, and ended turns true with the line feed.
    ASSERT_EQ(file->ReadLine(255, line), dos_error::kNone);
    ++stretches;
    ASSERT_LE(calls.served - before, kLineReadStretch);
    ASSERT_LE(line.text.size(), 255u);
    // Ends the test if calls stop making progress, since ended would then never be set.
    ASSERT_LE(stretches, kLength);
  }
  EXPECT_GE(stretches, kLength / kLineReadStretch);
  EXPECT_EQ(line.text, std::string(255, 'z'));
  EXPECT_TRUE(line.cut);
  EXPECT_FALSE(line.atEnd);
  // What the reader holds stays small, however long the line.
  EXPECT_LE(line.text.capacity(), 1024u);
  EXPECT_LE(calls.largestRead, kLineReadStretch);
  // The read after the long line begins behind its line feed, although most of that line was not
  // kept.
  EXPECT_EQ(ReadWholeLine(*file, line, 255), dos_error::kNone);
  EXPECT_EQ(line.text, "next");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

// --- Console ---------------------------------------------------------------

TEST_F(PosixHostTest, ConsoleWriteToAClosedPipeIsAnError) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With the read end gone, a write to the pipe fails with EPIPE. It would also end the process by
  // SIGPIPE if that signal had its default action.
  close(ends[0]);
  {
    const Redirect output(STDOUT_FILENO, ends[1]);
    EXPECT_FALSE(host().console.IsTerminal());
    EXPECT_EQ(host().console.Write("text"), dos_error::kGeneralFailure);  // EPIPE, no signal
  }
  close(ends[1]);
}

TEST_F(PosixHostTest, ConsoleIsTerminalOnAPty) {
  const Pty pty;
  const Redirect output(STDOUT_FILENO, pty.slave);
  EXPECT_TRUE(host().console.IsTerminal());
  EXPECT_EQ(host().console.Write("shown"), dos_error::kNone);
}

std::vector<int> ReadKeys(Host& host, int count) {
  std::vector<int> keys;
  for (int i = 0; i < count; ++i) {
    // Starts at a value that the tests do not type, so a key that was not set shows. The keys are
    // collected as int, which makes a failure print numbers and not characters.
    std::uint8_t key = 99;
    EXPECT_EQ(host.console.ReadKey(key), dos_error::kNone);
    keys.push_back(key);
  }
  return keys;
}

TEST_F(PosixHostTest, ReadKeyFromAPipeTakesOneByte) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string typed = "y\x1b[11~\x03";
  ASSERT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // No write end is left after this, so the reads past the typed bytes meet the end of the input
  // and do not wait.
  close(ends[1]);
  const Redirect input(STDIN_FILENO, ends[0]);
  close(ends[0]);
  // From a pipe the seven bytes come one by one, the escape sequence included. The end of the
  // input is no error: it gives the key 0, again on the second try.
  EXPECT_EQ(ReadKeys(host(), 9), (std::vector<int>{'y', 27, '[', '1', '1', '~', 3, 0, 0}));
}

TEST_F(PosixHostTest, ReadKeyFromATerminal) {
  const Pty pty;
  termios before;
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ECHO);
  const Redirect input(STDIN_FILENO, pty.slave);
  const StrayKeys watchdog(pty.master);
  // Typed once the first key read has set the terminal up, as a person would.
  std::thread typist([&] {
    std::this_thread::sleep_for(100ms);
    // Three function keys in different forms, x, Ctrl-C, Enter and a lone ESC. On a terminal each
    // sequence counts as one key, 27, and its other bytes are dropped; x and 3 in between show
    // that nothing too much is taken.
    const std::string typed = "\x1b[11~" "x" "\x1bOP" "\x03" "\x1b[[A" "\r" "\x1b";
    EXPECT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  });
  const std::vector<int> keys = ReadKeys(host(), 6);
  typist.join();
  EXPECT_EQ(keys, (std::vector<int>{27, 'x', 27, 3, 27, 13}));
  // Nothing follows this ESC, so the reader has to settle on the key by itself. If it waited for
  // more, the watchdog would type into it after three seconds.
  EXPECT_EQ(ReadKeys(host(), 1), std::vector<int>{27});  // a lone ESC
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
  EXPECT_EQ(pty.Drain(100ms), "");  // nothing echoed
}

TEST_F(PosixHostTest, CtrlCWhileWaitingForAKey) {
  const Pty pty;
  termios before;
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  const Redirect input(STDIN_FILENO, pty.slave);
  const StrayKeys watchdog(pty.master);
  // The signal has to reach the very thread that waits for the key; sent to the process it could
  // be delivered to one of the helper threads and leave the wait undisturbed.
  const pthread_t reader = pthread_self();
  std::thread interrupter([reader] {
    // Leaves time to build the host and begin the wait before the signal comes.
    std::this_thread::sleep_for(100ms);
    pthread_kill(reader, SIGINT);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadKeys(host(), 1), std::vector<int>{3});
  interrupter.join();
  // The watchdog starts after three seconds, so less than two means that the signal ended the wait
  // and no typed key did.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(host().console.TakeBreak());  // handed over as the key
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
}

TEST_F(PosixHostTest, TakeBreakReportsEachCtrlCOnce) {
  // This call also builds the host, before SIGINT is raised. raise returns after the handler has
  // run, so the next call must see the break and, by taking it, clear it.
  EXPECT_FALSE(host().console.TakeBreak());
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_TRUE(host().console.TakeBreak());
  EXPECT_FALSE(host().console.TakeBreak());
}

/// How the child's cursor query went, as its exit code.
enum QueryOutcome { kNoAnswer = 200, kBadSettings, kTooSlow, kTooQuick };

/// Runs QueryCursorRow in a child process whose controlling terminal is
/// the pty (none when pty is null), while terminal(child) plays the
/// terminal, and returns the child's wait status; it exits with the row or
/// a QueryOutcome.
int QueryInChildStatus(const Pty* pty, const std::function<void(pid_t)>& terminal) {
  const pid_t child = fork();
  if (child == 0) {
    // Makes the child leader of a session without a terminal, the state in which TIOCSCTTY can
    // attach the pty. With pty null it stays without one.
    setsid();
    const rlimit noCore{0, 0};
    // SIGQUIT, which one test sends, would otherwise leave a core file.
    setrlimit(RLIMIT_CORE, &noCore);
    int tty = -1;
    if (pty != nullptr) {
      tty = open(pty->slaveName.c_str(), O_RDWR);
      ioctl(tty, TIOCSCTTY, 0);
    }
    termios before{};
    // Read before the host exists, so a change made by building the host would count as well.
    if (tty >= 0) tcgetattr(tty, &before);
    PosixHost host(1, kNoParameters);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> row = host.console.QueryCursorRow();
    const auto took = std::chrono::steady_clock::now() - start;
    termios after{};
    // Comes first, so settings that were not put back are reported even when the row was right.
    if (tty >= 0 && (tcgetattr(tty, &after) != 0 || !SameSettings(before, after))) _exit(kBadSettings);
    if (row) _exit(*row);
    // With a terminal, giving up before 400 ms means that the answer was hardly waited for.
    // Without one there is nobody to wait for, and a quick return is right; the upper limit holds
    // in both cases.
    if (pty != nullptr && took < 400ms) _exit(kTooQuick);
    if (took > 1500ms) _exit(kTooSlow);
    _exit(kNoAnswer);
  }
  // Has to run before waitpid: the child is waiting for this terminal's answer or signal, and
  // waiting for its end first would leave the query unanswered.
  terminal(child);
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

/// The child's exit code, as QueryInChildStatus tells it: the row, or a
/// QueryOutcome.
int QueryInChild(const Pty* pty, const std::function<void()>& terminal) {
  const int status = QueryInChildStatus(pty, [&](pid_t) { terminal(); });
  // A child ended by a signal gives -1, which is neither a row nor one of the outcomes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QueryCursorRow, ReadsTheReportFromTheTerminal) {
  const Pty pty;
  std::string asked;
  const int row = QueryInChild(&pty, [&] {
    // Waits for the question before answering. By then the child has switched echo off, so the
    // report is not echoed back to this side.
    asked = pty.ReadUntil("\x1b[6n", 2000ms);
    // Row 12, column 40; the query gives back the row alone.
    const std::string report = "\x1b[12;40R";
    EXPECT_EQ(write(pty.master, report.data(), report.size()), static_cast<ssize_t>(report.size()));
  });
  EXPECT_EQ(asked, "\x1b[6n");
  EXPECT_EQ(row, 12);
  EXPECT_EQ(pty.Drain(50ms), "");  // the answer was not echoed
}

TEST(QueryCursorRow, NothingWhenTheTerminalDoesNotAnswer) {
  const Pty pty;
  std::string asked;
  // kNoAnswer says more than that no row came: the settings were as before, and the wait took
  // between 400 and 1500 ms.
  EXPECT_EQ(QueryInChild(&pty, [&] { asked = pty.ReadUntil("\x1b[6n", 2000ms); }), kNoAnswer);
  EXPECT_EQ(asked, "\x1b[6n");
}

TEST(QueryCursorRow, NothingWithoutAControllingTerminal) {
  EXPECT_EQ(QueryInChild(nullptr, [] {}), kNoAnswer);
}

// While the question waits for its answer, echo and line editing are off;
// a signal that ends the program switches them on again first, and the
// program still ends by that signal.
TEST(QueryCursorRow, ASignalThatEndsTheProgramRestoresTheTerminal) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    const Pty pty;
    termios before;
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    termios during{};
    const int status = QueryInChildStatus(&pty, [&](pid_t child) {
      EXPECT_EQ(pty.ReadUntil("\x1b[6n", 2000ms), "\x1b[6n");
      // Read after the question has arrived and before the signal is sent, the time in which the
      // child has its own settings on the terminal.
      EXPECT_EQ(tcgetattr(pty.slave, &during), 0);
      kill(child, signal);
    });
    // Without this check the last one would also hold for a program that had not changed the
    // terminal at all.
    EXPECT_FALSE(SameSettings(before, during));
    // An exit code would not do, even if the terminal was restored: the parent has to see that
    // this very signal ended the child.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    termios after;
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
  }
}

}  // namespace
}  // namespace host
