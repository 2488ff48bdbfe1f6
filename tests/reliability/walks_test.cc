// The walks over FILES.RA and over a header file: each area is decided on
// its record as it stands when the walk comes to it, and every walk ends,
// however long the file is or grows. Files too long to write are played by
// doubles at the seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/report.h"
#include "editors/blanking/tag_wipe.h"
#include "editors/filling/ownertag.h"
#include "host/posix/posix_host.h"
#include "reliability/board.h"
#include "harness/board.h"
#include "harness/file_tree.h"
#include "harness/records.h"
#include "doubles/captured_console.h"
#include "doubles/fault_host.h"
#include "doubles/fixed_process.h"
#include "doubles/forwarding_file_system.h"

namespace reliability {
namespace {

using boardgen::Bytes;

constexpr std::size_t kHeaderRecord = 194;

int RunProgram(Program program, host::Host& host) {
  switch (program) {
    case Program::kOwnertag: return editors::filling::RunOwnertag(host);
    case Program::kTagWipe: return editors::blanking::RunTagWipe(host);
    case Program::kBbsdiag: return diag::RunBbsdiag(host);
  }
  return -1;
}

/// A file held in memory whose bytes a function gives, with a length that
/// may lie far beyond what could be written to a disk. A byte that nobody
/// asks for is never made.
class MadeFile : public host::File {
 public:
  /// Fills data with size bytes from the byte position given.
  using Content = std::function<void(std::uint64_t position, std::uint8_t* data, std::size_t size)>;
  /// The length at a position: a file that grows as it is read gives more.
  using LengthAt = std::function<std::uint64_t(std::uint64_t position)>;

  MadeFile(Content content, LengthAt length) : content_(std::move(content)), length_(std::move(length)) {}

  host::DosError Seek(std::uint64_t position) override {
    position_ = position;
    return host::dos_error::kNone;
  }
  host::DosError Read(std::uint8_t* data, std::size_t size, std::size_t& done) override {
    const std::uint64_t length = length_(position_);
    done = position_ >= length ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, length - position_));
    if (done > 0) content_(position_, data, done);
    position_ += done;
    return host::dos_error::kNone;
  }
  host::DosError ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) override {
    return Read(data, size, done);
  }
  host::DosError Write(const std::uint8_t*, std::size_t) override { return host::dos_error::kAccessDenied; }
  host::DosError ReadAt(std::uint64_t, std::uint8_t*, std::size_t, std::size_t&) override {
    return host::dos_error::kAccessDenied;
  }
  host::DosError StoreMapped(std::uint64_t position, const std::uint8_t* data, std::size_t size,
                             std::uint64_t recordEnd, host::MappedStore& store) override {
    if (stores) stores->emplace_back(position, std::string(reinterpret_cast<const char*>(data), size));
    store = host::MappedStore{true, size, recordEnd};
    return host::dos_error::kNone;
  }
  host::DosError WriteAt(std::uint64_t, const std::uint8_t*, std::size_t, std::size_t&) override {
    return host::dos_error::kAccessDenied;
  }
  void PutBack(std::uint64_t, const std::uint8_t*, std::size_t, bool) override {}
  host::DosError AtEnd(bool& atEnd) override {
    atEnd = position_ >= length_(position_);
    return host::dos_error::kNone;
  }
  host::DosError Length(std::optional<std::uint64_t>& length) override {
    length = length_(position_);
    return host::dos_error::kNone;
  }
  host::DosError Truncate(std::uint64_t) override { return host::dos_error::kAccessDenied; }
  host::DosError ReadLine(std::size_t, host::TextLine&) override { return host::dos_error::kAccessDenied; }
  host::DosError WriteLine(std::string_view, std::size_t&) override { return host::dos_error::kAccessDenied; }
  host::DosError Close() override { return host::dos_error::kNone; }

  /// What was stored, as position and bytes, in order.
  std::vector<std::pair<std::uint64_t, std::string>>* stores = nullptr;

 private:
  Content content_;
  LengthAt length_;
  std::uint64_t position_ = 0;
};

/// The real files, except that an open of a path ending in one name opens
/// the file that a function makes.
class FilesWithOne : public doubles::ForwardingFileSystem {
 public:
  using Make = std::function<std::unique_ptr<host::File>()>;
  /// nameEnd in lower case.
  FilesWithOne(host::FileSystem& inner, std::string_view nameEnd, Make make)
      : ForwardingFileSystem(inner), nameEnd_(nameEnd), make_(std::move(make)) {}

  host::DosError OpenReadWrite(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override {
    std::string lower(dosPath.text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!lower.ends_with(nameEnd_)) return inner_.OpenReadWrite(dosPath, file);
    file = make_();
    return host::dos_error::kNone;
  }

 private:
  std::string nameEnd_;
  Make make_;
};

/// A run in-process on the real files below board, through the files
/// given: the console captured, RA set, keys and parameters the test's.
struct InProcess {
  explicit InProcess(const harness::BoardDir& board) : real(board.Drives(), "program") {
    process.environment["RA"] = board.Layout().ra;
  }
  int Run(Program program, host::FileSystem& files) {
    host::Host host{files, console, process};
    return RunProgram(program, host);
  }

  host::PosixFileSystem real;
  doubles::CapturedConsole console;
  doubles::FixedProcess process;
};

const std::string kSysop(kSysopName);

boardgen::Config BoardConfig() {
  return {.systemName = std::string(kSystemName),
          .sysopName = kSysop,
          .logFileName = "RA.LOG",
          .logStyle = 0,
          .fileBasePath = std::string(kFileBasePath)};
}

// --- each area on its record as it stands -------------------------------------

struct FreshCase {
  std::string name;
  bool secondInUse;  ///< area 2 when the walk starts
};

void PrintTo(const FreshCase& c, std::ostream* os) { *os << c.name; }

class FreshAreaRecords : public ::testing::TestWithParam<FreshCase> {};

TEST_P(FreshAreaRecords, AnAreaIsTakenAsItsRecordStandsWhenTheWalkComesToIt) {
  // While area 1's header file is open, another node vacates area 2's slot
  // of FILES.RA, or puts an area into it.
  const FreshCase& c = GetParam();
  const boardgen::Area second{.name = "Second", .path = "D:\\FILES\\", .entries = {{"B.ZIP", 2, ""}}};
  boardgen::Area vacant = second;
  vacant.name = "";
  const boardgen::Area first{.name = "First", .path = "D:\\FILES\\", .entries = {{"A.ZIP", 1, ""}}};
  const boardgen::Area third{.name = "Third", .path = "D:\\FILES\\", .entries = {{"C.ZIP", 3, ""}}};
  harness::Board board;
  board.WriteBoard(BoardConfig(), {first, c.secondInUse ? second : vacant, third});
  const std::string filesRa = board.SystemDir() + "/FILES.RA";
  const Bytes changed = boardgen::FileAreasFile({first, c.secondInUse ? vacant : second, third});
  harness::Tree expected = board.Snapshot();
  expected[board.Layout().OnDrive("RA/FILES.RA")] = harness::TreeEntry::File(changed);
  std::string console = Banner(Program::kOwnertag);
  for (std::size_t area = 1; area <= 3; ++area) {
    if (area == 2 && c.secondInUse) continue;
    const std::string entry = board.HeaderFileEntry(area);
    expected[entry] = harness::TreeEntry::File(harness::WithUploader(expected[entry].bytes, 0, kSysop));
    console += "Processing Area : " + std::to_string(area) + " with name : " + kSysop + "\n";
  }

  host::PosixFileSystem real(board.Drives(), "ownertag");
  FaultHost host(real);
  host.SetEnvironment("RA", board.Layout().ra);
  host.AfterOperation([&, done = false](const OperationRecord& op) mutable {
    if (done || op.operation != FileOperation::kOpenReadWrite || !op.path.ends_with("fdb1.hdr")) return;
    boardgen::WriteFile(filesRa, changed);
    done = true;
  });
  EXPECT_EQ(editors::filling::RunOwnertag(host), 0);
  EXPECT_EQ(host.output(), console);
  EXPECT_TRUE(harness::TreesEqual(expected, board.Snapshot()));
}

INSTANTIATE_TEST_SUITE_P(Walk, FreshAreaRecords,
                         ::testing::Values(FreshCase{"AreaVacated", true}, FreshCase{"AreaPutInUse", false}),
                         [](const auto& info) { return info.param.name; });

// --- the walks end after area 65535 ---------------------------------------------

/// FILES.RA records 0 to 65536: areas 1 and 65535 in use, and the two
/// records after 65535's, which would be areas 0 and 1 again; every other
/// slot vacant.
constexpr std::size_t kAreaRecords = 65537;
const std::vector<boardgen::HeaderEntry> kEntries{{"A.ZIP", 1, ""}, {"B.ZIP", 2, "Ann"}};

boardgen::Area Used(std::string name, bool headerFile = true) {
  return {.name = std::move(name), .path = "D:\\FILES\\", .entries = kEntries, .writeHeaderFile = headerFile};
}

/// The small board's status files, with a header file for areas 1 and
/// 65535 and one for area 0, which no walk may touch.
void WriteLongBoard(const harness::Board& board) {
  WriteSmallBoard(board);
  std::filesystem::remove(board.HeaderFile(3));
  std::vector<boardgen::Area> areas(kAreaRecords, {.name = "", .path = "", .entries = {}, .writeHeaderFile = false});
  areas[0] = Used("First");
  areas[65534] = Used("Last");
  areas[65535] = Used("Beyond", false);
  areas[65536] = Used("Again", false);
  board.WriteBoard(BoardConfig(), areas);
  boardgen::WriteFile(board.HeaderFile(0), boardgen::HeaderFile(kEntries));
}

/// FILES.RA as another process keeps appending areas to it: however far
/// the walk reads, more records follow. (So that a walk that does not end
/// still ends the test, they stop after four times 65,536.)
std::unique_ptr<host::File> GrowingFilesRa(const Bytes& real) {
  const Bytes more = boardgen::FileAreaRecord(Used("More"));
  const std::uint64_t stop = 4 * 65536 * std::uint64_t{more.size()};
  return std::make_unique<MadeFile>(
      [real, more](std::uint64_t position, std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
          const std::uint64_t at = position + i;
          data[i] = at < real.size() ? real[at] : more[(at - real.size()) % more.size()];
        }
      },
      [stop](std::uint64_t position) { return std::min(stop, position + 65536 + 168); });
}

struct LongCase {
  std::string name;
  Program program;
  std::vector<std::string> parameters;
  bool growing;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class WalkEnd : public ::testing::TestWithParam<LongCase> {};

/// bbsdiag's report of the long board: every area 1 to 65535 and no other.
std::string LongReport() {
  std::vector<std::string> lines{"Starting BBSDIAG program", " ", "Sysop : " + kSysop,
                                 "System : " + std::string(kSystemName), "Filebase : " + std::string(kFileBasePath),
                                 " ", "Starting to process the files data base", " "};
  for (std::size_t area = 1; area <= 65535; ++area) {
    const bool used = area == 1 || area == 65535;
    lines.push_back("Processing area " + std::to_string(area) + " " + (area == 1 ? "First" : used ? "Last" : ""));
    lines.push_back(used ? "File Path D:\\FILES\\" : "File Path ");
    if (used) {
      lines.insert(lines.end(), {"FileName = A.ZIP size : 1", "Uploaded by = ||", "FileName = B.ZIP size : 2",
                                 "Uploaded by = |Ann|"});
    } else {
      lines.push_back("Area " + std::to_string(area) + " not found.");
    }
    lines.push_back(" ");
  }
  lines.insert(lines.end(), {" ", "End of run"});
  return DosLines(lines);
}

TEST_P(WalkEnd, TheWalkEndsAfterArea65535) {
  const LongCase& c = GetParam();
  harness::Board board;
  WriteLongBoard(board);
  harness::Tree expected = board.Snapshot();
  std::string console;
  switch (c.program) {
    case Program::kOwnertag: console = Banner(c.program); break;
    case Program::kTagWipe:
      console = Banner(c.program) +
                "  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n           IN *ALL* FILE AREAS (y/N) :\n\n\n\n";
      break;
    case Program::kBbsdiag:
      console = "Processing the files data base\nResults will be placed in BBSDIAG.TXT\n";
      expected[std::string(kReportEntry)] = harness::TreeEntry::File(LongReport());
      break;
  }
  for (std::size_t area : {1, 65535}) {
    Bytes& header = expected[board.HeaderFileEntry(area)].bytes;
    if (c.program == Program::kOwnertag) {
      header = harness::WithUploader(header, 0, kSysop);
      console += "Processing Area : " + std::to_string(area) + " with name : " + kSysop + "\n";
    } else if (c.program == Program::kTagWipe) {
      header = harness::WithBlankUploader(header, 1);
      console += "Processing Area : " + std::to_string(area) + "\nBlanking names  : ALL.\n";
    }
  }

  InProcess run(board);
  run.process.parameters = c.parameters;
  run.console.keys = "y";
  const Bytes real = harness::ReadFileBytes(board.SystemDir() + "/FILES.RA");
  FilesWithOne growing(run.real, "files.ra", [&real] { return GrowingFilesRa(real); });
  EXPECT_EQ(run.Run(c.program, c.growing ? static_cast<host::FileSystem&>(growing) : run.real), 0);
  EXPECT_TRUE(run.console.output == console) << run.console.output.substr(0, 2000);
  EXPECT_TRUE(harness::TreesEqual(expected, board.Snapshot()));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WalkEnd,
    ::testing::Values(LongCase{"Ownertag", Program::kOwnertag, {}, false},
                      LongCase{"OwnertagGrowing", Program::kOwnertag, {}, true},
                      LongCase{"TagWipe", Program::kTagWipe, {"/ALL"}, false},
                      LongCase{"TagWipeGrowing", Program::kTagWipe, {"/ALL"}, true},
                      LongCase{"Bbsdiag", Program::kBbsdiag, {}, false},
                      LongCase{"BbsdiagGrowing", Program::kBbsdiag, {}, true}),
    [](const auto& info) { return info.param.name; });

// --- a header file of more than 2^32 records ---------------------------------------

TEST(HeaderWalk, AHeaderFileOfMoreThan2To32RecordsIsWalkedToItsEnd) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "2^32 records take minutes in the sanitizer build";
#endif
  // A hole of 2^32 + 1 empty records, then one whose uploader tag_wipe
  // empties: 833 GB that only the double holds. The hole's zeros are
  // made once: a read ahead into the buffer that the last one filled with
  // them finds them there, as the rule changes no empty record (were one
  // changed, its store would show).
  constexpr std::uint64_t kRecords = (std::uint64_t{1} << 32) + 2;
  constexpr std::uint64_t kLast = (kRecords - 1) * kHeaderRecord;
  const Bytes last = boardgen::FileHeaderRecord({"LAST.ZIP", 1, "Ann"});
  harness::Board board;
  board.WriteBoard(BoardConfig(), {{.name = "First", .path = "D:\\FILES\\", .entries = {}}});
  std::vector<std::pair<std::uint64_t, std::string>> stores;
  std::uint64_t furthest = 0;
  InProcess run(board);
  FilesWithOne files(run.real, "fdb1.hdr", [&]() -> std::unique_ptr<host::File> {
    auto file = std::make_unique<MadeFile>(
        [&, zeroed = static_cast<std::uint8_t*>(nullptr)](std::uint64_t position, std::uint8_t* data,
                                                            std::size_t size) mutable {
          // A walk that starts again never ends.
          if (position + (std::uint64_t{1} << 32) < furthest) throw std::runtime_error("the walk started again");
          furthest = std::max(furthest, position);
          if (data != zeroed || size < kHeaderRecord * 2) std::memset(data, 0, size);
          zeroed = size < kHeaderRecord * 2 ? nullptr : data;
          if (position + size > kLast) {
            const std::uint64_t from = std::max(position, kLast);
            std::memcpy(data + (from - position), last.data() + (from - kLast), position + size - from);
            zeroed = nullptr;
          }
        },
        [](std::uint64_t) { return kRecords * kHeaderRecord; });
    file->stores = &stores;
    return file;
  });
  run.process.parameters = {"/A:1"};
  EXPECT_EQ(run.Run(Program::kTagWipe, files), 0);
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0].first, kLast + boardgen::header::kUploader.offset);
  EXPECT_EQ(stores[0].second, std::string(1, '\0'));
}

}  // namespace
}  // namespace reliability
