// Base: owns how 32-bit integers are laid out in bytes, the one decoder and
// encoder of each order: little-endian (the container header's fields, a
// pickled table's lengths) and big-endian (the zlib stream's Adler-32).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace objtable {
namespace byte_order {

// Byte i of a 32-bit integer holds the bits from this shift up.
constexpr unsigned shiftOf(std::size_t i, bool bigEndian) noexcept {
  return static_cast<unsigned>(8 * (bigEndian ? 3 - i : i));
}

template <bool BigEndian, typename Byte>
constexpr std::uint32_t load32(std::span<const Byte, 4> bytes) noexcept {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << shiftOf(i, BigEndian);
  }
  return value;
}

}  // namespace byte_order

// The integer in four bytes, least significant first.
constexpr std::uint32_t loadLittleEndian32(std::span<const unsigned char, 4> bytes) noexcept {
  return byte_order::load32<false>(bytes);
}
constexpr std::uint32_t loadLittleEndian32(std::span<const char, 4> bytes) noexcept {
  return byte_order::load32<false>(bytes);
}

// The integer in four bytes, most significant first.
constexpr std::uint32_t loadBigEndian32(std::span<const unsigned char, 4> bytes) noexcept {
  return byte_order::load32<true>(bytes);
}

// The four bytes of `value`, least significant first.
constexpr std::array<char, 4> littleEndian32(std::uint32_t value) noexcept {
  std::array<char, 4> bytes{};
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> byte_order::shiftOf(i, false)) & 0xFF);
  return bytes;
}

}  // namespace objtable
