/*
 * Drives file and console transfers through fakes that stand between the host and the system, and
 * checks how partial, interrupted and failed calls are put together. A test loads calls_.reads or
 * calls_.writes with steps; each transfer takes one from the front, and once a script is empty the
 * calls go on in small pieces, so a step left over would reach the next transfer. The last test
 * swaps in LongLineCalls, which makes up the bytes of a huge line instead of reading them.
 */
#include "host/posix/posix_host_fixture.h"
#include "harness/line_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace host::posix_test {
namespace {

TEST_F(SplitTransferTest, ReadsAndWritesAreContinued) {
  const std::unique_ptr<File> file = OpenRecords();
  // An interrupted call moves nothing and is made again: the ten bytes arrive in pieces of at most
  // 1 and 2, then in the fake's ordinary ones.
  calls_.reads = {Step{1}, Step{0, EINTR}, Step{2}};
  DosError error = -1;
  EXPECT_EQ(ReadRecord(*file, error), "AAAAAAAAAA");
  EXPECT_EQ(error, dos_error::kNone);
  calls_.writes = {Step{1}, Step{SIZE_MAX, EINTR}};
  EXPECT_EQ(WriteText(*file, "bbbbbbbbbb"), dos_error::kNone);
  EXPECT_EQ(WriteText(*file, "cccc"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "AAAAAAAAAAbbbbbbbbbbccccCCCCCC");

  std::unique_ptr<File> text;
  ASSERT_EQ(fakeHost_.files.Create("lines.txt", CreateMode::kTruncate, text), dos_error::kNone);
  std::size_t stored = 0;
  EXPECT_EQ(text->WriteLine("a whole line", stored), dos_error::kNone);
  EXPECT_EQ(text->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "lines.txt"), "a whole line\r\n");

  EXPECT_EQ(fakeHost_.console.Write("hello world"), dos_error::kNone);
  EXPECT_EQ(calls_.console, "hello world");
  // Eleven characters in pieces of at most three: 3 + 3 + 3 + 2, so four writes.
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
  // The script is used up, so this read gets one ordinary piece of three bytes; the position is
  // then 7, still among the ten A's of the first record.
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
  // The first step gives exactly "one" and its CR LF, so the error meets the second line. That
  // failure does not move the position: the third read finds "two" whole, unlike after a failed
  // record read.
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
  // Steps with an error ignore their size. Two interruptions, the bytes "on", another interruption
  // and then ordinary pieces still join to "one"; "two" ends with the file instead of a line feed
  // and counts as a line.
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
  EXPECT_EQ(ReadRecord(*file, error), "BBBBBBBBBB");

  // Part of the record arrived: the position stays after those bytes.
  EXPECT_EQ(file->Seek(0), dos_error::kNone);
  calls_.reads = {Step{3}, Step{1}, Step{SIZE_MAX, EIO}};
  ReadRecord(*file, error);
  EXPECT_EQ(error, dos_error::kDeviceReadFault);
  // Four bytes had arrived, so this record starts at offset 4: the six A's left and four B's.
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
    // Each failing call uses up its steps, so the script is loaded anew before the record write,
    // the line and the console text, which all map the error alike.
    calls_.writes = c.script;
    EXPECT_EQ(WriteText(*file, "xxxxxxxxxx"), c.expected);
    calls_.writes = c.script;
    std::size_t stored = 0;
    EXPECT_EQ(file->WriteLine("line", stored), c.expected);
    calls_.writes = c.script;
    EXPECT_EQ(fakeHost_.console.Write("console text"), c.expected);
  }
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(SplitTransferTest, AppendCutsTheMarkAcrossPieces) {
  // Six bytes read in pieces of three: the first mark, at offset 4, lies in the second piece, and
  // the file is cut there.
  WriteFileBytes(dir_ / "ra.log", "text\x1a\x1a");
  harness::LineFile file;
  ASSERT_EQ(file.OpenAppend(fakeHost_.files, "ra.log"), dos_error::kNone);
  EXPECT_EQ(file.WriteLine("more"), dos_error::kNone);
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
    harness::LineFile report;
    ASSERT_EQ(report.Create(fakeHost_.files, "bbsdiag.txt"), dos_error::kNone);
    harness::LineFile appended;
    ASSERT_EQ(appended.OpenAppend(fakeHost_.files, "ra.log"), dos_error::kNone);
    for (harness::LineFile* file : {&report, &appended}) {
      EXPECT_EQ(file->WriteLine("Starting BBSDIAG program"), dos_error::kNone);
      // Loaded after the first line, so that only the second one fails; with the first script five
      // bytes of it, "Uploa", reach the file and are taken back.
      calls_.writes = c.script;
      EXPECT_EQ(file->WriteLine("Uploaded by = |Lou Draper|"), c.expected);
      // The next line follows the last whole one.
      EXPECT_EQ(file->WriteLine("End of run"), dos_error::kNone);
      EXPECT_EQ((*file)->Close(), dos_error::kNone);
    }
    EXPECT_EQ(ReadFileText(dir_ / "bbsdiag.txt"), "Starting BBSDIAG program\r\nEnd of run\r\n");
    EXPECT_EQ(ReadFileText(dir_ / "RA.LOG"), log + "Starting BBSDIAG program\r\nEnd of run\r\n");
    WriteFileBytes(dir_ / "RA.LOG", log);
  }
}

TEST_F(SplitTransferTest, ALineCutShortStaysWhenAnotherWriterAppended) {
  const std::string log = "> 04-Jan 23:59:59 RA01 An earlier entry\r\n";
  const std::string other = "> 05-Jan 09:07:03 RA02 Another node\r\n";
  auto otherNodeAppends = [&] {
    const int fd = open((dir_ / "RA.LOG").c_str(), O_WRONLY | O_APPEND);
    // ASSERT_EQ leaves only this lambda on failure, which is allowed because it returns void.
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
    harness::LineFile file;
    ASSERT_EQ(file.OpenAppend(fakeHost_.files, "ra.log"), dos_error::kNone);
    if (c.beforeTheWrite) {
      otherNodeAppends();
      calls_.writes = {Step{5}, Step{SIZE_MAX, ENOSPC}};
    } else {
      // The other node writes during the failing call, when "> 05-" is already stored; cutting the
      // log back to its old length would then destroy that node's line.
      calls_.writes = {Step{5}, Step{SIZE_MAX, ENOSPC, otherNodeAppends}};
    }
    EXPECT_EQ(file.WriteLine("> 05-Jan 09:07:03 RA01 Area empty?"), dos_error::kDiskFull);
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

  // The descriptor is ignored: whatever file is read, the offset alone decides the bytes.
  std::ptrdiff_t ReadAt(int, void* data, std::size_t size, std::int64_t offset) override {
    static constexpr std::string_view kTail = "\r\nnext\r\n";
    const auto at = static_cast<std::uint64_t>(offset);
    const std::uint64_t total = length_ + kTail.size();
    // At the end or past it the count is 0, which a reader takes as the end of the file; elsewhere
    // the request is cut to what is left of length_ plus the eight bytes of kTail.
    const std::size_t n = at >= total ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(size, total - at));
    auto* bytes = static_cast<char*>(data);
    for (std::size_t i = 0; i < n;) {
      if (at + i < length_) {
        const auto run = static_cast<std::size_t>(std::min<std::uint64_t>(n - i, length_ - at - i));
        std::fill_n(bytes + i, run, 'z');
        i += run;
      } else {
        bytes[i] = kTail[at + i - length_];
        ++i;
      }
    }
    served += n;
    largestRead = std::max(largestRead, size);
    return static_cast<std::ptrdiff_t>(n);
  }

  std::uint64_t served = 0;
  std::size_t largestRead = 0;

 private:
  std::uint64_t length_;
};

TEST_F(PosixHostTest, ALongLineIsReadInStretchesKeepingWhatItCanHold) {
  // 16 MiB, or 16777216 bytes, so a reader that held the whole line would show in the checks
  // below.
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
    // line is handed in again without a reset, so the kept text carries over between calls; a call
    // may return before the line feed, and then ended is still false.
    ASSERT_EQ(file->ReadLine(255, line), dos_error::kNone);
    ++stretches;
    ASSERT_LE(calls.served - before, kLineReadStretch);
    ASSERT_LE(line.text.size(), 255u);
    // A bound against calls that make no progress, which would keep the loop going for ever.
    ASSERT_LE(stretches, kLength);
  }
  // If no call takes more than a stretch, the 'z' bytes alone need at least this many calls.
  EXPECT_GE(stretches, kLength / kLineReadStretch);
  EXPECT_EQ(line.text, std::string(255, 'z'));
  EXPECT_TRUE(line.cut);
  EXPECT_FALSE(line.atEnd);
  // What the reader holds stays small, however long the line.
  EXPECT_LE(line.text.capacity(), 1024u);
  EXPECT_LE(calls.largestRead, kLineReadStretch);
  EXPECT_EQ(ReadWholeLine(*file, line, 255), dos_error::kNone);
  EXPECT_EQ(line.text, "next");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

}  // namespace
}  // namespace host::posix_test
