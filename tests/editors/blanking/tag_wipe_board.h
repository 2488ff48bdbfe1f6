// The board that the tag_wipe tests run on, laid out as drive C: in a fresh
// directory: RA is C:\RA, the file base C:\RA\FDB\, the current directory
// C:\WORK. Its areas, with the uploader of each header record by index:
//
//   1 New Uploads        0 Lou Draper  1 Allan  2 (blank)  3 Ann  4 Kim
//   2 (vacant slot)
//   3 DOS Utilities      0 Lou Draper  1 lou draper  2 LOU DRAPER  3 Ann
//                        4 Bob  5 (blank)  6 Allan  7 Ivy  8 Jo  9 Kim
//                        10 kLongUploader
//   4 Fidonet Nodelists  no header file
//   5 Games              0 Allan  1 Bob, then a partial record of 60 bytes
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "harness/board.h"
#include "harness/file_tree.h"

namespace tag_wipe_test {

/// An uploader that fills all 35 characters of its field.
inline constexpr const char* kLongUploader = "Maximiliane Featherstonehaugh-Smyth";

/// Header records by area number.
using RecordsByArea = std::map<int, std::vector<std::size_t>>;

class Board : public harness::Board {
 public:
  Board();

  /// Every file as it was before the run.
  const harness::Tree& Before() const { return before_; }
  /// The tree before the run with the Uploader of these records blanked.
  harness::Tree Blanked(const RecordsByArea& records) const;
  /// Every record of each header file, by area.
  static RecordsByArea EveryRecord();

 private:
  harness::Tree before_;
};

}  // namespace tag_wipe_test
