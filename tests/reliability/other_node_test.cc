// The editors beside another node of the board: the real programs walk a
// large header file while this process, as RemoteAccess on another node
// would, changes records, appends to the file or truncates it. It finds the
// scan's position by reading the file: the rule's records left behind the
// scan are written, those ahead are not. Where a moment matters it holds
// the program still (as the scheduler might) instead of guessing a delay.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "boardgen/boardgen.h"
#include "reliability/board.h"
#include "harness/board.h"
#include "harness/file_tree.h"
#include "harness/live_program.h"
#include "harness/records.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using boardgen::Bytes;

const std::size_t kRecordSize = boardgen::RecordSize(boardgen::FileKind::kHeader);
constexpr std::size_t kUploaderStart = boardgen::header::kUploader.offset;
constexpr std::size_t kUploaderEnd = kUploaderStart + 1 + boardgen::header::kUploader.maxLength;
/// Long enough that the walk is still on its way when this process looks,
/// within the 16-bit record count that a header file is taken to hold.
constexpr std::size_t kRecords = 20000;

/// An editor's run over every area, and what its rule does to a record.
struct Editor {
  std::string name;
  Program program;
  std::vector<std::string> args;
  std::string input;
  std::string ruled;    ///< the uploader of the records that the rule writes
  std::string applied;  ///< what the rule leaves in their uploader
  std::string console;  ///< the whole output
};

void PrintTo(const Editor& editor, std::ostream* os) { *os << editor.name; }

const Editor kOwnertag{"Ownertag",
                       Program::kOwnertag,
                       {},
                       "",
                       "",
                       std::string(kSysopName),
                       Banner(Program::kOwnertag) + "Processing Area : 1 with name : " + std::string(kSysopName) +
                           "\n"};
const Editor kTagWipe{"TagWipe",
                      Program::kTagWipe,
                      {"/U:Ann", "/ALL"},
                      "y",
                      "Ann",
                      "",
                      Banner(Program::kTagWipe) + "  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n" +
                          "           IN *ALL* FILE AREAS (y/N) :\n\n\n\n" +
                          "Processing Area : 1\nBlanking names  : Ann.\n"};

/// One area whose header file holds the bytes given.
void WriteBoard(const harness::Board& board, const Bytes& headerFile) {
  const boardgen::Config config{.systemName = std::string(kSystemName),
                                .sysopName = std::string(kSysopName),
                                .logFileName = "RA.LOG",
                                .logStyle = 0,
                                .fileBasePath = std::string(kFileBasePath)};
  board.WriteBoard(config, {{.name = "Uploads", .path = "D:\\FILES\\UP\\", .entries = {}}});
  board.Write(board.HeaderFileEntry(1), headerFile);
}

/// Records first to first + count: the even ones hold the rule's uploader,
/// the odd ones another name that the rule leaves alone.
Bytes MixedRecords(const Editor& editor, std::size_t first, std::size_t count) {
  Bytes bytes;
  for (std::size_t r = first; r < first + count; ++r) {
    const boardgen::HeaderEntry entry{"F" + std::to_string(r) + ".ZIP", static_cast<std::int32_t>(r),
                                      r % 2 == 0 ? editor.ruled : "Bob"};
    const Bytes record = boardgen::FileHeaderRecord(entry, r);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

/// The file as the rule leaves it: every record whose uploader is the
/// rule's gets the rule's uploader.
void ApplyRule(const Editor& editor, Bytes& headerFile) {
  for (std::size_t r = 0; (r + 1) * kRecordSize <= headerFile.size(); ++r) {
    const std::uint8_t* length = &headerFile[r * kRecordSize + kUploaderStart];
    if (std::string(reinterpret_cast<const char*>(length + 1), *length) == editor.ruled) {
      harness::StoreUploader(headerFile, r, editor.applied);
    }
  }
}

/// Succeeds when equal; else names the first records that differ and the
/// bytes of each that do.
::testing::AssertionResult RecordsEqual(const Bytes& expected, const Bytes& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (expected.size() != actual.size()) {
    failure << expected.size() / kRecordSize << " records expected, " << actual.size() / kRecordSize << " found; ";
  }
  int shown = 0;
  std::size_t differing = 0;
  for (std::size_t start = 0; start < std::min(expected.size(), actual.size()); start += kRecordSize) {
    std::ostringstream bytes;
    const std::size_t end = std::min({start + kRecordSize, expected.size(), actual.size()});
    for (std::size_t i = start; i < end; ++i) {
      if (expected[i] == actual[i]) continue;
      std::size_t last = i;
      while (last + 1 < end && expected[last + 1] != actual[last + 1]) ++last;
      bytes << " " << i - start;
      if (last > i) bytes << ".." << last - start;
      i = last;
    }
    if (bytes.str().empty()) continue;
    ++differing;
    if (++shown <= 5) failure << "record " << start / kRecordSize << " differs at bytes" << bytes.str() << "; ";
  }
  return failure << differing << " records differ";
}

/// The header file as another node has it: a descriptor of its own.
class NodeFile {
 public:
  explicit NodeFile(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) Fail("open " + path);
  }
  ~NodeFile() { close(fd_); }
  NodeFile(const NodeFile&) = delete;
  NodeFile& operator=(const NodeFile&) = delete;

  /// The byte at offset; 0 past the end.
  std::uint8_t Byte(std::size_t offset) const {
    std::uint8_t byte = 0;
    if (pread(fd_, &byte, 1, static_cast<off_t>(offset)) < 0) Fail("pread");
    return byte;
  }
  void Write(std::size_t offset, const std::uint8_t* data, std::size_t size) const {
    if (pwrite(fd_, data, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) Fail("pwrite");
  }
  std::size_t Length() const {
    struct stat status {};
    if (fstat(fd_, &status) != 0) Fail("fstat");
    return static_cast<std::size_t>(status.st_size);
  }
  void Truncate(std::size_t length) const {
    if (ftruncate(fd_, static_cast<off_t>(length)) != 0) Fail("ftruncate");
  }

 private:
  [[noreturn]] static void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
  }
  int fd_;
};

/// Where the scan stands: the first of records 0, step, 2 step, ... below
/// count whose uploader length is still the unwritten one (count when
/// there is none). The rule writes each of these records, and nobody else
/// changes their uploader, so they are written up to the scan and not
/// beyond it.
std::size_t ScanPosition(const NodeFile& file, const Editor& editor, std::size_t count, std::size_t step) {
  std::size_t low = 0;
  std::size_t high = (count + step - 1) / step;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (file.Byte(middle * step * kRecordSize + kUploaderStart) != editor.ruled.size()) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::min(low * step, count);
}

/// The run's own output and exit code, whatever the other node did.
void ExpectNormalRun(const Editor& editor, const harness::RunResult& result) {
  EXPECT_EQ(result.out, editor.console);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitCode, 0);
}

class OtherNode : public ::testing::TestWithParam<Editor> {
 protected:
  std::unique_ptr<harness::LiveProgram> Start() {
    const Editor& editor = GetParam();
    return std::make_unique<harness::LiveProgram>(ProgramPath(editor.program), editor.args,
                                                  board_.Environment(), board_.WorkDir(), editor.input);
  }
  std::string HeaderPath() const { return board_.HeaderFile(1); }

  harness::Board board_;
};

// (a) The other node keeps changing fields other than the uploader, in
// records behind, at and ahead of the scan, and appends records while the
// walk is on its way. Afterwards every one of its changes is in the file,
// the rule has been applied to every record that it matches, the appended
// ones included, and no other uploader has changed: the file is exactly the
// other node's file with the rule applied.
using OtherNodeChangesFields = OtherNode;

/// The fields the other node changes: every byte of a record but the
/// uploader's.
struct Field {
  std::size_t offset;
  std::size_t size;
};
const Field kOtherFields[] = {
    {boardgen::header::kFileName.offset, boardgen::header::kFileName.maxLength + 1},
    {boardgen::header::kFileSize, 4},
    {boardgen::header::kFileSize + 4, kUploaderStart - boardgen::header::kFileSize - 4},
    {kUploaderEnd, kRecordSize - kUploaderEnd},
};

/// Records around the scan's position changed while the program is held:
/// the one in flight, its neighbours, and records a block or two ahead.
constexpr int kHeldOffsets[] = {-3, -2, -1, 0, 1, 2, 3, 40, 200, 336, 337, 338, 674, 700, 1000};
/// And while it runs.
constexpr int kRunningOffsets[] = {-1, 0, 1, 2, 3, 5, 8};
constexpr std::size_t kAppended = 64;
constexpr int kMostRounds = 5;

TEST_P(OtherNodeChangesFields, EveryChangeStaysAndTheAppendedRecordsAreScanned) {
  const Editor& editor = GetParam();
  std::uint32_t stamp = 0;
  bool appendedDuringTheWalk = false;
  for (int round = 0; round < kMostRounds && !appendedDuringTheWalk; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bytes model = MixedRecords(editor, 0, kRecords);
    WriteBoard(board_, model);
    const NodeFile file(HeaderPath());
    std::size_t changes = 0;
    auto change = [&](long record) {
      if (record < 0 || static_cast<std::size_t>(record + 1) * kRecordSize > model.size()) return;
      const Field field = kOtherFields[stamp % std::size(kOtherFields)];
      std::uint8_t* at = &model[static_cast<std::size_t>(record) * kRecordSize + field.offset];
      // A stamp of its own in every change, so that a lost one shows.
      for (std::size_t i = 0; i < field.size; ++i) at[i] = static_cast<std::uint8_t>((stamp >> (8 * (i % 4))) + i / 4);
      file.Write(static_cast<std::size_t>(at - model.data()), at, field.size);
      ++stamp;
      ++changes;
    };

    const std::unique_ptr<harness::LiveProgram> tool = Start();
    std::size_t nextHold = kRecords / 8;
    while (tool->Running()) {
      std::size_t position = ScanPosition(file, editor, kRecords, 2);
      if (position >= kRecords) continue;  // among the appended records, or done
      if (position < nextHold) {
        for (int offset : kRunningOffsets) change(static_cast<long>(position) + offset);
        continue;
      }
      while (nextHold <= position) nextHold += kRecords / 8;
      if (!tool->Hold()) break;
      position = ScanPosition(file, editor, kRecords, 2);
      for (int offset : kHeldOffsets) change(static_cast<long>(position) + offset);
      // Appended far enough from the end that the scan must still reach
      // them: it stands still meanwhile.
      if (appendedDuringTheWalk) {
        change(static_cast<long>(kRecords + stamp % kAppended));
      } else if (position <= kRecords * 7 / 8) {
        const Bytes appended = MixedRecords(editor, kRecords, kAppended);
        file.Write(model.size(), appended.data(), appended.size());
        model.insert(model.end(), appended.begin(), appended.end());
        appendedDuringTheWalk = true;
      }
      tool->Release();
    }
    ExpectNormalRun(editor, tool->Finish());
    EXPECT_GT(changes, 0U);
    ApplyRule(editor, model);
    ASSERT_TRUE(RecordsEqual(model, harness::ReadFileBytes(HeaderPath())));
  }
  ASSERT_TRUE(appendedDuringTheWalk) << "the walk was never caught before its last eighth";
}

INSTANTIATE_TEST_SUITE_P(Editors, OtherNodeChangesFields, ::testing::Values(kOwnertag, kTagWipe),
                         [](const auto& info) { return info.param.name; });

// (b) The other node rewrites whole records near the scan's position, each
// version consistent in itself: every byte outside the uploader tells the
// version, which is also stamped in bytes 17 to 20. Afterwards every record
// is one version that it wrote, its uploader either that version's or the
// rule's: never two versions mixed.
using OtherNodeRewritesRecords = OtherNode;

constexpr std::size_t kVersionAt = 17;

std::uint8_t VersionByte(std::size_t record, std::uint32_t version, std::size_t offset) {
  return static_cast<std::uint8_t>((record * 131 + version * 197 + offset * 29) % 251 + 1);
}

/// Version version of a record. Its uploader field (the rule's uploader,
/// then pattern bytes) is the same in every version.
Bytes Version(const Editor& editor, std::size_t record, std::uint32_t version) {
  Bytes bytes(kRecordSize);
  for (std::size_t i = 0; i < kRecordSize; ++i) bytes[i] = VersionByte(record, version, i);
  for (std::size_t i = kUploaderStart; i < kUploaderEnd; ++i) bytes[i] = VersionByte(record, 0, i);
  for (std::size_t i = 0; i < 4; ++i) bytes[kVersionAt + i] = static_cast<std::uint8_t>(version >> (8 * i));
  boardgen::StoreText(bytes, boardgen::header::kUploader, editor.ruled);
  return bytes;
}

/// Empty when record (at bytes) is a version up to last, with that
/// version's uploader bytes or the rule's; else what is wrong with it.
std::string CheckVersion(const Editor& editor, const std::uint8_t* bytes, std::size_t record, std::uint32_t last) {
  std::uint32_t version = 0;
  for (std::size_t i = 0; i < 4; ++i) version |= static_cast<std::uint32_t>(bytes[kVersionAt + i]) << (8 * i);
  if (version > last) return "stamped with version " + std::to_string(version) + ", never written";
  const Bytes written = Version(editor, record, version);
  Bytes ruled = written;
  boardgen::StoreText(ruled, boardgen::header::kUploader, editor.applied);
  std::ostringstream wrong;
  for (std::size_t i = 0; i < kRecordSize; ++i) {
    if (bytes[i] == written[i] || (i >= kUploaderStart && i < kUploaderEnd && bytes[i] == ruled[i])) continue;
    wrong << " " << i << ":";
    for (std::uint32_t other = 0; other <= last; ++other) {
      if (bytes[i] == Version(editor, record, other)[i]) wrong << "v" << other;
    }
  }
  if (wrong.str().empty()) return {};
  return "stamped with version " + std::to_string(version) +
         ", but these bytes (offset:versions they match) are not of it:" + wrong.str();
}

constexpr int kRewriteRounds = 4;
/// Every kProbeStep-th record shows the scan's position and is left alone;
/// the records between form a group that the other node rewrites, each
/// with a version of its own, in one write.
constexpr std::size_t kProbeStep = 8;

TEST_P(OtherNodeRewritesRecords, EveryRecordIsOneVersion) {
  const Editor& editor = GetParam();
  std::size_t rewritesDuringTheWalk = 0;
  Bytes initial;
  for (std::size_t r = 0; r < kRecords; ++r) {
    const Bytes record = Version(editor, r, 0);
    initial.insert(initial.end(), record.begin(), record.end());
  }
  for (int round = 0; round < kRewriteRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteBoard(board_, initial);
    const NodeFile file(HeaderPath());
    std::vector<std::uint32_t> last(kRecords, 0);

    const std::unique_ptr<harness::LiveProgram> tool = Start();
    Bytes group;
    while (tool->Running()) {
      const std::size_t position = ScanPosition(file, editor, kRecords, kProbeStep);
      if (position >= kRecords) continue;
      // The scan is in the group before the position or about to enter the
      // one after it. Looking again after each pair keeps the writes on the
      // records that the scan is reading.
      for (std::size_t probe = position == 0 ? 0 : position - kProbeStep; probe <= position; probe += kProbeStep) {
        group.clear();
        for (std::size_t r = probe + 1; r < std::min(probe + kProbeStep, kRecords); ++r) {
          const Bytes version = Version(editor, r, ++last[r]);
          group.insert(group.end(), version.begin(), version.end());
        }
        file.Write((probe + 1) * kRecordSize, group.data(), group.size());
        ++rewritesDuringTheWalk;
      }
    }
    ExpectNormalRun(editor, tool->Finish());

    const Bytes after = harness::ReadFileBytes(HeaderPath());
    ASSERT_EQ(after.size(), initial.size());
    int reported = 0;
    for (std::size_t r = 0; r < kRecords; ++r) {
      const std::string wrong = CheckVersion(editor, &after[r * kRecordSize], r, last[r]);
      if (wrong.empty()) continue;
      if (++reported <= 5) ADD_FAILURE() << "record " << r << " is " << wrong;
    }
    EXPECT_EQ(reported, 0) << "records mixed from two versions";
    // The records nobody else wrote are the rule's.
    for (std::size_t r = 0; r < kRecords; r += kProbeStep) {
      if (after[r * kRecordSize + kUploaderStart] != editor.applied.size()) {
        ADD_FAILURE() << "record " << r << " was not written";
        break;
      }
    }
  }
  EXPECT_GT(rewritesDuringTheWalk, 0U);
}

INSTANTIATE_TEST_SUITE_P(Editors, OtherNodeRewritesRecords, ::testing::Values(kOwnertag, kTagWipe),
                         [](const auto& info) { return info.param.name; });

// (c) The other node truncates the header file while the walk is on its
// way: at the record in flight, behind it or just ahead, on a record's
// border or inside a record, with the program running or held still. The
// file never grows back, and what is left holds only records as they were
// or as the rule writes them.
using OtherNodeTruncates = OtherNode;

struct Truncation {
  std::size_t eighths;  ///< how far the walk has come first
  int records;          ///< the new end, in records from the scan's position
  std::size_t tail;     ///< and bytes into the next record
  bool held;            ///< truncated while the program stands still
};
constexpr Truncation kTruncations[] = {
    {1, 0, 0, true},   {1, -1, 0, true},  {2, 0, 97, true},  {2, -1, 0, true},  {3, 0, 0, true},
    {3, -2, 0, true},  {4, 0, 150, true}, {4, -1, 0, true},  {5, 0, 0, true},   {6, 1, 0, true},
    {6, -1, 0, true},  {1, 0, 0, false},  {2, -1, 0, false}, {3, -5, 0, false}, {4, 0, 150, false},
    {5, 2, 0, false},  {3, -static_cast<int>(kRecords), 0, false},
};
constexpr int kMostTries = 5;

TEST_P(OtherNodeTruncates, TheFileIsNeverGrownBack) {
  const Editor& editor = GetParam();
  Bytes initial;
  for (std::size_t r = 0; r < kRecords; ++r) {
    const Bytes record = boardgen::FileHeaderRecord({"F" + std::to_string(r) + ".ZIP", 0, editor.ruled}, r);
    initial.insert(initial.end(), record.begin(), record.end());
  }
  Bytes ruled = initial;
  ApplyRule(editor, ruled);
  for (const Truncation& truncation : kTruncations) {
    SCOPED_TRACE("truncated after " + std::to_string(truncation.eighths) + "/8 at " +
                 std::to_string(truncation.records) + " records + " + std::to_string(truncation.tail) +
                 (truncation.held ? " bytes, held" : " bytes, running"));

    bool caught = false;
    for (int attempt = 0; attempt < kMostTries && !caught; ++attempt) {
      WriteBoard(board_, initial);
      const NodeFile file(HeaderPath());
      const std::unique_ptr<harness::LiveProgram> tool = Start();
      std::size_t position = 0;
      while (tool->Running() && position < kRecords * truncation.eighths / 8) {
        position = ScanPosition(file, editor, kRecords, 1);
      }
      if (truncation.held) tool->Hold();
      position = ScanPosition(file, editor, kRecords, 1);
      if (position >= kRecords || !tool->Running()) {
        tool->Finish();
        continue;  // the walk ended first
      }
      const long end = std::max(0L, static_cast<long>(position) + truncation.records);
      // Never longer than it is: that would grow the file here.
      const std::size_t length =
          std::min(static_cast<std::size_t>(end) * kRecordSize + truncation.tail, initial.size());
      file.Truncate(length);
      if (truncation.held) tool->Release();
      std::size_t longest = length;
      while (tool->Running()) longest = std::max(longest, file.Length());
      ExpectNormalRun(editor, tool->Finish());
      caught = true;

      EXPECT_EQ(longest, length) << "grown back while the program ran";
      const Bytes after = harness::ReadFileBytes(HeaderPath());
      ASSERT_EQ(after.size(), length) << "grown back";
      // Before the scan's position the rule's records; then each byte as it
      // was or as the rule writes it.
      const std::size_t written = std::min(position, length / kRecordSize) * kRecordSize;
      EXPECT_TRUE(RecordsEqual(Bytes(ruled.begin(), ruled.begin() + static_cast<long>(written)),
                               Bytes(after.begin(), after.begin() + static_cast<long>(written))));
      for (std::size_t i = written; i < length; ++i) {
        if (after[i] != initial[i] && after[i] != ruled[i]) {
          ADD_FAILURE() << "byte " << i << " (record " << i / kRecordSize << ", offset " << i % kRecordSize
                        << ") is " << int{after[i]} << ", neither " << int{initial[i]} << " nor " << int{ruled[i]};
          break;
        }
      }
    }
    EXPECT_TRUE(caught) << "the walk always ended before it was truncated";
  }
}

INSTANTIATE_TEST_SUITE_P(Editors, OtherNodeTruncates, ::testing::Values(kOwnertag, kTagWipe),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
