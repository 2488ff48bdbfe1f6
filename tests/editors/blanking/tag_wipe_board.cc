/*
 * Builds the board on disk for the tag_wipe tests and works out the trees they expect afterwards.
 * One table of uploaders feeds both the header files and EveryRecord, so the record indexes stay
 * in step with what was written. The constructor writes the board and then keeps a snapshot, from
 * which Blanked derives each expected tree.
 */
#include "tag_wipe_board.h"

#include "boardgen/boardgen.h"
#include "harness/records.h"

namespace tag_wipe_test {

namespace {

/// The uploaders of the areas that have a header file.
const std::map<int, std::vector<std::string>>& Uploaders() {
  static const std::map<int, std::vector<std::string>> uploaders{
      {1, {"Lou Draper", "Allan", "", "Ann", "Kim"}},
      {3,
       {"Lou Draper", "lou draper", "LOU DRAPER", "Ann", "Bob", "", "Allan", "Ivy", "Jo", "Kim", kLongUploader}},
      {5, {"Allan", "Bob"}},
  };
  return uploaders;
}

std::vector<boardgen::HeaderEntry> Entries(int area) {
  std::vector<boardgen::HeaderEntry> entries;
  int n = 0;
  for (const std::string& uploader : Uploaders().at(area)) {
    // Braced initializers are evaluated left to right, so n is already raised when 1000 * n is
    // computed: the first entry gets FILE1.ZIP and 1000, the second FILE2.ZIP and 2000.
    entries.push_back({"FILE" + std::to_string(++n) + ".ZIP", 1000 * n, uploader});
  }
  return entries;
}

}  // namespace

Board::Board() : harness::Board({.drive = 'C', .driveDir = "C", .ra = "C:\\RA"}) {
  const boardgen::Config config{.systemName = "Harbour Light BBS",
                                .sysopName = "Sam Operator",
                                .logFileName = "C:\\RA\\RA.LOG",
                                .logStyle = 0,
                                .fileBasePath = "C:\\RA\\FDB\\"};
  const std::vector<boardgen::Area> areas{
      {.name = "New Uploads", .path = "C:\\FILES\\NEW\\", .entries = Entries(1)},
      {.name = "", .path = "", .entries = {}, .writeHeaderFile = false},
      {.name = "DOS Utilities", .path = "C:\\FILES\\DOSUTIL\\", .entries = Entries(3)},
      {.name = "Fidonet Nodelists", .path = "C:\\FILES\\NODELIST\\", .entries = {}, .writeHeaderFile = false},
      {.name = "Games", .path = "C:\\FILES\\GAMES\\", .entries = {}, .writeHeaderFile = false},
  };
  WriteBoard(config, areas);

  // Area 5 ends in a partial record, which is never written.
  boardgen::Bytes games = boardgen::HeaderFile(Entries(5));
  const boardgen::Bytes partial = boardgen::PatternBytes(boardgen::FileKind::kHeader, 60, games.size());
  games.insert(games.end(), partial.begin(), partial.end());
  Write(HeaderFileEntry(5), games);

  // Taken last, so that it includes the header file of area 5 written just above.
  before_ = Snapshot();
}

// Works on a copy, so before_ stays as it was. An area without a header file makes at() throw
// instead of adding an entry.
harness::Tree Board::Blanked(const RecordsByArea& records) const {
  harness::Tree tree = before_;
  for (const auto& [area, indexes] : records) {
    harness::TreeEntry& file = tree.at(HeaderFileEntry(area));
    for (std::size_t index : indexes) file.bytes = harness::WithBlankUploader(file.bytes, index);
  }
  return tree;
}

// Gives area 1 the indexes 0 to 4, area 3 0 to 10 and area 5 0 and 1. Records whose uploader is
// already blank count too; the partial record doesn't.
RecordsByArea Board::EveryRecord() {
  RecordsByArea records;
  for (const auto& [area, uploaders] : Uploaders()) {
    for (std::size_t i = 0; i < uploaders.size(); ++i) records[area].push_back(i);
  }
  return records;
}

}  // namespace tag_wipe_test
