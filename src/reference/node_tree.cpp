// Release of node trees.
#include <new>

#include "reference/node_tree.h"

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

}  // namespace objtable
