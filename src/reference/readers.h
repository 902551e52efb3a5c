// Reference reader: owns the two readers that build nodes from the text,
// `parseDeclaration` and `parseElement`, for the small XML subset the
// documents use: a declaration, elements, double-quoted attributes, text. A
// malformed document raises `FormatError`.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "reference/node_tree.h"
#include "reference/text_cursor.h"

namespace objtable {

// Reads the XML declaration: from the cursor, the first '<' must start
// "<?xml". Returns nothing when it does not (the cursor is left on that '<',
// or at the end of the text when there is none). On success the cursor stands
// two bytes past the declaration's closing '?'.
std::optional<XmlNode> parseDeclaration(TextCursor& cursor);

// Reads elements one after another from one cursor. It keeps the path of
// open elements (an explicit stack, so that nesting depth costs heap, not
// call stack) and reuses it from one element to the next.
class ElementReader {
 public:
  explicit ElementReader(TextCursor& cursor) noexcept : cursor_(&cursor) {}

  // Reads the element that starts at the first '<' from the cursor, with
  // everything nested in it, into `element`, and leaves the cursor just
  // after its end tag. Whatever the node held is replaced; its strings and
  // lists are reused where they have room, so that reading one similar
  // element after another allocates nothing. Returns false, node unchanged,
  // when no '<' is left. After a FormatError the node is valid but its
  // contents are unspecified.
  bool read(XmlNode& element);

 private:
  // An element whose end tag is still to come, with how many children and
  // texts it has so far.
  struct OpenElement {
    XmlNode* node;
    std::size_t children;
    std::size_t texts;
  };
  void readStartTag(XmlNode& element);
  std::size_t readAttributes(std::vector<XmlAttribute>& attributes);
  void readEndTag(std::string_view name);

  TextCursor* cursor_;
  std::vector<OpenElement> path_;
};

// One element, as ElementReader::read, into a new node. Returns nothing when
// no '<' is left.
std::optional<XmlNode> parseElement(TextCursor& cursor);
bool parseElement(TextCursor& cursor, XmlNode& element);

}  // namespace objtable
