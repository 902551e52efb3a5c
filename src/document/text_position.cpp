/*
 * Works out the line and column of a byte offset over text held whole: textPositionAt walks up to
 * the offset, a line feed starting a new line and each character adding a column, with
 * utf8SequenceLength deciding how many bytes make one character.
 */
#include "document/text_position.h"

namespace objtable::detail {

std::size_t utf8SequenceLength(std::string_view bytes) noexcept {
  if (bytes.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // Leads 0x80 to 0xC1 and 0xF5 and above begin no sequence and fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of `bytes` counts as none.
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

TextPosition textPositionAt(std::string_view text, std::uint64_t offset) noexcept {
  const std::size_t end = offset < text.size() ? static_cast<std::size_t>(offset) : text.size();
  TextPosition position;
  std::size_t i = 0;
  while (i < end) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
      ++i;
      continue;
    }
    // A byte beginning no sequence is one column on its own: "\xC3\xA9" is one column, "\xC3x"
    // two.
    const std::size_t length = utf8SequenceLength(text.substr(i));
    ++position.column;
    i += length == 0 ? 1 : length;
  }
  return position;
}

}  // namespace objtable::detail
