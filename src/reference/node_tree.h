// Reference reader: owns the node tree (`XmlNode`, `XmlAttribute`, `NodeKind`,
// `releaseNode`) that the readers build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace objtable {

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
  std::vector<std::uint64_t> textOffsets;  // where each run begins in the document
  std::uint64_t contentAt = 0;             // just past the whitespace after the start tag

  explicit XmlNode(NodeKind nodeKind = NodeKind::Element) : kind(nodeKind) {}
  XmlNode(XmlNode&&) noexcept = default;
  XmlNode& operator=(XmlNode&&) noexcept = default;
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  // Releases the subtree without recursing as deep as the document nests.
  ~XmlNode() { releaseNode(*this); }
};

}  // namespace objtable
