// Release of node trees, and the one bounded search for the next tag.
#include <cstring>
#include <new>

#include "xml/xml.h"

namespace objtable {

void releaseNode(XmlNode& node) noexcept {
  if (!node.children.empty()) {
    // Flatten the subtree into one worklist instead of recursing: each node
    // taken from it hands its children over before it is destroyed, so no
    // destructor below ever sees a child of its own.
    std::pmr::vector<XmlNode> pending = std::move(node.children);
    node.children.clear();
    while (!pending.empty()) {
      XmlNode last = std::move(pending.back());
      pending.pop_back();
      try {
        for (XmlNode& child : last.children) pending.push_back(std::move(child));
        last.children.clear();
      } catch (const std::bad_alloc&) {
        // No room for the worklist: this subtree is released by recursion.
      }
    }
  }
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
