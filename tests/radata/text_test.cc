#include "radata/text.h"

#include <gtest/gtest.h>

#include <string>

namespace radata {
namespace {

TEST(BoundedText, StoringCutsAtTheMaximum) {
  BoundedText path(std::string(70, 'x'), 60);
  EXPECT_EQ(path.size(), 60u);
  BoundedText longest(std::string(300, 'y'));
  EXPECT_EQ(longest.size(), 255u);
  path += "more";
  EXPECT_EQ(path.size(), 60u);
}

TEST(BoundedText, JoiningCutsAt255WhateverTheLeftMaximum) {
  BoundedText systemPath("C:\\RA", 60);
  BoundedText joined = systemPath + std::string(100, 'z');
  EXPECT_EQ(joined.size(), 105u);
  EXPECT_EQ((BoundedText(std::string(250, 'a')) + "\\CONFIG.RA").str(), std::string(250, 'a') + "\\CONF");
}

TEST(BoundedText, UpperCaseTouchesOnlyAToZ) {
  EXPECT_EQ(BoundedText("/u:m\x81ller_z{}~\xE1").UpperCase(), std::string_view("/U:M\x81LLER_Z{}~\xE1"));
}

TEST(BoundedText, ComparisonIsExact) {
  EXPECT_TRUE(BoundedText("Lou Draper") == BoundedText("Lou Draper"));
  EXPECT_FALSE(BoundedText("Lou Draper") == BoundedText("lou draper"));
  EXPECT_FALSE(BoundedText("Ann") == BoundedText("Ann "));
}

TEST(BoundedText, DropFirstRemovesWhateverStandsThere) {
  EXPECT_EQ(BoundedText("X/U:Ann").DropFirst(3), std::string_view(":Ann"));
  EXPECT_EQ(BoundedText("/U").DropFirst(3), std::string_view(""));
}

}  // namespace
}  // namespace radata
