/*
 * Checks the reading of whole numbers from text, where bad input gives 0, and their writing as
 * decimal.
 */
#include "radata/number.h"

#include <gtest/gtest.h>

namespace radata {
namespace {

// Leading spaces are skipped and a sign goes before the $: -$10 is -16. Eight hex digits fill all
// 32 bits, so $FFFFFFFF is -1.
TEST(ReadWholeNumber, ReadsDecimalHexAndSigns) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"3", 3},
      {"  42", 42},
      {"+7", 7},
      {"-1", -1},
      {"$A", 10},
      {"$a", 10},
      {"$ff", 255},
      {"-$10", -16},
      {"70000", 70000},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"0003", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadWholeNumber(c.text), c.value) << c.text;
}

// Trailing spaces, tabs and values beyond 32 bits all void the text; nothing is read in part or
// clamped.
TEST(ReadWholeNumber, AnythingElseReadsAsZero) {
  for (const char* text : {"", " ", "x", "3x", "3 ", "\t3", "$", "-", "+", "$G", "1.5", "2147483648",
                           "-2147483649", "$100000000", "99999999999999999999", "ALL", "- 3", "$-1"}) {
    EXPECT_EQ(ReadWholeNumber(text), 0) << '"' << text << '"';
  }
}

TEST(DecimalText, PlainDigitsWithMinusSign) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(65535), "65535");
  EXPECT_EQ(DecimalText(-2147483648LL), "-2147483648");
}

}  // namespace
}  // namespace radata
