// Reference reader: owns the cursor that every scan of the document text goes
// through, and the bounded searches under it. The text arrives through a
// sliding window (see DocumentText); the cursor hides the window's edges, so
// the readers see one text and never look past its end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "stage/format_error.h"
#include "stage/grammar.h"
#include "document/document_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace objtable {

// Searches within [p, stop), sixteen bytes at a time where SSE2 is there and
// sixteen bytes are left, never loading a byte at or past `stop`. Tokens,
// names and indentation are short: an inline search beats a library call.
namespace scan {

// The first byte that is `a` or `b`, or `stop`.
inline const char* findEither(const char* p, const char* stop, char a, char b) noexcept {
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  while (stop - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  while (p != stop && *p != a && *p != b) ++p;
  return p;
}

// Whether the `n` bytes at `a` and at `b` are the same; for the short names
// of end tags, where a library call costs more than the comparison.
inline bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The first byte that is not whitespace, or `stop`.
inline const char* skipWhitespace(const char* p, const char* stop) noexcept {
#if defined(__SSE2__)
  while (stop - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i blank = _mm_setzero_si128();
    for (const char c : grammar::Whitespace) blank = _mm_or_si128(blank, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
    if (other != 0) return p + __builtin_ctz(other);
    p += 16;
  }
#endif
  while (p != stop && grammar::isWhitespace(*p)) ++p;
  return p;
}

}  // namespace scan

// A position in the document text and the end of what is at hand; every step
// and every search is checked against that end here, and crosses to the next
// window when it is reached. Meeting the end of the text where a byte is
// needed means the document was cut off: a FormatError, never a read past it.
class TextCursor {
 public:
  explicit TextCursor(DocumentText& text) noexcept : text_(&text), at_(text.windowBegin()), end_(text.windowEnd()) {}

  // Keeps the position of the byte here for a fault raised at it once the
  // window has moved on (DocumentText::pin).
  void pin(std::size_t pin) noexcept { text_->pin(pin, position()); }

  // Offset in the whole text; 32 bits, as is every document's length.
  std::uint32_t position() const noexcept {
    return static_cast<std::uint32_t>(text_->windowOffset() + static_cast<std::size_t>(at_ - text_->windowBegin()));
  }

  bool atEnd() { return at_ == end_ && !refill(); }

  // Raises `fault` at the end of the text, however far off it is.
  [[noreturn]] void failAtEnd(DocumentFault fault) {
    while (!atEnd()) at_ = end_;
    throw FormatError{fault, position()};
  }

  // The byte under the cursor.
  char current() {
    if (at_ == end_ && !refill()) cutOff();
    return *at_;
  }

  // Steps over `n` bytes that must all be there.
  void step(std::size_t n = 1) {
    if (left() < n) {
      stepAcrossWindows(n);
      return;
    }
    at_ += n;
  }

  // Whether at least `n` bytes (a few: n <= DocumentText::MaxKept + 1) are
  // left from the cursor. Does not move.
  bool holds(std::size_t n) { return left() >= n || keepAndFill(n); }

  // Whether the text goes on with `s` (a few bytes). Does not move.
  bool startsWith(std::string_view s) { return holds(s.size()) && std::memcmp(at_, s.data(), s.size()) == 0; }

  // The one bounded search for the next tag: stops on the next '<', or at the
  // end of the text when there is none.
  void advanceToNextOpen() {
    for (;;) {
      if (const void* found = std::memchr(at_, '<', left())) {
        at_ = static_cast<const char*>(found);
        return;
      }
      at_ = end_;
      if (!refill()) return;
    }
  }

  void skipWhitespace() {
    for (;;) {
      at_ = scan::skipWhitespace(at_, end_);
      if (at_ != end_ || !refill()) return;
    }
  }

  // Copies into `token` everything from here up to, not including,
  // `delimiter`, and leaves the cursor on the delimiter. A token longer than
  // grammar::TokenLimit, or one that the end of the text cuts off, is a FormatError.
  void tokenUntil(char delimiter, std::string& token) { tokenUntilEither(delimiter, delimiter, token); }
  // The same up to whichever of two delimiters comes first. Inlined into
  // every caller, so each search runs with its own delimiters in registers;
  // the copy itself is one out-of-line call.
  [[gnu::always_inline]] void tokenUntilEither(char first, char second, std::string& token) {
    const char* const stop = at_ + std::min<std::size_t>(left(), grammar::TokenLimit + 1);
    const char* const found = scan::findEither(at_, stop, first, second);
    if (found == stop) {
      tokenAcrossWindows(first, second, token);
      return;
    }
    assignToken(token, at_, static_cast<std::size_t>(found - at_));
    at_ = found;
  }

  // Steps over the bytes of `expected` as long as the text matches them.
  // Returns false at the first byte that differs; true when all of them
  // matched, or when the text ended before a difference.
  bool skipMatching(std::string_view expected) {
    if (left() < expected.size()) return skipMatchingAcrossWindows(expected);
    if (!scan::sameBytes(at_, expected.data(), expected.size())) return false;
    at_ += expected.size();
    return true;
  }

 private:
  std::size_t left() const noexcept { return static_cast<std::size_t>(end_ - at_); }
  // The text ended where a byte was needed.
  [[noreturn]] void cutOff() const { throw FormatError{DocumentFault::TextCutOff, position()}; }
  static void assignToken(std::string& token, const char* bytes, std::size_t length);
  // The slow paths, at a window's end.
  bool slideKeepingRest();
  bool refill();
  bool keepAndFill(std::size_t n);
  void stepAcrossWindows(std::size_t n);
  void tokenAcrossWindows(char first, char second, std::string& token);
  bool skipMatchingAcrossWindows(std::string_view expected);

  DocumentText* text_;
  const char* at_;
  const char* end_;
};

}  // namespace objtable
