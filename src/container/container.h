// Container reader: owns the container's 52-byte header layout, its checks,
// and the inflation of the zlib payload into the document text.
//
// A container is three tagged blocks (magic, version byte, fields) followed by
// the sizes and one zlib stream. All integers are 32-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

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

// Frees the document buffer, which may come from the allocator or from a
// mapping of its own (see the reader).
struct DocumentBufferRelease {
  std::size_t mappedBytes = 0;  // 0: allocated with the array allocator
  void operator()(char* bytes) const noexcept;
};
using DocumentBuffer = std::unique_ptr<char[], DocumentBufferRelease>;

// The inflated document: not NUL-terminated; only `length` bytes are valid.
struct DocumentText {
  DocumentBuffer bytes;
  std::uint32_t capacity = 0;  // the header's inflated size
  std::uint32_t length = 0;    // what inflation produced

  std::string_view text() const noexcept { return {bytes.get(), length}; }
};

// Reads the container from `file`, positioned at its start. Returns the
// inflated document, or nothing when the header fails a check or the payload
// does not inflate. Does not close the file. May throw std::bad_alloc.
std::optional<DocumentText> readContainerPayload(std::FILE* file);

}  // namespace objtable
