// A console for in-process runs: what the program writes is kept, keys
// come from a string, and a Ctrl-C arrives when the test holds one. The
// console is driven as a stream, in the board's code page bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"

namespace doubles {

class CapturedConsole : public host::ConsoleDevice {
 public:
  /// Everything the program wrote, in order.
  std::string output;
  /// Everything the program wrote to the standard error.
  std::string errors;
  /// The keys that ReadKey hands out in turn; after the last, end of input.
  std::string keys;

  /// Makes the next TakeBreak report a Ctrl-C.
  void HoldBreak() { breakHeld_ = true; }

  /// Captured, never failing.
  host::DosError Write(std::string_view bytes) override {
    output += bytes;
    return host::dos_error::kNone;
  }
  bool IsTerminal() override { return false; }
  std::optional<int> QueryCursorRow() override { return std::nullopt; }
  /// Kept as the ANSI sequences a terminal gets, should a double answer
  /// the cursor query.
  host::DosError MoveToRow(int row) override { return Write("\x1b[" + std::to_string(row) + ";1H"); }
  host::DosError ClearToEndOfLine() override { return Write("\x1b[K"); }
  host::Charset OutputCharset() override { return host::Charset::kBytes; }
  void WriteError(std::string_view bytes) override { errors += bytes; }
  host::DosError ReadKey(std::uint8_t& key) override {
    key = keysUsed_ < keys.size() ? static_cast<std::uint8_t>(keys[keysUsed_++]) : 0;
    return host::dos_error::kNone;
  }
  bool TakeBreak() override { return std::exchange(breakHeld_, false); }

 private:
  std::size_t keysUsed_ = 0;
  bool breakHeld_ = false;
};

}  // namespace doubles
