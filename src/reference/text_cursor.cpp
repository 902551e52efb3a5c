// The cursor's slow paths: what happens at the end of a window.
#include "reference/text_cursor.h"

namespace objtable {

// Out of line, so that the inlined searches stay small.
void TextCursor::assignToken(std::string& token, const char* bytes, std::size_t length) { token.assign(bytes, length); }

// Slides the window, keeping the bytes from the cursor on, and takes up the
// new window: pointers into the old one do not survive the slide.
bool TextCursor::slideKeepingRest() {
  const bool more = text_->slide(at_);
  at_ = text_->windowBegin();
  end_ = text_->windowEnd();
  return more;
}

// Called with the window used up, so nothing is kept.
bool TextCursor::refill() { return slideKeepingRest(); }

// Keeps the few bytes left and slides until `n` are at hand.
bool TextCursor::keepAndFill(std::size_t n) {
  while (left() < n) {
    if (!slideKeepingRest()) return false;
  }
  return true;
}

void TextCursor::stepAcrossWindows(std::size_t n) {
  while (left() < n) {
    n -= left();
    at_ = end_;
    if (!refill()) cutOff();
  }
  at_ += n;
}

// A token that reaches the window's end: gathered piece by piece, so that
// it may span any number of windows, however small.
void TextCursor::tokenAcrossWindows(char first, char second, std::string& token) {
  token.clear();
  const std::uint64_t start = position();
  for (;;) {
    if (at_ == end_ && !refill()) cutOff();  // cut off by the end of the text
    // At most TokenLimit bytes of token and its delimiter may be looked at.
    const std::size_t budget = grammar::TokenLimit + 1 - token.size();
    const char* const stop = at_ + std::min(left(), budget);
    if (const char* found = scan::findEither(at_, stop, first, second); found != stop) {
      token.append(at_, static_cast<std::size_t>(found - at_));
      at_ = found;
      return;
    }
    if (static_cast<std::size_t>(stop - at_) == budget) {
      throw FormatError{DocumentFault::TokenTooLong, start + grammar::TokenLimit};  // the byte past the limit
    }
    token.append(at_, static_cast<std::size_t>(stop - at_));
    at_ = stop;
  }
}

bool TextCursor::skipMatchingAcrossWindows(std::string_view expected) {
  while (!expected.empty()) {
    if (at_ == end_ && !refill()) return true;
    const std::size_t n = std::min(left(), expected.size());
    if (std::memcmp(at_, expected.data(), n) != 0) return false;
    at_ += n;
    expected.remove_prefix(n);
  }
  return true;
}

}  // namespace objtable
