// The console of the Linux host: the standard output, a terminal's
// cursor, and the keyboard on the standard input.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/host.h"
#include "host/posix/system_calls.h"

namespace host {

/// The terminal (or whatever the standard descriptors are) as the console.
class PosixConsole : public ConsoleDevice {
 public:
  explicit PosixConsole(Charset charset, SystemCalls& calls = RealSystemCalls());

  DosError Write(std::string_view bytes) override;
  bool IsTerminal() override;
  std::optional<int> QueryCursorRow() override;
  /// ANSI sequences, each written as one piece.
  DosError MoveToRow(int row) override;
  DosError ClearToEndOfLine() override;
  Charset OutputCharset() override { return charset_; }
  void WriteError(std::string_view bytes) override;
  DosError ReadKey(std::uint8_t& key) override;
  bool TakeBreak() override;

 private:
  Charset charset_;
  SystemCalls& calls_;
  /// A cursor query went unanswered; its report may yet arrive as input.
  bool cursorReportOwed_ = false;
};

}  // namespace host
