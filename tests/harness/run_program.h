// Runs a program the way a user's shell would, but with nothing left to
// chance: the whole environment, the current directory and the standard
// input are given, standard output and error are captured, and the child
// has no controlling terminal.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace harness {

struct RunResult {
  std::string out;
  std::string err;
  int exitCode = -1;  ///< the exit status, or 128 + the signal that ended the child
  int signal = 0;     ///< the signal that ended the child, 0 when it exited
};

using Environment = std::map<std::string, std::string>;

/// Runs exe (a path, relative to our own current directory; no PATH
/// search) with args and exactly env, in cwd. stdinBytes
/// is fed through a pipe that is closed afterwards. A child still running
/// after timeout is killed with its process group, and std::runtime_error
/// is thrown, naming the program and what it printed so far. The calling
/// process ignores SIGPIPE from then on (the child gets the default back).
/// With interruptAfter, the child gets one SIGINT (a Ctrl-C) that long after
/// its first output on stdout, so that it reaches the program's own work
/// rather than the start of the process. started, when given, is called
/// with the child's process id once the program has been executed, before
/// anything is fed or read; the child cannot be reaped before it returns.
RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args, const Environment& env,
                     const std::string& cwd, const std::string& stdinBytes,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20),
                     std::optional<std::chrono::microseconds> interruptAfter = std::nullopt,
                     const std::function<void(int pid)>& started = {});

/// The host path of a program found in the directories of PATH, or empty.
std::string FindInPath(const std::string& name);

/// True when the programs under test are Windows .exe files, run under
/// Wine: RunProgram and Tmux then start an ".exe" through Wine.
bool UnderWine();

/// What starts program under Wine when it is an ".exe" there: Wine's
/// wrapper, its prefix, the program. Anything else is left as it is.
std::vector<std::string> WineCommand(const std::vector<std::string>& command);
/// A host path as the programs under test name it: under Wine, the
/// Windows path that Wine shows it as (Z:\...); else as it is.
std::string ShownHostPath(const std::string& hostPath);
/// The environment a Windows program is given in place of env: each
/// DOSDRIVE_X that is a host path becomes the Windows path Wine shows it
/// as (Z:\...), and the wrapper finds its shell.
Environment WineEnvironment(const Environment& env);

}  // namespace harness

/// Skips a test of what is Linux's alone when the programs run under Wine,
/// saying why.
#define SKIP_UNDER_WINE(why) \
  if (::harness::UnderWine()) GTEST_SKIP() << "Linux only: " << why

namespace harness {

}  // namespace harness
