/*
 * Checks the tree helpers that other tests rely on: what a snapshot records, how two trees are
 * compared and described, and that a temporary directory cleans up after itself.
 */
#include "support/file_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

using support::Bytes;
using support::TreeEntry;

TEST(FileTreeTest, SnapshotHoldsFilesDirectoriesAndLinks) {
  support::TempDir dir;
  support::WriteFileBytes(dir / "RA/CONFIG.RA", "abc");
  support::WriteFileBytes(dir / "RA/FDB/HDR/FDB1.HDR", Bytes{0, 1, 2});
  std::filesystem::create_directories(dir / "empty");
  // The target is relative to the link's own directory. The snapshot must keep this target text as
  // the link's bytes and not follow it to the file.
  std::filesystem::create_symlink("RA/CONFIG.RA", dir / "link");
  support::SetReadOnly(dir / "RA/CONFIG.RA", true);

  TreeEntry readOnly = TreeEntry::File("abc");
  readOnly.readOnly = true;
  const support::Tree expected{
      {"RA", TreeEntry::Directory()},
      {"RA/CONFIG.RA", readOnly},
      {"RA/FDB", TreeEntry::Directory()},
      {"RA/FDB/HDR", TreeEntry::Directory()},
      {"RA/FDB/HDR/FDB1.HDR", TreeEntry::File(Bytes{0, 1, 2})},
      {"empty", TreeEntry::Directory()},
      {"link", {TreeEntry::Kind::kSymlink, Bytes{'R', 'A', '/', 'C', 'O', 'N', 'F', 'I', 'G', '.', 'R', 'A'}, false}},
  };
  EXPECT_TRUE(support::TreesEqual(expected, support::Snapshot(dir.path())));
}

TEST(FileTreeTest, DifferencesNameThePathAndTheOffsets) {
  const support::Tree expected{
      {"same", TreeEntry::File("x")},
      {"changed", TreeEntry::File(Bytes{1, 2, 3, 4})},
      {"gone", TreeEntry::File("y")},
      {"dir", TreeEntry::Directory()},
  };
  support::Tree actual = expected;
  // Offset 1 changes and a fifth byte is added. The report lists the changed offset, but shows the
  // extra byte only through the size line.
  actual["changed"] = TreeEntry::File(Bytes{1, 0x20, 3, 4, 5});
  actual.erase("gone");
  actual["dir"] = TreeEntry::File("");
  actual["BBSDIAG.TXT"] = TreeEntry::File("report");

  // Differences at expected paths come first, in path order, and unexpected entries follow.
  // BBSDIAG.TXT therefore stands last although it sorts before "changed", and "same" yields no
  // line.
  EXPECT_EQ(support::DescribeDifferences(expected, actual),
            "changed:\n"
            "  size: expected 4, actual 5\n"
            "  offset 1: expected 02, actual 20\n"
            "dir: expected a directory, found a file\n"
            "gone: missing (expected a file)\n"
            "BBSDIAG.TXT: unexpected file of 6 bytes\n");
  EXPECT_EQ(support::DescribeDifferences(expected, expected), "");
  EXPECT_FALSE(support::TreesEqual(expected, actual));
}

TEST(TempDirTest, RemovesEverythingEvenWhenReadOnly) {
  std::string path;
  {
    support::TempDir dir;
    // Kept outside the block, because the check runs after dir is destroyed.
    path = dir.path();
    support::WriteFileBytes(dir / "locked/file", "x");
    support::SetReadOnly(dir / "locked/file", true);
    // Without owner write permission on the directory, an ordinary user cannot unlink what it
    // holds, so cleanup has to restore the permission first. The file is written before this for
    // the same reason.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
