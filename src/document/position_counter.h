// Document text: owns the line and column counted on the way through a
// document that is never held whole, one piece after another as the window
// drops them, by the same definition as textPositionAt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/processor.h"
#include "document/text_position.h"

namespace objtable::detail {

// The line feeds among `size` bytes at `bytes`, and the kernel that counts
// them for each instruction set (it must run here); the byte-by-byte
// definition is the portable one, what the others are held to.
using CountLineFeeds = std::size_t (*)(const char* bytes, std::size_t size) noexcept;
std::size_t countLineFeedsBytes(const char* bytes, std::size_t size) noexcept;
CountLineFeeds lineFeedCounterOf(InstructionSet set) noexcept;

// The position reached after the pieces counted so far. A UTF-8 sequence
// that a piece cuts off (at most three bytes of a sequence still well
// formed so far) waits in the counter until the next piece judges it.
class PositionCounter {
 public:
  // Counts the next piece of the text.
  void count(std::string_view piece) noexcept;

  // The position of the byte just past the pieces counted: a sequence that
  // waits is judged on the bytes `ahead` (those that follow; fewer than it
  // needs: the text ends there).
  TextPosition positionBefore(std::string_view ahead) const noexcept;

 private:
  // Judges the sequences that begin in the waiting bytes, against `ahead`;
  // returns how many of ahead's bytes they took. With `moreToCome`, a
  // sequence still well formed where ahead ends waits on.
  std::size_t judgeWaiting(std::string_view ahead, bool moreToCome) noexcept;

  TextPosition position_;
  char waiting_[3] = {};
  std::size_t waitingSize_ = 0;
};

}  // namespace objtable::detail
