// Container header: owns the 52-byte layout, its constants and its checks.
//
// A container is three tagged blocks (magic, version byte, fields) followed by
// the sizes and one zlib stream. All integers are 32-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/byte_order.h"  // loadLittleEndian32, for the fields
#include "objtable/faults.h"

namespace objtable {

// Header layout, in file order. The three uninterpreted fields (offsets 4, 28
// and 48) are never decoded.
namespace ContainerHeader {
inline constexpr std::size_t Size = 52;
inline constexpr std::string_view FirstMagic = "QZF";
inline constexpr std::string_view SecondMagic = "QZH";
inline constexpr std::string_view ThirdMagic = "QZf";
inline constexpr std::uint8_t BlockVersion = 2;
inline constexpr std::uint32_t SecondBlockValues[3] = {8, 3, 1};
inline constexpr std::uint32_t FormatMagic = 0x0637F2BD;
// The section length covers the compressed size, the inflated size and the
// uninterpreted field at 48, then the payload.
inline constexpr std::uint32_t SectionOverhead = 12;

inline constexpr std::size_t FirstMagicAt = 0;
inline constexpr std::size_t FirstVersionAt = 3;
inline constexpr std::size_t SecondMagicAt = 8;
inline constexpr std::size_t SecondVersionAt = 11;
inline constexpr std::size_t SecondValuesAt = 12;  // three 32-bit values
inline constexpr std::size_t ThirdMagicAt = 24;
inline constexpr std::size_t ThirdVersionAt = 27;
inline constexpr std::size_t FormatMagicAt = 32;
inline constexpr std::size_t SectionLengthAt = 36;
inline constexpr std::size_t CompressedSizeAt = 40;
inline constexpr std::size_t InflatedSizeAt = 44;
}  // namespace ContainerHeader

struct HeaderVerdict {
  HeaderCheck failed = HeaderCheck::Passed;
  std::uint32_t compressedSize = 0;
  std::uint32_t inflatedSize = 0;
};

// Runs the checks on the bytes the file supplied of the header (at most
// Size; fewer when the file is shorter): a field the file did not supply
// fails its check.
HeaderVerdict checkHeader(std::span<const unsigned char> supplied) noexcept;

}  // namespace objtable
