// The one cursor every scan of a value's bytes (or of a pickled table's
// bytes) goes through: each look and each step is checked against the end
// of what it was given, so no scan reads past it.
#pragma once

#include <cstddef>
#include <string_view>

namespace objtable::python {

class ValueCursor {
 public:
  explicit ValueCursor(std::string_view text) noexcept : text_(text) {}

  bool atEnd() const noexcept { return at_ == text_.size(); }
  std::size_t position() const noexcept { return at_; }
  std::size_t left() const noexcept { return text_.size() - at_; }

  // The byte `ahead` places on as an unsigned value, or -1 past the end.
  int peek(std::size_t ahead = 0) const noexcept {
    return ahead < left() ? static_cast<unsigned char>(text_[at_ + ahead]) : -1;
  }
  // Steps over `c` when it is the byte under the cursor.
  bool take(char c) noexcept {
    if (peek() != static_cast<unsigned char>(c)) return false;
    ++at_;
    return true;
  }
  // Steps over the bytes for which `accepted(byte)` holds; how many.
  template <typename Predicate>
  std::size_t takeWhile(Predicate accepted) noexcept {
    const std::size_t start = at_;
    while (at_ < text_.size() && accepted(static_cast<unsigned char>(text_[at_]))) ++at_;
    return at_ - start;
  }
  // The next `n` bytes, stepped over; fewer when fewer are left.
  std::string_view takeBytes(std::size_t n) noexcept {
    const std::string_view taken = text_.substr(at_, n);
    at_ += taken.size();
    return taken;
  }
  // The bytes from `start` (an earlier position) to the cursor.
  std::string_view since(std::size_t start) const noexcept { return text_.substr(start, at_ - start); }
  void moveTo(std::size_t position) noexcept { at_ = position < text_.size() ? position : text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

inline bool isDigit(int c) noexcept { return c >= '0' && c <= '9'; }
inline bool isHexDigit(int c) noexcept { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace objtable::python
