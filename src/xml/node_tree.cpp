// Release of node trees, and the one bounded search for the next tag.
#include <cstring>
#include <new>

#include "xml/xml.h"

namespace objtable {

namespace {

// Shallow trees, which is every real document, are released by plain
// recursion; below this depth a worklist takes over, so a document nested a
// million deep cannot exhaust the stack.
constexpr int RecursionDepth = 200;

// Flattens the subtree into one worklist: each node taken from it hands its
// children over before it is destroyed, so no destructor sees a child.
void releaseByWorklist(XmlNode& node) noexcept {
  std::vector<XmlNode> pending = std::move(node.children);
  node.children.clear();
  while (!pending.empty()) {
    XmlNode last = std::move(pending.back());
    pending.pop_back();
    try {
      for (XmlNode& child : last.children) pending.push_back(std::move(child));
      last.children.clear();
    } catch (const std::bad_alloc&) {
      // No room for a longer worklist: `last` keeps its children and its
      // destructor releases them, recursing only as deep as the limit.
    }
  }
}

void releaseChildren(XmlNode& node, int depth) noexcept {
  if (depth >= RecursionDepth) {
    releaseByWorklist(node);
    return;
  }
  for (XmlNode& child : node.children) releaseChildren(child, depth + 1);
  node.children.clear();  // each child's own list is empty by now
}

}  // namespace

void releaseNode(XmlNode& node) noexcept {
  if (!node.children.empty()) releaseChildren(node, 0);
  node.texts.clear();
  node.attributes.clear();
  node.name.reset();
}

std::uint32_t advanceToNextOpen(std::string_view text, std::uint32_t from) noexcept {
  const std::size_t size = text.size() < UINT32_MAX ? text.size() : UINT32_MAX;
  if (from >= size) return static_cast<std::uint32_t>(size);
  const void* found = std::memchr(text.data() + from, '<', size - from);
  return static_cast<std::uint32_t>(found ? static_cast<const char*>(found) - text.data() : size);
}

}  // namespace objtable
