/*
 * Turns console input records into confirmation bytes one at a time, with no state kept between
 * calls: a record either yields a byte or is passed over.
 */
#include "host/windows/keyboard.h"

#include <string_view>

#include "host/windows/utf16.h"

namespace host::windows {
namespace {

constexpr std::uint8_t kEscape = 27;

bool IsModifier(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::uint8_t> ConfirmationKey(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT) return std::nullopt;
  const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
  if (!key.bKeyDown || IsModifier(key.wVirtualKeyCode)) return std::nullopt;
  const wchar_t character = key.uChar.UnicodeChar;
  // An arrow key arrives with a zero character, so it has to be caught before the conversion
  // below, which treats its input as text.
  if (character == L'\0') return kEscape;
  // One UTF-16 unit gives exactly one byte, "?" at worst, so front() has a byte to read.
  return static_cast<std::uint8_t>(Utf16ToCodePage(std::wstring_view(&character, 1)).front());
}

}  // namespace host::windows
