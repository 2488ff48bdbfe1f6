// The text console: DOS-style output in the board's code page on a modern
// terminal, or a predictable byte stream when the output is not a screen.
//
// Screen mode (standard output is a terminal that answers the cursor
// position report): rows are real, moving and clearing use ANSI sequences.
// Stream mode: no control sequence is ever written; moving to column 1 of a
// row ends the current line when it holds text, clearing writes nothing.
// On a terminal, in either mode, no byte of a text is a control code to it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

class Runtime;

class Console {
 public:
  Console(ConsoleDevice& device, Runtime& runtime);

  /// Writes text (the board's code page) with no line end. Stop-on-failure.
  void Write(std::string_view text, std::source_location where = std::source_location::current());
  /// Writes text and a line end. Stop-on-failure.
  void WriteLine(std::string_view text = {}, std::source_location where = std::source_location::current());
  /// Writes each text as a line. Stop-on-failure.
  void WriteLines(std::initializer_list<std::string_view> lines,
                  std::source_location where = std::source_location::current());
  /// Writes text as a line of its own: a line end first when the current
  /// line holds text. Stop-on-failure.
  void WriteOwnLine(std::string_view text, std::source_location where = std::source_location::current());
  /// Writes a line whose write failures are ignored (the error box).
  void WriteLineIgnoringFailures(std::string_view text = {});

  /// The cursor row, counted from 1 at the top.
  int CursorRow();
  /// Writes text in place on row: from column 1, the rest of the row
  /// cleared, no line end. In stream mode the line end that ends a line
  /// holding text goes out with the text, in one write. Stop-on-failure.
  void ShowAtRow(int row, std::string_view text, std::source_location where = std::source_location::current());
  /// Reads one key without echo and without Enter; Ctrl-C ends the program.
  std::uint8_t ReadKey(std::source_location where = std::source_location::current());

  /// Writes bytes and a line end to the standard error, beside the
  /// console output; a failure changes nothing.
  void WriteErrorLine(std::string_view bytes);
  /// Writes a hint beside the console output: the program's name, ": "
  /// and text, as a line of the standard error.
  void WriteHint(std::string_view text);

  /// Writes the runtime error report as a line of its own (a line end
  /// first when the current line holds text), ignoring write failures.
  void WriteStopReport(std::string_view text);

  /// Settles screen or stream mode now, unless settled already: a terminal
  /// that does not answer the cursor position report is driven like a
  /// stream. Otherwise the first ShowAtRow or cursor query settles it.
  void SettleMode();
  /// Settles stream mode, whatever the output is: for output that is to be
  /// read line by line, also on a terminal. Called before anything is written.
  void UseStreamMode() { screen_ = false; }
  /// True when the console was settled in screen mode; asks nothing.
  bool ScreenMode() const { return screen_.value_or(false); }
  /// True when the standard output is a terminal; asked once.
  bool OnTerminal();

  /// Ends the program as Ctrl-Break does ("^C", exit code 255) when a
  /// Ctrl-C has arrived; long work calls it between its steps (inline: the
  /// rewrite scan asks before every record).
  void NoticeBreak() {
    if (!inBreak_ && device_.TakeBreak()) CtrlBreak();
  }

 private:
  /// Settles the mode first when it is not settled yet.
  bool InScreenMode();
  void Emit(std::string_view text, bool lineEnd, OnFailure onFailure, const std::source_location& where);
  void Track(std::string_view text, bool lineEnd);
  /// Writes bytes; a failure takes the road onFailure names (kStop or kIgnore).
  void Send(std::string_view bytes, OnFailure onFailure, const std::source_location& where);
  /// Applies the failure rule to the outcome of a device operation, which
  /// names itself in a stop's message.
  void Check(DosError error, OnFailure onFailure, std::string_view operation, const std::source_location& where);
  [[noreturn]] void CtrlBreak();
  std::string Render(std::string_view text);

  ConsoleDevice& device_;
  Runtime& runtime_;
  std::optional<bool> screen_;
  std::optional<bool> terminal_;
  bool lineHoldsText_ = false;
  int streamRow_ = 1;
  bool inBreak_ = false;
};

}  // namespace host
