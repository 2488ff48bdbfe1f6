// The board's code page on Linux: glibc's iconv converts it.
#pragma once

#include <optional>

#include "dos/codepage.h"

namespace host {

/// Code page number as iconv converts "CP<number>"; nothing when iconv
/// does not know it or the page is refused (CodePageFromConverter).
std::optional<CodePage> IconvCodePage(unsigned number);

}  // namespace host
