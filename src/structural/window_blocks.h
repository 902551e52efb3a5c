// Structural reader: owns the masks a one-pass read searches with: the
// window's 64-byte blocks, counted from the window's start, each classified
// once as the read moves forward through them. Only whole blocks are
// classified, so no load passes the window's end; a search that would need
// the last, partial block gives up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "structural/block_cursor.h"
#include "structural/kernels.h"

namespace objtable::structural {

class WindowBlocks {
 public:
  explicit WindowBlocks(ClassifyBlock classify) noexcept : classify_(classify) {}

  // The window to search, which must not have changed since the last call
  // unless forget() was called in between.
  void over(const char* begin, const char* end) noexcept {
    begin_ = begin;
    wholeBlocks_ = static_cast<std::size_t>(end - begin) / 64;
  }
  // The window's bytes changed (it slid): the block held is stale.
  void forget() noexcept { held_ = NoBlock; }

  // The first byte of kind `Stop` at or after `from` and at or before
  // `limit`, or null when there is none or it lies beyond the whole blocks.
  template <typename Stop>
  const char* find(const char* from, const char* limit) noexcept {
    for (;;) {
      const auto offset = static_cast<std::size_t>(from - begin_);
      const std::size_t block = offset / 64;
      if (block != held_) {
        if (block >= wholeBlocks_) return nullptr;
        classify_(begin_ + block * 64, masks_);
        held_ = block;
      }
      const std::uint64_t hits = Stop::in(masks_) >> (offset % 64);
      if (hits != 0) {
        const char* const at = from + __builtin_ctzll(hits);
        return at <= limit ? at : nullptr;
      }
      from = begin_ + (block + 1) * 64;
      if (from > limit) return nullptr;
    }
  }

 private:
  static constexpr std::size_t NoBlock = ~std::size_t{0};
  ClassifyBlock classify_;
  const char* begin_ = nullptr;
  std::size_t wholeBlocks_ = 0;
  std::size_t held_ = NoBlock;
  BlockMasks masks_{};
};

}  // namespace objtable::structural
