/*
 * Upper-cases and replaces characters byte by byte, independent of the locale, so a text keeps its
 * length.
 */
#include "radata/text.h"

namespace radata {

BoundedText BoundedText::UpperCase() const {
  BoundedText copy = *this;
  for (char& c : copy.text_) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return copy;
}

void BoundedText::ReplaceAll(char from, char to) {
  for (char& c : text_) {
    if (c == from) c = to;
  }
}

}  // namespace radata
