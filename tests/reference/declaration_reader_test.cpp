/*
 * Exercises parseDeclaration alone: testing::check reads each case's text through readDeclaration
 * and compares the described node (or Fails or Nothing) and the cursor's final position with the
 * case. The cases pin down what the reader leaves unchecked, such as the opening quote, the byte
 * after '?' and spaces before '=', where a token crosses grammar::TokenLimit, and where the end of
 * the text fails rather than gives nothing. A second test shows reading begins wherever the cursor
 * already stands.
 */
#include <gtest/gtest.h>

#include <string>

#include "reader_cases.h"
#include "reference/readers.h"

namespace objtable {
namespace {

using namespace std::string_literals;
using testing::describe;
using testing::Fails;
using testing::Nothing;
using Case = testing::ReaderCase;

// A declaration node never has a name, children or texts.
std::optional<XmlNode> readDeclaration(TextCursor& cursor) {
  // The shape is checked only when a node comes back; on Fails or Nothing the optional is passed
  // on unchanged for testing::check to judge.
  auto declaration = parseDeclaration(cursor);
  if (declaration) {
    EXPECT_EQ(declaration->kind, NodeKind::Declaration);
    EXPECT_FALSE(declaration->name);
    EXPECT_TRUE(declaration->children.empty());
    EXPECT_TRUE(declaration->texts.empty());
  }
  return declaration;
}

TEST(DeclarationReader, Cases) {
  // A token of exactly TokenLimit bytes must read and one byte more must fail; for the name case
  // the text is '<?xml ' (6), the name, then '="v"?>' (6), so the cursor ends at TokenLimit + 12.
  const std::string at = std::string(grammar::TokenLimit, 'n');
  const std::string over = std::string(grammar::TokenLimit + 1, 'n');
  // In "standard" the 38 is just past '?>', before the newline, and "byte after ? not checked"
  // ends at 13 on the 'x', so the byte after '?' is consumed whatever it is.
  const Case cases[] = {
      {"standard", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>", R"(?(version="1.0" encoding="utf-8"))", 38},
      {"byte-order mark and blank lines first", "\xEF\xBB\xBF\r\n\n<?xml version=\"1.0\"?>", R"(?(version="1.0"))", 27},
      {"several spaces between attributes", "<?xml  a=\"1\"   b=\"2\"  ?>", R"(?(a="1" b="2"))", 24},
      {"line break starts the next name", "<?xml a=\"1\"\nb=\"2\"?>", R"(?(a="1" \nb="2"))", 19},
      {"tab starts the first name", "<?xml\ta=\"1\"?>", R"(?(\ta="1"))", 13},
      {"empty value", "<?xml a=\"\"?>", R"(?(a=""))", 12},
      {"empty name", "<?xml =\"v\"?>", R"(?(="v"))", 12},
      {"no attributes", "<?xml?>", "?", 7},
      {"no attributes, space before ?", "<?xml ?>", "?", 8},
      {"? inside a name and a value", "<?xml a?b=\"x?y\"?>", R"(?(a?b="x?y"))", 17},
      {"attribute right after a closing quote", "<?xml a=\"1\"b=\"2\"?>", R"(?(a="1" b="2"))", 18},
      {"space before = belongs to the name", "<?xml a =\"1\"?>", R"(?(a ="1"))", 14},
      {"opening quote not checked", "<?xml a='1\"?>", R"(?(a="1"))", 13},
      {"single quotes around values", "<?xml a='1' b='2'?>", Fails},
      {"byte after ? not checked", "<?xml a=\"1\"?x<b>", R"(?(a="1"))", 13},
      {"target that only begins with xml", "<?xml-stylesheet href=\"s.css\"?>", R"(?(-stylesheet href="s.css"))", 31},
      {"name at the limit", "<?xml " + at + "=\"v\"?>", "?(" + at + "=\"v\")", grammar::TokenLimit + 12},
      {"value at the limit", "<?xml a=\"" + at + "\"?>", "?(a=\"" + at + "\")", grammar::TokenLimit + 12},
      {"name over the limit", "<?xml " + over + "=\"v\"?>", Fails},
      {"value over the limit", "<?xml a=\"" + over + "\"?>", Fails},
      // Not a declaration: nothing, with the cursor on the first '<' (or at the end).
      {"element first", "  <a>", Nothing, 2},
      {"upper case target", "<?XML version=\"1.0\"?>", Nothing, 0},
      {"no tag", "just text", Nothing, 9},
      {"empty text", "", Nothing, 0},
      {"text ends within ?xml", "\n<?xm", Nothing, 1},
      // The end of the text wherever a byte is needed.
      {"ends after ?xml", "<?xml", Fails},
      {"ends in spaces", "<?xml   ", Fails},
      {"ends in a name", "<?xml version", Fails},
      {"ends at =", "<?xml version=", Fails},
      {"ends at the opening quote", "<?xml version=\"", Fails},
      {"ends in a value", "<?xml version=\"1.0", Fails},
      {"ends after a value", "<?xml version=\"1.0\"", Fails},
      // The final cursor never passes the end.
      {"ends at the ?", "<?xml a=\"1\"?", R"(?(a="1"))", 12},
      {"ends after the ?'s next byte", "<?xml a=\"1\"?>", R"(?(a="1"))", 13},
  };
  for (const Case& c : cases) testing::check(readDeclaration, c);
}

TEST(DeclarationReader, StartsAtTheCursor) {
  const std::string text = "<a></a><?xml v=\"1\"?>";
  testing::CursorOver cursor(text);
  // Steps over "<a></a>", seven bytes, leaving the cursor on the declaration's '<'.
  cursor->step(7);
  const auto declaration = parseDeclaration(*cursor);
  ASSERT_TRUE(declaration);
  EXPECT_EQ(describe(*declaration), R"(?(v="1"))");
  // Ending at text.size() shows the whole declaration was taken from where the cursor stood, not
  // from offset 0.
  EXPECT_EQ(cursor->position(), text.size());
}

}  // namespace
}  // namespace objtable
