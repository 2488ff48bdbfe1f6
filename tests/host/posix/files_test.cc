/*
 * Exercises opening, reading, writing and closing files by DOS path in a real temporary directory,
 * then checks the bytes left on disk. The open tests run tables of paths and openers through
 * OpenWith; the text and record tests work on one File, whose position is shared by line reads,
 * record reads, writes and Seek. Test files are laid out directly through the system, so their
 * spelling on disk can differ from the one opened. A File is closed before its contents are read
 * back from disk.
 */
#include "host/posix/posix_host_fixture.h"
#include "harness/line_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "harness/file_tree.h"
#include "harness/special_files.h"

namespace host::posix_test {
namespace {

TEST_F(PosixHostTest, OpenResults) {
  WriteFileBytes(dir_ / "data.dat", "data");
  WriteFileBytes(dir_ / "ro.dat", "read-only");
  harness::SetReadOnly(dir_ / "ro.dat", true);
  ASSERT_EQ(mkdir((dir_ / "sub").c_str(), 0755), 0);
  // Code 2 means that only the file is missing, 3 that the way to it fails: an absent directory, a
  // drive that is not set up, or a plain file used as a directory, as in data.dat\x. kCreateNew
  // gives 80 wherever the name is taken, even by a directory or a read-only file.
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
  // The rows share one directory and run in order. The last one leaves fresh.dat behind, so a
  // later row with that name would find it there.
  for (const auto& c : cases) {
    // Starts null for each row, so a failed open that handed out a file would show.
    std::unique_ptr<File> file;
    const DosError error = OpenWith(host().files, c.opener, c.dosPath, file);
    EXPECT_EQ(error, c.expected) << c.dosPath << " opener " << static_cast<int>(c.opener);
    if (error == dos_error::kNone) {
      EXPECT_EQ(file->Close(), dos_error::kNone);
    } else {
      EXPECT_EQ(file, nullptr) << c.dosPath;
    }
  }
  // The refused kCreate on ro.dat has to fail before it truncates anything, and the successful
  // opens of data.dat write nothing.
  EXPECT_EQ(ReadFileText(dir_ / "ro.dat"), "read-only");
  EXPECT_EQ(ReadFileText(dir_ / "data.dat"), "data");
}

/// Opens both ends of a FIFO now and then once a few seconds have passed,
/// so that an open that waits for the other end ends, as a failed
/// expectation, instead of hanging.
class FifoPartner {
 public:
  // The thread wakes every 20 ms and does nothing for the first three seconds. After that it opens
  // both ends on every pass until it is stopped.
  explicit FifoPartner(std::string path)
      : partner_([this, path = std::move(path)] {
          const auto start = std::chrono::steady_clock::now();
          while (!stop_) {
            std::this_thread::sleep_for(20ms);
            if (std::chrono::steady_clock::now() - start < 3s) continue;
            steppedIn_ = true;
            // Opening the read end releases an open that waits to write, and opening the write end
            // releases one that waits to read, so both are tried.
            for (const int mode : {O_RDONLY, O_WRONLY}) {
              // O_NONBLOCK keeps this thread from waiting itself. Opening the write end then fails
              // when there is no reader, which is why fd is checked before the close.
              const int fd = open(path.c_str(), mode | O_NONBLOCK);
              if (fd >= 0) close(fd);
            }
          }
        }) {}
  // The thread holds a pointer to this object, so the object must not be copied.
  FifoPartner(const FifoPartner&) = delete;
  FifoPartner& operator=(const FifoPartner&) = delete;
  ~FifoPartner() {
    // Set before the join, or the loop would never end. The join then waits for about one sleep at
    // most.
    stop_ = true;
    partner_.join();
  }

  // Turns true by elapsed time alone, whether or not an open was waiting, so a test has to ask
  // within the three seconds.
  bool SteppedIn() const { return steppedIn_; }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<bool> steppedIn_ = false;
  // Declared last: members are initialized in this order, and the thread reads both flags as soon
  // as it starts.
  std::thread partner_;
};

/// A Unix socket bound at path, as a server leaves it.
void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less leaves room for the ending zero. copy does not write one; it comes from the
  // zeroed structure.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  // Closing the descriptor does not remove the name, so the socket stays in the directory for the
  // test to open.
  close(fd);
}

TEST_F(PosixHostTest, OpensNeverWait) {
  const Pty pty;
  ASSERT_EQ(mkfifo((dir_ / "fifo.def").c_str(), 0644), 0);
  MakeSocket(dir_ / "socket.def");
  // Symbolic links bring existing devices into the directory without the privileges that making
  // device nodes needs. What the link leads to decides whether the open is refused.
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
    // kCreateNew has no column in the table: each of these names is taken, so it gives 80 for all
    // of them, even the devices that can otherwise be opened.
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

  // /dev/null ends at the first read. That has to come back as the end of the file without an
  // error, not as an empty line.
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenRead("null.def", file), dos_error::kNone);
  TextLine line;
  EXPECT_EQ(ReadWholeLine(*file, line), dos_error::kNone);
  EXPECT_TRUE(line.atEnd);
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(PosixHostTest, ABlockDeviceIsRefusedLikeAFifo) {
  // Attaching a loop device and making a device node need root, so the test is skipped for other
  // users.
  if (const std::string why = harness::WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
  const harness::TempDir backing;
  const std::string bytes(65536, 'B');
  WriteFileBytes(backing / "disk.img", bytes);
  std::string whyNot;
  std::unique_ptr<harness::LoopDevice> device = harness::LoopDevice::Attach(backing / "disk.img", whyNot);
  if (!device) GTEST_SKIP() << whyNot;
  device->MakeNode(dir_ / "block.def");
  const std::pair<Opener, DosError> openers[] = {{Opener::kReadWrite, 5}, {Opener::kRead, 5}, {Opener::kAppend, 5},
                                                 {Opener::kCreate, 5},    {Opener::kCreateNew, 80}};
  for (const auto& [opener, expected] : openers) {
    std::unique_ptr<File> file;
    EXPECT_EQ(OpenWith(host().files, opener, "BLOCK.DEF", file), expected) << static_cast<int>(opener);
    // Reached only if an open wrongly succeeds. The write then makes the harm visible in the
    // backing file, which is compared below.
    if (file != nullptr) {
      EXPECT_EQ(WriteText(*file, "over the first bytes"), dos_error::kNone);
      EXPECT_EQ(file->Close(), dos_error::kNone);
    }
  }
  // The device object goes first, so the backing file is compared after the last use of the
  // device.
  device.reset();
  EXPECT_EQ(ReadFileText(backing / "disk.img"), bytes);
}

TEST_F(PosixHostTest, CreateTruncatesTheCaseBlindMatch) {
  WriteFileBytes(dir_ / "LOG.TXT", "old contents");
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.Create("log.txt", CreateMode::kTruncate, file), dos_error::kNone);
  std::size_t stored = 0;
  EXPECT_EQ(file->WriteLine("new", stored), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  ASSERT_EQ(host().files.Create("New.Txt", CreateMode::kTruncate, file), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // The snapshot takes in the whole directory: log.txt has to reuse LOG.TXT and keep its spelling,
  // not add a second entry, while New.Txt, which matches nothing, is created as spelled.
  EXPECT_EQ(harness::Snapshot(dir_.path()),
            (harness::Tree{{"LOG.TXT", harness::TreeEntry::File("new\r\n")},
                           {"New.Txt", harness::TreeEntry::File("")}}));
}

TEST_F(PosixHostTest, CreateExclusiveLeavesAnExistingFileAlone) {
  WriteFileBytes(dir_ / "LOG.TXT", "old contents");
  std::unique_ptr<File> file;
  // The name counts as taken although only its case differs, and the refusal must not touch the
  // old contents.
  EXPECT_EQ(host().files.Create("log.txt", CreateMode::kExclusive, file), dos_error::kFileExists);
  EXPECT_EQ(ReadFileText(dir_ / "LOG.TXT"), "old contents");
  ASSERT_EQ(host().files.Create("other.txt", CreateMode::kExclusive, file), dos_error::kNone);
  std::size_t stored = 0;
  EXPECT_EQ(file->WriteLine("first", stored), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "other.txt"), "first\r\n");
}

TEST_F(PosixHostTest, AppendCutsAnEndOfFileMarkNearTheEnd) {
  const std::string text200(200, 'a');
  // Both long rows hold 200 bytes, so the search begins at offset 200 - 128 = 72. A mark at offset
  // 71 is missed and X goes after the whole text; a mark at 72 is the first byte searched, and the
  // file is cut there.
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
    harness::LineFile file;
    ASSERT_EQ(file.OpenAppend(host().files, "RA.LOG"), dos_error::kNone);
    EXPECT_EQ(file.WriteLine("X"), dos_error::kNone);
    EXPECT_EQ(file->Close(), dos_error::kNone);
    EXPECT_EQ(ReadFileText(dir_ / "ra.log"), c.after) << c.before.size();
  }
}

TEST_F(PosixHostTest, ReadLine) {
  // The CR stands at offset 4095 and the LF at 4096. The pair must still be taken as one line end
  // when it arrives in two pieces.
  const std::string longLine(4095, 'x');  // its CR LF straddles the read-ahead
  // An LF ends a line and takes one CR directly before it along, so three\r\r\n keeps its first
  // CR. A CR elsewhere is text. An LF at the very end starts no further line, while a last line
  // without one still counts.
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
      // An empty line has empty text too, so only atEnd tells the two apart.
      if (line.atEnd) {
        EXPECT_EQ(line.text, "");
        break;
      }
      lines.push_back(line.text);
      // Stops the loop if the end is never reported.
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
  // What exceeds maxLength is dropped up to the LF, not left for the next read: abcdef kept to 5
  // gives abcde, and the next read gives next. With a length of 0 each line is still consumed and
  // comes back empty.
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
  // Starts as the opposite of the expected answer, so the call has to set it.
  bool atEnd = true;
  ASSERT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_FALSE(atEnd);
  // The line and its CR LF took 7 bytes. Whatever was read ahead beyond them must still reach the
  // record reads, which go on at offset 7.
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
  // 99 cannot be a count for an 8-byte record, so a value left unset would show.
  std::size_t done = 99;
  EXPECT_EQ(file->Seek(6), dos_error::kNone);
  EXPECT_EQ(file->Read(record, sizeof record, done), dos_error::kNone);
  EXPECT_EQ(done, 4u);  // the file ended: fewer bytes, no error
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), done), "6789");
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_TRUE(atEnd);

  // Seeking past the end is no error and does not lengthen the file, as the final contents show.
  // Going back to offset 9 leaves one byte, so the end is no longer reported.
  EXPECT_EQ(file->Seek(20), dos_error::kNone);
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(file->Seek(9), dos_error::kNone);
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kNone);
  EXPECT_FALSE(atEnd);

  EXPECT_EQ(file->Seek(2), dos_error::kNone);
  EXPECT_EQ(WriteText(*file, "ab"), dos_error::kNone);
  // The write covered offsets 2 and 3, and reading goes on at 4 without a Seek between them.
  EXPECT_EQ(ReadRest(*file), "456789");
  EXPECT_EQ(file->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "01ab456789");
}

TEST_F(PosixHostTest, HandlesThatAreNotOpen) {
  WriteFileBytes(dir_ / "rec.dat", "0123456789");
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite("rec.dat", file), dos_error::kNone);
  // Close ends the use of the handle but not the File object, so each later call has to answer
  // with an error code.
  EXPECT_EQ(file->Close(), dos_error::kNone);
  std::uint8_t byte;
  std::size_t done = 0;
  bool atEnd = false;
  TextLine line;
  EXPECT_EQ(file->Read(&byte, 1, done), dos_error::kFileNotOpen);
  EXPECT_EQ(file->Write(&byte, 1), dos_error::kFileNotOpen);
  EXPECT_EQ(file->Seek(0), dos_error::kFileNotOpen);
  EXPECT_EQ(file->AtEnd(atEnd), dos_error::kFileNotOpen);
  EXPECT_EQ(file->ReadLine(255, line), dos_error::kFileNotOpen);
  std::size_t stored = 0;
  EXPECT_EQ(file->WriteLine("x", stored), dos_error::kFileNotOpen);
  // A second Close is reported, not passed over.
  EXPECT_EQ(file->Close(), dos_error::kFileNotOpen);
}

TEST_F(PosixHostTest, RealDeviceFullGivesDiskFull) {
  // /dev/full can be opened and truncated like /dev/null, but writes to it fail with ENOSPC. The
  // error therefore appears at WriteLine, not at Create.
  ASSERT_EQ(symlink("/dev/full", (dir_ / "REPORT.TXT").c_str()), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.Create("report.txt", CreateMode::kTruncate, file), dos_error::kNone);
  std::size_t stored = 0;
  EXPECT_EQ(file->WriteLine("line", stored), dos_error::kDiskFull);
  // Close does not report the failed write again.
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

/// Lowers the process's file size limit, and puts the old one back.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    lowered.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(PosixHostTest, AFileSizeLimitIsAFullDiskAndTakesBackThePartOfALine) {
  // The host ignores SIGXFSZ: the write past the limit fails with EFBIG.
  harness::LineFile report;
  ASSERT_EQ(report.Create(host().files, "bbsdiag.txt"), dos_error::kNone);
  // The first line takes 24 + 2 = 26 bytes and fits. The second needs 28 more, of which only 4 fit
  // below 30, so those must be taken back and the file must end after 26 bytes.
  const ScopedFileSizeLimit limit(30);
  EXPECT_EQ(report.WriteLine("Starting BBSDIAG program"), dos_error::kNone);
  EXPECT_EQ(report.WriteLine("Uploaded by = |Lou Draper|"), dos_error::kDiskFull);
  EXPECT_EQ(report->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "bbsdiag.txt"), "Starting BBSDIAG program\r\n");
}

}  // namespace
}  // namespace host::posix_test
