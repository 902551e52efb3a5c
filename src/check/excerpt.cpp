/*
 * Renders the start of a line for a finding's display, one character at a time: a well-formed
 * UTF-8 sequence is copied whole, and each escaped byte counts as one character toward
 * ExcerptCharacters.
 */
#include "check/excerpt.h"

#include "document/text_position.h"

namespace objtable::check {

std::string excerptOf(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\n') {
    // Checked before taking another character, so "..." is added only when the line holds more
    // than the limit.
    if (characters == ExcerptCharacters) return out + "...";
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = detail::utf8SequenceLength(text.substr(i));
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F || length == 0) {
      out += "\\x";
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    } else {
      out.append(text.substr(i, length));
      i += length;
      ++characters;
      continue;
    }
    ++i;
    ++characters;
  }
  return out;
}

}  // namespace objtable::check
