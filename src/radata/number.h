// Whole numbers read from text and written as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace radata {

/// Reads a whole number: leading spaces, an optional sign, then decimal
/// digits or "$" and hexadecimal digits, and nothing after them. A decimal
/// value must lie in the 32-bit signed range; a "$" value may use all 32
/// bits (two's complement). Anything else reads as 0.
std::int32_t ReadWholeNumber(std::string_view text);

/// Plain decimal: a minus sign when negative, no leading zeros or blanks.
std::string DecimalText(std::int64_t value);

}  // namespace radata
