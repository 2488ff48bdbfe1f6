/*
 * Checks RunProgram against real system programs: captured output, exit status, fed input,
 * environment, directory, terminal, timeout and interrupt. Most tests go through Shell, which
 * hands a script to /bin/sh; those that need another program, a timeout or an interrupt call
 * RunProgram directly. Each case starts its own child, so none depends on another.
 */
#include "harness/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "harness/temp_dir.h"

namespace {

using namespace std::chrono_literals;

harness::RunResult Shell(const std::string& script, const std::string& input = "",
                         const harness::Environment& env = {}, const std::string& cwd = "/") {
  return harness::RunProgram("/bin/sh", {"-c", script}, env, cwd, input);
}

TEST(RunProgramTest, CapturesBothOutputsAndTheExitCode) {
  const harness::RunResult result = Shell("printf 'out\\n'; printf 'err' >&2; exit 7");
  EXPECT_EQ(result.out, "out\n");
  EXPECT_EQ(result.err, "err");
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.signal, 0);
}

TEST(RunProgramTest, FeedsStandardInputAndClosesIt) {
  std::string big(1 << 20, 'x');
  // The step of 97 shares no factor with 256, so the low bytes of the indexes run through every
  // byte value, NUL included: 0, 97, 194, 35 and on.
  for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>(i);
  // Far more than a pipe holds in either direction at once.
  EXPECT_EQ(harness::RunProgram("/bin/cat", {}, {}, "/", big).out, big);
  // The second read fails only at end of input, so "end:one" proves the pipe was closed.
  EXPECT_EQ(Shell("read a; read b || echo end:$a", "one\n").out, "end:one\n");
}

TEST(RunProgramTest, InputTheChildNeverReadsDoesNotHang) {
  EXPECT_EQ(Shell("exit 3", std::string(1 << 20, 'y')).exitCode, 3);
}

TEST(RunProgramTest, TheEnvironmentIsExactlyTheOneGiven) {
  // Environment is a sorted map, so LC_ALL is printed before RA.
  EXPECT_EQ(harness::RunProgram("/usr/bin/env", {}, {{"RA", "C:\\RA"}, {"LC_ALL", "C"}}, "/", "").out,
            "LC_ALL=C\nRA=C:\\RA\n");
}

TEST(RunProgramTest, RunsInTheDirectoryGiven) {
  harness::TempDir dir;
  // pwd -P prints the path with links resolved, and TMPDIR may lead through one.
  const std::string real = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(harness::RunProgram("/bin/pwd", {"-P"}, {}, dir.path(), "").out, real + "\n");
}

TEST(RunProgramTest, TheChildHasNoTerminal) {
  // The subshell keeps a failed redirection from ending the whole script.
  EXPECT_EQ(Shell("if (: </dev/tty) 2>/dev/null; then echo tty; else echo none; fi; [ -t 0 ] || echo pipe").out,
            "none\npipe\n");
}

TEST(RunProgramTest, ASignalShowsInTheExitCode) {
  const harness::RunResult result = Shell("kill -TERM $$");
  EXPECT_EQ(result.signal, 15);
  EXPECT_EQ(result.exitCode, 128 + 15);
}

TEST(RunProgramTest, AProgramThatRunsTooLongIsKilledLoudly) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(harness::RunProgram("/bin/sh", {"-c", "echo begun; sleep 30"}, {}, "/", "", 300ms),
               std::runtime_error);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(RunProgramTest, AProgramThatCannotStartThrows) {
  EXPECT_THROW(harness::RunProgram("/nonexistent/program", {}, {}, "/", ""), std::runtime_error);
  EXPECT_THROW(harness::RunProgram("/bin/true", {}, {}, "/nonexistent/dir", ""), std::runtime_error);
}

TEST(RunProgramTest, ACtrlCComesAfterTheFirstOutput) {
  // The trap is set before "ready" is printed, so a SIGINT 20 ms after that output must find it in
  // place.
  const harness::RunResult result =
      harness::RunProgram("/bin/sh", {"-c", "trap 'echo got it; exit 5' INT; echo ready; while :; do sleep 0.01; done"},
                          {}, "/", "", 10s, 20ms);
  EXPECT_EQ(result.out, "ready\ngot it\n");
  EXPECT_EQ(result.exitCode, 5);
}

}  // namespace
