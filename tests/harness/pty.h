// A pseudo terminal whose terminal side the test plays, and a program run
// on one as its controlling terminal, for what tmux cannot do: a terminal
// that is slow to answer or never answers the cursor position request.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/run_program.h"

namespace harness {

/// A pseudo terminal: the test plays the terminal on the master side.
struct Pty {
  Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  ~Pty();

  /// What arrives on the master side within the time given.
  std::string Drain(std::chrono::milliseconds wait) const { return ReadUntil({}, wait); }
  /// What arrives on the master side up to and with end (when not
  /// empty), or within limit.
  std::string ReadUntil(std::string_view end, std::chrono::milliseconds limit) const;

  int master = -1;
  int slave = -1;
  std::string slaveName;
};

/// A program in a session of its own whose controlling terminal, standard
/// input, output and error are a pty.
class PtyProgram {
 public:
  /// Starts exe (a path) with args and exactly env in cwd. With cursorRow,
  /// the terminal answers each cursor position request that it reads with
  /// that row; without, it never answers.
  PtyProgram(const std::string& exe, const std::vector<std::string>& args, const Environment& env,
             const std::string& cwd, std::optional<int> cursorRow);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  /// Reads the program's output until it holds text; a failure shows what
  /// came.
  ::testing::AssertionResult WaitFor(const std::string& text,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// True once the terminal is set for reading keys: no echo, no line
  /// editing, no signal keys.
  bool WaitForKeyMode(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Bytes from the keyboard; lost once the program has ended.
  void Type(std::string_view bytes);
  /// The exit code (128 + the signal when one ended it); nothing after
  /// timeout.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  /// Everything the program wrote so far (the terminal turns "\n" into
  /// "\r\n").
  const std::string& Output() const { return output_; }

 private:
  /// Reads what is there within limit, answering requests on the way.
  void ReadSome(std::chrono::milliseconds limit);

  Pty pty_;
  pid_t child_ = -1;
  std::optional<int> cursorRow_;
  std::string output_;
  std::size_t answeredUpTo_ = 0;
  std::optional<int> exitCode_;
};

}  // namespace harness
