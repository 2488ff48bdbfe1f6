#include "host/posix/name_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos_path.h"
#include "host/posix/paths.h"
#include "harness/file_tree.h"
#include "harness/special_files.h"
#include "harness/temp_dir.h"

namespace host {
namespace {

// Case-blind resolution on a real directory tree.
class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::WriteFileBytes(dir_ / "RA/CONFIG.RA", "upper");
    harness::WriteFileBytes(dir_ / "RA/config.ra", "lower");
    harness::WriteFileBytes(dir_ / "RA/Files.Ra", "files");
    harness::WriteFileBytes(dir_ / "RA/HDR/FDB1.HDR", "hdr");
    harness::WriteFileBytes(dir_ / "RA/HDR/fdb12.hdr", "hdr");
  }

  HostPath Path(std::vector<std::string> components) const { return HostPath{dir_.path(), std::move(components)}; }

  harness::TempDir dir_;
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

constexpr std::int64_t kSecond = 1'000'000'000;

std::int64_t WallClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kSecond + now.tv_nsec;
}

/// Gives a directory a modification time, in nanoseconds since the epoch.
void SetModified(const std::string& hostPath, std::int64_t ns) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ns / kSecond), static_cast<long>(ns % kSecond)}};
  ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), times, 0), 0) << hostPath;
}

/// Runs change in a child process, as another node of the board would.
void InAnotherProcess(const std::function<bool()>& change) {
  const pid_t child = fork();
  if (child == 0) _exit(change() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The index of a listed directory, with a clock the test sets.
class NameIndexTest : public ::testing::Test {
 protected:
  /// A time well in the past, with nanoseconds.
  static constexpr std::int64_t kListed = 1'600'000'000 * kSecond + 123'456'789;

  void SetUp() override { harness::WriteFileBytes(dir_ / "HDR/Fdb1.hdr", "mixed"); }

  std::string Lookup(const std::string& name) {
    const std::string resolved = index_.Resolve(HostPath{dir_ / "HDR", {name}});
    return resolved.substr(resolved.find_last_of('/') + 1);
  }

  harness::TempDir dir_;
  std::int64_t now_ = kListed + 10 * kSecond;
  /// The clock is read once as each listing begins.
  int listings_ = 0;
  NameIndex index_{[this] {
    ++listings_;
    return now_;
  }};
};

TEST_F(NameIndexTest, AListingIsUsedAgainWhileTheDirectoryLooksUnchanged) {
  SetModified(dir_ / "HDR", kListed);
  EXPECT_EQ(Lookup("fdb1.hdr"), "Fdb1.hdr");
  EXPECT_EQ(Lookup("fdb2.hdr"), "fdb2.hdr");
  EXPECT_EQ(Lookup("FDB1.HDR"), "Fdb1.hdr");
  EXPECT_EQ(listings_, 1);
  // A nanosecond is a change.
  SetModified(dir_ / "HDR", kListed + 1);
  EXPECT_EQ(Lookup("fdb2.hdr"), "fdb2.hdr");
  EXPECT_EQ(listings_, 2);
}

TEST_F(NameIndexTest, AModificationTimePutBackHidesNoChange) {
  SetModified(dir_ / "HDR", kListed);
  EXPECT_EQ(Lookup("fdb1.hdr"), "Fdb1.hdr");
  // A new variant that sorts first, the modification time put back as
  // touch -r, rsync -t or tar do: the change time shows it.
  harness::LetChangeTimeMove(dir_ / "HDR");
  harness::WriteFileBytes(dir_ / "HDR/FDB1.HDR", "upper");
  SetModified(dir_ / "HDR", kListed);
  EXPECT_EQ(Lookup("fdb1.hdr"), "FDB1.HDR");
  // And the entry removed again.
  harness::LetChangeTimeMove(dir_ / "HDR");
  ASSERT_EQ(std::remove((dir_ / "HDR/FDB1.HDR").c_str()), 0);
  SetModified(dir_ / "HDR", kListed);
  EXPECT_EQ(Lookup("fdb1.hdr"), "Fdb1.hdr");
  EXPECT_EQ(listings_, 3);
}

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
    NameIndex index([&] {
      ++listings;
      return kListed + c.clockAfterChange;
    });
    SetModified(dir_ / "HDR", kListed);
    EXPECT_EQ(index.Resolve(HostPath{dir_ / "HDR", {"fdb1.hdr"}}), dir_ / "HDR/Fdb1.hdr");
    // A kept listing answers the next lookup; else the directory is listed again.
    EXPECT_EQ(index.Resolve(HostPath{dir_ / "HDR", {"fdb2.hdr"}}), dir_ / "HDR/fdb2.hdr");
    EXPECT_EQ(listings, c.kept ? 1 : 2) << c.clockAfterChange;
  }
}

TEST_F(NameIndexTest, TheMatchingRuleIsTheSameWithAnIndex) {
  for (const char* name : {"CONFIG.RA", "config.ra", "Config.Ra", "FILES.RA", "files.ra.bak"}) {
    harness::WriteFileBytes(dir_ / ("HDR/" + std::string(name)), name);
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
  explicit IndexedDirectory(bool rooted) : roots(DrivesOf(dir)), index(rooted ? NameIndex(roots) : NameIndex()) {}

  static DriveMap DrivesOf(const harness::TempDir& dir) {
    DriveMap drives;
    drives.roots[2] = dir.path();
    return drives;
  }

  harness::TempDir dir;
  DriveDirectories roots;
  NameIndex index;
};

TEST(NameIndex, ChangesOfAnotherProcessAreSeenAtOnce) {
  // Walked whole, and from a drive's root held open.
  for (const bool rooted : {false, true}) {
    SCOPED_TRACE(rooted ? "from the drive's root" : "walked whole");
    IndexedDirectory indexed(rooted);
    const harness::TempDir& dir = indexed.dir;
    NameIndex& index = indexed.index;
    const std::string hdr = dir / "HDR";
    harness::WriteFileBytes(dir / "HDR/FDB1.HDR", "header");
    const HostPath path{dir.path(), {"hdr", "fdb1.hdr"}};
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
      index.Resolve(path);
      InAnotherProcess(step.act);
      if (std::string(step.change) == "replace the directory") SetModified(hdr, old);
      EXPECT_EQ(index.Resolve(path), dir / step.expected) << step.change;
      EXPECT_EQ(index.Find(path), step.expected != "HDR/fdb1.hdr") << step.change;
    }
  }
}

TEST(NameIndex, AWalkUsedAgainSeesEveryChangeOfItsDirectories) {
  // Walked whole, and from a drive's root held open.
  for (const bool rooted : {false, true}) {
    SCOPED_TRACE(rooted ? "from the drive's root" : "walked whole");
    IndexedDirectory indexed(rooted);
    const harness::TempDir& dir = indexed.dir;
    NameIndex& index = indexed.index;
    const std::string board = dir / "RA";
    harness::WriteFileBytes(board + "/FDB/HDR/FDB1.HDR", "header");
    // The directories' spelling differs below RA, as the editors spell them.
    const HostPath path{dir.path(), {"RA", "fdb", "hdr", "fdb1.hdr"}};
    const std::int64_t old = WallClockNow() - 100 * kSecond;
    const auto settle = [&] {
      for (const std::string& d : {dir.path(), board, board + "/FDB", board + "/FDB/HDR", board + "/FDB/Hdr"}) {
        struct stat status;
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
      index.Resolve(path);
      index.Resolve(path);
      InAnotherProcess(step.act);
      EXPECT_EQ(index.Resolve(path), dir / step.expected) << step.change;
      EXPECT_EQ(index.Find(path), std::string(step.change) != "an exact directory removed") << step.change;
    }
  }
}

}  // namespace
}  // namespace host
