#include "host/console.h"

#include <string>

#include "host/codepage.h"
#include "host/runtime.h"

namespace host {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

Console::Console(Host& host, Runtime& runtime) : host_(host), runtime_(runtime) {}

bool Console::ScreenMode() {
  // Decided once, on first need: a terminal that does not answer the
  // cursor position report is driven like a stream.
  if (!screen_) screen_ = host_.ConsoleIsTerminal() && host_.QueryCursorRow().has_value();
  return *screen_;
}

std::string Console::Render(std::string_view text) {
  if (host_.ConsoleCharset() == Charset::kUtf8) return Cp437ToUtf8(text);
  std::string bytes(text);
  bool hasControl = false;
  for (unsigned char c : bytes) hasControl = hasControl || IsControl(c);
  // A name from a file or the command line must not drive the terminal.
  if (hasControl && ScreenMode()) {
    for (char& c : bytes) {
      if (IsControl(static_cast<unsigned char>(c))) c = '?';
    }
  }
  return bytes;
}

void Console::NoticeBreak() {
  if (!inBreak_ && host_.TakeBreak()) CtrlBreak();
}

void Console::CtrlBreak() {
  inBreak_ = true;
  host_.ConsoleWrite("^C\n");
  Runtime::Exit(255);
}

void Console::Send(std::string_view bytes, FailureRule rule, const std::source_location& where) {
  if (bytes.empty()) return;
  DosError error = host_.ConsoleWrite(bytes);
  if (error != dos_error::kNone && rule == FailureRule::kStop) runtime_.StopOnFailure(error, where);
}

void Console::Track(std::string_view text, bool lineEnd) {
  if (lineEnd) {
    lineHoldsText_ = false;
    ++streamRow_;
  } else if (!text.empty()) {
    lineHoldsText_ = true;
  }
}

void Console::Emit(std::string_view text, bool lineEnd, FailureRule rule, const std::source_location& where) {
  NoticeBreak();
  std::string bytes = Render(text);
  if (lineEnd) bytes += '\n';
  Send(bytes, rule, where);
  Track(text, lineEnd);
}

void Console::Write(std::string_view text, std::source_location where) {
  Emit(text, false, FailureRule::kStop, where);
}

void Console::WriteLine(std::string_view text, std::source_location where) {
  Emit(text, true, FailureRule::kStop, where);
}

void Console::WriteLines(std::initializer_list<std::string_view> lines, std::source_location where) {
  for (std::string_view line : lines) WriteLine(line, where);
}

void Console::WriteLineIgnoringFailures(std::string_view text) {
  Emit(text, true, FailureRule::kIgnore, std::source_location::current());
}

void Console::WriteStopReport(std::string_view text) {
  std::string bytes = lineHoldsText_ ? "\n" : "";
  bytes += Render(text);
  bytes += '\n';
  Send(bytes, FailureRule::kIgnore, std::source_location::current());
  Track({}, true);
}

int Console::CursorRow() {
  if (ScreenMode()) {
    if (std::optional<int> row = host_.QueryCursorRow()) return *row;
    screen_ = false;
  }
  return streamRow_;
}

void Console::MoveToRow(int row, std::source_location where) {
  NoticeBreak();
  if (ScreenMode()) {
    Send("\x1b[" + std::to_string(row) + ";1H", FailureRule::kStop, where);
  } else if (lineHoldsText_) {
    Send("\n", FailureRule::kStop, where);
    ++streamRow_;
  }
  lineHoldsText_ = false;
}

void Console::ClearToEndOfLine(std::source_location where) {
  NoticeBreak();
  if (ScreenMode()) Send("\x1b[K", FailureRule::kStop, where);
}

std::uint8_t Console::ReadKey(std::source_location where) {
  NoticeBreak();
  std::uint8_t key = 0;
  DosError error = host_.ReadKey(key);
  if (error != dos_error::kNone) runtime_.StopOnFailure(error, where);
  // Ctrl-C read as a key is Ctrl-Break, like a SIGINT during the wait.
  if (key == 3 || host_.TakeBreak()) CtrlBreak();
  return key;
}

}  // namespace host
