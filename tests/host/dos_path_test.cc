/*
 * Checks how DOS path names become host paths and how those paths are then matched, ignoring case,
 * against what a directory really holds. The first tests work on text alone: a drive map and a
 * current directory go in, and a host path split into a base and components comes out, or nothing.
 * The later ones build temporary trees and pass such split paths to a name index, which picks the
 * existing spelling of each component. The index keeps directory listings between lookups, so many
 * tests set a directory's modification time first and then count listings or change the tree from
 * a child process.
 */
#include "dos/dos_path.h"
#include "host/posix/name_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "support/file_tree.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace host {
namespace {

/// C: the host's /srv, D: and E: two board drives; the current
/// directory lies on D:.
DriveMap BoardDrives(std::string currentDirectory = "/srv/bbs/d/work") {
  // The roots are indexed by letter minus 'A', so C: is 2, D: is 3 and E: is 4, and a letter whose
  // root stays empty is unmapped. C:'s root contains the other two, so /srv/bbs/d/work lies below
  // both C: and D:, and the tests expect the longer root, D:, to be the current drive.
  DriveMap drives;
  drives.roots['C' - 'A'] = "/srv";
  drives.roots['D' - 'A'] = "/srv/bbs/d";
  drives.roots['E' - 'A'] = "/srv/bbs/e";
  drives.currentDirectory = std::move(currentDirectory);
  return drives;
}

// Plain strings are translated here, for which a leading slash means the host's root. For
// "D:..\\..\\x" the walk starts at /srv/bbs/d/work because D: is the current drive; the first ".."
// gives /srv/bbs/d, the second has nowhere to go and stays there, and the result is /srv/bbs/d/x.
// "E:..\\x" starts at E:'s root instead, so its ".." changes nothing.
TEST(TranslateDosPath, Cases) {
  const struct {
    std::string dosPath;
    std::optional<std::string> hostPath;
  } cases[] = {
      {"D:\\RA\\FDB", "/srv/bbs/d/RA/FDB"},
      {"d:\\RA\\FDB", "/srv/bbs/d/RA/FDB"},
      {"D:/RA//FDB", "/srv/bbs/d/RA/FDB"},
      {"D:\\\\RA\\\\FDB", "/srv/bbs/d/RA/FDB"},
      {"E:\\x.dat", "/srv/bbs/e/x.dat"},
      {"C:\\bbs\\d", "/srv/bbs/d"},
      {"F:\\x.dat", std::nullopt},  // no DOSDRIVE_F
      {"f:x.dat", std::nullopt},
      {"F:", std::nullopt},
      // A leading backslash is on the current drive.
      {"\\RA\\CONFIG.RA", "/srv/bbs/d/RA/CONFIG.RA"},
      // A leading slash is the host's root; backslashes after it still separate.
      {"/srv/bbs/ra\\config.ra", "/srv/bbs/ra/config.ra"},
      // Relative names go on from the current directory.
      {"config.ra", "/srv/bbs/d/work/config.ra"},
      {"sub\\..\\x", "/srv/bbs/d/work/x"},
      // On a drive "." is passed over and ".." stops at the drive's root.
      {".\\a\\.\\b", "/srv/bbs/d/work/a/b"},
      {"..\\..\\..\\outside\\x.log", "/srv/bbs/d/outside/x.log"},
      {"..\\work\\x", "/srv/bbs/d/work/x"},
      {"..", "/srv/bbs/d"},
      {"D:\\..\\..\\outside", "/srv/bbs/d/outside"},
      {"D:\\RA\\..\\..\\HDR", "/srv/bbs/d/HDR"},
      {"D:..\\..\\x", "/srv/bbs/d/x"},
      {"E:..\\x", "/srv/bbs/e/x"},
      {"\\..\\x", "/srv/bbs/d/x"},
      {"C:\\..\\x", "/srv/x"},
      // A host path keeps the host's "..".
      {"/srv/bbs/d/../x", "/srv/bbs/d/../x"},
      {"", "/srv/bbs/d/work"},
      // "X:name": from the current directory on the current drive, else from X's root.
      {"D:log.txt", "/srv/bbs/d/work/log.txt"},
      {"D:", "/srv/bbs/d/work"},
      {"E:log.txt", "/srv/bbs/e/log.txt"},
      {"C:log.txt", "/srv/log.txt"},
      // Not a drive: a name with a colon elsewhere, or a digit before it.
      {"1:x", "/srv/bbs/d/work/1:x"},
  };
  const DriveMap drives = BoardDrives();
  for (const auto& c : cases) {
    const std::optional<HostPath> path = TranslateDosPath(c.dosPath, drives);
    // Presence is compared with an ASSERT because the lines below read both optionals; a mismatch
    // has to end the test before an empty one is dereferenced.
    ASSERT_EQ(path.has_value(), c.hostPath.has_value()) << c.dosPath;
    if (path) {
      EXPECT_EQ(path->Joined(), *c.hostPath) << c.dosPath;
    }
  }
}

// A trailing separator makes the translation return nothing, whichever separator it is, however
// often it is repeated and even where the rest names a directory. "D:." is the counterexample: it
// ends in a dot and so still gives a path.
TEST(TranslateDosPath, APathThatEndsInASeparatorNamesNoFile) {
  const DriveMap drives = BoardDrives();
  for (const std::string path : {"D:\\RA\\FILES.RA\\", "D:\\RA\\FILES.RA/", "D:\\RA\\FILES.RA\\\\\\", "D:\\RA\\",
                                 "D:\\", "\\", "/", "RA\\", "/srv/bbs/d/RA/", "..\\", "D:."}) {
    // The expected answer is worked out from the last character. back() needs a non-empty string,
    // so an empty path must not be added to this list.
    const bool endsInSeparator = path.back() == '\\' || path.back() == '/';
    EXPECT_EQ(TranslateDosPath(path, drives).has_value(), !endsInSeparator) << path;
    // The same rule has to hold for a name marked as the board's, which takes its own way through
    // the handling of roots.
    EXPECT_EQ(TranslateDosPath(DosPath::FromBoard(path, "D:\\RA"), drives).has_value(), !endsInSeparator) << path;
  }
}

// A DosPath made with FromBoard carries the system directory along with the name. That directory
// matters only for a rooted name without a drive letter, and only when no drive holds the current
// directory: from /home/sysop with system path /srv/bbs/e/RA, "/x" becomes /srv/bbs/e/x. If the
// system path leads to no mapped drive either, the name gives nothing instead of falling back to
// the host's root.
TEST(TranslateDosPath, APathFromTheBoardStaysOnTheDrives) {
  const struct {
    std::string currentDirectory;
    std::string systemPath;
    std::string dosPath;
    std::optional<std::string> hostPath;
  } cases[] = {
      // "/" only separates: a leading one is the current drive's root.
      {"/srv/bbs/d/work", "D:\\RA", "/srv/outside/x.hdr", "/srv/bbs/d/srv/outside/x.hdr"},
      {"/srv/bbs/d/work", "D:\\RA", "/../../etc/passwd", "/srv/bbs/d/etc/passwd"},
      {"/srv/bbs/d/work", "D:\\RA", "\\RA\\RA.LOG", "/srv/bbs/d/RA/RA.LOG"},
      {"/srv/bbs/d/work", "D:\\RA", "..\\..\\..\\x", "/srv/bbs/d/x"},
      {"/srv/bbs/d/work", "D:\\RA", "E:/x", "/srv/bbs/e/x"},
      // No drive holds the current directory: a root is the system
      // directory's drive, a relative path stays below the current directory.
      {"/home/sysop", "D:\\RA", "/srv/outside/x.hdr", "/srv/bbs/d/srv/outside/x.hdr"},
      {"/home/sysop", "D:\\RA", "\\RA\\RA.LOG", "/srv/bbs/d/RA/RA.LOG"},
      {"/home/sysop", "/srv/bbs/e/RA", "/x", "/srv/bbs/e/x"},
      {"/home/sysop", "/srv/bbs/e/RA\\", "/x", "/srv/bbs/e/x"},
      {"/home/sysop", "d:\\RA", "\\x", "/srv/bbs/d/x"},
      {"/home/sysop", "/home/sysop/RA", "/x", std::nullopt},
      {"/home/sysop", "RA", "/x", std::nullopt},
      {"/home/sysop", "\\RA", "/x", std::nullopt},
      {"/home/sysop", "F:\\RA", "/x", std::nullopt},
      {"/home/sysop", "", "/x", std::nullopt},
      {"/home/sysop", "D:\\RA", "logs\\ra.log", "/home/sysop/logs/ra.log"},
      {"/home/sysop", "D:\\RA", "..\\..\\etc/passwd", "/home/sysop/etc/passwd"},
      {"/home/sysop", "D:\\RA", "a\\..\\..\\x", "/home/sysop/x"},
      {"/home/sysop", "D:\\RA", "D:x", "/srv/bbs/d/x"},
      {"/", "D:\\RA", "..\\etc\\passwd", "/etc/passwd"},
      // A lost current directory gives no current drive either.
      {"", "D:\\RA", "/x", std::nullopt},
      {"", "D:\\RA", "x", std::nullopt},
      {"", "D:\\RA", "D:\\x", "/srv/bbs/d/x"},
  };
  for (const auto& c : cases) {
    // A map is built for each case because the current directory differs, and with it whether
    // there is a current drive.
    DriveMap drives = BoardDrives(c.currentDirectory);
    drives.roots['C' - 'A'].clear();  // no drive holds /home/sysop
    const std::optional<HostPath> path = TranslateDosPath(DosPath::FromBoard(c.dosPath, c.systemPath), drives);
    ASSERT_EQ(path.has_value(), c.hostPath.has_value()) << c.currentDirectory << " " << c.systemPath << " " << c.dosPath;
    if (path) {
      EXPECT_EQ(path->Joined(), *c.hostPath) << c.currentDirectory << " " << c.systemPath << " " << c.dosPath;
    }
  }
}

// Joined marks where the user's text ends and the board's begins. A ".." after that mark can undo
// only the board's own components on a host path, while one before it is passed on to the host
// unchanged. On a drive the mark is no floor: "D:\\RA" with "\\..\\LOGS\\x" leaves RA and ends in
// /srv/bbs/d/LOGS/x.
TEST(TranslateDosPath, TheBoardsPartNeverClimbsAboveTheUsersHostDirectory) {
  const struct {
    std::string currentDirectory;
    std::string userPart;
    std::string boardPart;
    std::string hostPath;
  } cases[] = {
      {"/srv/bbs/d/work", "/srv/host/RA", "\\..\\..\\etc\\x", "/srv/host/RA/etc/x"},
      {"/srv/bbs/d/work", "/srv/host/RA", "\\a/../../x", "/srv/host/RA/x"},
      // The user's own ".." keeps the host's meaning.
      {"/srv/bbs/d/work", "/srv/host/../RA", "\\x", "/srv/host/../RA/x"},
      {"/home/sysop", "RA", "\\..\\..\\x", "/home/sysop/RA/x"},
      {"/home/sysop", "\\RA", "\\..\\x", "/RA/x"},
      // On a drive, ".." climbs to the drive's root as on DOS.
      {"/srv/bbs/d/work", "D:\\RA", "\\..\\LOGS\\x", "/srv/bbs/d/LOGS/x"},
      {"/srv/bbs/d/work", "RA", "\\..\\..\\..\\x", "/srv/bbs/d/x"},
  };
  for (const auto& c : cases) {
    DriveMap drives = BoardDrives(c.currentDirectory);
    drives.roots['C' - 'A'].clear();
    const std::string text = c.userPart + c.boardPart;
    // The second argument is an offset into the joined text. For "/srv/host/RA\\..\\..\\etc\\x" it
    // is 12, so both ".." lie in the board's part, find nothing there to undo and drop out, which
    // leaves /srv/host/RA/etc/x.
    const std::optional<HostPath> path = TranslateDosPath(DosPath::Joined(text, c.userPart.size()), drives);
    ASSERT_TRUE(path) << text;
    EXPECT_EQ(path->Joined(), c.hostPath) << c.currentDirectory << " " << text;
  }
}

// Translation never looks at the disk, so it cannot know the real spelling. It keeps the
// components as written and apart from the base, and the name index later matches them ignoring
// case.
TEST(TranslateDosPath, ComponentsStayInDosSpellingBelowTheDrive) {
  const std::optional<HostPath> path = TranslateDosPath("D:\\Ra\\hdr\\FDB1.HDR", BoardDrives());
  ASSERT_TRUE(path);
  EXPECT_EQ(path->base, "/srv/bbs/d");
  EXPECT_EQ(path->components, (std::vector<std::string>{"Ra", "hdr", "FDB1.HDR"}));
}

// Directories of the current path that the name does not leave stay in the base with their host
// spelling. From /srv/bbs/d/work/deep, "..\\deep\\Ra" climbs to work and comes back, so the base
// is the whole current directory again and only Ra is a component. "D:\\work\\x" starts at the
// root, so its "work" is a component although the current directory runs through it.
TEST(TranslateDosPath, TheBaseIsTheDeepestDirectoryOfTheCurrentOneThatThePathKeeps) {
  const struct {
    std::string dosPath;
    std::string base;
    std::vector<std::string> components;
  } cases[] = {
      {"Ra\\x", "/srv/bbs/d/work/deep", {"Ra", "x"}},
      {"..\\deep\\Ra", "/srv/bbs/d/work/deep", {"Ra"}},
      {"..\\other\\x", "/srv/bbs/d/work", {"other", "x"}},
      {"..\\..\\x", "/srv/bbs/d", {"x"}},
      {"D:\\work\\x", "/srv/bbs/d", {"work", "x"}},
  };
  const DriveMap drives = BoardDrives("/srv/bbs/d/work/deep");
  for (const auto& c : cases) {
    const std::optional<HostPath> path = TranslateDosPath(c.dosPath, drives);
    ASSERT_TRUE(path) << c.dosPath;
    EXPECT_EQ(path->base, c.base) << c.dosPath;
    EXPECT_EQ(path->components, c.components) << c.dosPath;
  }
}

// An empty currentDirectory stands for a lost one. Names that need it, or need the current drive,
// give nothing; this includes "D:RA.LOG", since D: may be the current drive. Names rooted on a
// lettered drive or at the host's root do not depend on it and still translate.
TEST(TranslateDosPath, ALostCurrentDirectoryNamesNothing) {
  const struct {
    std::string dosPath;
    std::optional<std::string> hostPath;
  } cases[] = {
      {"BBSDIAG.TXT", std::nullopt},
      {"..\\x", std::nullopt},
      {"", std::nullopt},
      {"\\RA\\CONFIG.RA", std::nullopt},  // the current drive is not known either
      {"D:RA.LOG", std::nullopt},
      {"D:\\RA\\CONFIG.RA", "/srv/bbs/d/RA/CONFIG.RA"},
      {"/srv/bbs/ra/config.ra", "/srv/bbs/ra/config.ra"},
  };
  const DriveMap drives = BoardDrives("");
  for (const auto& c : cases) {
    const std::optional<HostPath> path = TranslateDosPath(c.dosPath, drives);
    ASSERT_EQ(path.has_value(), c.hostPath.has_value()) << c.dosPath;
    if (path) {
      EXPECT_EQ(path->Joined(), *c.hostPath) << c.dosPath;
    }
  }
  EXPECT_EQ(drives.CurrentDrive(), std::nullopt);
  // With no directory to put in front, FullDosPath gives the name back as it came instead of
  // inventing a root for it.
  EXPECT_EQ(FullDosPath("ra.log", drives), "ra.log");
  EXPECT_EQ(FullDosPath("D:ra.log", drives), "D:ra.log");
}

// The letter comes back in upper case however it was typed. There is no letter for a mapped drive,
// for a name without a drive, or for "1:x", where a digit precedes the colon.
TEST(UnmappedDrive, Cases) {
  const struct {
    std::string dosPath;
    std::optional<char> drive;
  } cases[] = {
      {"F:\\x.dat", 'F'}, {"f:x.dat", 'F'}, {"F:", 'F'},          {"D:\\x", std::nullopt},
      {"x.dat", std::nullopt}, {"\\x", std::nullopt}, {"/x", std::nullopt}, {"1:x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UnmappedDrive(c.dosPath, BoardDrives()), c.drive) << c.dosPath;
}

// This is the rule for a plain string. The same kind of name made with FromBoard takes the system
// directory's drive, or gives nothing, so the two cases must stay apart.
TEST(TranslateDosPath, BackslashWithoutCurrentDriveIsTheHostRoot) {
  const std::optional<HostPath> path = TranslateDosPath("\\RA\\X", BoardDrives("/home/sysop"));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->Joined(), "/RA/X");
}

// The current drive is derived from the current directory on each call, not stored. A root has to
// match whole components: /srv/bbs is a text prefix of /srv/bbs2 but does not hold it, whereas the
// root "/" holds every absolute directory.
TEST(CurrentDrive, Cases) {
  const struct {
    std::map<char, std::string> roots;
    std::string currentDirectory;
    std::optional<char> expected;
  } cases[] = {
      {{{'A', "/srv/bbs"}}, "/srv/bbs", 'A'},
      {{{'A', "/srv/bbs"}}, "/srv/bbs/x/y", 'A'},
      {{{'A', "/srv/bbs"}}, "/srv/bbs2", std::nullopt},  // component-wise
      {{{'A', "/srv/bbs"}}, "/srv", std::nullopt},
      {{{'A', "/"}}, "/home/sysop", 'A'},
      {{{'C', "/srv"}, {'D', "/srv/bbs"}}, "/srv/bbs/x", 'D'},  // the longest root
      {{{'C', "/srv/bbs"}, {'D', "/srv"}}, "/srv/bbs/x", 'C'},
      {{{'C', "/srv/bbs"}, {'D', "/srv/bbs"}}, "/srv/bbs", 'C'},  // a tie goes to the first letter
      {{}, "/srv", std::nullopt},
  };
  for (const auto& c : cases) {
    DriveMap drives;
    for (const auto& [letter, root] : c.roots) drives.roots[letter - 'A'] = root;
    drives.currentDirectory = c.currentDirectory;
    EXPECT_EQ(drives.CurrentDrive(), c.expected) << c.currentDirectory;
  }
}

// Absolute means a leading separator, or a letter, a colon and a separator. "D:x" is not absolute,
// because it may still go on from the current directory.
TEST(IsAbsoluteDosPath, Cases) {
  const std::map<std::string, bool> cases = {
      {"\\x", true}, {"/x", true},       {"D:\\x", true}, {"d:/x", true}, {"D:x", false},
      {"D:", false}, {"x\\y", false},    {"", false},     {"1:\\x", false},
  };
  for (const auto& [path, absolute] : cases) EXPECT_EQ(IsAbsoluteDosPath(path), absolute) << path;
}

// The result is in DOS form and starts with a drive letter where one is known. For /srv/x the only
// root that holds it is C:'s /srv, so the remaining "x" goes after "C:\\" and log.txt becomes
// C:\x\log.txt. For relative names, separators are unified and "." and ".." are worked out on the
// way.
TEST(FullDosPath, Cases) {
  const struct {
    std::string currentDirectory;
    std::string dosPath;
    std::string expected;
  } cases[] = {
      {"/srv/bbs/d/work", "log.txt", "D:\\work\\log.txt"},
      {"/srv/bbs/d/work", "logs\\ra.log", "D:\\work\\logs\\ra.log"},
      {"/srv/bbs/d/work", "logs//ra.log", "D:\\work\\logs\\ra.log"},
      {"/srv/bbs/d/work", ".\\a\\.\\b", "D:\\work\\a\\b"},
      {"/srv/bbs/d/work", "sub\\..\\log.txt", "D:\\work\\log.txt"},
      {"/srv/bbs/d/work", "..\\..\\..\\x", "D:\\x"},  // never above the root
      {"/srv/bbs/d", "log.txt", "D:\\log.txt"},
      {"/srv/bbs/d/work", "D:log.txt", "D:\\work\\log.txt"},
      {"/srv/bbs/d/work", "e:log.txt", "E:\\log.txt"},
      {"/srv/x", "log.txt", "C:\\x\\log.txt"},
      // Absolute names and names on unmapped drives come back unchanged.
      {"/srv/bbs/d/work", "\\RA\\log.txt", "\\RA\\log.txt"},
      {"/srv/bbs/d/work", "/var/log.txt", "/var/log.txt"},
      {"/srv/bbs/d/work", "E:\\log.txt", "E:\\log.txt"},
      {"/srv/bbs/d/work", "F:log.txt", "F:log.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullDosPath(c.dosPath, BoardDrives(c.currentDirectory)), c.expected)
        << c.currentDirectory << " " << c.dosPath;
  }
}

TEST(FullDosPath, NoDriveHoldsTheCurrentDirectory) {
  DriveMap drives;
  drives.roots['D' - 'A'] = "/srv/bbs/d";
  drives.currentDirectory = "/home/sysop";
  // Without a current drive there is no letter to use, so a plain relative name is completed with
  // the host directory and host separators instead.
  EXPECT_EQ(FullDosPath("logs\\ra.log", drives), "/home/sysop/logs/ra.log");
  // D: is mapped but is not the current drive, so the name goes on from D:'s root.
  EXPECT_EQ(FullDosPath("D:ra.log", drives), "D:\\ra.log");
  // The board's relative name stays one: the host's path would be the user's.
  EXPECT_EQ(FullDosPath(DosPath::FromBoard("logs\\ra.log", "D:\\RA"), drives), "logs\\ra.log");
  EXPECT_EQ(FullDosPath(DosPath::FromBoard("D:ra.log", "D:\\RA"), drives), "D:\\ra.log");
  drives.currentDirectory = "/";
  // The host's root already ends in a slash, so joining must not add a second one and give
  // "//ra.log".
  EXPECT_EQ(FullDosPath("ra.log", drives), "/ra.log");
}

TEST(SameNameIgnoringCase, FoldsOnlyAtoZ) {
  EXPECT_TRUE(SameNameIgnoringCase("Config.RA", "CONFIG.ra"));
  EXPECT_TRUE(SameNameIgnoringCase("", ""));
  EXPECT_FALSE(SameNameIgnoringCase("ab", "abc"));
  EXPECT_FALSE(SameNameIgnoringCase("\x82", "\x90"));  // e acute in both cases, code page 437
  // These two characters differ by 0x20, just as a capital letter and its small one do. A fold
  // that sets that bit without checking for a letter would take them for the same name.
  EXPECT_FALSE(SameNameIgnoringCase("[", "{"));
}

// The pattern has to cover the whole name, so "*.ra" rejects files.ra.bak. "?" needs exactly one
// character, while "*" also takes none. A final ".*" may match nothing at all: "*.*" accepts
// README and "x.*" accepts x, but not xy. Letters are compared with A to Z folded, so the bytes
// 0x82 and 0x90 stay different.
TEST(MatchesWildcard, Cases) {
  const struct {
    std::string pattern;
    std::string name;
    bool matches;
  } cases[] = {
      {"*.HDR", "fdb1.hdr", true},      {"FDB?.HDR", "fdb1.hdr", true},  {"FDB?.HDR", "fdb12.hdr", false},
      {"FDB??.HDR", "FDB12.HDR", true}, {"*", "anything", true},         {"*", "", true},
      {"*.*", "README", true},          {"*.*", "a.b", true},            {"x.*", "x", true},
      {"x.*", "xy", false},             {"a*b*c", "aXbYbc", true},       {"a*b", "ab", true},
      {"a*b", "abx", false},            {"?", "", false},                {"config.ra", "CONFIG.RA", true},
      {"*.ra", "files.ra.bak", false},  {"**a", "bba", true},            {"\x82*", "\x90x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(HasWildcard, Cases) {
  EXPECT_TRUE(HasWildcard("*.hdr"));
  EXPECT_TRUE(HasWildcard("fdb?.hdr"));
  EXPECT_FALSE(HasWildcard("fdb1.hdr"));
}

// Case-blind resolution on a real directory tree.
class ResolveTest : public ::testing::Test {
 protected:
  // CONFIG.RA and config.ra lie side by side, so the tree needs a file system that tells case
  // apart. The two header names differ in length, which lets the wildcard cases separate one "?"
  // from two.
  void SetUp() override {
    support::WriteFileBytes(dir_ / "RA/CONFIG.RA", "upper");
    support::WriteFileBytes(dir_ / "RA/config.ra", "lower");
    support::WriteFileBytes(dir_ / "RA/Files.Ra", "files");
    support::WriteFileBytes(dir_ / "RA/HDR/FDB1.HDR", "hdr");
    support::WriteFileBytes(dir_ / "RA/HDR/fdb12.hdr", "hdr");
  }

  HostPath Path(std::vector<std::string> components) const { return HostPath{dir_.path(), std::move(components)}; }

  support::TempDir dir_;
};

// Each component is matched on its own: an exact entry first, then the first one that is equal
// ignoring case, else the name as given. Capitals come before small letters in byte order, so
// Config.Ra finds CONFIG.RA and not config.ra. After "NoDir", which does not exist, the rest keeps
// its spelling too, while "." and ".." are kept as they are and the matching goes on behind them.
TEST_F(ResolveTest, Cases) {
  const struct {
    std::vector<std::string> components;
    std::string expected;
  } cases[] = {
      {{"RA", "config.ra"}, "RA/config.ra"},        // the exact spelling wins
      {{"RA", "CONFIG.RA"}, "RA/CONFIG.RA"},
      {{"ra", "Config.Ra"}, "RA/CONFIG.RA"},        // else the first in byte order
      {{"ra", "FILES.RA"}, "RA/Files.Ra"},
      {{"Ra", "hdr", "fdb1.HDR"}, "RA/HDR/FDB1.HDR"},
      {{"ra", "hdr", "FDB2.HDR"}, "RA/HDR/FDB2.HDR"},  // a name to create: as spelled
      {{"ra", "NoDir", "x.dat"}, "RA/NoDir/x.dat"},
      {{"RA", ".", "..", "ra", "files.ra"}, "RA/./../RA/Files.Ra"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    const std::string expected = c.expected.empty() ? dir_.path() : dir_ / c.expected;
    // A new index for each case keeps a listing from an earlier one from answering.
    EXPECT_EQ(NameIndex().Resolve(Path(c.components)), expected) << c.expected;
  }
}

TEST_F(ResolveTest, FindEntry) {
  const struct {
    std::vector<std::string> components;
    bool found;
  } cases[] = {
      {{"ra", "config.RA"}, true},
      {{"RA"}, true},                       // a directory is an entry too
      {{"ra", "hdr"}, true},
      {{"ra", "missing.ra"}, false},
      {{"ra", "hdr", "fdb*.HDR"}, true},
      {{"ra", "HDR", "FDB??.hdr"}, true},
      {{"ra", "hdr", "fdb???.hdr"}, false},
      {{"ra", "hdr", "*.xyz"}, false},
      {{"ra", "nodir", "*.*"}, false},
      {{"ra", "hdr", "fdb1.hdr", "x"}, false},
      {{}, false},                          // a root is no entry
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& component : c.components) shown += "\\" + component;
    EXPECT_EQ(NameIndex().Find(Path(c.components)), c.found) << shown;
  }
}

// Times in these tests are nanoseconds since the epoch in 64 bits, so whole seconds are multiplied
// by this before they are added.
constexpr std::int64_t kSecond = 1'000'000'000;

std::int64_t WallClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kSecond + now.tv_nsec;
}

/// Gives a directory a modification time, in nanoseconds since the epoch.
void SetModified(const std::string& hostPath, std::int64_t ns) {
  // UTIME_OMIT leaves the access time as it is, and only the second entry is set. The split into
  // seconds and a remainder needs a time that is not negative, as the nanoseconds field must lie
  // between 0 and 999,999,999.
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ns / kSecond), static_cast<long>(ns % kSecond)}};
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
  ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), times, 0), 0) << hostPath;
}

/// Runs change in a child process, as another node of the board would.
void InAnotherProcess(const std::function<bool()>& change) {
  const pid_t child = fork();
  // The child must leave here with _exit. If it returned, it would run the rest of the test a
  // second time and its destructors would work on the parent's temporary directory. The exit also
  // closes the descriptors that creat opened in change.
  if (child == 0) _exit(change() ? 0 : 1);
  int status = 0;
  // Waiting makes sure the change is complete before the parent's next lookup.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The index of a listed directory, with a clock the test sets.
class NameIndexTest : public ::testing::Test {
 protected:
  /// A time well in the past, with nanoseconds.
  static constexpr std::int64_t kListed = 1'600'000'000 * kSecond + 123'456'789;

  // The only entry is in mixed case, so asking for "fdb1.hdr" or "FDB1.HDR" can succeed only
  // through the listing and not by an exact match.
  void SetUp() override { support::WriteFileBytes(dir_ / "HDR/Fdb1.hdr", "mixed"); }

  std::string Lookup(const std::string& name) {
    const std::string resolved = index_.Resolve(HostPath{dir_ / "HDR", {name}});
    // Just the last component is returned, which is the spelling the index chose, or the name as
    // given if nothing matched.
    return resolved.substr(resolved.find_last_of('/') + 1);
  }

  support::TempDir dir_;
  // Ten seconds after kListed, so a directory dated kListed counts as settled unless a test moves
  // this clock.
  std::int64_t now_ = kListed + 10 * kSecond;
  /// The clock is read once as each listing begins.
  int listings_ = 0;
  // The function reads now_ when it is called, so a test can change the time after the index was
  // built. The index is declared after the two members the function uses, so they exist before it
  // does.
  NameIndex index_{[this] {
    ++listings_;
    return now_;
  }};
};

TEST_F(NameIndexTest, AListingIsUsedAgainWhileTheDirectoryLooksUnchanged) {
  SetModified(dir_ / "HDR", kListed);
  EXPECT_EQ(Lookup("fdb1.hdr"), "Fdb1.hdr");
  // A name that is not there is answered from the kept listing as well; a miss does not cause
  // another look at the directory.
  EXPECT_EQ(Lookup("fdb2.hdr"), "fdb2.hdr");
  EXPECT_EQ(Lookup("FDB1.HDR"), "Fdb1.hdr");
  EXPECT_EQ(listings_, 1);
  // A nanosecond is a change.
  SetModified(dir_ / "HDR", kListed + 1);
  EXPECT_EQ(Lookup("fdb2.hdr"), "fdb2.hdr");
  EXPECT_EQ(listings_, 2);
}

// SetModified can put back the modification time, but the system moves the change time on with
// every change, and that cannot be set this way. A listing may therefore be used again only while
// both are the same. FDB1.HDR sorts before Fdb1.hdr, so a stale listing would show up as the wrong
// spelling.
TEST_F(NameIndexTest, AModificationTimePutBackHidesNoChange) {
  SetModified(dir_ / "HDR", kListed);
  EXPECT_EQ(Lookup("fdb1.hdr"), "Fdb1.hdr");
  // A new variant that sorts first, the modification time put back as
  // touch -r, rsync -t or tar do: the change time shows it.
  support::LetChangeTimeMove(dir_ / "HDR");
  support::WriteFileBytes(dir_ / "HDR/FDB1.HDR", "upper");
  SetModified(dir_ / "HDR", kListed);
  EXPECT_EQ(Lookup("fdb1.hdr"), "FDB1.HDR");
  // And the entry removed again.
  support::LetChangeTimeMove(dir_ / "HDR");
  ASSERT_EQ(std::remove((dir_ / "HDR/FDB1.HDR").c_str()), 0);
  SetModified(dir_ / "HDR", kListed);
  EXPECT_EQ(Lookup("fdb1.hdr"), "Fdb1.hdr");
  // One listing for the first lookup, one after the file was added and one after it was removed.
  EXPECT_EQ(listings_, 3);
}

// Two changes close together can leave the same time on a directory, so a very recent time does
// not prove that a listing is still current. The limit is inclusive: one nanosecond less than two
// seconds is not kept, exactly two seconds is. Age is measured from the modification time to the
// index's clock, and a negative age is not kept.
TEST_F(NameIndexTest, AListingIsKeptOnlyWhenTheDirectoryHadSettledForTwoSeconds) {
  const struct {
    std::int64_t clockAfterChange;
    bool kept;
  } cases[] = {
      {0, false},
      {1, false},
      {2 * kSecond - 1, false},
      {-kSecond, false},  // a time ahead of the clock
      {2 * kSecond, true},
      {3600 * kSecond, true},
  };
  for (const auto& c : cases) {
    int listings = 0;
    // Each case has its own index and counter, because the count must start without a kept
    // listing.
    NameIndex index([&] {
      ++listings;
      return kListed + c.clockAfterChange;
    });
    SetModified(dir_ / "HDR", kListed);
    EXPECT_EQ(index.Resolve(HostPath{dir_ / "HDR", {"fdb1.hdr"}}), dir_ / "HDR/Fdb1.hdr");
    // A kept listing answers the next lookup; else the directory is listed again.
    EXPECT_EQ(index.Resolve(HostPath{dir_ / "HDR", {"fdb2.hdr"}}), dir_ / "HDR/fdb2.hdr");
    // Two lookups were made, so a kept listing gives one reading of the clock and one that was not
    // kept gives two.
    EXPECT_EQ(listings, c.kept ? 1 : 2) << c.clockAfterChange;
  }
}

// With a settled time of 0 no listing is kept and each lookup reads the directory afresh; with ten
// seconds the first lookup's listing serves the others. The answers must be the same either way.
// The spelling cONFIG.rA has three candidates, which sort as CONFIG.RA, Config.Ra, config.ra, so
// the first is taken.
TEST_F(NameIndexTest, TheMatchingRuleIsTheSameWithAnIndex) {
  for (const char* name : {"CONFIG.RA", "config.ra", "Config.Ra", "FILES.RA", "files.ra.bak"}) {
    support::WriteFileBytes(dir_ / ("HDR/" + std::string(name)), name);
  }
  const struct {
    std::string spelled;
    std::string expected;
  } cases[] = {
      {"config.ra", "config.ra"},  // the exact spelling wins
      {"Config.Ra", "Config.Ra"},  {"CONFIG.RA", "CONFIG.RA"},
      {"cONFIG.rA", "CONFIG.RA"},  // else the first in byte order
      {"files.ra", "FILES.RA"},    {"FDB1.HDR", "Fdb1.hdr"},
      {"FILES.RA.BAK", "files.ra.bak"}, {"none.ra", "none.ra"},
  };
  for (const std::int64_t settled : {std::int64_t{0}, 10 * kSecond}) {
    now_ = kListed + settled;
    SetModified(dir_ / "HDR", kListed);
    for (int round = 0; round < 2; ++round) {
      for (const auto& c : cases) EXPECT_EQ(Lookup(c.spelled), c.expected) << c.spelled << " settled " << settled;
    }
  }
}

/// A fresh directory and a name index over it: walked whole, or from the
/// directory held open as drive C:'s root.
struct IndexedDirectory {
  // The members are built in the order they are declared, not in the order written here: the drive
  // roots need the directory's path and the index may need the roots. They go in reverse, so the
  // index ends before the roots and the directory is removed last.
  explicit IndexedDirectory(bool rooted) : roots(DrivesOf(dir)), index(rooted ? NameIndex(roots) : NameIndex()) {}

  static DriveMap DrivesOf(const support::TempDir& dir) {
    DriveMap drives;
    // Index 2 is the letter C minus 'A'.
    drives.roots[2] = dir.path();
    return drives;
  }

  support::TempDir dir;
  DriveDirectories roots;
  NameIndex index;
};

// The steps run in order on one index and one tree, each starting from what the last one left.
// After "create" both FDB1.hdr and Fdb1.Hdr exist, and the first wins because a capital D sorts
// before a small one. After "remove" nothing matches, so the file name comes back as asked, below
// the real directory HDR.
TEST(NameIndex, ChangesOfAnotherProcessAreSeenAtOnce) {
  // Walked whole, and from a drive's root held open.
  for (const bool rooted : {false, true}) {
    SCOPED_TRACE(rooted ? "from the drive's root" : "walked whole");
    IndexedDirectory indexed(rooted);
    const support::TempDir& dir = indexed.dir;
    NameIndex& index = indexed.index;
    const std::string hdr = dir / "HDR";
    support::WriteFileBytes(dir / "HDR/FDB1.HDR", "header");
    const HostPath path{dir.path(), {"hdr", "fdb1.hdr"}};
    // A hundred seconds ago is well beyond the two seconds an index waits for, measured against
    // the real clock.
    const std::int64_t old = WallClockNow() - 100 * kSecond;
    const struct {
      const char* change;
      std::function<bool()> act;
      std::string expected;
    } steps[] = {
        {"rename", [&] { return rename((hdr + "/FDB1.HDR").c_str(), (hdr + "/Fdb1.Hdr").c_str()) == 0; },
         "HDR/Fdb1.Hdr"},
        {"create", [&] { return creat((hdr + "/FDB1.hdr").c_str(), 0644) >= 0; }, "HDR/FDB1.hdr"},
        {"remove", [&] { return unlink((hdr + "/FDB1.hdr").c_str()) == 0 && unlink((hdr + "/Fdb1.Hdr").c_str()) == 0; },
         "HDR/fdb1.hdr"},
        {"replace the directory",
         [&] {
           return rename(hdr.c_str(), (dir / "OLD").c_str()) == 0 && mkdir(hdr.c_str(), 0755) == 0 &&
                  creat((hdr + "/FDB1.HDR").c_str(), 0644) >= 0;
         },
         "HDR/FDB1.HDR"},
    };
    for (const auto& step : steps) {
      // Settled, so the lookup keeps its index of HDR.
      SetModified(hdr, old);
      // This lookup fills the index; without it the one after the change would have nothing stale
      // to fall for.
      index.Resolve(path);
      InAnotherProcess(step.act);
      // The new directory gets the old one's modification time, so that time alone cannot tell
      // them apart and the index has to notice the replacement by something else.
      if (std::string(step.change) == "replace the directory") SetModified(hdr, old);
      EXPECT_EQ(index.Resolve(path), dir / step.expected) << step.change;
      // Resolve gives a path even when the file is gone, so Find is needed to show that the index
      // knows it is missing.
      EXPECT_EQ(index.Find(path), step.expected != "HDR/fdb1.hdr") << step.change;
    }
  }
}

// Here several directories lie on the way, and a change in any of them must reach the result.
// Making "hdr" redirects the walk from Hdr, since an exact spelling wins over an earlier match. In
// the last step RA is moved away and a plain file "ra" takes its place: it matches the first
// component, but nothing can lie below it, so the rest stays as spelled and Find says no.
TEST(NameIndex, AWalkUsedAgainSeesEveryChangeOfItsDirectories) {
  // Walked whole, and from a drive's root held open.
  for (const bool rooted : {false, true}) {
    SCOPED_TRACE(rooted ? "from the drive's root" : "walked whole");
    IndexedDirectory indexed(rooted);
    const support::TempDir& dir = indexed.dir;
    NameIndex& index = indexed.index;
    const std::string board = dir / "RA";
    support::WriteFileBytes(board + "/FDB/HDR/FDB1.HDR", "header");
    // The directories' spelling differs below RA, as the editors spell them.
    const HostPath path{dir.path(), {"RA", "fdb", "hdr", "fdb1.hdr"}};
    const std::int64_t old = WallClockNow() - 100 * kSecond;
    const auto settle = [&] {
      for (const std::string& d : {dir.path(), board, board + "/FDB", board + "/FDB/HDR", board + "/FDB/Hdr"}) {
        struct stat status;
        // HDR and Hdr do not exist at the same time here and RA may be gone, so a missing
        // directory is skipped before SetModified would report it as a failure.
        if (stat(d.c_str(), &status) == 0) SetModified(d, old);
      }
    };
    const struct {
      const char* change;
      std::function<bool()> act;
      std::string expected;
    } steps[] = {
        {"nothing", [] { return true; }, "RA/FDB/HDR/FDB1.HDR"},
        {"a directory renamed", [&] { return rename((board + "/FDB/HDR").c_str(), (board + "/FDB/Hdr").c_str()) == 0; },
         "RA/FDB/Hdr/FDB1.HDR"},
        {"the exact spelling made",
         [&] { return mkdir((board + "/FDB/hdr").c_str(), 0755) == 0 && creat((board + "/FDB/hdr/fdb1.hdr").c_str(), 0644) >= 0; },
         "RA/FDB/hdr/fdb1.hdr"},
        {"an exact directory removed",
         [&] {
           return rename(board.c_str(), (dir / "OLD").c_str()) == 0 &&
                  creat((dir / "ra").c_str(), 0644) >= 0;
         },
         "ra/fdb/hdr/fdb1.hdr"},
    };
    for (const auto& step : steps) {
      settle();
      // The first call may have to list the directories; the second can then run on what was kept,
      // so the change meets a walk that has already been used again.
      index.Resolve(path);
      index.Resolve(path);
      InAnotherProcess(step.act);
      EXPECT_EQ(index.Resolve(path), dir / step.expected) << step.change;
      EXPECT_EQ(index.Find(path), std::string(step.change) != "an exact directory removed") << step.change;
    }
  }
}

// StartOf splits a path into an open directory and the rest below it, in the form the *at system
// calls take. The deepest root wins: c/d/x starts at c/d with "x" and not at c with "d/x". Roots
// match whole components, so "cd/x" does not lie below "c". The root itself gives ".", as an empty
// rest would name nothing.
TEST(DriveDirectories, APathBelowARootIsWalkedFromIt) {
  support::TempDir dir;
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
      // AT_FDCWD together with the full path means no root was used; an absolute path makes the
      // *at calls ignore the directory.
      EXPECT_EQ(start.directory, AT_FDCWD) << c.path;
      continue;
    }
    struct stat opened, root;
    ASSERT_EQ(fstat(start.directory, &opened), 0) << c.path;
    ASSERT_EQ(stat((dir / c.directory).c_str(), &root), 0);
    // A descriptor carries no name, so the opened directory is recognised by its inode number.
    EXPECT_EQ(opened.st_ino, root.st_ino) << c.path;
  }
}

// An existing directory is stored with its links resolved, so that the D: value "link/" becomes
// the real path of board. A path that cannot be resolved is kept without its trailing slashes, and
// a variable that is empty or not set leaves the drive unmapped.
TEST(DriveMapFromEnvironment, ResolvesLinksAndSkipsEmptyValues) {
  support::TempDir dir;
  support::WriteFileBytes(dir / "board/x", "");
  ASSERT_EQ(symlink((dir / "board").c_str(), (dir / "link").c_str()), 0);
  const std::map<std::string, std::string> environment = {
      {"DOSDRIVE_D", dir / "link/"}, {"DOSDRIVE_E", ""}, {"DOSDRIVE_F", dir / "none//"}};
  // The names are looked up in the map above, so the variables of the process that runs the test
  // have no influence.
  const DriveMap drives = DriveMapFromEnvironment([&](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
  char real[PATH_MAX];
  // The temporary directory may itself lie behind a link, so the expected root is built from its
  // resolved path.
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(drives.roots['D' - 'A'], std::string(real) + "/board");
  EXPECT_EQ(drives.roots['E' - 'A'], "");
  EXPECT_EQ(drives.roots['F' - 'A'], dir / "none");
  EXPECT_EQ(drives.roots['C' - 'A'], "");
}

}  // namespace
}  // namespace host
