/*
 * Checks the board files that boardgen generates, from single records up to whole directories, and
 * the uploader edits from harness/records.h. The record tests compare bytes at fixed offsets,
 * where a text is a length byte followed by its characters and the bytes that no value occupies
 * hold a pattern. The directory tests write into a fresh TempDir, take a Snapshot and compare
 * names, sizes and contents. The tool tests run the two generator programs with bad arguments and
 * expect a usage line, exit code 2 and an untouched directory.
 */
#include "boardgen/boardgen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness/file_tree.h"
#include "harness/records.h"
#include "harness/run_program.h"
#include "harness/temp_dir.h"

namespace {

using boardgen::Bytes;
using boardgen::FileKind;

// Reads the length byte at offset and returns that many characters after it. In a file area record
// "Uploads" has its length 7 at offset 4 and its characters at 5 to 11. The length is not checked
// against the record's end, so the caller must pass the offset of a text field in a record of full
// size.
std::string TextAt(const Bytes& record, std::size_t offset) {
  return std::string(record.begin() + static_cast<std::ptrdiff_t>(offset) + 1,
                     record.begin() + static_cast<std::ptrdiff_t>(offset) + 1 + record[offset]);
}

// One generated record with what is needed to predict its filler: the pattern depends on the kind
// of file and on the byte's position in that file.
struct RecordCase {
  const char* name;
  FileKind kind;
  // The record's place in its file, counted from 0; it must equal the index given to the function
  // that made the record.
  std::size_t index;
  Bytes record;
  /// Offsets of the bytes that the fields' values occupy.
  std::set<std::size_t> named;
};

// Expands pairs of first offset and count into single offsets: {46, 7} gives 46 to 52.
std::set<std::size_t> Span(std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
  std::set<std::size_t> offsets;
  for (const auto& [first, count] : ranges) {
    for (std::size_t i = 0; i < count; ++i) offsets.insert(first + i);
  }
  return offsets;
}

// Each text is spanned as 1 + n, its length byte and its n characters. The rest of the text's
// field is left out on purpose, because it must hold pattern bytes too. An empty text therefore
// names one offset, as 4 and 46 do in the vacant area, and the modem record names none.
std::vector<RecordCase> RecordCases() {
  return {
      {"config", FileKind::kConfig, 0,
       boardgen::ConfigRecord({"Harbour", "Sam Operator", "C:\\RA\\RA.LOG", 1, "C:\\RA\\FDB\\"}),
       Span({{1258, 1 + 7}, {1374, 1 + 12}, {1410, 1 + 12}, {1547, 1}, {3089, 1 + 10}})},
      {"file area 3", FileKind::kFileAreas, 2, boardgen::FileAreaRecord({"Uploads", "C:\\UP\\", {}, true}, 2),
       Span({{4, 1 + 7}, {46, 1 + 6}})},
      {"vacant file area", FileKind::kFileAreas, 0, boardgen::FileAreaRecord({}, 0), Span({{4, 1}, {46, 1}})},
      {"header entry 2", FileKind::kHeader, 1, boardgen::FileHeaderRecord({"A.ZIP", -2, "Ann"}, 1),
       Span({{0, 1 + 5}, {13, 4}, {21, 1 + 3}})},
      {"empty uploader", FileKind::kHeader, 0, boardgen::FileHeaderRecord({"B.ZIP", 7, ""}), Span({{0, 6}, {13, 4}, {21, 1}})},
      {"user on node 2", FileKind::kUserOn, 1, boardgen::UserOnRecord({"Lou Draper", 2, 0x0102}, 1),
       Span({{0, 1 + 10}, {72, 1}, {73, 2}})},
      {"modem", FileKind::kModem, 0, boardgen::StatusRecord(FileKind::kModem), {}},
  };
}

// Walks each record and skips the offsets its fields occupy; what remains must equal the pattern
// and differ from zero.
TEST(BoardgenTest, BytesNoFieldNamesArePatternBytesAndNeverZero) {
  for (const RecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.name);
    const std::size_t size = boardgen::RecordSize(c.kind);
    // The loop below indexes the record up to size, so a wrong length has to end the test here.
    ASSERT_EQ(c.record.size(), size);
    for (std::size_t i = 0; i < size; ++i) {
      if (c.named.count(i) != 0) continue;
      // The pattern runs on through the file and does not restart with each record: for file area
      // 3, index 2, offset 0 is position 2 * 168 = 336.
      ASSERT_EQ(c.record[i], boardgen::PatternByte(c.kind, c.index * size + i)) << "offset " << i;
      ASSERT_NE(c.record[i], 0) << "offset " << i;
    }
  }
}

TEST(BoardgenTest, PatternsDifferBetweenKindsAndRecords) {
  EXPECT_NE(boardgen::StatusRecord(FileKind::kSysInfo), boardgen::FileAreaRecord({}, 0));  // both 168 bytes
  EXPECT_NE(boardgen::StatusRecord(FileKind::kLastCall, 0), boardgen::StatusRecord(FileKind::kLastCall, 1));
  // Both entries have the same values, so only the pattern can make bytes 0 to 193 differ from 194
  // to 387.
  const Bytes two = boardgen::HeaderFile({{"A", 1, "X"}, {"A", 1, "X"}});
  EXPECT_NE(Bytes(two.begin(), two.begin() + 194), Bytes(two.begin() + 194, two.end()));
}

// Pins the offsets as literal numbers, so that a field moved in the generator fails here.
TEST(BoardgenTest, FieldsStandAtTheirOffsets) {
  const Bytes config = boardgen::ConfigRecord({"Harbour", "Sam Operator", "C:\\RA\\RA.LOG", 1, "C:\\RA\\FDB\\"});
  EXPECT_EQ(TextAt(config, 1258), "Harbour");
  EXPECT_EQ(TextAt(config, 1374), "Sam Operator");
  EXPECT_EQ(TextAt(config, 1410), "C:\\RA\\RA.LOG");
  EXPECT_EQ(config[1547], 1);
  EXPECT_EQ(TextAt(config, 3089), "C:\\RA\\FDB\\");

  const Bytes area = boardgen::FileAreaRecord({"Uploads", "C:\\UP\\", {}, true});
  EXPECT_EQ(TextAt(area, 4), "Uploads");
  EXPECT_EQ(TextAt(area, 46), "C:\\UP\\");

  const Bytes entry = boardgen::FileHeaderRecord({"A.ZIP", -2, "Ann"});
  EXPECT_EQ(TextAt(entry, 0), "A.ZIP");
  // The number is stored in four bytes, low byte first, in two's complement: -2 is 0xFFFFFFFE.
  EXPECT_EQ(Bytes(entry.begin() + 13, entry.begin() + 17), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(TextAt(entry, 21), "Ann");

  const Bytes user = boardgen::UserOnRecord({"Lou Draper", 2, 0x0102});
  EXPECT_EQ(TextAt(user, 0), "Lou Draper");
  EXPECT_EQ(user[72], 2);
  // 0x0102 is likewise stored low byte first, so 0x02 comes before 0x01.
  EXPECT_EQ(user[73], 0x02);
  EXPECT_EQ(user[74], 0x01);
}

// Tests both sides of the limits: an uploader may have 35 characters and a file name 12, while 36
// and 13 throw. The text is refused, not cut, unlike in WithUploader.
TEST(BoardgenTest, TextLongerThanItsFieldIsRefused) {
  EXPECT_THROW(boardgen::FileHeaderRecord({"A", 0, std::string(36, 'x')}), std::invalid_argument);
  EXPECT_THROW(boardgen::FileHeaderRecord({"ABCDEFGH.ZIPX", 0, ""}), std::invalid_argument);
  EXPECT_NO_THROW(boardgen::FileHeaderRecord({"ABCDEFGH.ZIP", 0, std::string(35, 'x')}));
  EXPECT_THROW(boardgen::ConfigRecord({"", std::string(36, 's'), "", 0, ""}), std::invalid_argument);
}

// Areas 2 and 4 ask for no header file. Area 4 has an entry all the same, which shows that the
// flag decides and not the entries; area 3 has no entries but still gets a file, of zero bytes.
TEST(BoardgenTest, WriteBoardSpellsNamesAsAskedAndSkipsHeaderFilesNotWanted) {
  const std::vector<boardgen::Area> areas{
      {"One", "C:\\ONE\\", {{"A.ZIP", 1, "Ann"}, {"B.ZIP", 2, ""}}, true},
      {"", "", {}, false},
      {"Three", "C:\\THREE\\", {}, true},
      {"Four", "C:\\FOUR\\", {{"C.ZIP", 3, ""}}, false},
  };
  const boardgen::Config config{"Board", "Sysop", "RA.LOG", 0, "C:\\RA\\FDB"};
  struct Case {
    boardgen::Naming naming;
    std::vector<std::string> names;
  };
  // The same board is written once with the default names and once in lower case; the file base
  // directory "base" is the caller's and keeps its spelling.
  for (const Case& c : {Case{{}, {"CONFIG.RA", "FILES.RA", "base/HDR/FDB1.HDR", "base/HDR/FDB3.HDR"}},
                        Case{boardgen::Naming::LowerCase(),
                             {"config.ra", "files.ra", "base/hdr/fdb1.hdr", "base/hdr/fdb3.hdr"}}}) {
    // A new directory for each case, so that files of the first spelling cannot turn up in the
    // second snapshot.
    harness::TempDir dir;
    boardgen::WriteBoard(dir.path(), dir / "base", config, areas, c.naming);
    const harness::Tree tree = harness::Snapshot(dir.path());
    // The first 8 characters of names[2] are the header directory, "base/HDR" or "base/hdr". The
    // whole tree is compared, so a header file for area 2 or 4 would fail as unexpected.
    harness::Tree expected{
        {c.names[0], harness::TreeEntry::File(boardgen::ConfigRecord(config))},
        {c.names[1], harness::TreeEntry::File(boardgen::FileAreasFile(areas))},
        {"base", harness::TreeEntry::Directory()},
        {c.names[2].substr(0, 8), harness::TreeEntry::Directory()},
        {c.names[2], harness::TreeEntry::File(boardgen::HeaderFile(areas[0].entries))},
        {c.names[3], harness::TreeEntry::File(Bytes{})},
    };
    EXPECT_TRUE(harness::TreesEqual(expected, tree));
  }
}

// The snapshot starts at RA, with no drive directory above it: the directory given to
// WriteSampleBoard is itself the drive's root. There is no FDB2.HDR although FILES.RA holds four
// areas.
TEST(BoardgenTest, SampleBoardIsLaidOutAsDriveC) {
  harness::TempDir dir;
  boardgen::WriteSampleBoard(dir.path());
  const harness::Tree tree = harness::Snapshot(dir.path());
  std::vector<std::string> names;
  for (const auto& [name, entry] : tree) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"RA", "RA/CONFIG.RA", "RA/DORINFO1.DEF", "RA/EXITINFO.BBS",
                                             "RA/FDB", "RA/FDB/HDR", "RA/FDB/HDR/FDB1.HDR", "RA/FDB/HDR/FDB3.HDR",
                                             "RA/FDB/HDR/FDB4.HDR", "RA/FILES.RA", "RA/LASTCALL.BBS", "RA/MODEM.RA", "RA/SYSINFO.BBS",
                                             "RA/TIMELOG.BBS", "RA/USERON.BBS"}));
  const Bytes config = tree.at("RA/CONFIG.RA").bytes;
  EXPECT_EQ(TextAt(config, 1258), "Harbour Light BBS");
  EXPECT_EQ(TextAt(config, 1374), "Sam Operator");
  EXPECT_EQ(TextAt(config, 1410), "C:\\RA\\RA.LOG");
  EXPECT_EQ(TextAt(config, 3089), "C:\\RA\\FDB\\");
  EXPECT_EQ(tree.at("RA/FILES.RA").bytes.size(), 4u * 168);
  // The sum fixes only the total, 12 records of 194 bytes or 2328 bytes, and not how the two areas
  // share them.
  EXPECT_EQ(tree.at("RA/FDB/HDR/FDB1.HDR").bytes.size() + tree.at("RA/FDB/HDR/FDB3.HDR").bytes.size(), 12u * 194);
  EXPECT_TRUE(tree.at("RA/FDB/HDR/FDB4.HDR").bytes.empty());
}

// Besides options, a lone "-", no argument and two arguments are refused. The empty snapshot shows
// that the arguments are rejected before anything is written.
TEST(BoardgenTest, SampleBoardToolRefusesAnOption) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"-"}, {}, {"a", "b"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    harness::TempDir dir;
    const harness::RunResult result = harness::RunProgram(MAKE_SAMPLE_BOARD_EXE, args, {}, dir.path(), "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "usage: make_sample_board DIR\n");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(harness::Snapshot(dir.path()).empty());
  }
}

// Options are refused in the directory's place, and so is an option after it that is unknown or
// lacks its value.
TEST(BoardgenTest, LargeBoardToolRefusesAnOption) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"-"}, {}, {"--areas", "3", "b"}, {"b", "--help"}, {"b", "--areas"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    harness::TempDir dir;
    const harness::RunResult result = harness::RunProgram(MAKE_LARGE_BOARD_EXE, args, {}, dir.path(), "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "usage: make_large_board DIR [--areas N] [--records N] [--lower] [--uploaders filled|empty|half]\n");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(harness::Snapshot(dir.path()).empty());
  }
}

// Each case gives the names to look for and the uploaders of area 3 in record order. With
// lowerCase the directories RA and FDB stay in upper case, while HDR and the files change.
TEST(BoardgenTest, LargeBoardSpellsItsNamesAndUploadersAsAsked) {
  using Uploaders = boardgen::LargeBoard::Uploaders;
  struct Case {
    boardgen::LargeBoard board;
    std::vector<std::string> names;
    std::vector<std::string> uploaders;
  };
  // With every other uploader empty, the empty ones are records 0, 2 and so on; three records are
  // needed to see the pattern repeat.
  const std::vector<Case> cases{
      {{.areas = 3, .recordsPerArea = 2, .uploaders = Uploaders::kFilled, .lowerCase = false},
       {"RA/CONFIG.RA", "RA/FILES.RA", "RA/FDB/HDR/FDB3.HDR", "RA/MODEM.RA", "RA/USERON.BBS"},
       {"Lou Draper", "Lou Draper"}},
      {{.areas = 3, .recordsPerArea = 3, .uploaders = Uploaders::kEveryOtherEmpty, .lowerCase = true},
       {"RA/config.ra", "RA/files.ra", "RA/FDB/hdr/fdb3.hdr", "RA/modem.ra", "RA/useron.bbs"},
       {"", "Lou Draper", ""}},
      {{.areas = 3, .recordsPerArea = 2, .uploaders = Uploaders::kEmpty, .lowerCase = false},
       {"RA/CONFIG.RA", "RA/FILES.RA", "RA/FDB/HDR/FDB3.HDR", "RA/MODEM.RA", "RA/USERON.BBS"},
       {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    harness::TempDir dir;
    boardgen::WriteLargeBoard(dir.path(), c.board);
    const harness::Tree tree = harness::Snapshot(dir.path());
    EXPECT_EQ(tree.size(), 3u + 8u + c.board.areas);  // RA, FDB, HDR; eight files in RA; the header files
    for (const std::string& name : c.names) EXPECT_EQ(tree.count(name), 1u) << name;

    const Bytes config = tree.at(c.names[0]).bytes;
    EXPECT_EQ(TextAt(config, 1374), "Sam Operator");
    EXPECT_EQ(TextAt(config, 3089), "C:\\RA\\FDB\\");
    const Bytes areas = tree.at(c.names[1]).bytes;
    // The next check steps back 168 bytes from the end, which needs at least one whole record.
    ASSERT_EQ(areas.size(), c.board.areas * 168);
    // The last record is that of the last area, so the expected "Area 3" holds only while each
    // case has three areas.
    EXPECT_EQ(TextAt(Bytes(areas.end() - 168, areas.end()), 4), "Area 3");

    const Bytes header = tree.at(c.names[2]).bytes;
    ASSERT_EQ(header.size(), c.board.recordsPerArea * 194);
    for (std::size_t i = 0; i < c.uploaders.size(); ++i) {
      // Record i starts at i * 194 and its uploader 21 bytes later, at 215 for record 1.
      EXPECT_EQ(TextAt(header, i * 194 + 21), c.uploaders[i]) << "record " << i;
      EXPECT_EQ(TextAt(header, i * 194), "FILE" + std::to_string(i) + ".ZIP");
    }
  }
}

// The expected bytes are a copy of the file with single bytes altered, so a change anywhere else
// fails the comparison.
TEST(RecordsTest, SettingAnUploaderChangesOnlyItsLengthByteAndCharacters) {
  const Bytes file = boardgen::HeaderFile({{"A.ZIP", 1, "Someone Long"}, {"B.ZIP", 2, "Ann Keller"}});

  Bytes expected = file;
  // After the edit the length is 3, but " Keller" from the old name stays behind "Bob": the
  // characters past the new length are not cleared.
  expected[194 + 21] = 3;
  expected[194 + 22] = 'B';
  expected[194 + 23] = 'o';
  expected[194 + 24] = 'b';
  EXPECT_TRUE(harness::BytesEqual(expected, harness::WithUploader(file, 1, "Bob")));

  expected = file;
  // Blanking sets the length byte alone; the characters of "Someone Long" remain.
  expected[21] = 0;
  EXPECT_TRUE(harness::BytesEqual(expected, harness::WithBlankUploader(file, 0)));

  // 40 characters are cut to the field's 35. Offset 57, which is 21 + 1 + 35, is the first byte
  // behind the field and must not change.
  const Bytes cut = harness::WithUploader(file, 0, std::string(40, 'z'));
  EXPECT_EQ(TextAt(cut, 21), std::string(35, 'z'));
  EXPECT_EQ(cut[57], file[57]);

  // Records count from 0, so 2 is one past the last of two.
  EXPECT_THROW(harness::WithUploader(file, 2, "Bob"), std::out_of_range);
}

}  // namespace
