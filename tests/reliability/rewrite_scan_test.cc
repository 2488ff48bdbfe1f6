// The editors' rewrite scan and the walks, run in-process on the real host
// with a test host above it that plays another node changing the header
// file between the scan's operations, or a Ctrl-C held at a chosen moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "diag/report.h"
#include "editors/blanking/tag_wipe.h"
#include "editors/filling/ownertag.h"
#include "host/posix/posix_host.h"
#include "reliability/board.h"
#include "harness/board.h"
#include "doubles/fault_host.h"
#include "doubles/forwarding_system_calls.h"
#include "harness/file_tree.h"
#include "harness/records.h"
#include "harness/special_files.h"

namespace reliability {
namespace {

using boardgen::Bytes;

constexpr std::size_t kRecord = 194;
const std::string kSysop(kSysopName);

/// Area 1 with the given uploaders, a vacant slot, area 3 with two blank
/// uploaders.
void WriteBoard(const harness::Board& board, const std::vector<std::string>& uploaders) {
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
Outcome RunInProcess(Program program, const harness::BoardDir& board, const std::vector<std::string>& parameters,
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
  Bytes file = harness::ReadFileBytes(path);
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

  Bytes Header(std::size_t area) const { return harness::ReadFileBytes(board_.HeaderFile(area)); }

  harness::Board board_;
};

/// Every record of a header file with its Uploader filled, as ownertag
/// fills empty ones.
Bytes AllFilled(Bytes header, const std::string& name) {
  for (std::size_t record = 0; (record + 1) * kRecord <= header.size(); ++record) {
    header = harness::WithUploader(header, record, name);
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
      Bytes file = harness::ReadFileBytes(header);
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
class SplitReads : public doubles::ForwardingSystemCalls {
 public:
  std::ptrdiff_t Read(int fd, void* data, std::size_t size) override {
    return inner_.Read(fd, data, std::min<std::size_t>(size, 1000));
  }
  std::ptrdiff_t ReadAt(int fd, void* data, std::size_t size, std::int64_t offset) override {
    return inner_.ReadAt(fd, data, std::min<std::size_t>(size, 1000), offset);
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
    if (uploaders[i].empty()) expected = harness::WithUploader(expected, i, kSysop);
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
  Bytes expected = harness::WithUploader(original, 0, kSysop);
  expected = harness::WithUploader(expected, 1, "Kim");
  expected = harness::WithUploader(expected, 2, kSysop);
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
    expected = harness::WithUploader(expected, record, kSysop);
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
    const harness::Board board;
    WriteBoard(board, {"", "Ann", "", "Kim"});
    const harness::Tree before = board.Snapshot();
    const Outcome outcome = RunInProcess(c.program, board, c.parameters, nullptr);
    EXPECT_EQ(outcome.exitCode, 0);
    std::size_t writes = 0;
    for (const OperationRecord& op : outcome.operations) writes += op.operation == FileOperation::kWrite;
    EXPECT_EQ(writes, c.writes);
    if (c.writes == 0) {
      EXPECT_TRUE(harness::TreesEqual(before, board.Snapshot()));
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
  Bytes expected = harness::WithUploader(original, 0, kSysop);
  expected = harness::WithUploader(expected, 1, kSysop);
  EXPECT_EQ(Header(1), expected);
}

TEST_F(RewriteScanTest, TheWalkReadsFilesRaAheadAndMeetsItsEndAsRecordByRecord) {
  // More areas than two blocks of FILES.RA hold; areas 1, 391 and 800 are
  // in use, the others vacant slots. The last record is cut short, which
  // the walk meets as a read past the end.
  std::vector<boardgen::Area> areas;
  for (std::size_t n = 1; n <= 800; ++n) {
    const bool used = n == 1 || n == 391 || n == 800;
    areas.push_back({.name = used ? "Area " + std::to_string(n) : "", .path = "D:\\FILES\\",
                     .entries = {{"A.ZIP", 1, ""}}, .writeHeaderFile = used});
  }
  board_.WriteBoard({.systemName = std::string(kSystemName), .sysopName = kSysop, .logFileName = "RA.LOG",
                     .logStyle = 0, .fileBasePath = std::string(kFileBasePath)},
                    areas);
  const std::string filesRa = board_.SystemDir() + "/FILES.RA";
  Bytes files = harness::ReadFileBytes(filesRa);
  files.resize(files.size() + 100, 0x41);
  boardgen::WriteFile(filesRa, files);

  const Outcome outcome = Observe(Program::kOwnertag, {});
  EXPECT_EQ(outcome.exitCode, 100);
  EXPECT_TRUE(outcome.console.find("Processing Area : 800 with name : Sam Operator\n") != std::string::npos);
  EXPECT_TRUE(harness::MaskPlace(outcome.console).ends_with(RuntimeError(100)))
      << outcome.console.substr(outcome.console.size() - 200);
  for (std::size_t n : {1, 391, 800}) {
    EXPECT_EQ(Header(n), AllFilled(boardgen::HeaderFile({{"A.ZIP", 1, ""}}), kSysop)) << "area " << n;
  }
  std::size_t filesReads = 0;
  for (const OperationRecord& op : outcome.operations) {
    filesReads += op.operation == FileOperation::kRead && op.path.ends_with("files.ra");
  }
  // After an area in use, what lies ahead is read afresh: a few records,
  // then whole blocks over the vacant slots. Blocks at records 0, 1, 9,
  // 391, 399 and 789, the block after area 800, which holds only the cut
  // record, and the cut record itself.
  EXPECT_EQ(filesReads, 8u);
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


/// A record read that brings all of record index.
bool HoldsRecord(const OperationRecord& op, std::size_t index) {
  return op.operation == FileOperation::kRead && op.path.ends_with(".hdr") && op.position <= index * kRecord &&
         op.position + op.done >= (index + 1) * kRecord;
}

struct LastWholeRecordCase {
  std::size_t records;
  std::size_t named;  ///< the last whole record of the block that holds it
};

TEST_F(RewriteScanTest, TheLastWholeRecordOfABlockIsDecidedOnTheRecordAsItStandsJustBeforeTheWrite) {
  const LastWholeRecordCase cases[] = {
      // The file's last record.
      {3, 2},
      // The last record of the first of two blocks.
      {400, 336},
  };
  for (const LastWholeRecordCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.records << " records, record " << c.named);
    const harness::Board board;
    WriteBoard(board, Empty(c.records));
    const Bytes original = harness::ReadFileBytes(board.HeaderFile(1));
    bool named = false;
    const Prepare nameIt = [&](FaultHost& host, const std::string& header) {
      host.AfterOperation([&, header](const OperationRecord& op) {
        if (named || !IsBlockRead(op) || !HoldsRecord(op, c.named)) return;
        // Another node names the uploader after the read ahead that holds it.
        Poke(header, c.named * kRecord + boardgen::header::kUploader.offset, {3, 'K', 'i', 'm'});
        named = true;
      });
    };
    const Outcome outcome = RunInProcess(Program::kOwnertag, board, {"/A:1"}, nameIt);
    ASSERT_EQ(outcome.exitCode, 0);
    ASSERT_TRUE(named);
    Bytes expected = original;
    for (std::size_t record = 0; record < c.records; ++record) {
      expected = harness::WithUploader(expected, record, record == c.named ? "Kim" : kSysop);
    }
    EXPECT_EQ(harness::ReadFileBytes(board.HeaderFile(1)), expected);
  }
}

struct FailedReadsCase {
  std::string name;
  std::size_t records;
  /// The records whose first read fails: the read ahead that starts there,
  /// or the record's own read.
  std::vector<std::size_t> failing;
  /// The records before this one are filled, no later one.
  std::size_t filled;
};

TEST_F(RewriteScanTest, AfterAFailedReadNoLaterRecordOfTheFileIsWritten) {
  const FailedReadsCase cases[] = {
      {"the read of a record to change", 3, {1}, 1},
      // The block's records are read one by one, and one of them fails too,
      // as on a device that is going bad.
      {"a block, then a record of its stretch", 3, {0, 1}, 1},
      {"the second block, then a record of its stretch", 400, {337, 338}, 338},
  };
  for (const FailedReadsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const harness::Board board;
    WriteBoard(board, Empty(c.records));
    const Bytes original = harness::ReadFileBytes(board.HeaderFile(1));
    std::vector<std::size_t> failed;
    const Outcome outcome = RunInProcess(Program::kOwnertag, board, {"/A:1"}, [&](FaultHost& host, const std::string&) {
      host.BeforeOperation([&](const OperationRecord& op) {
        if (op.operation != FileOperation::kRead || !op.path.ends_with(".hdr") || op.position % kRecord != 0) return;
        const std::size_t record = op.position / kRecord;
        if (std::ranges::find(c.failing, record) == c.failing.end()) return;
        if (std::ranges::find(failed, record) != failed.end()) return;
        // Fails the read that begins now.
        host.FailOperation(host.operations().size(), host::dos_error::kDeviceReadFault);
        failed.push_back(record);
      });
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(failed, c.failing);
    Bytes expected = original;
    for (std::size_t record = 0; record < c.filled; ++record) {
      expected = harness::WithUploader(expected, record, kSysop);
    }
    EXPECT_EQ(harness::ReadFileBytes(board.HeaderFile(1)), expected);
  }
}

TEST_F(RewriteScanTest, AFileCutAtAPageBoundaryUnderAStoreEndsThereWithoutAnError) {
  constexpr std::size_t kPage = 4096;
  // Record 21's Uploader starts at the last byte of the first page.
  WriteBoard(board_, Empty(30));
  const Bytes original = Header(1);
  bool cut = false;
  const Outcome outcome = Observe(Program::kOwnertag, {"/A:1"}, [&](FaultHost& host, const std::string& header) {
    host.BeforeOperation([&, header](const OperationRecord& op) {
      if (cut || op.operation != FileOperation::kWrite || op.position >= kPage ||
          op.position + op.data.size() <= kPage) {
        return;
      }
      // Another node cuts the file at the page boundary inside the store.
      std::filesystem::resize_file(header, kPage);
      cut = true;
    });
  });
  ASSERT_TRUE(cut);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.console.ends_with("Processing Area : 1 with name : Sam Operator\n")) << outcome.console;
  // The record cut in two is as it was; the file keeps its new length.
  Bytes expected = original;
  for (std::size_t record = 0; record < 21; ++record) expected = harness::WithUploader(expected, record, kSysop);
  expected.resize(kPage);
  EXPECT_EQ(Header(1), expected);
}

/// The fresh read of a record that the rule changes, on its own.
bool IsRecordRead(const OperationRecord& op) {
  return op.operation == FileOperation::kRead && op.size == kRecord && op.path.ends_with(".hdr");
}

constexpr std::size_t kUploaderAt = boardgen::header::kUploader.offset;

TEST_F(RewriteScanTest, TheWholeNewNameIsStoredWhateverTheRecordReadHeld) {
  // Record 0's uploader is empty, and the byte behind it where "Lou
  // Draper" ends holds "r" already. Just after the fresh read another
  // node writes the record whole, with a name whose last letter differs.
  WriteBoard(board_, Empty(1));
  Poke(board_.HeaderFile(1), kUploaderAt + 10, {'r'});
  const Bytes otherNode = harness::WithUploader(Header(1), 0, "Rex Sandox");
  const Outcome outcome =
      Observe(Program::kOwnertag, {"/U:Lou_Draper", "/A:1"}, [&](FaultHost& host, const std::string& header) {
        host.AfterOperation([&otherNode, header](const OperationRecord& op) {
          if (IsRecordRead(op)) boardgen::WriteFile(header, otherNode);
        });
      });
  ASSERT_EQ(outcome.exitCode, 0);
  // Not "Lou Drapex": the other node's record with the tool's whole name.
  EXPECT_EQ(Header(1), harness::WithUploader(otherNode, 0, "Lou Draper"));
  for (const OperationRecord& op : outcome.operations) {
    if (op.operation == FileOperation::kWrite) {
      EXPECT_EQ(op.data, "\x0A" "Lou Draper");
    }
  }
}

/// The system's own transfers, with a mapping that the test chooses: none
/// (the system refuses it), or one of another descriptor, whose pages can
/// fault inside the file's length as on a device that fails; and writes
/// at an offset that fail with an errno value.
class MappingCalls : public doubles::ForwardingSystemCalls {
 public:
  std::ptrdiff_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    ++writesAt;
    if (failWrites != 0) {
      errno = failWrites;
      return -1;
    }
    return inner_.WriteAt(fd, data, size, offset);
  }
  std::uint8_t* Map(int fd, std::size_t size, std::int64_t offset) override {
    ++maps;
    if (refuse) return nullptr;
    return inner_.Map(mapInstead >= 0 ? mapInstead : fd, size, offset);
  }

  bool refuse = false;
  int mapInstead = -1;
  int failWrites = 0;
  int maps = 0;
  int writesAt = 0;
};

/// What the scan asked of the file, without the bytes it stored.
std::vector<std::string> Steps(const std::vector<OperationRecord>& operations) {
  std::vector<std::string> steps;
  for (const OperationRecord& op : operations) {
    steps.push_back(std::string(OperationName(op.operation)) + " " + op.path + " @" + std::to_string(op.position) +
                    " " + std::to_string(op.size));
  }
  return steps;
}

TEST_F(RewriteScanTest, AFileThatCannotBeMappedIsStillARegularFile) {
  // Two full blocks and a short one: after the first store, a full block
  // of a file that may have no length would need an end test of its own.
  WriteBoard(board_, Empty(700));
  const Bytes original = Header(1);
  const Outcome mapped = RunInProcess(Program::kOwnertag, board_, {"/A:1"}, nullptr);
  ASSERT_EQ(mapped.exitCode, 0);
  boardgen::WriteFile(board_.HeaderFile(1), original);
  MappingCalls calls;
  calls.refuse = true;
  const Outcome written = RunInProcess(Program::kOwnertag, board_, {"/A:1"}, nullptr, calls);
  ASSERT_EQ(written.exitCode, 0);
  EXPECT_EQ(Header(1), AllFilled(original, kSysop));
  EXPECT_EQ(Steps(written.operations), Steps(mapped.operations));
  // Refused once, then written with pwrite.
  EXPECT_EQ(calls.maps, 1);
  EXPECT_EQ(calls.writesAt, 700);
}

struct CutCase {
  std::string name;
  bool refuseMapping;
  std::size_t cutAt;  ///< the new length, in bytes from record 1's start
};

TEST_F(RewriteScanTest, ARecordCutShortOrRemovedBeforeItsStoreGetsNothing) {
  const CutCase cases[] = {
      // Inside the new name, after its length byte and "Lou Drap".
      {"mapped, inside the name", false, kUploaderAt + 9},
      {"mapped, behind the name", false, 100},
      {"mapped, removed", false, 0},
      {"written, inside the name", true, kUploaderAt + 9},
      {"written, behind the name", true, 100},
      {"written, removed", true, 0},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const harness::Board board;
    WriteBoard(board, Empty(3));
    const Bytes original = harness::ReadFileBytes(board.HeaderFile(1));
    MappingCalls calls;
    calls.refuse = c.refuseMapping;
    const Outcome outcome = RunInProcess(
        Program::kOwnertag, board, {"/U:Lou_Draper", "/A:1"},
        [&](FaultHost& host, const std::string& header) {
          host.BeforeOperation([header, &c](const OperationRecord& op) {
            // Another process cuts the file between record 1's fresh read
            // and its store.
            if (op.operation == FileOperation::kWrite && op.position / kRecord == 1) {
              ASSERT_EQ(truncate(header.c_str(), static_cast<off_t>(kRecord + c.cutAt)), 0);
            }
          });
        },
        calls);
    EXPECT_EQ(outcome.exitCode, 0);
    const Bytes filled = harness::WithUploader(original, 0, "Lou Draper");
    EXPECT_EQ(harness::ReadFileBytes(board.HeaderFile(1)),
              Bytes(filled.begin(), filled.begin() + static_cast<long>(kRecord + c.cutAt)));
  }
}

/// True when the directory lies on a tmpfs, which keeps the bytes of a
/// file's last page past its end for a later truncate that lengthens it.
bool OnTmpfs(const std::string& directory) {
  struct statfs status;
  return statfs(directory.c_str(), &status) == 0 && status.f_type == TMPFS_MAGIC;
}

TEST(RewriteScanOnTmpfs, AStorePastTheEndInsideTheLastPageIsZeroedAgain) {
  if (!OnTmpfs("/dev/shm")) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const char* tmpdir = std::getenv("TMPDIR");
  const std::optional<std::string> saved = tmpdir != nullptr ? std::optional<std::string>(tmpdir) : std::nullopt;
  setenv("TMPDIR", "/dev/shm", 1);
  const harness::Board board;
  if (saved) {
    setenv("TMPDIR", saved->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_TRUE(board.HeaderFile(1).starts_with("/dev/shm/"));
  WriteBoard(board, Empty(3));
  const Bytes original = harness::ReadFileBytes(board.HeaderFile(1));
  // Cut after record 1's length byte and "Lou Drap": "er" lands past the
  // end, inside the page that holds it.
  const std::size_t cut = kRecord + kUploaderAt + 9;
  const Outcome outcome = RunInProcess(Program::kOwnertag, board, {"/U:Lou_Draper", "/A:1"},
                                       [cut](FaultHost& host, const std::string& header) {
                                         host.BeforeOperation([header, cut](const OperationRecord& op) {
                                           if (op.operation == FileOperation::kWrite && op.position / kRecord == 1) {
                                             ASSERT_EQ(truncate(header.c_str(), static_cast<off_t>(cut)), 0);
                                           }
                                         });
                                       });
  EXPECT_EQ(outcome.exitCode, 0);
  ASSERT_EQ(truncate(board.HeaderFile(1).c_str(), static_cast<off_t>(original.size())), 0);
  Bytes expected = harness::WithUploader(original, 0, "Lou Draper");
  std::fill(expected.begin() + static_cast<long>(cut), expected.end(), 0);
  EXPECT_EQ(harness::ReadFileBytes(board.HeaderFile(1)), expected);
}

struct RetryCase {
  std::string name;
  int writeError;  ///< of the plain write that tries again
  int exitCode;
  bool filled;
};

TEST_F(RewriteScanTest, AStoreThatFaultsInItsMappingIsTriedOnceMoreWithAPlainWrite) {
  // Every page of the mapping faults inside the file's length: it maps an
  // empty file in place of the header file, as a hole of a sparse file on
  // a full disk faults.
  const RetryCase cases[] = {
      {"the write goes through", 0, 0, true},
      {"no space left", ENOSPC, 101, false},
      {"a device error", EIO, 160, false},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const harness::Board board;
    WriteBoard(board, Empty(2));
    const Bytes original = harness::ReadFileBytes(board.HeaderFile(1));
    const std::string emptyPath = board.WorkDir() + "/empty.dat";
    boardgen::WriteFile(emptyPath, Bytes{});
    const int empty = open(emptyPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(empty, 0);
    MappingCalls calls;
    calls.mapInstead = empty;
    calls.failWrites = c.writeError;
    const Outcome outcome = RunInProcess(Program::kOwnertag, board, {"/A:1"}, nullptr, calls);
    close(empty);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    if (c.exitCode != 0) {
      EXPECT_TRUE(harness::MaskPlace(outcome.console).ends_with(RuntimeError(c.exitCode))) << outcome.console;
    }
    EXPECT_EQ(harness::ReadFileBytes(board.HeaderFile(1)), c.filled ? AllFilled(original, kSysop) : original);
    EXPECT_EQ(harness::ReadFileBytes(emptyPath), Bytes{});
  }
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
    std::function<void(harness::Tree&)> expect;
  } cases[] = {
      // The editors spell the directory hdr: the exact spelling wins.
      {"a directory hdr made beside HDR",
       [&] {
         harness::LetChangeTimeMove(fileBase);
         boardgen::WriteFile(fileBase + "/hdr/fdb3.hdr", Header(3));
         PutModifiedBack(fileBase);
       },
       [&](harness::Tree& tree) {
         tree["d/RA/FDB/hdr"] = harness::TreeEntry::Directory();
         tree["d/RA/FDB/hdr/fdb3.hdr"] = harness::TreeEntry::File(AllFilled(Header(3), kSysop));
       }},
      // No header file: the area is passed over.
      {"area 3's header file removed",
       [&] {
         harness::LetChangeTimeMove(headers);
         std::filesystem::remove(board_.HeaderFile(3));
         PutModifiedBack(headers);
       },
       [&](harness::Tree& tree) { tree.erase(board_.HeaderFileEntry(3)); }},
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
    harness::Tree expected = board_.Snapshot();
    expected[board_.HeaderFileEntry(1)] = harness::TreeEntry::File(AllFilled(Header(1), kSysop));
    const Outcome outcome = Observe(Program::kOwnertag, {}, [&](FaultHost& host, const std::string&) {
      // Once area 1 is done, before area 3 is looked up.
      host.AfterOperation([&](const OperationRecord& op) {
        if (op.operation == FileOperation::kClose && op.path.ends_with("fdb1.hdr")) c.act();
      });
    });
    c.expect(expected);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.console, untouched.console);
    EXPECT_TRUE(harness::TreesEqual(expected, board_.Snapshot()));
  }
}

}  // namespace
}  // namespace reliability
