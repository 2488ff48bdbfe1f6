/*
 * Checks how the POSIX host turns DOS names into host files, through mapped drives, case-blind
 * matching, symbolic links and the current directory. Tests on the fixture build a small tree, map
 * drives and then work through host().files, while the others hand a DriveMap to the classes below
 * the host or build one from a made-up environment. MapDrive and EnterDirectory drop the fixture's
 * host, so the next host() call makes one that sees the change. Tests that need links of two
 * owners are skipped when the process cannot give files away.
 */
#include "host/posix/posix_host_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "host/posix/paths.h"
#include "harness/special_files.h"

namespace host::posix_test {
namespace {

/// A symbolic link that a test makes: a target starting with "@" is in
/// the directory away from the board.
struct TestLink {
  std::string name;
  // Without "@" the text goes into the link unchanged, so "y.lnk" is looked up in the link's own
  // directory.
  std::string target;
  uid_t owner;
};

/// Where the paths of a test stand: below the current directory, below a
/// drive's root, or as a host path given by the user (as RA may be).
enum class Anchor { kCurrentDirectory, kDrive, kHostPath };

// Root's links are followed to any owner's target, another user's link only to something that user
// owns. Each link of a chain is judged by what it points to directly: x.lnk of kOther to y.lnk of
// root is refused at the first step, and x.lnk of root to y.lnk of kOther at the second, when the
// file is root's.
TEST_F(PosixHostTest, LinksAreFollowedOnlyWhereTheirOwnerMayGo) {
  if (const std::string why = harness::WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
  constexpr uid_t kRoot = 0;
  constexpr uid_t kOther = harness::kOtherUser;
  const struct {
    std::string name;
    std::vector<TestLink> links;  ///< made in the board's directory B
    std::string opened;           ///< below B
    bool inDirectory;             ///< the target is @dir holding target.dat, else @target.dat
    uid_t targetOwner;            ///< of @dir or @target.dat
    // The expectation for DOS paths; a host path is followed in every case.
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
  // Each round gets fresh directories, because the last opener may empty the target and the owners
  // differ from case to case.
  for (const auto& c : cases) {
    for (const Anchor anchor : {Anchor::kCurrentDirectory, Anchor::kDrive, Anchor::kHostPath}) {
      SCOPED_TRACE(c.name + (anchor == Anchor::kCurrentDirectory ? ", below the current directory"
                             : anchor == Anchor::kDrive         ? ", below a drive's root"
                                                                : ", a host path"));
      const harness::TempDir board;
      const harness::TempDir away;
      const std::string target = c.inDirectory ? away / "dir/target.dat" : away / "target.dat";
      WriteFileBytes(target, "target");
      // With inDirectory only the directory changes hands and target.dat keeps the owner it was
      // made with. The verdict therefore rests on what the link itself points to, not on the file
      // finally opened.
      harness::SetOwner(c.inDirectory ? away / "dir" : target, c.targetOwner);
      ASSERT_EQ(mkdir((board / "B").c_str(), 0755), 0);
      // The link "sub/../y.lnk" needs this directory: the system looks up sub before it steps back
      // with "..".
      ASSERT_EQ(mkdir((board / "B/sub").c_str(), 0755), 0);
      for (const TestLink& link : c.links) {
        const std::string to = link.target.starts_with('@') ? away / link.target.substr(1) : link.target;
        ASSERT_EQ(symlink(to.c_str(), (board / "B/" + link.name).c_str()), 0);
        harness::SetOwner(board / "B/" + link.name, link.owner);
      }
      std::string dosPath = "B\\" + c.opened;
      // For the other two anchors the current directory is dir_, which holds no B, so the file
      // can't be reached by way of the current directory.
      EnterDirectory(anchor == Anchor::kCurrentDirectory ? board.path() : dir_.path());
      if (anchor == Anchor::kDrive) {
        MapDrive('C', board.path());
        dosPath = "C:\\" + dosPath;
      }
      // The result mixes separators, a host directory followed by "B\x.lnk", and must still be
      // understood.
      if (anchor == Anchor::kHostPath) dosPath = board / dosPath;
      const bool followed = c.followed || anchor == Anchor::kHostPath;
      // The existence test sees the entry either way.
      EXPECT_TRUE(Found(host().files, dosPath));
      // kCreate has to come last: it truncates the target, and kRead before it expects the text
      // "target" to be there.
      for (const Opener opener : {Opener::kReadWrite, Opener::kRead, Opener::kAppend, Opener::kCreate}) {
        std::unique_ptr<File> file;
        EXPECT_EQ(OpenWith(host().files, opener, dosPath, file), followed ? dos_error::kNone : dos_error::kAccessDenied)
            << dosPath << " opener " << static_cast<int>(opener);
        // A refused open leaves file null, with nothing to read or close.
        if (file == nullptr) continue;
        if (opener == Opener::kRead) {
          EXPECT_EQ(ReadRest(*file), "target");
        }
        EXPECT_EQ(file->Close(), dos_error::kNone);
      }
      // Created through a link that is followed, the target is emptied.
      EXPECT_EQ(ReadFileText(target), followed ? "" : "target");
      // Drive C: is unset and the directory left before board goes out of scope. Set alone would
      // keep the old host; the EnterDirectory call after it drops that one.
      drives_['C' - 'A']->Set(std::nullopt);
      EnterDirectory(dir_.path());
    }
  }
}

// Both links dangle at the start. own.lnk keeps the owner of the test process, so Create may make
// its target, while theirs.lnk gives DOS error 5, access denied, and its target must not appear.
TEST_F(PosixHostTest, NothingIsMadeThroughALinkThatIsNotFollowed) {
  if (const std::string why = harness::WhyNotRoot(); !why.empty()) GTEST_SKIP() << why;
  const harness::TempDir away;
  ASSERT_EQ(symlink((away / "theirs.dat").c_str(), (dir_ / "theirs.lnk").c_str()), 0);
  harness::SetOwner(dir_ / "theirs.lnk", harness::kOtherUser);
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
    // The search reports the link's own entry, so it succeeds although neither target exists yet.
    EXPECT_TRUE(Found(host().files, c.dosPath)) << c.dosPath;
    std::unique_ptr<File> file;
    // Create comes before OpenRead on purpose: own.lnk can be read only because this call has just
    // made own.dat.
    EXPECT_EQ(host().files.Create(c.dosPath, CreateMode::kTruncate, file), c.create) << c.dosPath;
    if (file != nullptr) {
      EXPECT_EQ(file->Close(), dos_error::kNone);
    }
    // Clears the first handle, so that the null check below speaks for OpenRead alone.
    file.reset();
    EXPECT_EQ(host().files.OpenRead(c.dosPath, file), c.read) << c.dosPath;
    if (file != nullptr) {
      EXPECT_EQ(file->Close(), dos_error::kNone);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(away / "theirs.dat"));
  EXPECT_TRUE(std::filesystem::exists(away / "own.dat"));
}

TEST_F(PosixHostTest, DrivesAndCaseBlindNames) {
  WriteFileBytes(dir_ / "bbs/RA/CONFIG.RA", "config");
  WriteFileBytes(dir_ / "bbs/RA/hdr/FDB1.HDR", "header");
  MapDrive('D', dir_ / "bbs");
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenRead("d:\\ra\\config.ra", file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "config");
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // Forward slashes, backslashes and a doubled separator may be mixed, and directories are matched
  // case-blind too: HDR finds hdr.
  ASSERT_EQ(host().files.OpenReadWrite("D:/Ra//HDR\\fdb1.hdr", file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "header");
  EXPECT_EQ(file->Close(), dos_error::kNone);
  // A host path works as well, its components still matched case-blind.
  ASSERT_EQ(host().files.OpenRead(dir_.path() + "\\BBS\\ra\\Config.Ra", file), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);

  // Wildcards are matched in the last component, and a directory counts as found. An unmapped
  // drive, a missing directory and an empty name are plain "not found" results, since Found also
  // expects the search to return no error.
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

// The DOS path is 3 + 90 + 1 + 90 + 1 + 8 = 193 characters long, far beyond what DOS itself
// allows, and must reach the file whole.
TEST_F(PosixHostTest, LongPathsAreNotCut) {
  const std::string directory(90, 'd');
  WriteFileBytes(dir_ / (directory + "/" + directory + "/FDB1.HDR"), "header");
  MapDrive('D', dir_.path());
  const std::string dosPath = "D:\\" + directory + "\\" + directory + "\\fdb1.hdr";
  // Keeps the test meaningful should the directory names be shortened.
  ASSERT_GT(dosPath.size(), 180u);
  EXPECT_TRUE(Found(host().files, dosPath));
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite(dosPath, file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "header");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

// Without a current directory, relative names, names from the current drive's root and
// drive-relative names all fail rather than fall back to some other directory.
TEST_F(PosixHostTest, ALostCurrentDirectoryNamesNoFile) {
  WriteFileBytes(dir_ / "bbs/RA/CONFIG.RA", "config");
  ASSERT_EQ(mkdir((dir_ / "bbs/gone").c_str(), 0755), 0);
  MapDrive('D', dir_ / "bbs");
  EnterDirectory(dir_ / "bbs/gone");
  // The directory is removed after it is entered, as chdir needs it to exist, and before the first
  // host() call, so the host is made when its current directory is already gone.
  ASSERT_EQ(rmdir((dir_ / "bbs/gone").c_str()), 0);
  // Names the host's root would hold, were relative names read from there.
  std::unique_ptr<File> file;
  EXPECT_EQ(host().files.OpenRead("etc\\passwd", file), dos_error::kPathNotFound);
  EXPECT_EQ(host().files.OpenRead("\\etc\\passwd", file), dos_error::kPathNotFound);
  // With no separator after the colon this is relative to the current directory on D:, so it fails
  // although D:\RA\CONFIG.RA exists.
  EXPECT_EQ(host().files.OpenRead("D:RA\\CONFIG.RA", file), dos_error::kPathNotFound);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(Found(host().files, "etc"));
  EXPECT_FALSE(Found(host().files, "\\etc"));
  // There is no directory to put in front, so the name comes back unchanged.
  EXPECT_EQ(host().files.FullPath("ra.log"), "ra.log");
  // Paths from a root still work.
  EXPECT_TRUE(Found(host().files, "D:\\RA\\CONFIG.RA"));
  EXPECT_TRUE(Found(host().files, dir_ / "bbs/RA/config.ra"));
}

TEST_F(PosixHostTest, EachUnmappedDriveIsNamedOnceOnStandardError) {
  MapDrive('D', dir_.path());
  // The messages start with the last component of this path in lower case, "ownertag".
  char name[] = "/opt/bbs/BIN/OwnerTag";
  char* argv[] = {name, nullptr};
  // A host of its own, since host() passes another program name. It is made after MapDrive because
  // it takes the drive map on construction.
  PosixHost host(1, argv);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    // Both messages fit in the pipe, so nothing blocks although reading starts only after this
    // block. Its end puts standard error back, which also closes that copy of the writing end.
    const Redirect errors(STDERR_FILENO, ends[1]);
    std::unique_ptr<File> file;
    // Q: is used three times and R: twice, through different calls and in either case, yet each is
    // reported at its first use only. The missing file on the mapped D: gives no message.
    EXPECT_EQ(host.files.OpenRead("Q:\\RA\\CONFIG.RA", file), dos_error::kPathNotFound);
    EXPECT_FALSE(Found(host.files, "q:files.ra"));
    EXPECT_EQ(host.files.Create("R:\\BBSDIAG.TXT", CreateMode::kTruncate, file), dos_error::kPathNotFound);
    EXPECT_FALSE(Found(host.files, "D:\\none"));
    EXPECT_EQ(host.files.OpenAppend("R:RA.LOG", file), dos_error::kPathNotFound);
    EXPECT_FALSE(Found(host.files, "Q:\\HDR\\FDB1.HDR"));
  }
  // The loop below sees the end of the data only once no writing end is left open.
  close(ends[1]);
  std::string written;
  char buffer[512];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(n));
  close(ends[0]);
  EXPECT_EQ(written,
            "ownertag: drive Q: is not mapped; set DOSDRIVE_Q to the directory that serves it\n"
            "ownertag: drive R: is not mapped; set DOSDRIVE_R to the directory that serves it\n");
}

// D: is mapped through the link drive-d, while the current directory is entered by its real path.
// The two match only if the drive's root is resolved first, which gives D:\work for bbs/work.
TEST_F(PosixHostTest, CurrentDriveThroughALink) {
  WriteFileBytes(dir_ / "bbs/RA/CONFIG.RA", "config");
  WriteFileBytes(dir_ / "bbs/work/local.txt", "local");
  ASSERT_EQ(symlink((dir_ / "bbs").c_str(), (dir_ / "drive-d").c_str()), 0);
  MapDrive('D', dir_ / "drive-d");
  EnterDirectory(dir_ / "bbs/work");

  EXPECT_EQ(host().files.FullPath("log.txt"), "D:\\work\\log.txt");
  // The ".." steps from D:\work up to the drive's root.
  EXPECT_EQ(host().files.FullPath("D:..\\log.txt"), "D:\\log.txt");
  // A name from the root without a drive letter is returned as it is, though the search below does
  // find it on the current drive.
  EXPECT_EQ(host().files.FullPath("\\RA\\LOG.TXT"), "\\RA\\LOG.TXT");
  EXPECT_TRUE(Found(host().files, "\\ra\\config.ra"));
  EXPECT_TRUE(Found(host().files, "D:LOCAL.TXT"));
  EXPECT_TRUE(Found(host().files, "LOCAL.TXT"));

  // No drive holds the current directory any more, so FullPath answers with a host path.
  MapDrive('D', dir_ / "elsewhere");
  char work[PATH_MAX];
  // The host reports the directory with its links resolved, so the expected text must be resolved
  // too.
  ASSERT_NE(realpath((dir_ / "bbs/work").c_str(), work), nullptr);
  EXPECT_EQ(host().files.FullPath("log.txt"), std::string(work) + "/log.txt");
}

TEST_F(PosixHostTest, AFileSystemUsesTheDrivesAndDirectoryItIsGiven) {
  WriteFileBytes(dir_ / "bbs/RA/CONFIG.RA", "config");
  WriteFileBytes(dir_ / "bbs/WORK/LOCAL.TXT", "local");
  // A decoy in the process's current directory: reading it instead of WORK/LOCAL.TXT would show in
  // the text.
  WriteFileBytes(dir_ / "LOCAL.TXT", "the process's own directory");
  // The process maps drive D: elsewhere; the map handed in wins.
  MapDrive('D', dir_ / "elsewhere");
  DriveMap drives;
  drives.roots['D' - 'A'] = std::filesystem::canonical(dir_ / "bbs").string();
  // Starts with the root's exact text, which is what makes it D:\WORK.
  drives.currentDirectory = drives.roots['D' - 'A'] + "/WORK";
  PosixFileSystem files(drives, "host_tests");

  EXPECT_EQ(files.FullPath("log.txt"), "D:\\WORK\\log.txt");
  EXPECT_TRUE(Found(files, "D:\\RA\\config.ra"));
  std::unique_ptr<File> file;
  ASSERT_EQ(files.OpenRead("local.txt", file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "local");
  EXPECT_EQ(file->Close(), dos_error::kNone);
  ASSERT_EQ(files.OpenRead("\\RA\\CONFIG.RA", file), dos_error::kNone);
  EXPECT_EQ(ReadRest(*file), "config");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

// StartOf picks the deepest root that holds the path and returns an open directory with the rest
// of the path. For c/d/x both c and c/d fit and c/d wins, leaving "x"; cd/x only shares letters
// with c, so it has no root.
TEST(DriveDirectories, APathBelowARootIsWalkedFromIt) {
  harness::TempDir dir;
  std::filesystem::create_directories(dir / "c/d");
  DriveMap drives;
  drives.roots[2] = dir / "c";
  drives.roots[3] = dir / "c/d";       // a root inside another
  drives.roots[4] = dir / "missing";   // no directory: its paths are walked whole
  drives.roots[5] = "/";               // the host's root gains nothing
  DriveDirectories roots(drives);
  const struct {
    std::string path;
    std::string directory;  ///< the root walked from; empty: none
    std::string rest;
  } cases[] = {
      {dir / "c/RA/FILES.RA", "c", "RA/FILES.RA"},
      {dir / "c", "c", "."},
      {dir / "c/d/x", "c/d", "x"},
      {dir / "cd/x", "", dir / "cd/x"},
      {dir / "missing/x", "", dir / "missing/x"},
      {"/etc/passwd", "", "/etc/passwd"},
  };
  for (const auto& c : cases) {
    const DriveDirectories::Start start = roots.StartOf(c.path);
    EXPECT_EQ(start.rest, c.rest) << c.path;
    if (c.directory.empty()) {
      // The rest is then the whole absolute path, for which the openat family ignores the
      // directory.
      EXPECT_EQ(start.directory, AT_FDCWD) << c.path;
      continue;
    }
    struct stat opened, root;
    ASSERT_EQ(fstat(start.directory, &opened), 0) << c.path;
    ASSERT_EQ(stat((dir / c.directory).c_str(), &root), 0);
    // A descriptor's number doesn't tell which directory it is, so the inodes are compared.
    EXPECT_EQ(opened.st_ino, root.st_ino) << c.path;
  }
}

// D: goes through a link and ends up as the real directory without the trailing slash. F: names
// nothing that exists, so it is kept as given, less its slashes. The empty E: and the unset C:
// both stay unmapped.
TEST(DriveMapFromEnvironment, ResolvesLinksAndSkipsEmptyValues) {
  harness::TempDir dir;
  harness::WriteFileBytes(dir / "board/x", "");
  ASSERT_EQ(symlink((dir / "board").c_str(), (dir / "link").c_str()), 0);
  const std::map<std::string, std::string> environment = {
      {"DOSDRIVE_D", dir / "link/"}, {"DOSDRIVE_E", ""}, {"DOSDRIVE_F", dir / "none//"}};
  // Stands in for the environment and keeps unset (nullopt) apart from set but empty.
  const DriveMap drives = DriveMapFromEnvironment([&](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
  char real[PATH_MAX];
  // The temporary directory may itself lie below a link, so the expected root is built from its
  // real path.
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(drives.roots['D' - 'A'], std::string(real) + "/board");
  EXPECT_EQ(drives.roots['E' - 'A'], "");
  EXPECT_EQ(drives.roots['F' - 'A'], dir / "none");
  EXPECT_EQ(drives.roots['C' - 'A'], "");
}

}  // namespace
}  // namespace host::posix_test
