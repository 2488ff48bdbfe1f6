/*
 * Builds the drive that the ownertag tests run on and works out how it should look after a run.
 * One table of uploaders by area feeds both sides: the constructor writes header files from it,
 * and the expected tree puts a name into its empty entries. The snapshot taken at the end of
 * construction is the shared starting point, so a test that changes the board must take it again
 * before asking for an expected tree.
 */
#include "ownertag_board.h"

#include <vector>

#include "boardgen/boardgen.h"
#include "harness/records.h"

namespace ownertag_test {

namespace {

/// The uploaders of every header file that holds records, by area.
const std::map<int, std::vector<std::string>>& Uploaders() {
  static const std::map<int, std::vector<std::string>> uploaders{
      {1, {"Lou Draper", "", "   ", "", ""}},
      {2, {"", "Ann"}},
      {3, {"", "Ann", "", "Kim"}},
      {4, {"Bob", ""}},
      {6, {"", "Bob"}},
      {10, {"", "Kim"}},
      {4464, {"", "Kim"}},
      {65535, {"", "Kim"}},
  };
  return uploaders;
}

// Files are numbered from 1, so record 0 is FILE1.ZIP with a size of 1000. An area absent from the
// table throws.
std::vector<boardgen::HeaderEntry> Entries(int area) {
  std::vector<boardgen::HeaderEntry> entries;
  int n = 0;
  for (const std::string& uploader : Uploaders().at(area)) {
    ++n;
    entries.push_back({"FILE" + std::to_string(n) + ".ZIP", 1000 * n, uploader});
  }
  return entries;
}

}  // namespace

Board::Board(const std::string& sysopName) : harness::Board({.drive = 'D', .driveDir = "D", .ra = "D:\\RA\\"}) {
  const boardgen::Config config{.systemName = "Harbour Light BBS",
                                .sysopName = sysopName,
                                .logFileName = "D:\\RA\\RA.LOG",
                                .logStyle = 0,
                                .fileBasePath = "D:\\RA\\FDB\\"};
  std::vector<boardgen::HeaderEntry> newUploads = Entries(1);
  newUploads[4].fileName.clear();
  // An area's number is its place in this list counted from 1, so the unnamed second entry keeps
  // DOS Utilities at 3.
  const std::vector<boardgen::Area> areas{
      {.name = "New Uploads", .path = "D:\\FILES\\NEW\\", .entries = newUploads},
      {.name = "", .path = "", .entries = Entries(2)},
      {.name = "DOS Utilities", .path = "D:\\FILES\\DOSUTIL\\", .entries = Entries(3)},
      {.name = "Fidonet Nodelists", .path = "D:\\FILES\\NODELIST\\", .entries = Entries(4)},
      {.name = "Games", .path = "D:\\FILES\\GAMES\\", .entries = {}, .writeHeaderFile = false},
      {.name = "Music", .path = "D:\\FILES\\MUSIC\\", .entries = {}, .writeHeaderFile = false},
      {.name = "Graphics", .path = "D:\\FILES\\GFX\\", .entries = {}},
  };
  WriteBoard(config, areas);

  // An empty Uploader in the partial record must stay as it is: the record
  // cannot be read whole, so it is never written.
  boardgen::Bytes music = boardgen::HeaderFile(Entries(6));
  boardgen::Bytes partial = boardgen::PatternBytes(boardgen::FileKind::kHeader, 100, music.size());
  boardgen::Patch(partial, boardgen::header::kUploader.offset, {0});
  music.insert(music.end(), partial.begin(), partial.end());
  Write(HeaderFileEntry(6), music);

  for (int area : {10, 4464, 65535}) {
    Write(HeaderFileEntry(area), boardgen::HeaderFile(Entries(area)));
  }

  // Must follow the last write, or expected trees would lack the files added above.
  TakeBefore();
}

harness::Tree Board::Filled(const Fills& fills) const {
  harness::Tree tree = before_;
  for (const auto& [area, name] : fills) {
    harness::TreeEntry& file = tree.at(HeaderFileEntry(area));
    const std::vector<std::string>& uploaders = Uploaders().at(area);
    for (std::size_t i = 0; i < uploaders.size(); ++i) {
      // Three blanks do not count as empty: in area 1 only records 1, 3 and 4 get the name.
      if (uploaders[i].empty()) file.bytes = harness::WithUploader(file.bytes, i, name);
    }
  }
  return tree;
}

}  // namespace ownertag_test
