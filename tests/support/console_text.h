// The console texts that every program's tests expect.
#pragma once

#include <string>
#include <string_view>

namespace support {

/// The error box of a fatal stop, as the standard output shows it.
std::string ErrorBox(std::string_view message);

/// The stop-on-failure report of error, with the place written SSSS:OOOO.
std::string RuntimeError(int error);

/// What --help writes after a program's usage: what it needs from the
/// environment, an example run of program with parameters, --version and
/// the man page.
std::string HelpNeeds(const std::string& program, const std::string& parameters);

/// The output with the place of each "Runtime error NNN at SSSS:OOOO."
/// report written as the letters SSSS:OOOO, since it names a call site.
std::string MaskPlace(const std::string& output);

}  // namespace support
