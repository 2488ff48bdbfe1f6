/*
 * Runs small shell loops that spin until a file named go appears, so the test decides when they
 * may end. Holding, releasing and finishing are checked against the process state in /proc and the
 * loop's output.
 */
#include "harness/live_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "harness/file_tree.h"
#include "harness/temp_dir.h"

namespace {

/// The state letter that /proc shows for a process ('T' when stopped).
char StateOf(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  // In "12 (sh) T" the last ')' is at 6 and the state at 8; a missing process gives '?'.
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

TEST(LiveProgramTest, HoldsTheProgramStillAndLetsItGoOn) {
  harness::TempDir dir;
  // Runs until the file go appears.
  harness::LiveProgram program("/bin/sh", {"-c", "while [ ! -e go ]; do :; done; echo done"}, {}, dir.path(), "");
  EXPECT_TRUE(program.Running());
  ASSERT_TRUE(program.Hold());
  EXPECT_EQ(StateOf(program.pid()), 'T');
  // The loop's condition is now met, so a program still running shows that the stop holds.
  harness::WriteFileBytes(dir / "go", "");
  EXPECT_TRUE(program.Running());
  program.Release();
  // A program that has already ended passes too, as its state is not 'T' either.
  EXPECT_NE(StateOf(program.pid()), 'T');
  const harness::RunResult result = program.Finish();
  EXPECT_EQ(result.out, "done\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(program.Running());
  EXPECT_FALSE(program.Hold());
}

TEST(LiveProgramTest, FinishLetsAHeldProgramGoOn) {
  harness::TempDir dir;
  harness::LiveProgram program("/bin/sh", {"-c", "while [ ! -e go ]; do :; done; echo done"}, {}, dir.path(), "");
  ASSERT_TRUE(program.Hold());
  harness::WriteFileBytes(dir / "go", "");
  EXPECT_EQ(program.Finish().out, "done\n");
}

TEST(LiveProgramTest, AProgramThatCannotRunThrows) {
  harness::TempDir dir;
  EXPECT_THROW(harness::LiveProgram("/nonexistent/program", {}, {}, dir.path(), ""), std::runtime_error);
}

}  // namespace
