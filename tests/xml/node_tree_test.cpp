/*
 * Tests of the element tree that parseElement builds. An empty element keeps its name with empty
 * lists, and empty names and values still count as present. releaseNode empties a nested tree and
 * may be called twice. The tree's lists and strings use the memory resource the parser was given,
 * and moves carry the subtree along. advanceToNextOpen stops at the next '<' or at the text's end.
 */
#include <gtest/gtest.h>

#include <memory_resource>
#include <string>

#include "describe.h"
#include "xml/xml.h"

namespace objtable {
namespace {

// Parses from cursor 0 and moves the node out of the returned optional. Every caller passes
// well-formed text.
XmlNode readElement(const std::string& text) {
  std::uint32_t cursor = 0;
  auto element = parseElement(text, cursor);
  EXPECT_TRUE(element);
  return std::move(*element);
}

TEST(NodeTree, AnElementWithNothingHasEmptyLists) {
  const XmlNode element = readElement("<a></a>");
  EXPECT_EQ(element.kind, NodeKind::Element);
  ASSERT_TRUE(element.name);
  EXPECT_EQ(*element.name, "a");
  EXPECT_TRUE(element.attributes.empty());
  EXPECT_TRUE(element.children.empty());
  EXPECT_TRUE(element.texts.empty());
}

TEST(NodeTree, NamesAndValuesMayBeEmptyButPresent) {
  // The outer element and its child both have empty names. The child's attribute x has an empty
  // value. A set but empty name is distinct from no name.
  const XmlNode element = readElement("<>< x=\"\"></></>");
  ASSERT_TRUE(element.name);
  EXPECT_EQ(*element.name, "");
  ASSERT_EQ(element.children.size(), 1u);
  ASSERT_EQ(element.children[0].attributes.size(), 1u);
  EXPECT_EQ(element.children[0].attributes[0].name, "x");
  EXPECT_EQ(element.children[0].attributes[0].value, "");
}

// Run under the sanitizers, this also shows that every string and list
// below is released exactly once.
TEST(NodeTree, ReleaseEmptiesAThreeLevelTree) {
  // The attribute value and the text inside g are longer than a small-string buffer, so they own
  // heap storage the sanitizers can track.
  XmlNode root = readElement(
      "<r a=\"a long attribute value past any small-string buffer\">"
      "<c1 b=\"2\">one<g>a text that is longer than a small string</g>two</c1><c2><g2><h/></h/></g2></c2></r>");
  // The texts "one" and "two" are collected on c1 apart from its child g.
  EXPECT_EQ(testing::describe(root),
            "r(a=\"a long attribute value past any small-string buffer\")"
            "[c1(b=\"2\"){\"one\",\"two\"}[g{\"a text that is longer than a small string\"}],c2[g2[h/]]]");
  releaseNode(root);
  // After release, the kind stays Element while the name and every list are emptied.
  EXPECT_EQ(root.kind, NodeKind::Element);
  EXPECT_FALSE(root.name);
  EXPECT_TRUE(root.attributes.empty());
  EXPECT_TRUE(root.children.empty());
  EXPECT_TRUE(root.texts.empty());
  releaseNode(root);  // releasing an empty node again is harmless
}

// Each level is checked against the arena: the children vector, a child's text list, one text
// string and an attribute value.
TEST(NodeTree, TreesLiveInTheResourceTheyWereReadWith) {
  std::pmr::monotonic_buffer_resource arena;
  const std::string text = "<a x=\"a value that does not fit a small string\"><b>and a text that does not either</b></a>";
  std::uint32_t cursor = 0;
  auto element = parseElement(text, cursor, &arena);
  ASSERT_TRUE(element);
  EXPECT_EQ(element->children.get_allocator().resource(), &arena);
  EXPECT_EQ(element->children[0].texts.get_allocator().resource(), &arena);
  EXPECT_EQ(element->children[0].texts[0].get_allocator().resource(), &arena);
  EXPECT_EQ(element->attributes[0].value.get_allocator().resource(), &arena);
}

TEST(NodeTree, MovedNodesKeepTheirSubtree) {
  XmlNode first = readElement("<a><b>t</b></a>");
  XmlNode second = std::move(first);
  EXPECT_EQ(testing::describe(second), "a[b{\"t\"}]");
  // third starts as an empty Element, and move assignment replaces it with the whole subtree.
  XmlNode third(NodeKind::Element);
  third = std::move(second);
  EXPECT_EQ(testing::describe(third), "a[b{\"t\"}]");
}

// In "ab<cd<", a search from 0 finds '<' at 2, and from 2 it stays at 2. From 3 it finds 5. From 6
// or 100 it returns the size, 6. On the 5-character view, the '<' at 5 is out of view, so a search
// from 3 gives the view's size, 5.
TEST(NodeTree, AdvanceToNextOpenIsBounded) {
  const std::string text = "ab<cd<";
  EXPECT_EQ(advanceToNextOpen(text, 0), 2u);
  EXPECT_EQ(advanceToNextOpen(text, 2), 2u);
  EXPECT_EQ(advanceToNextOpen(text, 3), 5u);
  EXPECT_EQ(advanceToNextOpen(text, 6), 6u);
  EXPECT_EQ(advanceToNextOpen(text, 100), 6u);
  EXPECT_EQ(advanceToNextOpen(std::string_view(text).substr(0, 5), 3), 5u);
}

}  // namespace
}  // namespace objtable
