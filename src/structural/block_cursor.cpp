// The block cursor's slow paths: a block at the window's end, and slides.
#include "structural/block_cursor.h"

namespace objtable::structural {

void fail(DocumentFault fault, std::uint32_t offset) { throw FormatError{fault, offset}; }

// Classifies the block that starts at the cursor. Fewer than 64 bytes left
// in the window are copied out first, so that no load reaches past the
// window; their masks lose the bits past those bytes.
void BlockCursor::classifyAt() noexcept {
  blockAt_ = at_;
  const std::size_t available = left();
  if (available >= 64) {
    classify_(at_, masks_);
    blockLength_ = 64;
    return;
  }
  char padded[64] = {};
  std::memcpy(padded, at_, available);
  classify_(padded, masks_);
  const std::uint64_t held = (std::uint64_t{1} << available) - 1;
  for (std::uint64_t* mask :
       {&masks_.open, &masks_.close, &masks_.space, &masks_.equals, &masks_.quote, &masks_.other}) {
    *mask &= held;
  }
  blockLength_ = available;
}

// Pointers into the window do not survive a slide: the listener copies out
// what it still needs, and the block is classified again where the cursor
// stands in the new window.
bool BlockCursor::slideKeeping(const char* keepFrom) {
  listener_->beforeSlide();
  const bool more = text_->slide(keepFrom);
  begin_ = text_->windowBegin();
  offset_ = text_->windowOffset();
  at_ = begin_;
  end_ = text_->windowEnd();
  blockAt_ = at_;
  blockLength_ = 0;
  return more;
}

bool BlockCursor::keepAndFill(std::size_t n) {
  while (left() < n) {
    if (!slideKeeping(at_)) return false;
  }
  return true;
}

void BlockCursor::stepAcrossWindows(std::size_t n) {
  while (left() < n) {
    n -= left();
    at_ = end_;
    if (!refill()) cutOff();
  }
  at_ += n;
}

void BlockCursor::failAtEnd(DocumentFault fault) {
  while (!atEnd()) at_ = end_;
  fail(fault, position());
}

}  // namespace objtable::structural
