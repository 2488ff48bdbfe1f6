// Ctrl-C in the middle of a long walk: SIGINT at random moments. The run
// ends with exit code 255 and "^C" at its next console write or before the
// next record of a scan, or normally when neither follows; either way
// every record is old or new, never torn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <random>

#include "reliability/board.h"
#include "harness/board.h"
#include "harness/file_tree.h"
#include "harness/run_program.h"
#include "harness/temp_dir.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kAreas = 120;
constexpr std::size_t kEntries = 40;

/// Many areas, in every one entries whose uploaders are alternately empty
/// and named, so that both editors change half the records of each area.
void WriteLongBoard(const harness::Board& board) {
  std::vector<boardgen::Area> areas;
  for (std::size_t area = 1; area <= kAreas; ++area) {
    boardgen::Area a{.name = "Area " + std::to_string(area), .path = "D:\\FILES\\", .entries = {}};
    for (std::size_t entry = 0; entry < kEntries; ++entry) {
      a.entries.push_back({"FILE" + std::to_string(entry) + ".ZIP", static_cast<std::int32_t>(entry),
                           entry % 2 == 0 ? "" : "Uploader " + std::to_string(entry)});
    }
    areas.push_back(std::move(a));
  }
  const boardgen::Config config{.systemName = "Long Walk BBS",
                                .sysopName = "Sam Operator",
                                .logFileName = "RA.LOG",
                                .logStyle = 0,
                                .fileBasePath = "D:\\RA\\FDB"};
  board.WriteBoard(config, areas);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// True when the records of now are those of done up to some record and
/// those of original from there on.
bool DonePrefix(const boardgen::Bytes& now, const boardgen::Bytes& done, const boardgen::Bytes& original) {
  constexpr std::size_t kRecord = 194;
  if (now.size() != original.size() || done.size() != original.size()) return false;
  bool stillDone = true;
  for (std::size_t at = 0; at < now.size(); at += kRecord) {
    const auto record = [&](const boardgen::Bytes& bytes) {
      return boardgen::Bytes(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(std::min(at + kRecord, bytes.size())));
    };
    const boardgen::Bytes mine = record(now);
    if (stillDone && mine == record(done)) continue;
    stillDone = false;
    if (mine != record(original)) return false;
  }
  return true;
}

struct Walk {
  Program program;
  std::vector<std::string> args;
  std::string input;
  /// The status text that shows an area's scan is about to run.
  std::string scanStarts;
};

std::ostream& operator<<(std::ostream& out, const Walk& walk) { return out << ProgramName(walk.program); }

class CtrlCTest : public ::testing::TestWithParam<Walk> {};

TEST_P(CtrlCTest, EveryAreaOldOrNew) {
  const Walk& walk = GetParam();
  const harness::Board board;
  WriteLongBoard(board);
  const harness::Tree original = board.Snapshot();

  auto run = [&](const harness::BoardDir& copy, std::optional<std::chrono::microseconds> interruptAfter) {
    fs::remove_all(copy.Root());
    fs::copy(board.Root(), copy.Root(), fs::copy_options::recursive);
    return harness::RunProgram(ProgramPath(walk.program), walk.args, copy.Environment(), copy.WorkDir(),
                               walk.input, std::chrono::seconds(60), interruptAfter);
  };

  harness::TempDir work;
  const harness::BoardDir copy(work / "board");
  const Clock::time_point start = Clock::now();
  const harness::RunResult reference = run(copy, std::nullopt);
  const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ASSERT_EQ(reference.exitCode, 0) << reference.out;
  ASSERT_EQ(Count(reference.out, walk.scanStarts), kAreas);
  const harness::Tree done = copy.Snapshot();

  std::mt19937 random(1993);
  std::uniform_int_distribution<std::int64_t> moment(0, duration.count());
  std::size_t runs = 0;
  std::size_t interrupted = 0;
  const Clock::time_point stop = Clock::now() + std::chrono::seconds(8);
  while (runs < 300 && Clock::now() < stop && !HasFailure()) {
    const std::chrono::microseconds after(moment(random));
    SCOPED_TRACE(::testing::Message() << "SIGINT " << after.count() << " us after the first output");
    const harness::RunResult result = run(copy, after);
    ++runs;
    EXPECT_EQ(result.err, "");
    const harness::Tree tree = copy.Snapshot();
    if (result.exitCode == 0) {
      EXPECT_EQ(result.out, reference.out);
      EXPECT_TRUE(harness::TreesEqual(done, tree));
      continue;
    }
    ++interrupted;
    ASSERT_EQ(result.exitCode, 255) << result.out;
    ASSERT_TRUE(result.out.ends_with("^C\n")) << result.out;
    EXPECT_TRUE(reference.out.starts_with(result.out.substr(0, result.out.size() - 3))) << result.out;
    // The break is noticed at a console write or before a record of a
    // scan, never between a record's read and its write: the areas before
    // the last one whose scan began are done, the ones after it untouched,
    // and in that one the records before some point are done, the others
    // as they were.
    const std::size_t scanned = Count(result.out, walk.scanStarts);
    for (std::size_t area = 1; area <= kAreas; ++area) {
      const std::string entry = board.HeaderFileEntry(area);
      if (area != scanned) {
        EXPECT_EQ(tree.at(entry), (area < scanned ? done : original).at(entry))
            << entry << " with " << scanned << " areas scanned";
        continue;
      }
      EXPECT_TRUE(DonePrefix(tree.at(entry).bytes, done.at(entry).bytes, original.at(entry).bytes)) << entry;
    }
    EXPECT_EQ(tree.size(), original.size());
  }
  std::cout << "ctrl-c " << ProgramName(walk.program) << ": " << runs << " runs, " << interrupted
            << " ended by Ctrl-C, " << runs - interrupted << " normally (a walk takes " << duration.count() / 1000
            << " ms)" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Editors, CtrlCTest,
                         ::testing::Values(Walk{Program::kOwnertag, {}, "", "Processing Area : "},
                                           Walk{Program::kTagWipe, {"/ALL"}, "y", "Blanking names  :"}),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                           return std::string(ProgramName(info.param.program));
                         });

}  // namespace
}  // namespace reliability
