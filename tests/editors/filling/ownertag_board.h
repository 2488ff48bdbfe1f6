// The board that the ownertag tests run on, laid out as drive D: in a fresh
// directory and written the way RemoteAccess spells its names (CONFIG.RA,
// HDR\FDB3.HDR), while ownertag asks for config.ra and hdr\fdb3.hdr. RA is
// D:\RA\, the file base D:\RA\FDB\, the current directory D:\WORK. The
// uploader of each header record, by index ("" is an empty field):
//
//   FILES.RA record, area       header file
//   1 New Uploads               0 Lou Draper  1 ""  2 three blanks  3 ""
//                               4 "" in an empty slot (no file name)
//   2 (vacant slot)             0 ""  1 Ann       (never walked)
//   3 DOS Utilities             0 ""  1 Ann  2 ""  3 Kim
//   4 Fidonet Nodelists         0 Bob  1 ""
//   5 Games                     no header file
//   6 Music                     0 ""  1 Bob, then 100 bytes of a partial
//                               record whose Uploader length byte is 0
//   7 Graphics                  an empty header file
//   not in FILES.RA: 10, 4464 and 65535, each 0 ""  1 Kim
#pragma once

#include <map>
#include <string>

#include "harness/board.h"
#include "harness/file_tree.h"

namespace ownertag_test {

inline constexpr const char* kSysop = "Sam Operator";

/// The name stored into the empty uploaders of each area, by area number.
using Fills = std::map<int, std::string>;

class Board : public harness::Board {
 public:
  explicit Board(const std::string& sysopName = kSysop);

  /// The snapshot that Before() and Filled() start from; taken again after
  /// a test has changed the board.
  void TakeBefore() { before_ = Snapshot(); }
  const harness::Tree& Before() const { return before_; }
  /// Before() with every empty uploader of these areas holding its name.
  harness::Tree Filled(const Fills& fills) const;

 private:
  harness::Tree before_;
};

}  // namespace ownertag_test
