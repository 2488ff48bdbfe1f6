#include "host/console.h"

#include <algorithm>
#include <string>

#include "host/codepage.h"
#include "host/runtime.h"

namespace host {

namespace {

/// A byte that a terminal in a locale other than UTF-8 takes as a control
/// code: C0, DEL and C1 (0x9B alone starts a sequence there).
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

}  // namespace

Console::Console(Host& host, Runtime& runtime) : host_(host), runtime_(runtime) {}

bool Console::ScreenMode() {
  // Decided once, on first need: a terminal that does not answer the
  // cursor position report is driven like a stream.
  if (!screen_) screen_ = OnTerminal() && host_.QueryCursorRow().has_value();
  return *screen_;
}

bool Console::OnTerminal() {
  if (!terminal_) terminal_ = host_.ConsoleIsTerminal();
  return *terminal_;
}

std::string Console::Render(std::string_view text) {
  // Printable ASCII comes out as it is in every charset: no need to ask.
  if (std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7F; })) return std::string(text);
  if (host_.ConsoleCharset() == Charset::kUtf8) return Cp437ToUtf8(text);
  std::string bytes(text);
  // A name from a file or the command line must not drive a terminal, in
  // screen mode or not; a pipe or a file gets the bytes as they are.
  if (std::ranges::any_of(bytes, IsControl) && OnTerminal()) std::ranges::replace_if(bytes, IsControl, '?');
  return bytes;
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
