// The parameters of a Windows program, from its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/codepage.h"

namespace host::windows {

/// The parameters (without the program name) of a command line as
/// GetCommandLineW gives it, split by the Windows rules (quotes and
/// backslashes as CommandLineToArgvW reads them), each in the board's code
/// page, and the first that the page cannot hold. A parameter is never
/// split again; its cut to 255 is the programs' own.
CodePageParameters ParametersFromCommandLine(std::wstring_view commandLine,
                                             const CodePage& page = BuiltInCodePage());

}  // namespace host::windows
