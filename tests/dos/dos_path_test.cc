/*
 * Checks how DOS paths are turned into host paths, and how relative DOS names are made full,
 * against a map of drive letters to host directories and a current directory. Paths typed by the
 * user may reach the host's own root, while paths from the board are confined to the drives or to
 * the directory they start from. Most tests build a DriveMap, run a table of paths through it and
 * compare the joined result or its base and components. The last tests cover the name comparison
 * and the wildcards, which need no drive map.
 */
#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

/// C: the host's /srv, D: and E: two board drives; the current
/// directory lies on D:.
DriveMap BoardDrives(std::string currentDirectory = "/srv/bbs/d/work") {
  // Roots are indexed by letter, with A at 0. C's root contains those of D and E, so a directory
  // such as /srv/bbs/d/work lies on two drives and the longer root, D's, must win.
  DriveMap drives;
  drives.roots['C' - 'A'] = "/srv";
  drives.roots['D' - 'A'] = "/srv/bbs/d";
  drives.roots['E' - 'A'] = "/srv/bbs/e";
  drives.currentDirectory = std::move(currentDirectory);
  return drives;
}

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
      // ".." at the end names a directory, never a file.
      {"..", std::nullopt},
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
    // A plain string counts as the user's path, so a leading "/" means the host's root here; board
    // paths are built with DosPath::FromBoard instead.
    const std::optional<HostPath> path = TranslateDosPath(c.dosPath, drives);
    // Comparing presence first stops the test on a mismatch, so both optionals hold a value when
    // they are read below.
    ASSERT_EQ(path.has_value(), c.hostPath.has_value()) << c.dosPath;
    if (path) {
      EXPECT_EQ(path->Joined(), *c.hostPath) << c.dosPath;
    }
  }
}

TEST(TranslateDosPath, APathThatEndsInASeparatorNamesNoFile) {
  const DriveMap drives = BoardDrives();
  for (const std::string path : {"D:\\RA\\FILES.RA\\", "D:\\RA\\FILES.RA/", "D:\\RA\\FILES.RA\\\\\\", "D:\\RA\\",
                                 "D:\\", "\\", "/", "RA\\", "/srv/bbs/d/RA/", "..\\"}) {
    // The expectation is worked out from the last character, so no path in the list may be empty.
    const bool endsInSeparator = path.back() == '\\' || path.back() == '/';
    EXPECT_EQ(TranslateDosPath(path, drives).has_value(), !endsInSeparator) << path;
    // The rule is the same for a path of the board, so both kinds are tried with each text.
    EXPECT_EQ(TranslateDosPath(DosPath::FromBoard(path, "D:\\RA"), drives).has_value(), !endsInSeparator) << path;
  }
}

// Only the last component matters. "D:\RA\X\..\FILES.RA" still names a file because its dots are
// resolved on the way, and "FILES.RA." and "..." are ordinary names, not dot components.
TEST(TranslateDosPath, APathWhoseLastComponentIsADotNamesNoFile) {
  const DriveMap drives = BoardDrives();
  const struct {
    std::string path;
    bool namesAFile;
  } cases[] = {
      {"D:\\RA\\FILES.RA\\.", false}, {"D:\\RA\\FILES.RA/.", false}, {"D:\\RA\\FILES.RA\\X\\..", false},
      {".", false},  {"..", false}, {"D:.", false}, {"D:..", false}, {"/srv/bbs/d/RA/.", false},
      {"D:\\RA\\.\\FILES.RA", true}, {"D:\\RA\\X\\..\\FILES.RA", true}, {"D:\\RA\\FILES.RA.", true}, {"...", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateDosPath(c.path, drives).has_value(), c.namesAFile) << c.path;
    EXPECT_EQ(TranslateDosPath(DosPath::FromBoard(c.path, "D:\\RA"), drives).has_value(), c.namesAFile) << c.path;
  }
}

TEST(TranslateDosPath, APathFromTheBoardStaysOnTheDrives) {
  const struct {
    std::string currentDirectory;
    // Only decides the drive for a rooted board path when the current directory lies on no drive.
    // With /srv/bbs/e/RA here, "/x" becomes /srv/bbs/e/x; a relative, rooted or unmapped system
    // path settles no drive, and "/x" then names nothing.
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
    DriveMap drives = BoardDrives(c.currentDirectory);
    drives.roots['C' - 'A'].clear();  // no drive holds /home/sysop
    // An empty current directory is not the same as one outside the drives: with "" even a rooted
    // path gives nullopt although the system path names D:, and only a path with its own drive and
    // root still works.
    const std::optional<HostPath> path = TranslateDosPath(DosPath::FromBoard(c.dosPath, c.systemPath), drives);
    ASSERT_EQ(path.has_value(), c.hostPath.has_value()) << c.currentDirectory << " " << c.systemPath << " " << c.dosPath;
    if (path) {
      EXPECT_EQ(path->Joined(), *c.hostPath) << c.currentDirectory << " " << c.systemPath << " " << c.dosPath;
    }
  }
}

// A path may start with the user's text and go on with the board's. The user's ".." is kept for
// the host to resolve, but the board's ".." stops at the directory the user named.
TEST(TranslateDosPath, TheBoardsPartNeverClimbsAboveTheUsersHostDirectory) {
  const struct {
    std::string currentDirectory;
    std::string userPart;
    std::string boardPart;
    std::string hostPath;
    /// The board's components that the host walks below the user's
    /// directory; none on a drive, where the drive's rule holds.
    std::size_t boardComponents;
  } cases[] = {
      {"/srv/bbs/d/work", "/srv/host/RA", "\\..\\..\\etc\\x", "/srv/host/RA/etc/x", 2},
      {"/srv/bbs/d/work", "/srv/host/RA", "\\a/../../x", "/srv/host/RA/x", 1},
      // The user's own ".." keeps the host's meaning.
      {"/srv/bbs/d/work", "/srv/host/../RA", "\\x", "/srv/host/../RA/x", 1},
      {"/home/sysop", "RA", "\\..\\..\\x", "/home/sysop/RA/x", 1},
      {"/home/sysop", "\\RA", "\\..\\x", "/RA/x", 1},
      // On a drive, ".." climbs to the drive's root as on DOS.
      {"/srv/bbs/d/work", "D:\\RA", "\\..\\LOGS\\x", "/srv/bbs/d/LOGS/x", 0},
      {"/srv/bbs/d/work", "RA", "\\..\\..\\..\\x", "/srv/bbs/d/x", 0},
  };
  for (const auto& c : cases) {
    DriveMap drives = BoardDrives(c.currentDirectory);
    // An empty root is an unmapped letter, so only D and E remain.
    drives.roots['C' - 'A'].clear();
    const std::string text = c.userPart + c.boardPart;
    // The size of the user's part marks where the board's text begins. For "/srv/host/RA" that is
    // 12: in the rest, "\..\..\etc\x", both ".." stop at RA, which leaves etc and x and so a count
    // of 2.
    const std::optional<HostPath> path = TranslateDosPath(DosPath::Joined(text, c.userPart.size()), drives);
    ASSERT_TRUE(path) << text;
    EXPECT_EQ(path->Joined(), c.hostPath) << c.currentDirectory << " " << text;
    // The count comes after ".." is resolved: in "\a/../../x" the first ".." removes a, the second
    // has nothing left to remove, and only x is counted.
    EXPECT_EQ(path->boardComponents, c.boardComponents) << c.currentDirectory << " " << text;
  }
  // The user's path alone has no part of the board's.
  EXPECT_EQ(TranslateDosPath(DosPath("/srv/host/RA/RA.LOG"), BoardDrives("/home/sysop"))->boardComponents, 0u);
}

// The path is split into the drive's root and the components below it. The letter case of the
// components must stay as typed, so "Ra" and "hdr" are not folded.
TEST(TranslateDosPath, ComponentsStayInDosSpellingBelowTheDrive) {
  const std::optional<HostPath> path = TranslateDosPath("D:\\Ra\\hdr\\FDB1.HDR", BoardDrives());
  ASSERT_TRUE(path);
  EXPECT_EQ(path->base, "/srv/bbs/d");
  EXPECT_EQ(path->components, (std::vector<std::string>{"Ra", "hdr", "FDB1.HDR"}));
}

// The base takes as much of the current directory as the path keeps. "..\other\x" leaves deep, so
// the base ends at work, whereas "..\deep\Ra" leaves deep and enters it again, and the base is the
// full directory once more. An absolute path starts from the drive's root even if it passes
// through work.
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

// An empty current directory means it is lost. Every path that depends on it must then fail,
// including "D:RA.LOG", since D might be the current drive; a path with both drive and root, or a
// host path, does not need it.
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
  // Unlike the translation, FullDosPath has no failure value: a name it cannot complete comes back
  // as given.
  EXPECT_EQ(FullDosPath("ra.log", drives), "ra.log");
  EXPECT_EQ(FullDosPath("D:ra.log", drives), "D:ra.log");
}

TEST(UnmappedDrive, Cases) {
  const struct {
    std::string dosPath;
    // The letter is given in upper case however it was typed. The result is nullopt both for a
    // mapped drive and for a path that names no drive, so it does not show that the path can be
    // translated.
    std::optional<char> drive;
  } cases[] = {
      {"F:\\x.dat", 'F'}, {"f:x.dat", 'F'}, {"F:", 'F'},          {"D:\\x", std::nullopt},
      {"x.dat", std::nullopt}, {"\\x", std::nullopt}, {"/x", std::nullopt}, {"1:x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UnmappedDrive(c.dosPath, BoardDrives()), c.drive) << c.dosPath;
}

// This holds for the user's path only; for a path from the board the same text goes to the system
// directory's drive or names nothing.
TEST(TranslateDosPath, BackslashWithoutCurrentDriveIsTheHostRoot) {
  const std::optional<HostPath> path = TranslateDosPath("\\RA\\X", BoardDrives("/home/sysop"));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->Joined(), "/RA/X");
}

// A root holds the current directory only if whole components match: /srv/bbs is a textual prefix
// of /srv/bbs2 but does not hold it. Of several matching roots the longest wins, whatever the
// order of the letters.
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
    // A new map for each case keeps letters set by an earlier one from taking part.
    DriveMap drives;
    for (const auto& [letter, root] : c.roots) drives.roots[letter - 'A'] = root;
    drives.currentDirectory = c.currentDirectory;
    EXPECT_EQ(drives.CurrentDrive(), c.expected) << c.currentDirectory;
  }
}

// Either separator at the start, or right after a drive letter and colon, makes a path absolute.
// "D:x" is not, as it may depend on the current directory, and "1:\x" has no drive letter.
TEST(IsAbsoluteDosPath, Cases) {
  const std::map<std::string, bool> cases = {
      {"\\x", true}, {"/x", true},       {"D:\\x", true}, {"d:/x", true}, {"D:x", false},
      {"D:", false}, {"x\\y", false},    {"", false},     {"1:\\x", false},
  };
  for (const auto& [path, absolute] : cases) EXPECT_EQ(IsAbsoluteDosPath(path), absolute) << path;
}

// The result is written in DOS form with single backslashes, dots resolved and the drive letter in
// upper case. "e:log.txt" becomes "E:\log.txt" because E is not the current drive, so its root is
// the start; "D:log.txt" goes on from \work.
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
  // With D alone mapped, /home/sysop lies on no drive and there is no DOS form for it.
  DriveMap drives;
  drives.roots['D' - 'A'] = "/srv/bbs/d";
  drives.currentDirectory = "/home/sysop";
  // The user's relative name falls back to a host path, and its backslashes turn into slashes to
  // match.
  EXPECT_EQ(FullDosPath("logs\\ra.log", drives), "/home/sysop/logs/ra.log");
  EXPECT_EQ(FullDosPath("D:ra.log", drives), "D:\\ra.log");
  // The board's relative name stays one: the host's path would be the user's.
  EXPECT_EQ(FullDosPath(DosPath::FromBoard("logs\\ra.log", "D:\\RA"), drives), "logs\\ra.log");
  // A drive letter is enough to complete the board's name, since D's root is known without the
  // current directory.
  EXPECT_EQ(FullDosPath(DosPath::FromBoard("D:ra.log", "D:\\RA"), drives), "D:\\ra.log");
  drives.currentDirectory = "/";
  // The root directory already ends in a slash, so joining must not add a second one.
  EXPECT_EQ(FullDosPath("ra.log", drives), "/ra.log");
}

TEST(SameNameIgnoringCase, FoldsOnlyAtoZ) {
  EXPECT_TRUE(SameNameIgnoringCase("Config.RA", "CONFIG.ra"));
  EXPECT_TRUE(SameNameIgnoringCase("", ""));
  EXPECT_FALSE(SameNameIgnoringCase("ab", "abc"));
  EXPECT_FALSE(SameNameIgnoringCase("\x82", "\x90"));  // e acute in both cases, code page 437
  // These two differ by 0x20, just as "A" and "a" do, so a fold that only ignored that bit would
  // wrongly take them for the same name.
  EXPECT_FALSE(SameNameIgnoringCase("[", "{"));
}

// The pattern must cover the whole name, ignoring the case of A to Z. For "a*b*c" and "aXbYbc" the
// first star takes X and the second takes "Yb". As on DOS, "*.*" matches a name without a dot and
// "x.*" matches "x", while "?" needs one character.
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

// One "*" or "?" anywhere in the name is enough.
TEST(HasWildcard, Cases) {
  EXPECT_TRUE(HasWildcard("*.hdr"));
  EXPECT_TRUE(HasWildcard("fdb?.hdr"));
  EXPECT_FALSE(HasWildcard("fdb1.hdr"));
}

}  // namespace
}  // namespace host
