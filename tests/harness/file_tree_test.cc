/*
 * Checks the tree helpers against real directories and hand-built trees. One test fills a
 * temporary directory and compares its snapshot with a tree written out by hand; another pins down
 * the exact text that describes the differences between two trees. The last shows that a temporary
 * directory goes away even when permissions stand against its removal.
 */
#include "harness/file_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "harness/temp_dir.h"

namespace {

using harness::Bytes;
using harness::TreeEntry;

TEST(FileTreeTest, SnapshotHoldsFilesDirectoriesAndLinks) {
  harness::TempDir dir;
  harness::WriteFileBytes(dir / "RA/CONFIG.RA", "abc");
  harness::WriteFileBytes(dir / "RA/FDB/HDR/FDB1.HDR", Bytes{0, 1, 2});
  std::filesystem::create_directories(dir / "empty");
  std::filesystem::create_symlink("RA/CONFIG.RA", dir / "link");
  harness::SetReadOnly(dir / "RA/CONFIG.RA", true);

  TreeEntry readOnly = TreeEntry::File("abc");
  readOnly.readOnly = true;
  // The directories made on the way to a file are entries of their own, and the link is held as
  // its target's path, not as the "abc" it leads to.
  const harness::Tree expected{
      {"RA", TreeEntry::Directory()},
      {"RA/CONFIG.RA", readOnly},
      {"RA/FDB", TreeEntry::Directory()},
      {"RA/FDB/HDR", TreeEntry::Directory()},
      {"RA/FDB/HDR/FDB1.HDR", TreeEntry::File(Bytes{0, 1, 2})},
      {"empty", TreeEntry::Directory()},
      {"link", {TreeEntry::Kind::kSymlink, Bytes{'R', 'A', '/', 'C', 'O', 'N', 'F', 'I', 'G', '.', 'R', 'A'}, false}},
  };
  EXPECT_TRUE(harness::TreesEqual(expected, harness::Snapshot(dir.path())));
}

TEST(FileTreeTest, DifferencesNameThePathAndTheOffsets) {
  const harness::Tree expected{
      {"same", TreeEntry::File("x")},
      {"changed", TreeEntry::File(Bytes{1, 2, 3, 4})},
      {"gone", TreeEntry::File("y")},
      {"dir", TreeEntry::Directory()},
  };
  harness::Tree actual = expected;
  // Offset 1 turns from 02 to 20. The fifth byte has no counterpart, so it shows in the size line
  // alone.
  actual["changed"] = TreeEntry::File(Bytes{1, 0x20, 3, 4, 5});
  actual.erase("gone");
  actual["dir"] = TreeEntry::File("");
  actual["BBSDIAG.TXT"] = TreeEntry::File("report");

  // Paths of the expected tree come first in map order, then those found in the actual tree alone,
  // so BBSDIAG.TXT stands last although it sorts first.
  EXPECT_EQ(harness::DescribeDifferences(expected, actual),
            "changed:\n"
            "  size: expected 4, actual 5\n"
            "  offset 1: expected 02, actual 20\n"
            "dir: expected a directory, found a file\n"
            "gone: missing (expected a file)\n"
            "BBSDIAG.TXT: unexpected file of 6 bytes\n");
  EXPECT_EQ(harness::DescribeDifferences(expected, expected), "");
  EXPECT_FALSE(harness::TreesEqual(expected, actual));
}

TEST(TempDirTest, RemovesEverythingEvenWhenReadOnly) {
  std::string path;
  {
    harness::TempDir dir;
    path = dir.path();
    harness::WriteFileBytes(dir / "locked/file", "x");
    harness::SetReadOnly(dir / "locked/file", true);
    // An ordinary user cannot delete entries from a directory without write permission, so the
    // removal has to deal with the directory as well as the file.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
