// Test-only: a reader case is a text in and either a tree (in the compact
// form of describe.h) with the cursor it leaves, "nothing", or the error.
// Every case runs through every window size, with the same result.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "describe.h"
#include "window_sizes.h"
#include "reference/readers.h"

namespace objtable::testing {

inline constexpr const char* Fails = "FormatError";
inline constexpr const char* Nothing = "nothing";

struct ReaderCase {
  const char* name;
  std::string text;
  std::string expected;  // the tree, Fails or Nothing
  std::uint32_t cursorAfter = 0;
  std::uint32_t cursorBefore = 0;
};

// What `read(cursor)` gives on `text` seen through a window of `window`
// bytes, starting `from` bytes in, as a string, and the cursor it leaves.
// A text (its own copy, so it lives as long as the cursor) and a cursor at
// its start, the text seen through windows of `window` bytes.
class CursorOver {
 public:
  explicit CursorOver(std::string_view text, std::size_t window = DocumentText::DefaultWindowSize)
      : text_(text), document_(text_, window), cursor_(document_) {}
  CursorOver(const CursorOver&) = delete;
  CursorOver& operator=(const CursorOver&) = delete;
  TextCursor& operator*() noexcept { return cursor_; }
  TextCursor* operator->() noexcept { return &cursor_; }

 private:
  std::string text_;
  DocumentText document_;
  TextCursor cursor_;
};

template <typename Read>
std::pair<std::string, std::uint32_t> outcome(Read read, const std::string& text, std::uint32_t from,
                                              std::size_t window = DocumentText::DefaultWindowSize) {
  CursorOver over(text, window);
  TextCursor& cursor = *over;
  try {
    cursor.step(from);
    const std::optional<XmlNode> node = read(cursor);
    return {node ? describe(*node) : Nothing, cursor.position()};
  } catch (const FormatError&) {
    return {Fails, cursor.position()};
  }
}

template <typename Read>
void check(Read read, const ReaderCase& c) {
  SCOPED_TRACE(c.name);
  for (const std::size_t window : WindowSizes) {
    SCOPED_TRACE("window " + std::to_string(window));
    const auto [tree, cursor] = outcome(read, c.text, c.cursorBefore, window);
    EXPECT_EQ(tree, c.expected);
    if (c.expected != Fails) {
      EXPECT_EQ(cursor, c.cursorAfter);
    }
  }
}

}  // namespace objtable::testing
