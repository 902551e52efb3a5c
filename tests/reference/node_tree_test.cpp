/*
 * Checks the node tree that the element reader builds. readElement parses one element through a
 * CursorOver at the default window, and trees are compared in testing::describe's compact form,
 * name(attributes){texts}[children]. The tests cover names and values that are empty but present,
 * releaseNode emptying a deep tree (including a second call), parsing into a node that already
 * holds a tree, and moves.
 */
#include <gtest/gtest.h>

#include <string>

#include "describe.h"
#include "reader_cases.h"
#include "reference/readers.h"

namespace objtable {
namespace {

using testing::CursorOver;

// EXPECT_TRUE records a failed parse without leaving the helper, because gtest allows ASSERT_TRUE
// only in functions that return void.
XmlNode readElement(const std::string& text) {
  CursorOver cursor(text);
  auto element = parseElement(*cursor);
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
  // Both elements have empty names: the outer `<>` and the child `< x="">`, whose name ends at the
  // space. The attribute's value is an empty string, not a missing one.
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
  // The long value and text are stored on the heap, where the sanitizers see each release. `<h/>`
  // is not self-closing here: it names an element "h/" that `</h/>` closes, as the expected `h/`
  // shows.
  XmlNode root = readElement(
      "<r a=\"a long attribute value past any small-string buffer\">"
      "<c1 b=\"2\">one<g>a text that is longer than a small string</g>two</c1><c2><g2><h/></h/></g2></c2></r>");
  EXPECT_EQ(testing::describe(root),
            "r(a=\"a long attribute value past any small-string buffer\")"
            "[c1(b=\"2\"){\"one\",\"two\"}[g{\"a text that is longer than a small string\"}],c2[g2[h/]]]");
  releaseNode(root);
  EXPECT_EQ(root.kind, NodeKind::Element);
  EXPECT_FALSE(root.name);
  EXPECT_TRUE(root.attributes.empty());
  EXPECT_TRUE(root.children.empty());
  EXPECT_TRUE(root.texts.empty());
  releaseNode(root);  // releasing an empty node again is harmless
}

// Reading into a node that already holds a tree leaves exactly the new
// element: nothing of the old one shows through, whether the new tree is
// smaller or larger at any level.
TEST(NodeTree, ReadingIntoAUsedNodeReplacesItsTree) {
  const std::string texts[] = {
      "<big a=\"1\" b=\"2\" c=\"3\">t1<x k=\"v\">x1<y>deep</y>x2</x>t2<z></z>t3<w><v></v></w></big>",
      "<small><x>only</x></small>",
      "<mid q=\"a value longer than any small-string buffer\">a text longer than any small-string buffer<x/>"
      "</x/><x k=\"w\"><y></y><y>two</y></x></mid>",
      "<bare></bare>",
      "<big a=\"1\" b=\"2\" c=\"3\">t1<x k=\"v\">x1<y>deep</y>x2</x>t2<z></z>t3<w><v></v></w></big>",
  };
  // Starting the node as a Declaration shows that each read also resets the kind to Element.
  XmlNode reused(NodeKind::Declaration);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    CursorOver cursor(text);
    ASSERT_TRUE(parseElement(*cursor, reused));
    EXPECT_EQ(cursor->position(), text.size());
    EXPECT_EQ(reused.kind, NodeKind::Element);
    CursorOver fresh(text);
    // Each result must equal a fresh parse of the same text. The list goes large, small, mid,
    // bare, then large again, so any leftover attribute, text or child would show in the
    // description.
    EXPECT_EQ(testing::describe(reused), testing::describe(*parseElement(*fresh)));
  }
  // A failed read leaves the node as the last successful read made it, here the second `<big>`
  // tree.
  CursorOver cursor("no tag");
  EXPECT_FALSE(parseElement(*cursor, reused));
  EXPECT_EQ(testing::describe(reused),
            "big(a=\"1\" b=\"2\" c=\"3\"){\"t1\",\"t2\",\"t3\"}[x(k=\"v\"){\"x1\",\"x2\"}[y{\"deep\"}],z,w[v]]");
}

TEST(NodeTree, MovedNodesKeepTheirSubtree) {
  XmlNode first = readElement("<a><b>t</b></a>");
  XmlNode second = std::move(first);
  EXPECT_EQ(testing::describe(second), "a[b{\"t\"}]");
  XmlNode third(NodeKind::Element);
  third = std::move(second);
  EXPECT_EQ(testing::describe(third), "a[b{\"t\"}]");
}

}  // namespace
}  // namespace objtable
