// Structural reader: owns the cursor the structural reader scans with. It
// classifies the text 64 bytes at a time into one bit mask per kind of byte
// the grammar splits on, and every search is a look at those masks. Like the
// node reader's cursor it hides the window's edges and never looks at a byte
// the window does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "stage/format_error.h"
#include "stage/grammar.h"
#include "structural/kernels.h"
#include "document/document_text.h"

namespace objtable::structural {

// Raises the fault; kept out of line, away from the searches.
[[noreturn, gnu::cold]] void fail(DocumentFault fault, std::uint32_t offset);

// Told before the window slides, so that views into it can be copied out.
class SlideListener {
 public:
  virtual void beforeSlide() = 0;

 protected:
  ~SlideListener() = default;
};

// The kinds of byte a search can stop on.
struct Open {
  static std::uint64_t in(const BlockMasks& m) noexcept { return m.open; }
};
struct NameEnd {  // an element name ends at '>' or a space, nothing else
  static std::uint64_t in(const BlockMasks& m) noexcept { return m.close | m.space; }
};
struct Equals {
  static std::uint64_t in(const BlockMasks& m) noexcept { return m.equals; }
};
struct Quote {
  static std::uint64_t in(const BlockMasks& m) noexcept { return m.quote; }
};
struct NotBlank {
  static std::uint64_t in(const BlockMasks& m) noexcept { return m.other; }
};

// A position in the document text, the end of what the window holds, and
// the masks of the block the position is in. The block starts where a
// search first needed it and holds at most 64 bytes, fewer at the window's
// end; a slide drops it, and the next search classifies again from the same
// text offset in the new window, so no state is lost across the slide.
class BlockCursor {
 public:
  BlockCursor(DocumentText& text, ClassifyBlock classify, SlideListener& listener) noexcept
      : text_(&text),
        listener_(&listener),
        classify_(classify),
        begin_(text.windowBegin()),
        offset_(text.windowOffset()),
        at_(begin_),
        end_(text.windowEnd()),
        blockAt_(at_) {}

  // Offset in the whole text, 32 bits like the node reader's.
  std::uint32_t position() const noexcept { return offsetOf(at_); }

  bool atEnd() { return at_ == end_ && !refill(); }

  // Keeps the position of the byte here for a fault raised at it once the
  // window has moved on (DocumentText::pin).
  void pin(std::size_t pin) noexcept { text_->pin(pin, position()); }

  // Raises `fault` at the end of the text, however far off it is.
  [[noreturn]] void failAtEnd(DocumentFault fault);
  // The text ended where a byte was needed.
  [[noreturn]] void cutOff() const { fail(DocumentFault::TextCutOff, position()); }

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

  // Whether at least `n` (a few) bytes are left; does not move.
  bool holds(std::size_t n) { return left() >= n || keepAndFill(n); }
  bool startsWith(std::string_view s) { return holds(s.size()) && std::memcmp(at_, s.data(), s.size()) == 0; }

  // To the next byte of kind `Stop`, or to the end of the text.
  template <typename Stop>
  void advanceTo() {
    while (!findInWindow<Stop>()) {
      if (!refill()) return;
    }
  }
  void skipWhitespace() { advanceTo<NotBlank>(); }

  // From here up to, not including, the next byte of kind `Stop`, where the
  // cursor is left. The token is a view into the window, valid until the
  // next slide; one that crossed a window's end is gathered in `spill` (with
  // no spill it is only measured, and the view is empty). Longer than
  // grammar::TokenLimit, or cut off by the end of the text: a FormatError.
  template <typename Stop>
  std::string_view token(std::string* spill) {
    if (findInWindow<Stop>()) [[likely]] {
      // Found in the window: most tokens are short and never cross it.
      const std::size_t length = static_cast<std::size_t>(at_ - tokenFrom_);
      if (length > grammar::TokenLimit) fail(DocumentFault::TokenTooLong, offsetOf(tokenFrom_) + grammar::TokenLimit);
      return {tokenFrom_, length};
    }
    return tokenAcrossWindows<Stop>(spill);
  }

  // The bytes left in the window, and a step over the next `n` of them
  // (n <= left()) when they equal `expected`.
  std::size_t left() const noexcept { return static_cast<std::size_t>(end_ - at_); }
  bool skipIfEqual(const char* expected, std::size_t n) noexcept {
    if (std::memcmp(at_, expected, n) != 0) return false;
    at_ += n;
    return true;
  }

  // The window from the cursor on, for a reader that takes it whole and
  // then steps over what it used.
  std::span<const char> rest() const noexcept { return {at_, left()}; }

  // Slides the window, keeping nothing: called with the window used up.
  bool refill() { return slideKeeping(at_); }

 private:
  std::uint32_t offsetOf(const char* p) const noexcept {
    return static_cast<std::uint32_t>(offset_ + static_cast<std::size_t>(p - begin_));
  }

  // Leaves the cursor on the window's first byte of kind `Stop` at or after
  // it and returns true, or at the window's end and returns false. Also
  // notes where the search began, for token().
  template <typename Stop>
  bool findInWindow() noexcept {
    tokenFrom_ = at_;
    while (at_ != end_) {
      if (static_cast<std::size_t>(at_ - blockAt_) >= blockLength_) classifyAt();
      const auto shift = static_cast<unsigned>(at_ - blockAt_);
      const std::uint64_t hits = Stop::in(masks_) >> shift;
      if (hits != 0) {
        at_ += __builtin_ctzll(hits);
        return true;
      }
      at_ = blockAt_ + blockLength_;
    }
    return false;
  }

  // The token's slow path: it reached the window's end.
  template <typename Stop>
  std::string_view tokenAcrossWindows(std::string* spill) {
    const std::uint32_t start = offsetOf(tokenFrom_);
    std::size_t gathered = 0;
    if (spill) spill->clear();
    for (;;) {
      const auto piece = static_cast<std::size_t>(at_ - tokenFrom_);
      gathered += piece;
      // Only the limit's 4097 bytes are looked at: a token that reaches
      // them fails whatever comes after, without another window.
      if (gathered > grammar::TokenLimit) fail(DocumentFault::TokenTooLong, start + grammar::TokenLimit);
      if (spill) spill->append(tokenFrom_, piece);
      if (at_ != end_) return spill ? std::string_view(*spill) : std::string_view();
      if (!refill()) cutOff();
      findInWindow<Stop>();
    }
  }

  void classifyAt() noexcept;
  bool slideKeeping(const char* keepFrom);
  bool keepAndFill(std::size_t n);
  void stepAcrossWindows(std::size_t n);

  DocumentText* text_;
  SlideListener* listener_;
  ClassifyBlock classify_;
  const char* begin_;     // the window's first byte
  std::uint64_t offset_;  // and its offset in the text
  const char* at_;
  const char* end_;
  const char* blockAt_;
  std::size_t blockLength_ = 0;  // 0: no block yet
  BlockMasks masks_{};
  const char* tokenFrom_ = nullptr;  // where the last search began
};

}  // namespace objtable::structural
