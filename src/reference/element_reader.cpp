// Elements: start tags with double-quoted attributes, nested elements, text
// runs and end tags. Comments, processing instructions, CDATA, references and
// empty-element tags are not recognised: their bytes are read by the same
// rules as anything else.
#include "reference/readers.h"

namespace objtable {
namespace {

// Entry `index` of `list`: the one a reused node already has there, or a new
// one appended. Lists are filled in order, so `index` is at most the size.
template <typename T>
T& slotAt(std::vector<T>& list, std::size_t index) {
  return index < list.size() ? list[index] : list.emplace_back();
}

// Drops the entries of `list` from `used` on: what a reused node held beyond
// what this element has.
template <typename T>
void keepFirst(std::vector<T>& list, std::size_t used) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(used), list.end());
}

}  // namespace

// From the space that ended the element name to the '>' that closes the tag;
// returns how many attributes were read.
std::size_t ElementReader::readAttributes(std::vector<XmlAttribute>& attributes) {
  TextCursor& cursor = *cursor_;
  std::size_t used = 0;
  for (;;) {
    if (grammar::isWhitespace(cursor.current())) {
      cursor.step();
      if (cursor.current() == '>') return used;
      continue;
    }
    // The name runs to the next '=' and may hold spaces; the byte after the
    // '=' is taken to be the opening quote and is not checked.
    XmlAttribute& attribute = slotAt(attributes, used++);
    cursor.tokenUntil('=', attribute.name);
    cursor.step(2);
    cursor.tokenUntil('"', attribute.value);
    cursor.step();
    if (cursor.current() == '>') return used;
  }
}

// At a '<' that opens an element; reads its start tag into `element` and
// leaves the cursor just past the tag's '>'.
void ElementReader::readStartTag(XmlNode& element) {
  TextCursor& cursor = *cursor_;
  const std::uint64_t tagAt = cursor.position();
  cursor.pin(DocumentText::TagPin);
  cursor.step();
  if (cursor.current() == '/' || cursor.current() == '?') throw FormatError{DocumentFault::UnexpectedTag, tagAt};
  // Only a space ends the name: tabs, line breaks, '/' and '=' belong to it.
  if (!element.name) element.name.emplace();
  cursor.tokenUntilEither('>', ' ', *element.name);
  const std::size_t attributes = cursor.current() == ' ' ? readAttributes(element.attributes) : 0;
  keepFirst(element.attributes, attributes);
  cursor.step();
}

// At the "</" of `name`'s end tag; leaves the cursor just past its '>'. The
// tag must spell the name exactly, byte for byte (the name holds no '>', so
// this is the same as comparing everything up to the next '>'). One cut off
// by the end of the text is accepted as far as it goes.
void ElementReader::readEndTag(std::string_view name) {
  TextCursor& cursor = *cursor_;
  const FormatError mismatch{DocumentFault::EndTagMismatch, cursor.position()};
  cursor.pin(DocumentText::TagPin);
  cursor.step(2);
  if (!cursor.skipMatching(name)) throw mismatch;
  if (cursor.atEnd()) return;
  if (cursor.current() != '>') throw mismatch;
  cursor.step();
}

bool ElementReader::read(XmlNode& element) {
  TextCursor& cursor = *cursor_;
  cursor.advanceToNextOpen();
  if (cursor.atEnd()) return false;

  // Each element is read where it stays, in its parent's list, reusing the
  // node that stood there. The path's pointers stay valid because a list
  // only grows while none of its entries is open.
  element.kind = NodeKind::Element;
  readStartTag(element);
  path_.clear();
  path_.push_back({&element, 0, 0});
  // Whitespace right after a start tag or a child element is layout, not text.
  cursor.skipWhitespace();
  element.contentAt = cursor.position();
  for (;;) {
    OpenElement& open = path_.back();
    const bool textEnded = cursor.atEnd();
    if (!textEnded && cursor.current() != '<') {
      // A text run keeps its inner and trailing whitespace; one that meets no
      // further '<' was cut off.
      slotAt(open.node->textOffsets, open.texts) = cursor.position();
      cursor.tokenUntil('<', slotAt(open.node->texts, open.texts++));
    } else if (textEnded || cursor.startsWith("</")) {
      // The end of the text closes every open element, as if its end tag
      // had been read.
      if (!textEnded) readEndTag(*open.node->name);
      keepFirst(open.node->children, open.children);
      keepFirst(open.node->texts, open.texts);
      keepFirst(open.node->textOffsets, open.texts);
      path_.pop_back();
      if (path_.empty()) return true;
      cursor.skipWhitespace();
    } else {
      XmlNode& child = slotAt(open.node->children, open.children++);
      child.kind = NodeKind::Element;
      readStartTag(child);
      path_.push_back({&child, 0, 0});
      cursor.skipWhitespace();
      child.contentAt = cursor.position();
    }
  }
}

bool parseElement(TextCursor& cursor, XmlNode& element) { return ElementReader(cursor).read(element); }

std::optional<XmlNode> parseElement(TextCursor& cursor) {
  XmlNode element;
  if (!parseElement(cursor, element)) return std::nullopt;
  return element;
}

}  // namespace objtable
