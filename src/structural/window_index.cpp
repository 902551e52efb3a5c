// The window index's construction: each block classified once, its '<' and
// '>' bits turned into positions.
#include "structural/window_index.h"

#include <cstring>
#include <limits>

namespace objtable::structural {
namespace {

// Appends the position of each set bit of `mask`, block at `base`; the
// array holds at least 64 more entries.
std::size_t appendPositions(std::uint32_t* out, std::size_t count, std::uint64_t mask, std::uint32_t base) noexcept {
  while (mask != 0) {
    out[count++] = base + static_cast<std::uint32_t>(__builtin_ctzll(mask));
    mask &= mask - 1;
  }
  return count;
}

// Room for a block's worth more positions after `count`.
[[gnu::always_inline]] inline void makeRoom(std::vector<std::uint32_t>& positions, std::size_t count) {
  if (positions.size() < count + 65) positions.resize(2 * positions.size() + 1024);
}

}  // namespace

void WindowIndex::build(const char* begin, std::size_t size, ClassifyBlock classify) {
  built_ = true;
  usable_ = size < std::numeric_limits<std::uint32_t>::max() - 128 && std::memchr(begin, '\0', size) == nullptr;
  if (!usable_) return;
  const std::size_t words = size / 64 + 2;
  // Every word is written below but the last one or two, which stay clear.
  for (auto* bits : {&spaces_, &equals_, &quotes_}) {
    bits->resize(words);
    bits->back() = 0;
    (*bits)[words - 2] = 0;
  }
  std::size_t openCount = 0;
  std::size_t closeCount = 0;
  for (std::size_t at = 0; at < size; at += 64) {
    BlockMasks masks;
    const std::size_t available = size - at;
    if (available >= 64) {
      classify(begin + at, masks);
    } else {
      // The window's last bytes, copied out so that no load reaches past it.
      char padded[64] = {};
      std::memcpy(padded, begin + at, available);
      classify(padded, masks);
      const std::uint64_t held = (std::uint64_t{1} << available) - 1;
      for (std::uint64_t* mask : {&masks.open, &masks.close, &masks.space, &masks.equals, &masks.quote}) {
        *mask &= held;
      }
    }
    spaces_[at / 64] = masks.space;
    equals_[at / 64] = masks.equals;
    quotes_[at / 64] = masks.quote;
    makeRoom(opens_, openCount);
    makeRoom(closes_, closeCount);
    const auto base = static_cast<std::uint32_t>(at);
    openCount = appendPositions(opens_.data(), openCount, masks.open, base);
    closeCount = appendPositions(closes_.data(), closeCount, masks.close, base);
  }
  makeRoom(opens_, openCount);
  makeRoom(closes_, closeCount);
  opens_[openCount] = static_cast<std::uint32_t>(size);
  closes_[closeCount] = static_cast<std::uint32_t>(size);
}

}  // namespace objtable::structural
