// Structural reader: owns the index of one window, built once per window
// from the block kernels: where each '<' and each '>' lies, in order (the
// compact position arrays a reader walks instead of scanning), and one bit
// per byte for space, '=' and '"'. Positions count from the window's first
// byte; every search stops at a bound the caller gives, never past the
// window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "structural/kernels.h"

namespace objtable::structural {

class WindowIndex {
 public:
  // Indexes the `size` bytes at `begin`. A window too large for 32-bit
  // positions is left unusable.
  void build(const char* begin, std::size_t size, ClassifyBlock classify);
  void drop() noexcept { built_ = false; }
  bool built() const noexcept { return built_; }
  // Whether the reader may walk it: 32-bit positions and no NUL byte, so
  // that no value needs cutting.
  bool usable() const noexcept { return usable_; }

  // The positions of '<' and of '>', each array ending with the window's
  // size as a sentinel.
  const std::uint32_t* opens() const noexcept { return opens_.data(); }
  const std::uint32_t* closes() const noexcept { return closes_.data(); }

  // The first space, '=' or '"' at or after `from`, or `to` if there is
  // none before it (from <= to <= the window's size).
  std::uint32_t nextSpace(std::uint32_t from, std::uint32_t to) const noexcept { return next(spaces_, from, to); }
  std::uint32_t nextEquals(std::uint32_t from, std::uint32_t to) const noexcept { return next(equals_, from, to); }
  std::uint32_t nextQuote(std::uint32_t from, std::uint32_t to) const noexcept { return next(quotes_, from, to); }

 private:
  static std::uint32_t next(const std::vector<std::uint64_t>& bits, std::uint32_t from, std::uint32_t to) noexcept {
    std::size_t word = from >> 6;
    std::uint64_t hits = bits[word] >> (from & 63);
    std::uint32_t at = from;
    while (hits == 0) {
      ++word;
      at = static_cast<std::uint32_t>(word << 6);
      if (at >= to) return to;
      hits = bits[word];
    }
    at += static_cast<std::uint32_t>(__builtin_ctzll(hits));
    return at < to ? at : to;
  }

  bool built_ = false;
  bool usable_ = false;
  std::vector<std::uint32_t> opens_;
  std::vector<std::uint32_t> closes_;
  std::vector<std::uint64_t> spaces_;
  std::vector<std::uint64_t> equals_;
  std::vector<std::uint64_t> quotes_;
};

}  // namespace objtable::structural
