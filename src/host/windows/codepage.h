// The board's code page on Windows: the system's own tables convert it.
#pragma once

#include <optional>

#include "dos/codepage.h"

namespace host::windows {

/// Code page number as MultiByteToWideChar converts it; nothing when
/// Windows does not know it, when it is a page of several bytes to a
/// character, or a stand-in for another (the ANSI, OEM, Mac, thread and
/// symbol pages 0 to 3 and 42), or the page is refused
/// (CodePageFromConverter).
std::optional<CodePage> SystemCodePage(unsigned number);

}  // namespace host::windows
