// The parameters of a Windows program, from its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::windows {

/// The parameters (without the program name) of a command line as
/// GetCommandLineW gives it, split by the Windows rules (quotes and
/// backslashes as CommandLineToArgvW reads them), each in code page 437.
/// A parameter is never split again; its cut to 255 is the programs' own.
std::vector<std::string> ParametersFromCommandLine(std::wstring_view commandLine);

}  // namespace host::windows
