// The confirmation key from the Windows console's input events.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace host::windows {

/// What one console input event gives the confirmation: for the first key
/// press that is not a modifier alone (Shift, Ctrl, Alt, Caps Lock), its
/// character in code page 437 ("?" for one the code page lacks), or 27
/// for a key without a character (a function key, an arrow), as a
/// terminal's escape sequence reads; nothing for an event to pass over
/// (a release, such as that of the Enter that started the program, a
/// modifier, the mouse, a change of the window's size).
std::optional<std::uint8_t> ConfirmationKey(const INPUT_RECORD& event);

}  // namespace host::windows
