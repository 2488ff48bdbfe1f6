// A program that runs while the test works beside it, as another node of a
// board would: the test can ask whether it still runs, and hold it still at
// a moment of its choosing (a stop signal, as if the scheduler had taken it
// off the processor there) and let it go on again.
#pragma once

#include <exception>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "harness/run_program.h"

namespace harness {

class LiveProgram {
 public:
  /// Starts the program as RunProgram does; returns once it runs.
  LiveProgram(const std::string& exe, const std::vector<std::string>& args, const Environment& env,
              const std::string& cwd, const std::string& stdinBytes);
  /// Lets a held program go on and waits for its end.
  ~LiveProgram();
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  int pid() const { return pid_; }
  /// False once the program has ended.
  bool Running() const;
  /// Stops the program and returns once it stands still: true, or false
  /// when it ended first.
  bool Hold();
  /// Lets a held program go on.
  void Release();
  /// Waits for the end of the program (releasing it first if held); throws
  /// what RunProgram threw.
  RunResult Finish();

 private:
  int pidFd_ = -1;  ///< names the process itself, so a signal never reaches another
  int pid_ = 0;
  bool held_ = false;
  std::promise<int> started_;
  std::thread runner_;
  RunResult result_;
  std::exception_ptr failure_;
};

}  // namespace harness
