// What the editors' --dry-run lists, read back from their output, and the
// changes it stands for laid onto a tree; and the modification times of a
// board, which a dry run must leave alone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/file_tree.h"
#include "harness/run_program.h"

namespace harness {

/// One line of a dry run's listing.
struct ListedChange {
  int area = 0;
  std::size_t record = 0;
  std::string fileName;
  std::string before;
  std::string after;
  bool operator==(const ListedChange&) const = default;
};

/// The listing lines of a dry run's output, in order.
std::vector<ListedChange> ListedChanges(const std::string& out);
/// The output without its listing lines and its closing line: what the
/// same command line writes without --dry-run, when it asks nothing. (The
/// output is taken to end in a line end, as the editors' output does.)
std::string WithoutListing(const std::string& out);
/// tree with each listed record of board's header files holding its
/// "after" uploader.
Tree WithListedChanges(Tree tree, const BoardDir& board, const std::vector<ListedChange>& changes);

/// The modification time of every file below dir, by its path relative to dir.
using ModificationTimes = std::map<std::string, std::filesystem::file_time_type>;
ModificationTimes FileTimes(const std::string& dir);
/// Sets every file below dir to one time well in the past, so that any
/// write shows.
void AgeFiles(const std::string& dir);

/// Runs a dry run on board, its files aged first so that any write shows,
/// and checks that it ended with 0, said nothing on the standard error and
/// left every byte (before: the tree as it was) and every modification time
/// as they were. Returns the run, for its listing.
RunResult DryRunThatWritesNothing(const BoardDir& board, const Tree& before, const std::function<RunResult()>& run);

}  // namespace harness
