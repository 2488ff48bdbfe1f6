#include "dos/console.h"

#include <algorithm>
#include <string>

#include "dos/codepage.h"
#include "dos/runtime.h"

namespace host {

namespace {

/// A byte that a terminal in a locale other than UTF-8 takes as a control
/// code: C0, DEL and C1 (0x9B alone starts a sequence there).
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
}

}  // namespace

Console::Console(ConsoleDevice& device, Runtime& runtime) : device_(device), runtime_(runtime) {}

void Console::SettleMode() {
  if (!screen_) screen_ = OnTerminal() && device_.QueryCursorRow().has_value();
}

bool Console::InScreenMode() {
  SettleMode();
  return *screen_;
}

bool Console::OnTerminal() {
  if (!terminal_) terminal_ = device_.IsTerminal();
  return *terminal_;
}

std::string Console::Render(std::string_view text) {
  // Printable ASCII comes out as it is in every charset: no need to ask.
  if (std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7F; })) return std::string(text);
  if (device_.OutputCharset() == Charset::kUtf8) return PageOf(runtime_.process().ChosenCodePage()).ToUtf8(text);
  std::string bytes(text);
  // A name from a file or the command line must not drive a terminal, in
  // screen mode or not; a pipe or a file gets the bytes as they are.
  if (std::ranges::any_of(bytes, IsControl) && OnTerminal()) std::ranges::replace_if(bytes, IsControl, '?');
  return bytes;
}

void Console::CtrlBreak() {
  inBreak_ = true;
  device_.Write("^C\n");
  Runtime::Exit(255);
}

void Console::Send(std::string_view bytes, OnFailure onFailure, const std::source_location& where) {
  if (bytes.empty()) return;
  Check(device_.Write(bytes), onFailure, "console output", where);
}

void Console::Check(DosError error, OnFailure onFailure, std::string_view operation,
                    const std::source_location& where) {
  if (error != dos_error::kNone && onFailure != OnFailure::kIgnore) {
    runtime_.NoteFailure(runtime_.FailureOfOperation(error, operation));
  }
  runtime_.Check(error, onFailure, where);
}

void Console::Track(std::string_view text, bool lineEnd) {
  if (lineEnd) {
    lineHoldsText_ = false;
    ++streamRow_;
  } else if (!text.empty()) {
    lineHoldsText_ = true;
  }
}

void Console::Emit(std::string_view text, bool lineEnd, OnFailure onFailure, const std::source_location& where) {
  NoticeBreak();
  std::string bytes = Render(text);
  if (lineEnd) bytes += '\n';
  Send(bytes, onFailure, where);
  Track(text, lineEnd);
}

void Console::Write(std::string_view text, std::source_location where) {
  Emit(text, false, OnFailure::kStop, where);
}

void Console::WriteLine(std::string_view text, std::source_location where) {
  Emit(text, true, OnFailure::kStop, where);
}

void Console::WriteLines(std::initializer_list<std::string_view> lines, std::source_location where) {
  for (std::string_view line : lines) WriteLine(line, where);
}

void Console::WriteOwnLine(std::string_view text, std::source_location where) {
  if (lineHoldsText_) WriteLine({}, where);
  WriteLine(text, where);
}

void Console::WriteLineIgnoringFailures(std::string_view text) {
  Emit(text, true, OnFailure::kIgnore, std::source_location::current());
}

void Console::WriteErrorLine(std::string_view bytes) { device_.WriteError(std::string(bytes) + "\n"); }

void Console::WriteHint(std::string_view text) {
  WriteErrorLine(runtime_.process().ProgramName() + ": " + std::string(text));
}

void Console::WriteStopReport(std::string_view text) {
  std::string bytes = lineHoldsText_ ? "\n" : "";
  bytes += Render(text);
  bytes += '\n';
  Send(bytes, OnFailure::kIgnore, std::source_location::current());
  Track({}, true);
}

int Console::CursorRow() {
  if (InScreenMode()) {
    if (std::optional<int> row = device_.QueryCursorRow()) return *row;
    screen_ = false;
  }
  return streamRow_;
}

void Console::ShowAtRow(int row, std::string_view text, std::source_location where) {
  NoticeBreak();
  if (InScreenMode()) {
    Check(device_.MoveToRow(row), OnFailure::kStop, "console output", where);
    Check(device_.ClearToEndOfLine(), OnFailure::kStop, "console output", where);
    lineHoldsText_ = false;
    Emit(text, false, OnFailure::kStop, where);
    return;
  }
  const bool endLine = lineHoldsText_;
  Send((endLine ? "\n" : "") + Render(text), OnFailure::kStop, where);
  if (endLine) ++streamRow_;
  lineHoldsText_ = false;
  Track(text, false);
}

std::uint8_t Console::ReadKey(std::source_location where) {
  NoticeBreak();
  std::uint8_t key = 0;
  Check(device_.ReadKey(key), OnFailure::kStop, "console input", where);
  // Ctrl-C read as a key is Ctrl-Break, like a SIGINT during the wait.
  if (key == 3 || device_.TakeBreak()) CtrlBreak();
  return key;
}

}  // namespace host
