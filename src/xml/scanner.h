// Internal to the document reader: the bounded cursor every scan goes through.
// A position and an end; every step and every search is checked against the
// end here, so the readers themselves never index the text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "xml/xml.h"

namespace objtable::xml_detail {

inline bool isWhitespace(char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

class Scanner {
 public:
  // Positions are 32-bit, as is every document's length.
  Scanner(std::string_view text, std::uint32_t at) noexcept
      : begin_(text.data()), end_(begin_ + clampedSize(text)), at_(begin_ + (at < clampedSize(text) ? at : clampedSize(text))) {}

  bool atEnd() const noexcept { return at_ == end_; }
  std::size_t left() const noexcept { return static_cast<std::size_t>(end_ - at_); }
  std::uint32_t position() const noexcept { return static_cast<std::uint32_t>(at_ - begin_); }
  const char* here() const noexcept { return at_; }

  // The byte under the cursor. Meeting the end where a byte is needed means
  // the document was cut off: a format error, never a read past the end.
  char current() const {
    if (at_ == end_) throw FormatError;
    return *at_;
  }
  // Steps over `n` bytes that must all be there.
  void step(std::size_t n = 1) {
    if (left() < n) throw FormatError;
    at_ += n;
  }
  bool startsWith(std::string_view s) const noexcept {
    return left() >= s.size() && std::memcmp(at_, s.data(), s.size()) == 0;
  }

  void skipToNextOpen() noexcept {
    const void* found = std::memchr(at_, '<', left());
    at_ = found ? static_cast<const char*>(found) : end_;
  }
  void skipWhitespace() noexcept {
    while (at_ != end_ && isWhitespace(*at_)) ++at_;
  }

  // The token from here up to, not including, `delimiter`; the cursor is left
  // on the delimiter. A token longer than ScanLimit, or one that the end of
  // the text cuts off, is a format error.
  std::string_view tokenUntil(char delimiter) {
    const std::size_t window = left() < ScanLimit + 1 ? left() : ScanLimit + 1;
    const void* found = std::memchr(at_, delimiter, window);
    if (!found) throw FormatError;
    return take(static_cast<const char*>(found));
  }
  // The same with either of two delimiters.
  std::string_view tokenUntilEither(char first, char second) {
    const std::size_t window = left() < ScanLimit + 1 ? left() : ScanLimit + 1;
    for (const char* p = at_; p != at_ + window; ++p) {
      if (*p == first || *p == second) return take(p);
    }
    throw FormatError;
  }

 private:
  static std::size_t clampedSize(std::string_view text) noexcept {
    return text.size() < UINT32_MAX ? text.size() : UINT32_MAX;
  }
  std::string_view take(const char* stop) noexcept {
    std::string_view token(at_, static_cast<std::size_t>(stop - at_));
    at_ = stop;
    return token;
  }

  const char* begin_;
  const char* end_;
  const char* at_;
};

}  // namespace objtable::xml_detail
