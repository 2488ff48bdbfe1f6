// The console texts that every program's tests expect.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace harness {

/// The error box of a fatal stop, as the standard output shows it.
std::string ErrorBox(std::string_view message);

/// The line that --help adds to a program's usage text, on DOSCODEPAGE.
inline constexpr std::string_view kCodePageHelp =
    "  DOSCODEPAGE=866 (say) names the board's code page; 437 when unset.\n";

/// The stop-on-failure report of error, with the place written SSSS:OOOO.
std::string RuntimeError(int error);

/// What --help writes after a program's usage: what it needs from the
/// environment, an example run of program with parameters, --version and
/// the man page.
std::string HelpNeeds(const std::string& program, const std::string& parameters);

/// The output with the place of each "Runtime error NNN at SSSS:OOOO."
/// report written as the letters SSSS:OOOO, since it names a call site.
std::string MaskPlace(const std::string& output);

/// Whether err is what goes with a run's standard output out: after a
/// runtime error report NNN, the one line that names what failed, in its
/// form "<program>: ... (error N)", and "; stopped with error NNN" where N
/// differs; after the error box of a failed read of CONFIG.RA, that line
/// with no stop's number; else nothing. For the runs whose tests see to
/// other things; the texts of the line have tests of their own.
::testing::AssertionResult StopLineFits(std::string_view program, const std::string& out, const std::string& err);

}  // namespace harness
