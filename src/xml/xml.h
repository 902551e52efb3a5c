// Document reader: owns the node tree (`XmlNode`, `XmlAttribute`, `NodeKind`,
// `releaseNode`) and the two readers that build it from the document text,
// `parseDeclaration` and `parseElement`, for the small XML subset the
// documents use: a declaration, elements, double-quoted attributes, text.
//
// The readers take the whole text and a cursor into it and never look past
// the text's end. A malformed document raises `FormatError`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace objtable {

// Thrown as a plain integer, not an exception class: the driver uses the
// caught value as the exit status.
inline constexpr int FormatError = -1;

// The longest element name, attribute name, attribute value or text run that
// the readers accept. It bounds what one token can cost, and the documents
// never need more.
inline constexpr std::uint32_t ScanLimit = 4096;

enum class NodeKind : std::int32_t { Declaration = 1, Element = 2 };

struct XmlNode;

// Releases everything below `node` (its name, attributes, children and texts),
// leaving an empty node of the same kind. Past a small depth it switches from
// recursion to an explicit worklist, so a tree a million levels deep is
// released without exhausting the stack.
void releaseNode(XmlNode& node) noexcept;

// Strings hold the document's bytes unchanged (NUL bytes included); users of
// a value read it only up to its first NUL.
struct XmlAttribute {
  std::string name;
  std::string value;
};

// One record for both the declaration and an element with all it contains.
// A list's size is its count; an empty list is an absent one.
struct XmlNode {
  std::optional<std::string> name;  // absent for the declaration
  std::vector<XmlAttribute> attributes;
  NodeKind kind = NodeKind::Element;
  std::vector<XmlNode> children;
  std::vector<std::string> texts;  // text runs in document order

  explicit XmlNode(NodeKind nodeKind = NodeKind::Element) : kind(nodeKind) {}
  XmlNode(XmlNode&&) noexcept = default;
  XmlNode& operator=(XmlNode&&) noexcept = default;
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  // Releases the subtree without recursing as deep as the document nests.
  ~XmlNode() { releaseNode(*this); }
};

// Position of the first '<' at or after `from`, or text.size() when none is
// left. The one way every reader and the export move to the next tag.
std::uint32_t advanceToNextOpen(std::string_view text, std::uint32_t from) noexcept;

// Reads the XML declaration: from the cursor, the first '<' must start
// "<?xml". Returns nothing when it does not (the cursor is left on that '<',
// or at the end of the text when there is none). On success the cursor stands
// two bytes past the declaration's closing '?'.
std::optional<XmlNode> parseDeclaration(std::string_view text, std::uint32_t& cursor);

// Reads the element that starts at the first '<' from the cursor, with
// everything nested in it, and leaves the cursor just after its end tag.
// Returns nothing, cursor unchanged, when no '<' is left.
std::optional<XmlNode> parseElement(std::string_view text, std::uint32_t& cursor);

// The same, read into `element` instead of a new node: whatever the node held
// is replaced, and its strings and lists are reused where they have room, so
// that reading one similar element after another allocates nothing. Returns
// false, cursor and node unchanged, when no '<' is left. After a FormatError
// the node is valid but its contents are unspecified.
bool parseElement(std::string_view text, std::uint32_t& cursor, XmlNode& element);

}  // namespace objtable
