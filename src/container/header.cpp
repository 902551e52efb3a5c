// The header's checks, one line each, in file order.
#include "container/header.h"

#include <cstring>

namespace objtable {

namespace H = ContainerHeader;

// Runs the checks in file order and returns the first that fails, so later fields are never looked
// at. For example, a 30-byte supply passes every check through ThirdVersion at offset 27, then
// fails FormatMagic because has(32, 4) is false. Only a full pass carries the two sizes.
HeaderVerdict checkHeader(std::span<const unsigned char> supplied) noexcept {
  // Tests at + n <= size by subtracting, so a huge `at` cannot wrap the sum. With a 52-byte
  // supply, has(48, 4) is true and has(49, 4) is false.
  const auto has = [&](std::size_t at, std::size_t n) { return supplied.size() >= n && supplied.size() - n >= at; };
  const auto magicAt = [&](std::size_t at, std::string_view magic) {
    return has(at, magic.size()) && std::memcmp(supplied.data() + at, magic.data(), magic.size()) == 0;
  };
  const auto byteIs = [&](std::size_t at, std::uint8_t value) { return has(at, 1) && supplied[at] == value; };
  // Reads with no bounds check of its own, so every call must follow a `has` that covers its four
  // bytes.
  const auto u32At = [&](std::size_t at) { return loadLittleEndian32(supplied.subspan(at).first<4>()); };
  const auto u32Is = [&](std::size_t at, std::uint32_t value) { return has(at, 4) && u32At(at) == value; };
  const auto fail = [](HeaderCheck check) { return HeaderVerdict{check}; };

  if (!magicAt(H::FirstMagicAt, H::FirstMagic)) return fail(HeaderCheck::FirstMagic);
  if (!byteIs(H::FirstVersionAt, H::BlockVersion)) return fail(HeaderCheck::FirstVersion);
  if (!magicAt(H::SecondMagicAt, H::SecondMagic)) return fail(HeaderCheck::SecondMagic);
  if (!byteIs(H::SecondVersionAt, H::BlockVersion)) return fail(HeaderCheck::SecondVersion);
  if (!u32Is(H::SecondValuesAt + 0, H::SecondBlockValues[0])) return fail(HeaderCheck::SecondBlockFirstValue);
  if (!u32Is(H::SecondValuesAt + 4, H::SecondBlockValues[1])) return fail(HeaderCheck::SecondBlockSecondValue);
  if (!u32Is(H::SecondValuesAt + 8, H::SecondBlockValues[2])) return fail(HeaderCheck::SecondBlockThirdValue);
  if (!magicAt(H::ThirdMagicAt, H::ThirdMagic)) return fail(HeaderCheck::ThirdMagic);
  if (!byteIs(H::ThirdVersionAt, H::BlockVersion)) return fail(HeaderCheck::ThirdVersion);
  if (!u32Is(H::FormatMagicAt, H::FormatMagic)) return fail(HeaderCheck::FormatMagic);
  // In 64 bits, so that a compressed size near 4 GiB cannot wrap the sum.
  if (!has(H::SectionLengthAt, 8) ||
      std::uint64_t{u32At(H::SectionLengthAt)} < std::uint64_t{u32At(H::CompressedSizeAt)} + H::SectionOverhead) {
    return fail(HeaderCheck::SectionLength);
  }
  // The inflated size at 44 and the field at 48 have no check of their own. For example, a 44-byte
  // supply passes every check above and stops here.
  if (supplied.size() < H::Size) return fail(HeaderCheck::HeaderCutShort);
  // At this point at least 52 bytes are present, so both reads are within the supply.
  return HeaderVerdict{HeaderCheck::Passed, u32At(H::CompressedSizeAt), u32At(H::InflatedSizeAt)};
}

}  // namespace objtable
