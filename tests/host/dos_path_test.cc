#include "host/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <string>

#include "support/file_tree.h"
#include "support/temp_dir.h"

namespace host {
namespace {

/// C: the host's /srv, D: and E: two board drives; the current
/// directory lies on D:.
DriveMap BoardDrives(std::string currentDirectory = "/srv/bbs/d/work") {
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
      {"D:/RA//FDB\\", "/srv/bbs/d/RA/FDB"},
      {"D:\\\\RA\\\\FDB\\\\", "/srv/bbs/d/RA/FDB"},
      {"E:\\x.dat", "/srv/bbs/e/x.dat"},
      {"C:\\bbs\\d", "/srv/bbs/d"},
      {"F:\\x.dat", std::nullopt},  // no DOSDRIVE_F
      {"f:x.dat", std::nullopt},
      {"F:", std::nullopt},
      // A leading backslash is on the current drive.
      {"\\RA\\CONFIG.RA", "/srv/bbs/d/RA/CONFIG.RA"},
      {"\\", "/srv/bbs/d"},
      // A leading slash is the host's root; backslashes after it still separate.
      {"/srv/bbs/ra\\config.ra", "/srv/bbs/ra/config.ra"},
      {"/", "/"},
      // Relative names go on from the current directory.
      {"config.ra", "/srv/bbs/d/work/config.ra"},
      {"sub\\..\\x", "/srv/bbs/d/work/sub/../x"},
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
    ASSERT_EQ(path.has_value(), c.hostPath.has_value()) << c.dosPath;
    if (path) {
      EXPECT_EQ(path->Joined(), *c.hostPath) << c.dosPath;
    }
  }
}

TEST(TranslateDosPath, ComponentsStayInDosSpellingBelowTheDrive) {
  const std::optional<HostPath> path = TranslateDosPath("D:\\Ra\\hdr\\FDB1.HDR", BoardDrives());
  ASSERT_TRUE(path);
  EXPECT_EQ(path->base, "/srv/bbs/d");
  EXPECT_EQ(path->components, (std::vector<std::string>{"Ra", "hdr", "FDB1.HDR"}));
}

TEST(TranslateDosPath, BackslashWithoutCurrentDriveIsTheHostRoot) {
  const std::optional<HostPath> path = TranslateDosPath("\\RA\\X", BoardDrives("/home/sysop"));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->Joined(), "/RA/X");
}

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

TEST(IsAbsoluteDosPath, Cases) {
  const std::map<std::string, bool> cases = {
      {"\\x", true}, {"/x", true},       {"D:\\x", true}, {"d:/x", true}, {"D:x", false},
      {"D:", false}, {"x\\y", false},    {"", false},     {"1:\\x", false},
  };
  for (const auto& [path, absolute] : cases) EXPECT_EQ(IsAbsoluteDosPath(path), absolute) << path;
}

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
  EXPECT_EQ(FullDosPath("logs\\ra.log", drives), "/home/sysop/logs/ra.log");
  EXPECT_EQ(FullDosPath("D:ra.log", drives), "D:\\ra.log");
  drives.currentDirectory = "/";
  EXPECT_EQ(FullDosPath("ra.log", drives), "/ra.log");
}

TEST(SameNameIgnoringCase, FoldsOnlyAtoZ) {
  EXPECT_TRUE(SameNameIgnoringCase("Config.RA", "CONFIG.ra"));
  EXPECT_TRUE(SameNameIgnoringCase("", ""));
  EXPECT_FALSE(SameNameIgnoringCase("ab", "abc"));
  EXPECT_FALSE(SameNameIgnoringCase("\x82", "\x90"));  // e acute in both cases, code page 437
  EXPECT_FALSE(SameNameIgnoringCase("[", "{"));
}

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
    EXPECT_EQ(ResolveCaseBlind(Path(c.components)), expected) << c.expected;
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
    EXPECT_EQ(FindEntry(Path(c.components)), c.found) << shown;
  }
}

TEST(DriveMapFromEnvironment, ResolvesLinksAndSkipsEmptyValues) {
  support::TempDir dir;
  support::WriteFileBytes(dir / "board/x", "");
  ASSERT_EQ(symlink((dir / "board").c_str(), (dir / "link").c_str()), 0);
  const std::map<std::string, std::string> environment = {
      {"DOSDRIVE_D", dir / "link/"}, {"DOSDRIVE_E", ""}, {"DOSDRIVE_F", dir / "none//"}};
  const DriveMap drives = DriveMapFromEnvironment([&](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
  char real[PATH_MAX];
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(drives.roots['D' - 'A'], std::string(real) + "/board");
  EXPECT_EQ(drives.roots['E' - 'A'], "");
  EXPECT_EQ(drives.roots['F' - 'A'], dir / "none");
  EXPECT_EQ(drives.roots['C' - 'A'], "");
}

}  // namespace
}  // namespace host
