// Bounded texts: every text has a maximum length of at most 255
// characters; storing a longer one keeps its first characters, and joining
// texts cuts the result at the maximum.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace radata {

class BoundedText {
 public:
  static constexpr std::size_t kLongest = 255;

  BoundedText() = default;
  explicit BoundedText(std::size_t maxLength) : max_(maxLength > kLongest ? kLongest : maxLength) {}
  BoundedText(std::string_view text, std::size_t maxLength = kLongest) : BoundedText(maxLength) {
    Assign(text);
  }

  /// Stores text, cut to the maximum.
  void Assign(std::string_view text) { text_.assign(text.substr(0, max_)); }
  /// Joins text behind this one, cut to the maximum.
  BoundedText& operator+=(std::string_view text) {
    text_.append(text.substr(0, max_ - text_.size()));
    return *this;
  }
  /// A join is a text of the longest length, whatever the left part holds.
  friend BoundedText operator+(const BoundedText& left, std::string_view right) {
    BoundedText joined(left.str());
    return joined += right;
  }

  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char back() const { return text_.back(); }

  bool Contains(std::string_view part) const { return text_.find(part) != std::string::npos; }
  /// The text without its first count characters.
  BoundedText DropFirst(std::size_t count) const {
    return BoundedText(count >= text_.size() ? std::string_view{} : std::string_view(text_).substr(count), max_);
  }
  void DropLast() {
    if (!text_.empty()) text_.pop_back();
  }
  /// A copy with the letters a to z in upper case; every other byte stays.
  BoundedText UpperCase() const;
  /// Replaces every occurrence of one character by another.
  void ReplaceAll(char from, char to);

  /// Exact comparison: same length, same characters, case counts.
  friend bool operator==(const BoundedText& a, const BoundedText& b) { return a.text_ == b.text_; }
  friend bool operator==(const BoundedText& a, std::string_view b) { return a.text_ == b; }

 private:
  std::size_t max_ = kLongest;
  std::string text_;
};

}  // namespace radata
