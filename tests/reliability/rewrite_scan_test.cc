// The editors' rewrite scan and the walks, run in-process on the real host
// with a test host above it that plays another node changing the header
// file between the scan's operations, or a Ctrl-C held at a chosen moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "diag/report.h"
#include "editors/blanking/tag_wipe.h"
#include "editors/filling/ownertag.h"
#include "host/posix_host.h"
#include "reliability/board.h"
#include "support/board.h"
#include "testing/fault_host.h"
#include "support/file_tree.h"
#include "support/records.h"
#include "support/special_files.h"

namespace reliability {
namespace {

using boardgen::Bytes;

constexpr std::size_t kRecord = 194;
const std::string kSysop(kSysopName);

/// Area 1 with the given uploaders, a vacant slot, area 3 with two blank
/// uploaders.
void WriteBoard(const support::Board& board, const std::vector<std::string>& uploaders) {
  boardgen::Area first{.name = "First", .path = "D:\\FILES\\", .entries = {}};
  for (std::size_t i = 0; i < uploaders.size(); ++i) {
    first.entries.push_back({"FILE" + std::to_string(i) + ".ZIP", static_cast<std::int32_t>(i), uploaders[i]});
  }
  const boardgen::Area third{.name = "Third", .path = "D:\\FILES\\", .entries = {{"A.ZIP", 1, ""}, {"B.ZIP", 2, ""}}};
  const boardgen::Config config{.systemName = std::string(kSystemName),
                                .sysopName = kSysop,
                                .logFileName = "RA.LOG",
                                .logStyle = 0,
                                .fileBasePath = std::string(kFileBasePath)};
  board.WriteBoard(config, {first, {}, third});
}

std::vector<std::string> Empty(std::size_t count) { return std::vector<std::string>(count, ""); }

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::vector<OperationRecord> operations;
};

using Prepare = std::function<void(FaultHost& host, const std::string& header)>;

/// Runs a program in-process on board; setUp is handed the test host and
/// the host path of area 1's header file.
Outcome RunInProcess(Program program, const support::BoardDir& board, const std::vector<std::string>& parameters,
            const Prepare& prepare, host::SystemCalls& calls = host::RealSystemCalls()) {
  host::PosixFileSystem real(board.Drives(), "program", calls);
  FaultHost host(real);
  host.SetEnvironment("RA", board.Layout().ra);
  host.SetParameters(parameters);
  if (prepare) prepare(host, board.HeaderFile(1));
  Outcome outcome;
  switch (program) {
    case Program::kOwnertag: outcome.exitCode = editors::filling::RunOwnertag(host); break;
    case Program::kTagWipe: outcome.exitCode = editors::blanking::RunTagWipe(host); break;
    case Program::kBbsdiag: outcome.exitCode = diag::RunBbsdiag(host); break;
  }
  outcome.console = host.output();
  outcome.operations = host.operations();
  return outcome;
}

/// Overwrites bytes of a host file in place, as another node would.
void Poke(const std::string& path, std::size_t at, const Bytes& bytes) {
  Bytes file = support::ReadFileBytes(path);
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(at));
  boardgen::WriteFile(path, file);
}

/// A read ahead of a header file, more than one record at once.
bool IsBlockRead(const OperationRecord& op) {
  return op.operation == FileOperation::kRead && op.size > kRecord && op.path.ends_with(".hdr");
}

class RewriteScanTest : public ::testing::Test {
 protected:
  Outcome Observe(Program program, const std::vector<std::string>& parameters, const Prepare& prepare = nullptr) {
    return RunInProcess(program, board_, parameters, prepare);
  }

  Bytes Header(std::size_t area) const { return support::ReadFileBytes(board_.HeaderFile(area)); }

  support::Board board_;
};

/// Every record of a header file with its Uploader filled, as ownertag
/// fills empty ones.
Bytes AllFilled(Bytes header, const std::string& name) {
  for (std::size_t record = 0; (record + 1) * kRecord <= header.size(); ++record) {
    header = support::WithUploader(header, record, name);
  }
  return header;
}

TEST_F(RewriteScanTest, RecordsAppendedWhileTheScanRunsAreReached) {
  // More records than one block holds, so the scan reads ahead twice.
  WriteBoard(board_, Empty(400));
  const Bytes original = Header(1);
  const Bytes appended = boardgen::HeaderFile({{"NEW1.ZIP", 1, ""}, {"NEW2.ZIP", 2, ""}});
  bool done = false;
  bool shortBlock = false;
  const Outcome outcome = Observe(Program::kOwnertag, {"/A:1"}, [&](FaultHost& host, const std::string& header) {
    host.AfterOperation([&shortBlock](const OperationRecord& op) {
      if (IsBlockRead(op)) shortBlock = op.done < op.size;
    });
    host.BeforeOperation([&, header](const OperationRecord& op) {
      // After the block that ends the file came back short, just before
      // the file's length is taken.
      if (done || !shortBlock || op.operation != FileOperation::kAtEnd) return;
      Bytes file = support::ReadFileBytes(header);
      file.insert(file.end(), appended.begin(), appended.end());
      boardgen::WriteFile(header, file);
      done = true;
    });
  });
  ASSERT_EQ(outcome.exitCode, 0);
  ASSERT_TRUE(done);
  Bytes expected = original;
  expected.insert(expected.end(), appended.begin(), appended.end());
  EXPECT_EQ(Header(1), AllFilled(expected, kSysop));
}

/// The system's own transfers, except that no read moves more than 1000
/// bytes, as a system may split a read that is not at the end.
class SplitReads : public host::SystemCalls {
 public:
  std::ptrdiff_t Read(int fd, void* data, std::size_t size) override {
    return ::read(fd, data, std::min<std::size_t>(size, 1000));
  }
  std::ptrdiff_t ReadAt(int fd, void* data, std::size_t size, std::int64_t offset) override {
    return ::pread(fd, data, std::min<std::size_t>(size, 1000), static_cast<off_t>(offset));
  }
  std::ptrdiff_t Write(int fd, const void* data, std::size_t size) override { return ::write(fd, data, size); }
  std::ptrdiff_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    return ::pwrite(fd, data, size, static_cast<off_t>(offset));
  }
};

TEST_F(RewriteScanTest, ReadsAheadThatTheSystemSplitsReachEveryRecord) {
  // Blocks that come back short in the middle of the file, most of them
  // in the middle of a record.
  std::vector<std::string> uploaders(400, "");
  for (std::size_t i = 0; i < uploaders.size(); i += 3) uploaders[i] = "Ann";
  WriteBoard(board_, uploaders);
  const Bytes original = Header(1);
  SplitReads calls;
  const Outcome outcome = RunInProcess(Program::kOwnertag, board_, {"/A:1"}, nullptr, calls);
  ASSERT_EQ(outcome.exitCode, 0);
  Bytes expected = original;
  for (std::size_t i = 0; i < uploaders.size(); ++i) {
    if (uploaders[i].empty()) expected = support::WithUploader(expected, i, kSysop);
  }
  EXPECT_EQ(Header(1), expected);
  EXPECT_EQ(outcome.console, RunInProcess(Program::kOwnertag, board_, {"/A:1"}, nullptr).console);
}

TEST_F(RewriteScanTest, TheRuleDecidesOnTheRecordAsItStandsJustBeforeTheWrite) {
  WriteBoard(board_, Empty(3));
  const Bytes original = Header(1);
  const Outcome outcome = Observe(Program::kOwnertag, {"/A:1"}, [&](FaultHost& host, const std::string& header) {
    host.AfterOperation([header, fired = false](const OperationRecord& op) mutable {
      if (fired || !IsBlockRead(op)) return;
      // Another node names the uploader of record 1 after the block read.
      Poke(header, kRecord + boardgen::header::kUploader.offset, {3, 'K', 'i', 'm'});
      fired = true;
    });
  });
  ASSERT_EQ(outcome.exitCode, 0);
  Bytes expected = support::WithUploader(original, 0, kSysop);
  expected = support::WithUploader(expected, 1, "Kim");
  expected = support::WithUploader(expected, 2, kSysop);
  EXPECT_EQ(Header(1), expected);
}

TEST_F(RewriteScanTest, OnlyTheChangedBytesOfTheUploaderGoBack) {
  WriteBoard(board_, Empty(3));
  const Bytes original = Header(1);
  const Bytes otherNode = {0x11, 0x22, 0x33, 0x44};
  const Outcome outcome = Observe(Program::kOwnertag, {"/A:1"}, [&](FaultHost& host, const std::string& header) {
    host.BeforeOperation([&, header](const OperationRecord& op) {
      if (op.operation != FileOperation::kWrite) return;
      // Between the scan's read of the record and its write, another node
      // changes the record's size and a byte it alone knows.
      const std::size_t record = op.position / kRecord;
      Poke(header, record * kRecord + 13, otherNode);
      Poke(header, record * kRecord + 150, {0x5A});
    });
  });
  ASSERT_EQ(outcome.exitCode, 0);
  Bytes expected = original;
  for (std::size_t record = 0; record < 3; ++record) {
    std::copy(otherNode.begin(), otherNode.end(), expected.begin() + static_cast<long>(record * kRecord + 13));
    expected[record * kRecord + 150] = 0x5A;
    expected = support::WithUploader(expected, record, kSysop);
  }
  EXPECT_EQ(Header(1), expected);
  for (const OperationRecord& op : outcome.operations) {
    if (op.operation == FileOperation::kWrite) {
      EXPECT_EQ(op.data, "\x0C" "Sam Operator");
    }
  }
}

TEST_F(RewriteScanTest, ADeviceInPlaceOfAHeaderFileGivesOneRecord) {
  WriteBoard(board_, Empty(1));
  std::filesystem::remove(board_.HeaderFile(1));
  std::filesystem::create_symlink("/dev/zero", board_.HeaderFile(1));
  std::size_t operations = 0;
  const Outcome outcome = Observe(Program::kOwnertag, {"/A:1"}, [&](FaultHost& host, const std::string&) {
    host.BeforeOperation([&operations](const OperationRecord&) {
      if (++operations > 1000) throw std::runtime_error("the scan of /dev/zero does not end");
    });
  });
  EXPECT_EQ(outcome.exitCode, 0);
  // It has no length: the end-of-file test after its first record is true.
  std::size_t writes = 0;
  for (const OperationRecord& op : outcome.operations) writes += op.operation == FileOperation::kWrite;
  EXPECT_EQ(writes, 1u);
}

struct UnchangedCase {
  Program program;
  std::vector<std::string> parameters;
  std::size_t writes;
};

TEST_F(RewriteScanTest, OnlyRecordsThatTheRuleChangedAreWritten) {
  const UnchangedCase cases[] = {
      // The empty fill name changes no byte.
      {Program::kOwnertag, {"/U:", "/A:1"}, 0},
      {Program::kTagWipe, {"/U:Nobody", "/A:1"}, 0},
      // Area 3's uploaders are blank already.
      {Program::kTagWipe, {"/A:3"}, 0},
      {Program::kTagWipe, {"/U:Ann", "/A:1"}, 1},
      {Program::kTagWipe, {"/A:1"}, 2},
  };
  for (const UnchangedCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << ProgramName(c.program) << " " << c.parameters[0]);
    const support::Board board;
    WriteBoard(board, {"", "Ann", "", "Kim"});
    const support::Tree before = board.Snapshot();
    const Outcome outcome = RunInProcess(c.program, board, c.parameters, nullptr);
    EXPECT_EQ(outcome.exitCode, 0);
    std::size_t writes = 0;
    for (const OperationRecord& op : outcome.operations) writes += op.operation == FileOperation::kWrite;
    EXPECT_EQ(writes, c.writes);
    if (c.writes == 0) {
      EXPECT_TRUE(support::TreesEqual(before, board.Snapshot()));
    }
  }
}

TEST_F(RewriteScanTest, ACtrlCIsNoticedBeforeTheNextRecordOfAScan) {
  WriteBoard(board_, Empty(6));
  const Bytes original = Header(1);
  std::size_t writes = 0;
  const Outcome outcome = Observe(Program::kOwnertag, {"/A:1"}, [&](FaultHost& host, const std::string&) {
    host.AfterOperation([&writes, &host](const OperationRecord& op) {
      if (op.operation == FileOperation::kWrite && ++writes == 2) host.HoldBreak();
    });
  });
  EXPECT_EQ(outcome.exitCode, 255);
  EXPECT_TRUE(outcome.console.ends_with("Processing Area : 1 with name : Sam Operator^C\n")) << outcome.console;
  Bytes expected = support::WithUploader(original, 0, kSysop);
  expected = support::WithUploader(expected, 1, kSysop);
  EXPECT_EQ(Header(1), expected);
}

TEST_F(RewriteScanTest, TheWalkReadsFilesRaAheadAndMeetsItsEndAsRecordByRecord) {
  // More areas than two blocks of FILES.RA hold; areas 1, 391 and 800 have
  // a header file, the others none. The last record is cut short, which
  // the walk meets as a read past the end.
  std::vector<boardgen::Area> areas;
  for (std::size_t n = 1; n <= 800; ++n) {
    const bool header = n == 1 || n == 391 || n == 800;
    areas.push_back({.name = "Area " + std::to_string(n), .path = "D:\\FILES\\",
                     .entries = {{"A.ZIP", 1, ""}}, .writeHeaderFile = header});
  }
  board_.WriteBoard({.systemName = std::string(kSystemName), .sysopName = kSysop, .logFileName = "RA.LOG",
                     .logStyle = 0, .fileBasePath = std::string(kFileBasePath)},
                    areas);
  const std::string filesRa = board_.SystemDir() + "/FILES.RA";
  Bytes files = support::ReadFileBytes(filesRa);
  files.resize(files.size() + 100, 0x41);
  boardgen::WriteFile(filesRa, files);

  const Outcome outcome = Observe(Program::kOwnertag, {});
  EXPECT_EQ(outcome.exitCode, 100);
  EXPECT_TRUE(outcome.console.find("Processing Area : 800 with name : Sam Operator\n") != std::string::npos);
  EXPECT_TRUE(support::MaskPlace(outcome.console).ends_with(RuntimeError(100)))
      << outcome.console.substr(outcome.console.size() - 200);
  for (std::size_t n : {1, 391, 800}) {
    EXPECT_EQ(Header(n), AllFilled(boardgen::HeaderFile({{"A.ZIP", 1, ""}}), kSysop)) << "area " << n;
  }
  std::size_t filesReads = 0;
  for (const OperationRecord& op : outcome.operations) {
    filesReads += op.operation == FileOperation::kRead && op.path.ends_with("files.ra");
  }
  // Three blocks, the cut record's block again, and the cut record itself.
  EXPECT_EQ(filesReads, 5u);
}

TEST_F(RewriteScanTest, ACtrlCIsNoticedBeforeTheNextAreaOfTheWalk) {
  WriteBoard(board_, Empty(2));
  std::size_t headerCloses = 0;
  const Outcome outcome = Observe(Program::kTagWipe, {"/ALL"}, [&](FaultHost& host, const std::string&) {
    host.SetKeys("y");
    host.AfterOperation([&headerCloses, &host](const OperationRecord& op) {
      // Held once area 1's header file is done. The second record of
      // FILES.RA is a vacant slot: nothing is written to the console
      // before the third area's status.
      const bool header = op.path.find(".hdr") != std::string::npos || op.path.find(".HDR") != std::string::npos;
      if (header && op.operation == FileOperation::kClose && ++headerCloses == 1) host.HoldBreak();
    });
  });
  EXPECT_EQ(outcome.exitCode, 255);
  EXPECT_EQ(headerCloses, 1u);
  EXPECT_TRUE(outcome.console.ends_with("Blanking names  : ALL.^C\n")) << outcome.console;
}

TEST_F(RewriteScanTest, ACtrlCIsNoticedDuringBbsdiagsWalk) {
  WriteSmallBoard(board_);
  const Outcome outcome = Observe(Program::kBbsdiag, {}, [](FaultHost& host, const std::string&) {
    host.AfterOperation([&host](const OperationRecord& op) {
      if (op.operation == FileOperation::kRead && op.size == kRecord) host.HoldBreak();
    });
  });
  EXPECT_EQ(outcome.exitCode, 255);
  EXPECT_EQ(outcome.console, "Processing the files data base\nResults will be placed in BBSDIAG.TXT\n^C\n");
  std::size_t headerReads = 0;
  for (const OperationRecord& op : outcome.operations) {
    headerReads += op.operation == FileOperation::kRead && op.size == kRecord;
  }
  EXPECT_EQ(headerReads, 1u);
}

/// Gives a directory the modification time of a moment long gone, as
/// touch -r, rsync -t or tar put one back.
void PutModifiedBack(const std::string& hostPath) {
  const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
  if (utimensat(AT_FDCWD, hostPath.c_str(), times, 0) != 0) throw std::runtime_error("utimensat " + hostPath);
}

TEST_F(RewriteScanTest, AChangeWithTheModificationTimePutBackIsSeenByTheNextArea) {
  const std::string fileBase = board_.HostPath("d/RA/FDB");
  const std::string headers = fileBase + "/HDR";
  const struct {
    std::string change;
    std::function<void()> act;
    std::function<void(support::Tree&)> expect;
  } cases[] = {
      // The editors spell the directory hdr: the exact spelling wins.
      {"a directory hdr made beside HDR",
       [&] {
         support::LetChangeTimeMove(fileBase);
         boardgen::WriteFile(fileBase + "/hdr/fdb3.hdr", Header(3));
         PutModifiedBack(fileBase);
       },
       [&](support::Tree& tree) {
         tree["d/RA/FDB/hdr"] = support::TreeEntry::Directory();
         tree["d/RA/FDB/hdr/fdb3.hdr"] = support::TreeEntry::File(AllFilled(Header(3), kSysop));
       }},
      // No header file: the area is passed over.
      {"area 3's header file removed",
       [&] {
         support::LetChangeTimeMove(headers);
         std::filesystem::remove(board_.HeaderFile(3));
         PutModifiedBack(headers);
       },
       [&](support::Tree& tree) { tree.erase(board_.HeaderFileEntry(3)); }},
  };
  WriteBoard(board_, Empty(2));
  const Outcome untouched = Observe(Program::kOwnertag, {});
  ASSERT_EQ(untouched.exitCode, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    std::filesystem::remove_all(fileBase);
    WriteBoard(board_, Empty(2));
    // Settled long ago, so that the lookups keep their listings.
    for (const std::string& directory : {board_.HostPath("d"), board_.SystemDir(), fileBase, headers}) {
      PutModifiedBack(directory);
    }
    support::Tree expected = board_.Snapshot();
    expected[board_.HeaderFileEntry(1)] = support::TreeEntry::File(AllFilled(Header(1), kSysop));
    const Outcome outcome = Observe(Program::kOwnertag, {}, [&](FaultHost& host, const std::string&) {
      // Once area 1 is done, before area 3 is looked up.
      host.AfterOperation([&](const OperationRecord& op) {
        if (op.operation == FileOperation::kClose && op.path.ends_with("fdb1.hdr")) c.act();
      });
    });
    c.expect(expected);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, untouched.console);
    EXPECT_TRUE(support::TreesEqual(expected, board_.Snapshot()));
  }
}

}  // namespace
}  // namespace reliability
