// Descriptors, devices and links where the programs expect files. Started
// with a standard descriptor closed, no board file takes its place; a FIFO,
// a socket, a terminal or a block device in place of a board file is
// refused as a directory is, at once; another user's link is followed only
// to what that user owns; a drop file on a source that never ends takes no
// more memory than a line can hold, and a Ctrl-C stops its read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <stdexcept>

#include "diag/report.h"
#include "host/posix/posix_host.h"
#include "reliability/board.h"
#include "harness/board.h"
#include "harness/file_tree.h"
#include "harness/run_program.h"
#include "harness/special_files.h"
#include "harness/temp_dir.h"
#include "doubles/fixed_process.h"
#include "doubles/forwarding_system_calls.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kDiagConsole = "Processing the files data base\nResults will be placed in BBSDIAG.TXT\n";

/// The system log's times are the clock's; masked, two runs compare.
harness::Tree WithoutLogTimes(harness::Tree tree) {
  const auto log = tree.find(std::string(kLogEntry));
  if (log != tree.end()) {
    static const std::regex time("[0-9]{2}-[A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    const std::string text(log->second.bytes.begin(), log->second.bytes.end());
    const std::string masked = std::regex_replace(text, time, "DD-Mon HH:MM:SS");
    log->second.bytes.assign(masked.begin(), masked.end());
  }
  return tree;
}

struct Outcome {
  harness::RunResult result;
  harness::Tree tree;
};

/// Runs a program on a fresh small board, through the shell when
/// redirections are given ("<&-" closes the standard input).
Outcome RunOnBoard(Program program, const std::vector<std::string>& args, const std::string& input,
                   const std::string& redirections = {},
                   const std::function<void(const harness::BoardDir& board)>& prepare = nullptr) {
  const harness::Board board;
  WriteSmallBoard(board);
  if (prepare) prepare(board);
  std::string exe = ProgramPath(program);
  std::vector<std::string> shellArgs = args;
  if (!redirections.empty()) {
    shellArgs = {"-c", "exec \"$0\" \"$@\" " + redirections, exe};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    exe = "/bin/sh";
  }
  Outcome outcome;
  outcome.result =
      harness::RunProgram(exe, shellArgs, board.Environment(), board.WorkDir(), input, 10s);
  outcome.result.out = harness::MaskPlace(outcome.result.out);
  outcome.tree = WithoutLogTimes(board.Snapshot());
  return outcome;
}

// --- Closed standard descriptors ------------------------------------------

struct ClosedCase {
  std::string name;
  Program program;
  std::vector<std::string> args;
  std::string input;
  std::string redirections;
  bool outputClosed;
};

std::ostream& operator<<(std::ostream& out, const ClosedCase& c) { return out << c.name; }

class ClosedDescriptorTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptorTest, NoBoardFileTakesItsPlace) {
  const ClosedCase& c = GetParam();
  const Outcome closed = RunOnBoard(c.program, c.args, c.input, c.redirections);
  if (!c.outputClosed) {
    EXPECT_TRUE(harness::StopLineFits(ProgramName(c.program), closed.result.out, closed.result.err));
    // As with the descriptors open; a closed input is one that has ended.
    const std::string input = c.redirections.find("<&-") == std::string::npos ? c.input : "";
    const Outcome open = RunOnBoard(c.program, c.args, input);
    EXPECT_EQ(closed.result.out, open.result.out);
    EXPECT_EQ(closed.result.exitCode, open.result.exitCode);
    EXPECT_TRUE(harness::TreesEqual(open.tree, closed.tree));
    return;
  }
  // Its first console write fails as on a closed descriptor: error 31.
  EXPECT_EQ(closed.result.out, "");
  EXPECT_EQ(closed.result.exitCode, 31);
  if (!harness::UnderWine() && c.redirections.find("2>&-") == std::string::npos) {
    EXPECT_EQ(closed.result.err, std::string(ProgramName(c.program)) + ": console output: Bad file descriptor (error 31)\n");
  }
  const harness::Board untouched;
  WriteSmallBoard(untouched);
  harness::Tree expected = untouched.Snapshot();
  if (c.program == Program::kBbsdiag) {
    // The report is begun before the first console line.
    std::vector<std::string> report = ExpectedReport();
    report.resize(8);
    expected[std::string(kReportEntry)] = harness::TreeEntry::File(DosLines(report));
  }
  EXPECT_TRUE(harness::TreesEqual(expected, closed.tree));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ClosedDescriptorTest,
    ::testing::Values(ClosedCase{"bbsdiag_output", Program::kBbsdiag, {}, "", ">&-", true},
                      ClosedCase{"bbsdiag_all", Program::kBbsdiag, {}, "", "<&- >&- 2>&-", true},
                      ClosedCase{"bbsdiag_input_and_error", Program::kBbsdiag, {}, "", "<&- 2>&-", false},
                      ClosedCase{"ownertag_output", Program::kOwnertag, {}, "", ">&-", true},
                      ClosedCase{"ownertag_input_and_error", Program::kOwnertag, {}, "", "<&- 2>&-", false},
                      ClosedCase{"tag_wipe_output", Program::kTagWipe, {"/ALL"}, "y", ">&-", true},
                      ClosedCase{"tag_wipe_input", Program::kTagWipe, {"/ALL"}, "y", "<&-", false}),
    [](const ::testing::TestParamInfo<ClosedCase>& info) { return info.param.name; });

// --- Devices in place of board files ----------------------------------------

enum class Device { kFifo, kSocket, kTerminal, kBlock };

std::string_view DeviceName(Device device) {
  switch (device) {
    case Device::kFifo: return "fifo";
    case Device::kSocket: return "socket";
    case Device::kTerminal: return "terminal";
    case Device::kBlock: return "block_device";
  }
  return "?";
}

/// A pseudo terminal whose other side nobody types on.
class Terminal {
 public:
  Terminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
    name_ = ptsname(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() { close(master_); }
  const std::string& name() const { return name_; }

 private:
  int master_;
  std::string name_;
};

void MakeDevice(Device device, const std::string& path, const Terminal& terminal, const harness::LoopDevice* block) {
  fs::remove_all(path);
  switch (device) {
    case Device::kFifo:
      if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path);
      break;
    case Device::kSocket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
      path.copy(address.sun_path, path.size());
      const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      close(fd);
      if (bound != 0) throw std::runtime_error("bind " + path);
      break;
    }
    case Device::kTerminal:
      fs::create_symlink(terminal.name(), path);
      break;
    case Device::kBlock:
      block->MakeNode(path);
      break;
  }
}

struct BoardFile {
  std::string entry;  ///< below the board's root
  std::vector<Program> programs;
};

struct DeviceCase {
  BoardFile file;
  Device device;
};

std::ostream& operator<<(std::ostream& out, const DeviceCase& c) {
  return out << c.file.entry << " as a " << DeviceName(c.device);
}

class DeviceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceTest, RefusedLikeADirectory) {
  const DeviceCase& c = GetParam();
  const Terminal terminal;
  // A loop device over a file, whose bytes show any write.
  const harness::TempDir backing;
  const boardgen::Bytes disk(65536, 0xB5);
  std::unique_ptr<harness::LoopDevice> block;
  if (c.device == Device::kBlock) {
    if (const std::string why = harness::WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
    harness::WriteFileBytes(backing / "disk.img", disk);
    std::string whyNot;
    block = harness::LoopDevice::Attach(backing / "disk.img", whyNot);
    if (!block) GTEST_SKIP() << whyNot;
  }
  for (const Program program : c.file.programs) {
    SCOPED_TRACE(ProgramName(program));
    const std::vector<std::string> args =
        program == Program::kTagWipe ? std::vector<std::string>{"/ALL"} : std::vector<std::string>{};
    const std::string input = program == Program::kTagWipe ? "y" : "";
    Outcome directory = RunOnBoard(program, args, input, {}, [&](const harness::BoardDir& board) {
      fs::remove(board.HostPath(c.file.entry));
      fs::create_directories(board.HostPath(c.file.entry));
    });
    Outcome device = RunOnBoard(program, args, input, {}, [&](const harness::BoardDir& board) {
      MakeDevice(c.device, board.HostPath(c.file.entry), terminal, block.get());
    });
    EXPECT_TRUE(harness::StopLineFits(ProgramName(program), device.result.out, device.result.err));
    EXPECT_EQ(device.result.out, directory.result.out);
    EXPECT_EQ(device.result.exitCode, directory.result.exitCode);
    directory.tree.erase(c.file.entry);
    device.tree.erase(c.file.entry);
    EXPECT_TRUE(harness::TreesEqual(directory.tree, device.tree));
  }
  if (block) {
    block.reset();
    EXPECT_TRUE(harness::BytesEqual(disk, harness::ReadFileBytes(backing / "disk.img")));
  }
}

std::vector<DeviceCase> DeviceCases() {
  const std::vector<Program> all{Program::kOwnertag, Program::kTagWipe, Program::kBbsdiag};
  const BoardFile files[] = {
      {"d/RA/CONFIG.RA", all},
      {"d/RA/FILES.RA", all},
      {harness::BoardLayout().HeaderFileEntry(1), all},
      {"d/RA/MODEM.RA", {Program::kBbsdiag}},
      {"d/RA/DORINFO1.DEF", {Program::kBbsdiag}},
      {std::string(kReportEntry), {Program::kBbsdiag}},
      {std::string(kLogEntry), {Program::kBbsdiag}},
  };
  std::vector<DeviceCase> cases;
  for (const BoardFile& file : files) {
    for (const Device device : {Device::kFifo, Device::kSocket, Device::kTerminal, Device::kBlock}) {
      cases.push_back({file, device});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BoardFiles, DeviceTest, ::testing::ValuesIn(DeviceCases()),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) {
                           std::string name = info.param.file.entry.substr(info.param.file.entry.rfind('/') + 1) +
                                              "_" + std::string(DeviceName(info.param.device));
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// --- Links in place of board files ------------------------------------------

struct LinkCase {
  std::string id;
  std::string entry;  ///< the board's file or directory that a link takes the place of
  uid_t linkOwner;
  uid_t targetOwner;
  bool followed;
  std::vector<Program> programs;
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.id; }

class LinkTest : public ::testing::TestWithParam<LinkCase> {};

/// Every file at or below hostPath replaced by a directory, which an open
/// refuses as it refuses a link that it does not follow.
void ReplaceFilesByDirectories(const fs::path& hostPath) {
  if (fs::is_directory(hostPath)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(hostPath)) ReplaceFilesByDirectories(entry.path());
    return;
  }
  fs::remove(hostPath);
  fs::create_directory(hostPath);
}

/// The tree without entry and all below it.
harness::Tree Without(harness::Tree tree, const std::string& entry) {
  std::erase_if(tree, [&](const auto& item) { return item.first == entry || item.first.starts_with(entry + "/"); });
  return tree;
}

/// A board's tree with the link at entry read through: what away holds
/// as "target" stands at entry.
harness::Tree ReadThrough(harness::Tree tree, const std::string& entry, const harness::Tree& away) {
  tree.erase(entry);
  for (const auto& [path, item] : away) tree[entry + path.substr(std::string_view("target").size())] = item;
  return tree;
}

TEST_P(LinkTest, FollowedOnlyToWhatItsOwnerMayReach) {
  if (const std::string why = harness::WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
  const LinkCase& c = GetParam();
  for (const Program program : c.programs) {
    SCOPED_TRACE(ProgramName(program));
    const std::vector<std::string> args =
        program == Program::kTagWipe ? std::vector<std::string>{"/ALL"} : std::vector<std::string>{};
    const std::string input = program == Program::kTagWipe ? "y" : "";
    // The log and the report are made, so that the link has a target.
    const auto withEntry = [&](const harness::BoardDir& board) {
      if (!fs::exists(board.HostPath(c.entry))) board.Write(c.entry, std::string(kEarlierLogLine) + "\r\n");
    };
    // Followed, the link is the entry; else it is refused like a directory.
    const Outcome expected = RunOnBoard(program, args, input, {}, [&](const harness::BoardDir& board) {
      withEntry(board);
      if (!c.followed) ReplaceFilesByDirectories(board.HostPath(c.entry));
    });
    const harness::TempDir away;
    harness::Tree awayBefore;
    const Outcome linked = RunOnBoard(program, args, input, {}, [&](const harness::BoardDir& board) {
      withEntry(board);
      fs::rename(board.HostPath(c.entry), away / "target");
      harness::SetOwner(away / "target", c.targetOwner);
      fs::create_symlink(away / "target", board.HostPath(c.entry));
      harness::SetOwner(board.HostPath(c.entry), c.linkOwner);
      awayBefore = harness::Snapshot(away.path());
    });
    EXPECT_TRUE(harness::StopLineFits(ProgramName(program), linked.result.out, linked.result.err));
    EXPECT_EQ(linked.result.out, expected.result.out);
    EXPECT_EQ(linked.result.exitCode, expected.result.exitCode);
    const harness::Tree awayAfter = harness::Snapshot(away.path());
    if (c.followed) {
      EXPECT_TRUE(harness::TreesEqual(expected.tree, WithoutLogTimes(ReadThrough(linked.tree, c.entry, awayAfter))));
    } else {
      EXPECT_TRUE(harness::TreesEqual(awayBefore, awayAfter));
      EXPECT_TRUE(harness::TreesEqual(Without(expected.tree, c.entry), Without(linked.tree, c.entry)));
    }
  }
}

std::vector<LinkCase> LinkCases() {
  const std::vector<Program> all{Program::kOwnertag, Program::kTagWipe, Program::kBbsdiag};
  const std::vector<Program> bbsdiag{Program::kBbsdiag};
  const std::string header = harness::BoardLayout().HeaderFileEntry(1);
  const std::string headers = "d/RA/FDB/HDR";
  const std::string report(kReportEntry);
  const std::string log(kLogEntry);
  constexpr uid_t kRoot = 0;
  constexpr uid_t kOther = harness::kOtherUser;
  return {
      // Another user's link to a file of root's.
      {"header_file_to_roots", header, kOther, kRoot, false, all},
      {"header_directory_to_roots", headers, kOther, kRoot, false, all},
      {"report_to_roots", report, kOther, kRoot, false, bbsdiag},
      {"log_to_roots", log, kOther, kRoot, false, bbsdiag},
      // The sysop's own links, and another user's to what that user owns.
      {"header_file_roots_link", header, kRoot, kRoot, true, all},
      {"header_file_to_the_owners", header, kOther, kOther, true, all},
      {"header_directory_to_the_owners", headers, kOther, kOther, true, all},
      {"log_roots_link", log, kRoot, kOther, true, bbsdiag},
  };
}

INSTANTIATE_TEST_SUITE_P(BoardFiles, LinkTest, ::testing::ValuesIn(LinkCases()),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.id; });

// --- A drop file that never ends --------------------------------------------

/// The system's own transfers, with the standard output kept. Once the
/// character devices have handed out more than kInterruptAfter bytes, a
/// Ctrl-C arrives; at kGiveUpAfter they read as ended, so that a reader
/// that does not stop ends as a failed expectation instead of running for
/// ever.
class InterruptingCalls : public doubles::ForwardingSystemCalls {
 public:
  static constexpr std::uint64_t kInterruptAfter = 1 << 20;
  static constexpr std::uint64_t kGiveUpAfter = 64 << 20;

  std::ptrdiff_t ReadAt(int fd, void* data, std::size_t size, std::int64_t offset) override {
    struct stat status;
    if (inner_.Status(fd, status) != 0 || !S_ISCHR(status.st_mode)) return inner_.ReadAt(fd, data, size, offset);
    if (handedOut >= kGiveUpAfter) return 0;
    const std::ptrdiff_t n = inner_.ReadAt(fd, data, size, offset);
    if (n <= 0) return n;
    const bool crossing = handedOut <= kInterruptAfter && handedOut + static_cast<std::uint64_t>(n) > kInterruptAfter;
    handedOut += static_cast<std::uint64_t>(n);
    if (crossing) raise(SIGINT);
    return n;
  }
  std::ptrdiff_t Write(int fd, const void* data, std::size_t size) override {
    if (fd != STDOUT_FILENO) return inner_.Write(fd, data, size);
    console.append(static_cast<const char*>(data), size);
    return static_cast<std::ptrdiff_t>(size);
  }

  std::uint64_t handedOut = 0;
  std::string console;
};

TEST(EndlessDropFile, CtrlCStopsTheRead) {
  const harness::Board board;
  WriteSmallBoard(board);
  fs::remove(board.SystemDir() + "/DORINFO1.DEF");
  fs::create_symlink("/dev/zero", board.SystemDir() + "/DORINFO1.DEF");
  const harness::Tree before = board.Snapshot();
  char name[] = "bbsdiag";
  char* argv[] = {name, nullptr};
  InterruptingCalls calls;
  int exitCode = -1;
  {
    // The Linux host's console and Ctrl-C; the board's drive and RA.
    host::PosixHost posix(1, argv, calls);
    host::PosixFileSystem files(board.Drives(), "bbsdiag", calls);
    doubles::FixedProcess process;
    process.environment["RA"] = board.Layout().ra;
    host::Host host{files, posix.console, process};
    exitCode = diag::RunBbsdiag(host);
  }
  EXPECT_EQ(exitCode, 255);
  EXPECT_EQ(calls.console, "^C\n");
  // Noticed within one stretch of the line after the Ctrl-C, in the
  // start-up: no report was begun.
  EXPECT_LE(calls.handedOut, InterruptingCalls::kInterruptAfter + host::kLineReadStretch);
  EXPECT_TRUE(harness::TreesEqual(before, board.Snapshot()));
}

}  // namespace
}  // namespace reliability
