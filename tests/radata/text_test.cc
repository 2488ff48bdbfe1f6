/*
 * Checks that a Text is cut at its maximum however a value gets into it: by construction,
 * assignment, appending or joining. Inputs longer than the maximum make each cut visible in the
 * size or the last characters of the result. The conversion rules are checked at compile time, so
 * breaking one stops the build.
 */
#include "radata/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace radata {
namespace {

// A string becomes a text only when asked for; a text of another maximum
// becomes one at any store, and is cut there.
static_assert(!std::is_convertible_v<std::string_view, Text<60>>);
static_assert(std::is_constructible_v<Text<60>, std::string_view>);
static_assert(std::is_convertible_v<Text<>, Text<60>>);
// A join holds up to 255 characters, whatever its left part holds.
static_assert(std::is_same_v<decltype(Text<60>() + "x"), Text<>>);

TEST(Text, ConstructionCutsAtTheMaximum) {
  EXPECT_EQ(Text<60>(std::string(70, 'x')).str(), std::string(60, 'x'));
  EXPECT_EQ(Text<>(std::string(300, 'y')).str(), std::string(255, 'y'));
  EXPECT_EQ(Text<60>(Text<>(std::string(100, 'z'))).str(), std::string(60, 'z'));
}

TEST(Text, EveryStoreCutsAtTheReceiversMaximum) {
  Text<60> path;
  path = Text<>(std::string(100, 'x'));
  EXPECT_EQ(path.size(), 60u);
  path = Text<10>("short");
  EXPECT_EQ(path, std::string_view("short"));
  path.Assign(std::string(61, 'a'));
  EXPECT_EQ(path.size(), 60u);
  // path is already full at 60 characters, so the append has no room and all of "more" is dropped.
  path += "more";
  EXPECT_EQ(path.size(), 60u);
  Text<5> name("ab");
  name = path;
  EXPECT_EQ(name, std::string_view("aaaaa"));
}

TEST(Text, JoiningCutsAt255WhateverTheLeftMaximum) {
  Text<60> systemPath("C:\\RA");
  Text<> joined = systemPath + std::string(100, 'z');
  EXPECT_EQ(joined.size(), 105u);
  // 250 characters leave room for five, so of the ten-character suffix only \CONF survives.
  EXPECT_EQ((Text<>(std::string(250, 'a')) + "\\CONFIG.RA").str(), std::string(250, 'a') + "\\CONF");
}

TEST(Text, UpperCaseTouchesOnlyAToZ) {
  EXPECT_EQ(Text<>("/u:m\x81ller_z{}~\xE1").UpperCase(), std::string_view("/U:M\x81LLER_Z{}~\xE1"));
}

TEST(Text, ComparisonIsExactAndIgnoresTheMaxima) {
  EXPECT_TRUE(Text<>("Lou Draper") == Text<>("Lou Draper"));
  EXPECT_TRUE(Text<35>("Lou Draper") == Text<60>("Lou Draper"));
  EXPECT_FALSE(Text<>("Lou Draper") == Text<>("lou draper"));
  EXPECT_FALSE(Text<>("Ann") == Text<>("Ann "));
}

TEST(Text, DropFirstRemovesWhateverStandsThere) {
  EXPECT_EQ(Text<>("X/U:Ann").DropFirst(3), std::string_view(":Ann"));
  // Asking for more than is there gives an empty text: two characters stand here and three are
  // dropped.
  EXPECT_EQ(Text<>("/U").DropFirst(3), std::string_view(""));
}

}  // namespace
}  // namespace radata
