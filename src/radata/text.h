// Bounded texts: the maximum length of a text is part of its type, at most
// 255 characters. Every construction and assignment cuts what it stores to
// the maximum of the text that receives it, and joining texts cuts the
// result at 255.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace radata {

/// The most characters that any text holds, and where a join is cut.
inline constexpr std::size_t kLongestText = 255;

template <std::size_t Max = kLongestText>
class Text {
  static_assert(Max <= kLongestText, "a text holds at most 255 characters");

 public:
  static constexpr std::size_t kMax = Max;

  Text() = default;
  /// Stores text, cut to the maximum.
  explicit Text(std::string_view text) { Assign(text); }
  /// A text of another maximum, cut to this one's.
  template <std::size_t OtherMax>
  Text(const Text<OtherMax>& other) {
    Assign(other);
  }

  /// Stores text, cut to the maximum.
  void Assign(std::string_view text) { text_.assign(text.substr(0, Max)); }
  /// Joins text behind this one, cut to the maximum.
  Text& operator+=(std::string_view text) {
    text_.append(text.substr(0, Max - text_.size()));
    return *this;
  }
  /// A join is a text of the longest length, whatever the left part holds.
  friend Text<kLongestText> operator+(const Text& left, std::string_view right) {
    Text<kLongestText> joined(left);
    return joined += right;
  }

  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char back() const { return text_.back(); }

  bool Contains(std::string_view part) const { return text_.find(part) != std::string::npos; }
  /// The text without its first count characters.
  Text DropFirst(std::size_t count) const {
    return Text(count >= text_.size() ? std::string_view{} : std::string_view(text_).substr(count));
  }
  void DropLast() {
    if (!text_.empty()) text_.pop_back();
  }
  /// A copy with the letters a to z in upper case; every other byte stays.
  Text UpperCase() const {
    Text copy = *this;
    for (char& c : copy.text_) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return copy;
  }
  /// Replaces every occurrence of one character by another.
  void ReplaceAll(char from, char to) {
    for (char& c : text_) {
      if (c == from) c = to;
    }
  }

 private:
  std::string text_;
};

/// Exact comparison: same length, same characters, case counts; the
/// maxima do not take part.
template <std::size_t A, std::size_t B>
bool operator==(const Text<A>& a, const Text<B>& b) {
  return a.str() == b.str();
}
template <std::size_t A>
bool operator==(const Text<A>& a, std::string_view b) {
  return a.str() == b;
}

}  // namespace radata
