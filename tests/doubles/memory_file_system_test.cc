/*
 * Runs the same DOS path operations on the memory file system and on the POSIX host and expects
 * equal results from both. Each case builds a fresh directory on disk, copies it into memory, lets
 * Do carry out the operation on each side, and then compares the outcomes and the files left
 * behind. The copy has to be taken before the host runs, because the host changes the directory
 * itself. A second test checks that a copied memory file system can be written to without changing
 * its source.
 */
#include "doubles/memory_file_system.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/posix/posix_host.h"
#include "harness/file_tree.h"
#include "harness/temp_dir.h"
#include "doubles/drives.h"

namespace doubles {
namespace {

using host::DosError;

/// One operation of a case, done alike on both file systems.
enum class Call { kFind, kOpenReadWrite, kOpenRead, kCreate, kCreateNew, kOpenAppend };

// What one operation showed. Fields that an operation doesn't reach keep their defaults, so a
// failed open compares by its error alone.
struct Outcome {
  bool found = false;
  DosError error = host::dos_error::kNone;
  std::string read;  ///< what the opened file holds from its position on
  DosError wrote = host::dos_error::kNone;  ///< a line written to the opened file
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument lookup and prints both outcomes with it when they differ.
void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "found " << outcome.found << ", error " << outcome.error << ", read \"" << outcome.read << "\", wrote " << outcome.wrote;
}

// Opens or finds dosPath, then reads and writes through whatever file came back, so that the
// access an open mode grants is compared as well as its error code.
Outcome Do(host::FileSystem& files, Call call, const std::string& dosPath) {
  Outcome outcome;
  std::unique_ptr<host::File> file;
  switch (call) {
    case Call::kFind:
      // A search yields no file, so it returns before the read and write steps.
      outcome.error = files.FindFirst(dosPath, outcome.found);
      return outcome;
    case Call::kOpenReadWrite:
      outcome.error = files.OpenReadWrite(dosPath, file);
      break;
    case Call::kOpenRead:
      outcome.error = files.OpenRead(dosPath, file);
      break;
    case Call::kCreate:
      outcome.error = files.Create(dosPath, host::CreateMode::kTruncate, file);
      break;
    case Call::kCreateNew:
      outcome.error = files.Create(dosPath, host::CreateMode::kExclusive, file);
      break;
    case Call::kOpenAppend:
      outcome.error = files.OpenAppend(dosPath, file);
      break;
  }
  if (file) {
    // Larger than any file the test lays out, the longest being 16 bytes.
    std::uint8_t bytes[256];
    std::size_t done = 0;
    if (file->Read(bytes, sizeof bytes, done) == host::dos_error::kNone) {
      outcome.read.assign(reinterpret_cast<const char*>(bytes), done);
    } else {
      // Keeps a refused read apart from an empty file, which would leave read as "".
      outcome.read = "(refused)";
    }
  }
  // Tried even after a refused read, and after the read on purpose: the line lands wherever
  // reading left the position.
  if (file) {
    std::size_t stored = 0;
    outcome.wrote = file->WriteLine("new", stored);
    // Closed before the caller compares the trees, so the written line is part of what it finds
    // there.
    EXPECT_EQ(file->Close(), host::dos_error::kNone);
  }
  return outcome;
}

/// The memory file system meets each DOS path as the Linux host does: the
/// same outcome, the same bytes read, and the same tree afterwards.
TEST(MemoryFileSystem, MeetsEachPathAsTheLinuxHostDoes) {
  const struct {
    Call call;
    std::string dosPath;
  } cases[] = {
      {Call::kFind, "C:\\RA\\CONFIG.RA"},
      {Call::kFind, "c:\\ra\\config.ra"},
      {Call::kFind, "C:\\RA\\*.RA"},
      {Call::kFind, "C:\\RA\\*.XYZ"},
      {Call::kFind, "C:\\RA\\HDR"},
      {Call::kFind, "C:\\NOPE\\X"},
      {Call::kFind, "D:\\RA\\CONFIG.RA"},
      {Call::kOpenReadWrite, "C:\\RA\\config.ra"},
      {Call::kOpenReadWrite, "\\RA\\CONFIG.RA"},
      {Call::kOpenReadWrite, "RA\\CONFIG.RA"},
      {Call::kOpenReadWrite, "C:RA\\CONFIG.RA"},
      {Call::kOpenReadWrite, "C:\\..\\..\\RA\\.\\CONFIG.RA"},
      {Call::kOpenReadWrite, "C:/RA/hdr/fdb1.hdr"},
      {Call::kOpenReadWrite, "C:\\RA\\HDR\\FDB2.HDR"},
      {Call::kOpenReadWrite, "C:\\RA\\hdr\\FDB2.HDR"},
      {Call::kOpenReadWrite, "C:\\RA\\MISSING.RA"},
      {Call::kOpenReadWrite, "C:\\NOPE\\CONFIG.RA"},
      {Call::kOpenReadWrite, "C:\\RA\\CONFIG.RA\\X"},
      {Call::kOpenReadWrite, "C:\\RA"},
      {Call::kOpenReadWrite, "D:\\RA\\CONFIG.RA"},
      {Call::kOpenRead, "C:\\RA\\dorinfo1.def"},
      {Call::kCreate, "C:\\BBSDIAG.TXT"},
      {Call::kCreate, "C:\\ra\\config.ra"},
      {Call::kCreate, "C:\\NOPE\\BBSDIAG.TXT"},
      {Call::kCreateNew, "C:\\RA\\CONFIG.RA"},
      {Call::kCreateNew, "C:\\RA\\NEW.LOG"},
      {Call::kOpenAppend, "C:\\RA\\ra.log"},
      {Call::kOpenAppend, "C:\\RA\\MISSING.LOG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dosPath);
    // A new directory for each case, since creating, truncating or writing in one would alter what
    // the next one finds.
    const harness::TempDir dir;
    harness::WriteFileBytes(dir / "RA/CONFIG.RA", "config");
    harness::WriteFileBytes(dir / "RA/DORINFO1.DEF", "line 1\r\nline 2\r\n");
    // The explicit length counts ten bytes of text with its line end and two 0x1A bytes, the DOS
    // end-of-file mark, so the append cases meet a log that ends in them.
    harness::WriteFileBytes(dir / "RA/RA.LOG", std::string("old line\r\n\x1a\x1a", 12));
    // hdr and HDR are separate directories here, which needs a case-sensitive disk. FDB1.HDR is in
    // the first only, while FDB2.HDR is in both under different case, so the paths test which
    // match is chosen.
    harness::WriteFileBytes(dir / "RA/hdr/FDB1.HDR", "lower hdr");
    harness::WriteFileBytes(dir / "RA/HDR/FDB2.HDR", "upper hdr");
    harness::WriteFileBytes(dir / "RA/hdr/fdb2.hdr", "lower fdb2");
    const host::DriveMap drives = GivenDrives(dir.path(), {{'C', dir.path()}});

    MemoryFileSystem memory(drives);
    memory.CopyTree(dir.path(), drives.roots['C' - 'A']);
    const Outcome inMemory = Do(memory, c.call, c.dosPath);

    host::PosixFileSystem real(drives, "doubles_tests");
    EXPECT_EQ(inMemory, Do(real, c.call, c.dosPath));

    std::map<std::string, std::size_t> realSizes;
    for (const auto& [path, entry] : harness::Snapshot(dir.path())) {
      if (entry.kind == harness::TreeEntry::Kind::kFile) {
        realSizes[drives.roots['C' - 'A'] + "/" + path] = entry.bytes.size();
        EXPECT_EQ(memory.FileBytes(drives.roots['C' - 'A'] + "/" + path),
                  std::string(entry.bytes.begin(), entry.bytes.end()))
            << path;
      }
    }
    // The loop above looks only at files on disk; comparing the whole maps also catches a file
    // that exists in memory alone.
    EXPECT_EQ(memory.FileSizes(), realSizes);
  }
}

TEST(MemoryFileSystem, ACopyKeepsItsOwnFiles) {
  host::DriveMap drives;
  drives.roots['C' - 'A'] = "/c";
  drives.currentDirectory = "/c";
  MemoryFileSystem first(drives);
  first.WriteFile("/c/RA/RA.LOG", "first\r\n");
  MemoryFileSystem second(first);
  std::unique_ptr<host::File> file;
  ASSERT_EQ(second.OpenAppend("C:\\RA\\RA.LOG", file), host::dos_error::kNone);
  std::size_t stored = 0;
  ASSERT_EQ(file->WriteLine("second", stored), host::dos_error::kNone);
  // The file is still open here, so the written line must show in second without a Close.
  EXPECT_EQ(first.FileBytes("/c/RA/RA.LOG"), "first\r\n");
  EXPECT_EQ(second.FileBytes("/c/RA/RA.LOG"), "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace doubles
