// Document text: where a byte offset of a document stands in lines and
// columns, worked out over text held whole. The definition the counter kept
// on the way through a document (position_counter.h) must agree with.
#pragma once

#include <cstdint>
#include <string_view>

namespace objtable::detail {

struct TextPosition {
  std::uint64_t line = 1;    // 1 + the line feeds before the offset
  std::uint64_t column = 1;  // 1 + the characters since the last of them
};

// The characters counted for a column are those that begin before
// `offset` (an offset past the text's end counts as its end): a
// well-formed UTF-8 sequence (shortest form, no surrogate, at most
// U+10FFFF) is one, judged on all of its bytes even where it runs past the
// offset; each other byte is one.
TextPosition textPositionAt(std::string_view text, std::uint64_t offset) noexcept;

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or
// 0 where none begins there.
std::size_t utf8SequenceLength(std::string_view bytes) noexcept;

}  // namespace objtable::detail
