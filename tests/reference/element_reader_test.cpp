/*
 * Exercises parseElement through the shared case table: each text is read, the node rendered by
 * describe and compared along with the cursor's end position, unless the case expects Fails or
 * Nothing. The groups cover content and whitespace trimming, attributes, end-tag matching, text
 * cut short either failing or closing open elements, the per-token length limit, and a
 * million-deep nesting that must be parsed, released and destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "reader_cases.h"
#include "reference/readers.h"

namespace objtable {
namespace {

using namespace std::string_literals;
using testing::Fails;
using testing::Nothing;
using Case = testing::ReaderCase;

using testing::CursorOver;

// Adapts parseElement to the reader signature testing::check takes; check and read below both go
// through it.
std::optional<XmlNode> readElement(TextCursor& cursor) { return parseElement(cursor); }
void check(const Case& c) { testing::check(readElement, c); }
// Keeps only the description half of testing::outcome, with the cursor started at the given
// offset, so the result compares directly with Fails.
std::string read(const std::string& text, std::uint32_t cursor) {
  return testing::outcome(readElement, text, cursor).first;
}

TEST(ElementReader, ContentTextAndChildren) {
  // A second number gives the starting cursor: "reading starts at the cursor" begins at 7 on '<b>'
  // and ends at 15, the text's end.
  const Case cases[] = {
      {"single text run", "<a>hello</a>", R"(a{"hello"})", 12},
      {"leading whitespace dropped, trailing kept", "<a> \n\t\r hi  there \n</a>", R"(a{"hi  there \n"})", 23},
      {"children on their own lines leave no text", "<a>\n  <b>1</b>\n  <c>2</c>\n</a>", R"(a[b{"1"},c{"2"}])", 30},
      {"text, child, text", "<a>x <b>y</b> z</a>", R"(a{"x ","z"}[b{"y"}])", 19},
      {"whitespace after a child is dropped", "<a><b></b>\n\tz</a>", R"(a{"z"}[b])", 17},
      {"no content", "<a></a>", "a", 7},
      {"deeper nesting", "<a><b><c>t</c></b><d/></d/></a>", R"(a[b[c{"t"}],d/])", 31},
      {"references stay as written", "<a>&amp;&lt;&#x41;</a>", R"(a{"&amp;&lt;&#x41;"})", 22},
      {"bytes before the first tag are skipped", "junk\n<a>t</a>", R"(a{"t"})", 13},
      {"cursor stops after the end tag", "<a>t</a>\n<b></b>", R"(a{"t"})", 8},
      {"reading starts at the cursor", "<a></a><b>t</b>", R"(b{"t"})", 15, 7},
      // Nothing left: the search for a '<' has gone through to the end.
      {"no tag left", "  only text", Nothing, 11},
      {"no tag after the cursor", "<a></a>  ", Nothing, 9, 7},
      {"empty text", "", Nothing, 0},
      {"empty name", "<></>", R"()", 5},
      {"NUL bytes are ordinary bytes", "<a\0b>x\0y</a\0b>"s, R"(a\x00b{"x\x00y"})", 14},
      {"UTF-8 kept", "<a>Zoë ☃</a>", R"(a{"Zo\xC3\xAB \xE2\x98\x83"})", 15},
      {"slash before > belongs to the name", "<a/>t</a/>", R"(a/{"t"})", 10},
      {"a comment is read as an element", "<a><!--c--></!--c--></a>", R"(a[!--c--])", 24},
      {"CDATA is read as a start tag", "<a><![CDATA[x]]></a>", Fails},
  };
  for (const Case& c : cases) check(c);
}

TEST(ElementReader, Attributes) {
  // After the separating whitespace an attribute name takes every byte up to '=', which is how a
  // space, a slash or '>' lands inside a name.
  const Case cases[] = {
      {"two attributes", R"(<a x="1" y="two">t</a>)", R"(a(x="1" y="two"){"t"})", 22},
      {"empty value", R"(<a x="">)", R"(a(x=""))", 8},
      {"line breaks and < inside a value", "<a v=\"l1\nl2<b>\"></a>", R"(a(v="l1\nl2<b>"))", 20},
      {"opening quote is not checked", R"(<a x='1" y="2"></a>)", R"(a(x="1" y="2"))", 19},
      {"attribute right after a closing quote", R"(<a x="1"y="2"></a>)", R"(a(x="1" y="2"))", 18},
      {"space before = belongs to the name", R"(<a x ="1"></a>)", R"(a(x ="1"))", 14},
      {"any whitespace separates attributes", "<a x=\"1\"\n\ty=\"2\"\r\n ></a>", R"(a(x="1" y="2"))", 23},
      {"whitespace before > only", "<a  \t></a>", R"(a)", 10},
      {"tab does not end the name", "<a\tb=\"1\">t</a\tb=\"1\">", R"(a\tb=\"1\"{"t"})", 20},
      {"self-closing slash starts an attribute name", R"(<a x="1"/>="2"></a>)", R"(a(x="1" />="2"))", 19},
      {"> inside an attribute name", R"(<a b>c="1"></a>)", R"(a(b>c="1"))", 15},
  };
  for (const Case& c : cases) check(c);
}

TEST(ElementReader, EndTags) {
  // The end tag must repeat the start tag's name byte for byte and close with '>' straight after;
  // an empty name is matched by '</>', leaving a node described by its children alone.
  const Case cases[] = {
      {"end tag names a prefix", "<ab></a>", Fails},
      {"end tag is longer", "<a></ab>", Fails},
      {"end tag of another element", "<a><b></a></b>", Fails},
      {"space before > in the end tag", "<a>x</a >", Fails},
      {"end tag with a NUL differs", "<a\0b></a\0c>"s, Fails},
      {"end tag where a start tag should be", "</a>", Fails},
      {"processing instruction where a start tag should be", "<?x?>", Fails},
      {"processing instruction as a child", "<a><?x?></a>", Fails},
      {"empty name closed by </>", "<><b></b></>", R"([b])", 12},
  };
  for (const Case& c : cases) check(c);
}

TEST(ElementReader, EndOfText) {
  // In "after a child", "<a><b>x</b>" yields a with child b and the cursor at 11, the text's
  // length: once the text runs out, no end tag for a is demanded.
  const Case cases[] = {
      // Where a byte is needed the end of the text is an error.
      {"< alone", "<", Fails},
      {"within the name", "<abc", Fails},
      {"within the attribute list's whitespace", "<a  ", Fails},
      {"within an attribute name", "<a x", Fails},
      {"at the =", "<a x=", Fails},
      {"at the opening quote", "<a x=\"", Fails},
      {"within a value", "<a x=\"1", Fails},
      {"after a closing quote", "<a x=\"1\"", Fails},
      {"within a text run", "<a>text", Fails},
      {"< as the last byte of the content", "<a>x<", Fails},
      {"< as the last byte after a child", "<a><b></b><", Fails},
      // The content loop takes the end of the text as the end of the element.
      {"after a start tag", "<a>", R"(a)", 3},
      {"after whitespace", "<a>\n  ", R"(a)", 6},
      {"after a child", "<a><b>x</b>", R"(a[b{"x"}])", 11},
      {"inside a child", "<a><b>", R"(a[b])", 6},
      // An end tag cut off is accepted as far as it matches.
      {"end tag cut after </", "<a></", R"(a)", 5},
      {"end tag cut within the name", "<abc></ab", R"(abc)", 9},
      {"end tag cut after the whole name", "<a></a", R"(a)", 6},
      {"cut end tag that does not match", "<abc></ax", Fails},
      {"cut end tag with >", "<abc></a>", Fails},
  };
  for (const Case& c : cases) check(c);
}

TEST(ElementReader, TokensUpToTheLimit) {
  const std::string at = std::string(grammar::TokenLimit, 'n');
  const std::string over = std::string(grammar::TokenLimit + 1, 'n');
  // For a name at the limit the text is '<', name, '></', name, '>', so the cursor ends at 2 *
  // TokenLimit + 5; for indented text the 8 bytes '<a>\n    ', the text and '</a>' give TokenLimit
  // + 12.
  const Case cases[] = {
      {"name at the limit", "<" + at + "></" + at + ">", at, 2 * grammar::TokenLimit + 5},
      {"name over the limit", "<" + over + "></" + over + ">", Fails},
      {"name over the limit ending in a space", "<" + over + " >", Fails},
      {"attribute name at the limit", "<a " + at + "=\"v\"></a>", "a(" + at + "=\"v\")", grammar::TokenLimit + 12},
      {"attribute name over the limit", "<a " + over + "=\"v\"></a>", Fails},
      {"value at the limit", "<a x=\"" + at + "\"></a>", "a(x=\"" + at + "\")", grammar::TokenLimit + 12},
      {"value over the limit", "<a x=\"" + over + "\"></a>", Fails},
      {"text at the limit", "<a>" + at + "</a>", "a{\"" + at + "\"}", grammar::TokenLimit + 7},
      {"text over the limit", "<a>" + over + "</a>", Fails},
      // Dropped leading whitespace does not count towards the text's length.
      {"text at the limit after indentation", "<a>\n    " + at + "</a>", "a{\"" + at + "\"}", grammar::TokenLimit + 12},
  };
  for (const Case& c : cases) check(c);
}

// A child's text may reach the limit however long the parent's content is.
TEST(ElementReader, LimitIsPerToken) {
  // Ten children of TokenLimit bytes each put far more than the limit inside a, so a count shared
  // across the parent's content would fail.
  std::string text = "<a>";
  for (int i = 0; i < 10; ++i) text += "<b>" + std::string(grammar::TokenLimit, 't') + "</b>";
  text += "</a>";
  // Repeated for each window size the helper lists, building CursorOver with that size.
  for (const std::size_t window : testing::WindowSizes) {
    CursorOver cursor(text, window);
    const auto element = parseElement(*cursor);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->children.size(), 10u);
    EXPECT_EQ(cursor->position(), text.size());
  }
}

// Follows only the first child at each level, in a loop, so the million-deep tree is measured
// without recursion.
std::size_t depthOf(const XmlNode& root) {
  std::size_t depth = 1;
  for (const XmlNode* node = &root; !node->children.empty(); node = &node->children.front()) ++depth;
  return depth;
}

TEST(ElementReader, NestingAMillionDeep) {
  constexpr std::size_t Depth = 1'000'000;
  std::string closed;
  for (std::size_t i = 0; i < Depth; ++i) closed += "<e>";
  const std::string open = closed;
  closed += "leaf";
  for (std::size_t i = 0; i < Depth; ++i) closed += "</e>";

  // The closed text is Depth start tags, 'leaf', then Depth end tags; the cursor must stop exactly
  // at its size.
  CursorOver closedCursor(closed);
  auto element = parseElement(*closedCursor);
  ASSERT_TRUE(element);
  EXPECT_EQ(depthOf(*element), Depth);
  EXPECT_EQ(closedCursor->position(), closed.size());
  // releaseNode runs on the root still held in the optional, which is then reused for the open
  // text.
  releaseNode(*element);
  EXPECT_TRUE(element->children.empty());

  // Cut off before any end tag: the end of the text closes every level.
  CursorOver openCursor(open);
  element = parseElement(*openCursor);
  ASSERT_TRUE(element);
  EXPECT_EQ(depthOf(*element), Depth);
  // Afterwards the open text with '</x>' appended must give Fails: a mismatch found Depth levels
  // down still reports failure.
  element.reset();  // the destructor must not recurse either

  // A mismatch at the bottom is an error, with everything open unwound.
  EXPECT_EQ(read(open + "</x>", 0), Fails);
}

}  // namespace
}  // namespace objtable
