// The console texts that every program's tests expect.
#pragma once

#include <string>
#include <string_view>

namespace support {

/// The error box of a fatal stop, as the standard output shows it.
std::string ErrorBox(std::string_view message);

/// The line that --help adds to a program's usage text, on DOSCODEPAGE.
inline constexpr std::string_view kCodePageHelp =
    "  DOSCODEPAGE=866 (say) names the board's code page; 437 when unset.\n";

/// The stop-on-failure report of error, with the place written SSSS:OOOO.
std::string RuntimeError(int error);

/// The output with the place of each "Runtime error NNN at SSSS:OOOO."
/// report written as the letters SSSS:OOOO, since it names a call site.
std::string MaskPlace(const std::string& output);

}  // namespace support
