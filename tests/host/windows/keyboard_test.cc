/*
 * Checks how a console input record becomes the one-byte answer to a confirmation prompt. Key
 * presses give a byte in the DOS code page, while records that are no answer give nullopt, which
 * is distinct from any key.
 */
#include "host/windows/keyboard.h"

#include <gtest/gtest.h>

#include <optional>

namespace host::windows {
namespace {

INPUT_RECORD Key(bool down, WORD virtualKey, wchar_t character) {
  INPUT_RECORD event{};
  event.EventType = KEY_EVENT;
  event.Event.KeyEvent.bKeyDown = down;
  event.Event.KeyEvent.wRepeatCount = 1;
  event.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  event.Event.KeyEvent.uChar.UnicodeChar = character;
  return event;
}

// A press with no character, such as F1 or Left, counts as Escape, 27, but a modifier pressed
// alone is skipped. A character outside the code page, such as the euro sign, becomes '?'.
TEST(ConfirmationKey, KeyEvents) {
  const struct {
    INPUT_RECORD event;
    std::optional<std::uint8_t> key;
  } cases[] = {
      {Key(true, 'Y', L'y'), 'y'},
      {Key(true, 'Y', L'Y'), 'Y'},
      {Key(true, 'N', L'n'), 'n'},
      {Key(true, VK_RETURN, L'\r'), '\r'},
      {Key(true, VK_ESCAPE, 0x1B), 27},
      // Ctrl-C, with processed input off.
      {Key(true, 'C', 0x03), 3},
      {Key(true, VK_F1, 0), 27},
      {Key(true, VK_LEFT, 0), 27},
      {Key(true, VK_OEM_7, L'\u00E4'), 0x84},
      {Key(true, 'E', L'\u20AC'), '?'},
      // The release of the Enter that started the program, and the rest
      // that is passed over.
      {Key(false, VK_RETURN, L'\r'), std::nullopt},
      {Key(false, 'Y', L'y'), std::nullopt},
      {Key(true, VK_SHIFT, 0), std::nullopt},
      {Key(true, VK_CONTROL, 0), std::nullopt},
      {Key(true, VK_MENU, 0), std::nullopt},
      {Key(true, VK_CAPITAL, 0), std::nullopt},
      {Key(true, VK_RSHIFT, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConfirmationKey(c.event), c.key) << "virtual key " << c.event.Event.KeyEvent.wVirtualKeyCode;
  }
}

TEST(ConfirmationKey, OtherEventsArePassedOver) {
  for (const WORD type : {MOUSE_EVENT, WINDOW_BUFFER_SIZE_EVENT, FOCUS_EVENT, MENU_EVENT}) {
    // The rest of the record stays zero, so the event type alone must rule it out.
    INPUT_RECORD event{};
    event.EventType = type;
    EXPECT_EQ(ConfirmationKey(event), std::nullopt) << "event type " << type;
  }
}

}  // namespace
}  // namespace host::windows
