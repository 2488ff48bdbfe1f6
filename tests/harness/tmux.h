// A program in a real terminal: a detached tmux session of a fixed size on
// a private server, fed with keys and read back as a screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/run_program.h"
#include "harness/temp_dir.h"

namespace harness {

/// True when tmux can be run here; tests skip themselves otherwise.
bool TmuxAvailable();

class Tmux {
 public:
  /// Starts command (the program's path, then its arguments) in cwd with
  /// exactly env, plus TERM=screen when env names no TERM.
  Tmux(const std::vector<std::string>& command, const Environment& env, const std::string& cwd, int columns = 80,
       int rows = 25);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  /// Keys by tmux's names: "y", "Enter", "F1", "C-c".
  void SendKeys(const std::vector<std::string>& keys);
  /// Types text character by character, as it stands.
  void SendText(std::string_view text);

  /// The visible screen: one line per row, the blanks at each line's end
  /// dropped (how many tmux keeps there depends on its own bookkeeping).
  std::string Capture();
  /// The cursor's row and column, both counted from 1.
  std::pair<int, int> Cursor();
  /// The host path of the terminal that the program runs on.
  std::string TerminalPath();

  /// Waits until the screen shows text, blanks at a line's end included
  /// as far as the program wrote them; a failure shows the last screen.
  ::testing::AssertionResult WaitFor(const std::string& text,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// Waits until the program in the pane is the one named (its process has
  /// started, so a key sent now reaches it and not the shell before it).
  ::testing::AssertionResult WaitForCommand(const std::string& name,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(10));
  /// The program's exit code once it has ended; nothing after timeout.
  /// The screen stays as the program left it.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  RunResult Command(const std::vector<std::string>& args);
  std::string CaptureScreen(bool keepTrailingBlanks);

  TempDir dir_;
  std::string tmux_;
  std::string socket_;
  std::string exitFile_;
};

}  // namespace harness
