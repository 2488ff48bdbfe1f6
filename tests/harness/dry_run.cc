/*
 * Reads a dry run's listing back into ListedChange values and lays them onto a Tree, so that a
 * test can compare the forecast with a real run. It also guards the dry run itself: the files are
 * aged, their times noted, the run made, and then bytes and times compared.
 */
#include "harness/dry_run.h"

#include <chrono>
#include <regex>
#include <sstream>

#include "harness/records.h"

namespace harness {

namespace fs = std::filesystem;

namespace {

const std::regex kListingLine(R"re(  area ([0-9]+) record ([0-9]+) (.*): "(.*)" -> "(.*)")re");
const std::regex kClosingLine(R"re(Dry run: [0-9]+ records? in [0-9]+ areas? would change; nothing was written\.)re");

}  // namespace

std::vector<ListedChange> ListedChanges(const std::string& out) {
  std::vector<ListedChange> changes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, kListingLine)) continue;
    // The groups are, in order, area, record, file name, old uploader and new uploader.
    changes.push_back({std::stoi(match[1]), std::stoul(match[2]), match[3], match[4], match[5]});
  }
  return changes;
}

std::string WithoutListing(const std::string& out) {
  std::string kept;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // The line before the closing line ends where the run's closing line
    // end would end it.
    if (std::regex_match(line, kListingLine) || std::regex_match(line, kClosingLine)) continue;
    // getline drops the line end, so it is put back; a last line without one gains it.
    kept += line + '\n';
  }
  return kept;
}

Tree WithListedChanges(Tree tree, const BoardDir& board, const std::vector<ListedChange>& changes) {
  for (const ListedChange& change : changes) {
    // A reference into the by-value tree, so the caller's tree stays as it was. at() throws when
    // the area has no header file there.
    Bytes& bytes = tree.at(board.HeaderFileEntry(static_cast<std::size_t>(change.area))).bytes;
    StoreUploader(bytes, change.record, change.after);
  }
  return tree;
}

ModificationTimes FileTimes(const std::string& dir) {
  ModificationTimes times;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) times[entry.path().lexically_relative(dir).generic_string()] = entry.last_write_time();
  }
  return times;
}

void AgeFiles(const std::string& dir) {
  // 24 * 400 hours is 400 days, taken once so that every file gets the same time.
  const fs::file_time_type past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) fs::last_write_time(entry.path(), past);
  }
}

RunResult DryRunThatWritesNothing(const BoardDir& board, const Tree& before, const std::function<RunResult()>& run) {
  AgeFiles(board.Root());
  // The times must be read after the ageing and before the run. The later comparison also fails
  // when a file was added or removed.
  const ModificationTimes times = FileTimes(board.Root());
  const RunResult dry = run();
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(dry.exitCode, 0);
  EXPECT_TRUE(TreesEqual(before, board.Snapshot()));
  EXPECT_EQ(FileTimes(board.Root()), times);
  return dry;
}

}  // namespace harness
