/*
 * Checks how text and number fields are read from and stored into fixed-size records of raw bytes.
 * A text field is a length byte followed by its characters, and the tests fill a record with a
 * pattern first, so that a byte touched by mistake shows up. Much of it concerns length bytes
 * larger than the field's room.
 */
#include "radata/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace radata {
namespace {

// Gives bytes from 0xA0 to 0xBE: never 0 and never an ASCII letter, so a stored name or a cleared
// length stands out.
std::array<std::uint8_t, FileHeaderRecord::kSize> Patterned() {
  std::array<std::uint8_t, FileHeaderRecord::kSize> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i % 31);
  return bytes;
}

TEST(TextField, StoreWritesLengthAndCharactersOnly) {
  FileHeaderRecord record;
  record.bytes = Patterned();
  auto before = record.bytes;
  record.StoreUploader("Lou Draper");
  EXPECT_EQ(record.Uploader(), "Lou Draper");
  for (std::size_t i = 0; i < record.bytes.size(); ++i) {
    // The length byte is at 21 and the ten characters fill 22 to 31; the unused rest of the field
    // must keep its old bytes.
    if (i >= 21 && i <= 31) continue;
    EXPECT_EQ(record.bytes[i], before[i]) << "offset " << i;
  }
}

TEST(TextField, StoreCutsAtTheFieldsMaximum) {
  FileHeaderRecord record;
  record.bytes = Patterned();
  auto before = record.bytes;
  record.StoreUploader(std::string(40, 'N'));
  EXPECT_EQ(record.bytes[21], 35);
  EXPECT_EQ(record.Uploader(), std::string(35, 'N'));
  // 35 characters end at offset 56, so 57 is the first byte behind the field.
  EXPECT_TRUE(std::equal(record.bytes.begin() + 57, record.bytes.end(), before.begin() + 57));
}

TEST(TextField, BlankingSetsOnlyTheLengthByte) {
  FileHeaderRecord record;
  record.bytes = Patterned();
  record.StoreUploader("Ann");
  auto before = record.bytes;
  record.BlankUploader();
  EXPECT_TRUE(record.UploaderEmpty());
  EXPECT_EQ(record.bytes[21], 0);
  before[21] = 0;
  EXPECT_EQ(record.bytes, before);
}

TEST(TextField, OverlongLengthReadsOnButNeverPastTheRecord) {
  FileHeaderRecord header;
  header.bytes = Patterned();
  header.bytes[21] = 255;
  // The characters start at 22, so the record's end stops the read before 255 is reached.
  EXPECT_EQ(header.Uploader().size(), FileHeaderRecord::kSize - 22);

  FileAreaRecord area;
  area.bytes.fill('p');
  area.bytes[46] = 200;
  EXPECT_EQ(area.AreaPath(), std::string(121, 'p'));
  // 50 characters from offset 5 run through 54, across the path's length byte at 46, so only the
  // size is compared.
  area.bytes[4] = 50;
  EXPECT_EQ(area.AreaName().size(), 50u);
}

TEST(TextField, AFieldThatStopsAtItsRoomNeverReadsTheFieldsBehind) {
  std::array<std::uint8_t, 8> record;
  record.fill('n');
  record[0] = 7;
  // Length 7 exceeds the maximum of 3: this form stops after three characters, the default one
  // reads all seven bytes up to the record's end.
  constexpr TextField<8, 0, 3, Overlong::kStop> kStopping{};
  constexpr TextField<8, 0, 3> kReadingOn{};
  EXPECT_EQ(ReadTextField(record, kStopping), "nnn");
  EXPECT_EQ(ReadTextField(record, kReadingOn), "nnnnnnn");
}

// The result must agree with a comparison of the bytes. Storing 40 letters over the same 35
// changes nothing, since the cut comes first, while going from Anne to Ann changes the length byte
// alone.
TEST(TextField, StoreAndBlankTellWhetherAByteChanged) {
  const struct {
    std::string before;
    std::string stored;
    bool changed;
  } stores[] = {
      {"", "", false},         {"Ann", "Ann", false},  {"Ann", "Ann ", true}, {"Ann", "Anne", true},
      {"Anne", "Ann", true},   {"", "Ann", true},      {"Ann", "", true},     {std::string(35, 'N'), std::string(40, 'N'), false},
  };
  for (const auto& c : stores) {
    FileHeaderRecord record;
    record.bytes = Patterned();
    record.StoreUploader(c.before);
    const auto before = record.bytes;
    EXPECT_EQ(record.StoreUploader(c.stored), c.changed) << c.before << " -> " << c.stored;
    EXPECT_EQ(record.bytes != before, c.changed) << c.before << " -> " << c.stored;
  }
  FileHeaderRecord record;
  record.bytes = Patterned();
  record.StoreUploader("Ann");
  EXPECT_TRUE(record.BlankUploader());
  EXPECT_FALSE(record.BlankUploader());
}

// Case and trailing spaces count, and a mere beginning of the name is no match.
TEST(TextField, UploaderIsComparesAsTheTextRead) {
  FileHeaderRecord record;
  record.bytes = Patterned();
  record.StoreUploader("Lou Draper");
  for (const std::string name : {"Lou Draper", "Lou", "Lou Draper ", "lou draper", ""}) {
    EXPECT_EQ(record.UploaderIs(name), record.Uploader() == name) << name;
  }
  record.bytes[21] = 255;  // reads on to the record's end
  EXPECT_TRUE(record.UploaderIs(record.Uploader()));
  EXPECT_FALSE(record.UploaderIs(record.Uploader().substr(0, 35)));
  record.BlankUploader();
  EXPECT_TRUE(record.UploaderIs(""));
}

// Covers lengths within the maximum of 35, just above it and far beyond.
TEST(TextField, UploaderLengthIsTheLengthOfTheTextRead) {
  FileHeaderRecord record;
  record.bytes = Patterned();
  for (const std::uint8_t length : {0, 1, 35, 36, 171, 172, 173, 255}) {
    record.bytes[21] = length;
    EXPECT_EQ(record.UploaderLength(), record.Uploader().size()) << int{length};
  }
}

// The bytes 4E 46 05 00 make 0x0005464E, which is 345678; 0x80 in the last byte sets the sign bit.
TEST(Fields, FileSizeIsSignedLittleEndian) {
  FileHeaderRecord record;
  record.bytes[13] = 0x4E;
  record.bytes[14] = 0x46;
  record.bytes[15] = 0x05;
  record.bytes[16] = 0x00;
  EXPECT_EQ(record.FileSize(), 345678);
  record.bytes[16] = 0x80;
  EXPECT_LT(record.FileSize(), 0);
}

}  // namespace
}  // namespace radata
