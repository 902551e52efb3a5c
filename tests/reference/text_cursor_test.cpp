// The cursor over a windowed text: every search, step and token behaves the
// same whatever the window, and nothing ever passes the end of the text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "reader_cases.h"
#include "reference/readers.h"

namespace objtable {
namespace {

using testing::CursorOver;
using testing::WindowSizes;

TEST(TextCursor, AdvanceToNextOpenVisitsEveryTagThenStopsAtTheEnd) {
  // The '<' bytes sit at 2, 5 and 6, and at 7 + 5000 = 5007 after the run of x's.
  const std::string text = "ab<cd<<" + std::string(5000, 'x') + "<z";
  const std::vector<std::uint32_t> expected = {2, 5, 6, 5007};
  for (const std::size_t window : WindowSizes) {
    SCOPED_TRACE(window);
    CursorOver cursor(text, window);
    std::vector<std::uint32_t> found;
    for (cursor->advanceToNextOpen(); !cursor->atEnd(); cursor->advanceToNextOpen()) {
      EXPECT_EQ(cursor->current(), '<');
      found.push_back(cursor->position());
      // Steps past the '<' just found, so the next search starts after it.
      cursor->step();
    }
    EXPECT_EQ(found, expected);
    // The last search finds no '<' after index 5007 and leaves the cursor at the text's length,
    // where reading or stepping throws.
    EXPECT_EQ(cursor->position(), text.size());
    EXPECT_THROW(cursor->current(), FormatError);
    EXPECT_THROW(cursor->step(), FormatError);
  }
}

TEST(TextCursor, LookAheadAcrossTheWindowsEdge) {
  // The text is 9 bytes, so the "<?xml" at index 4 ends exactly at the text's end.
  const std::string text = "x</y<?xml";
  for (const std::size_t window : WindowSizes) {
    SCOPED_TRACE(window);
    CursorOver cursor(text, window);
    EXPECT_FALSE(cursor->startsWith("</"));
    cursor->step();
    EXPECT_TRUE(cursor->startsWith("</"));
    EXPECT_EQ(cursor->position(), 1u);  // looking does not move
    cursor->step(3);
    EXPECT_TRUE(cursor->holds(5));
    EXPECT_TRUE(cursor->startsWith("<?xml"));
    // Six bytes from index 4 would run one past the end, so both holds(6) and the six-byte prefix
    // fail, and step(6) throws.
    EXPECT_FALSE(cursor->holds(6));
    EXPECT_FALSE(cursor->startsWith("<?xml "));
    EXPECT_EQ(cursor->position(), 4u);
    EXPECT_EQ(cursor->current(), '<');
    EXPECT_THROW(cursor->step(6), FormatError);
  }
}

// Only a few bytes are kept across a slide; asking for more is refused
// (a rejection like running out of memory), never written past the window.
TEST(TextCursor, ALongerLookAheadIsRefused) {
  // A one-byte window makes every look-ahead cross a window's edge. The refusal is a
  // std::length_error, unlike the FormatError raised for a malformed text.
  CursorOver cursor(std::string(64, 'x'), 1);
  EXPECT_TRUE(cursor->holds(DocumentText::MaxKept + 1));
  EXPECT_THROW(cursor->holds(DocumentText::MaxKept + 2), std::length_error);
}

TEST(TextCursor, WhitespaceAndMatching) {
  // Space, line feed, tab, carriage return and two more spaces: six bytes before "name".
  const std::string text = " \n\t\r  name>rest";
  for (const std::size_t window : WindowSizes) {
    SCOPED_TRACE(window);
    CursorOver cursor(text, window);
    cursor->skipWhitespace();
    EXPECT_EQ(cursor->position(), 6u);
    EXPECT_TRUE(cursor->skipMatching("name"));
    EXPECT_EQ(cursor->current(), '>');
    // The 'T' differs from the text's 't', so the match fails.
    EXPECT_FALSE(cursor->skipMatching(">resT"));
    CursorOver cut("nam", window);
    EXPECT_TRUE(cut->skipMatching("name"));  // the text ended before any difference
    EXPECT_TRUE(cut->atEnd());
    CursorOver blank("   ", window);
    blank->skipWhitespace();
    EXPECT_TRUE(blank->atEnd());
  }
}

TEST(TextCursor, TokensUpToTheLimitAcrossWindows) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // A token of exactly TokenLimit bytes is accepted; one more byte is rejected.
  const std::string at(grammar::TokenLimit, 't');
  const Case cases[] = {
      {"empty token", "=", true},
      {"short token", "abc=", true},
      {"token at the limit", at + "=", true},
      {"token over the limit", at + "t=", false},
      {"cut off by the end", "abc", false},
      {"cut off at the limit", at, false},
      {"nothing at all", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t window : WindowSizes) {
      SCOPED_TRACE(window);
      CursorOver cursor(c.text, window);
      // Starts non-empty to show that a read token replaces the string's content rather than
      // adding to it.
      std::string token = "left over from before";
      if (c.accepted) {
        cursor->tokenUntil('=', token);
        EXPECT_EQ(token, c.text.substr(0, c.text.size() - 1));
        // The cursor stops on the delimiter, not past it.
        EXPECT_EQ(cursor->current(), '=');
        // A fresh cursor, since the first one has already moved to the '='.
        CursorOver either(c.text, window);
        either->tokenUntilEither('>', '=', token);
        EXPECT_EQ(token, c.text.substr(0, c.text.size() - 1));
      } else {
        EXPECT_THROW(cursor->tokenUntil('=', token), FormatError);
        CursorOver either(c.text, window);
        EXPECT_THROW(either->tokenUntilEither('>', '=', token), FormatError);
      }
    }
  }
}

TEST(TextCursor, EitherDelimiterEndsAToken) {
  for (const std::size_t window : WindowSizes) {
    CursorOver cursor("ab cd>ef", window);
    std::string token;
    cursor->tokenUntilEither('>', ' ', token);
    EXPECT_EQ(token, "ab");
    // Steps off the space that ended "ab", at index 2, so that "cd" is read up to the '>' at index
    // 5.
    cursor->step();
    cursor->tokenUntilEither('>', ' ', token);
    EXPECT_EQ(token, "cd");
    EXPECT_EQ(cursor->position(), 5u);
  }
}

}  // namespace
}  // namespace objtable
