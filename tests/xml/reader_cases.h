// Test-only: a reader case is a text in and either a tree (in the compact
// form of describe.h) with the cursor it leaves, "nothing", or the error.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "describe.h"
#include "xml/xml.h"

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

// What `read(text, cursor)` gives, as a string, and the cursor it leaves.
template <typename Read>
std::pair<std::string, std::uint32_t> outcome(Read read, const std::string& text, std::uint32_t cursor) {
  try {
    const std::optional<XmlNode> node = read(text, cursor);
    return {node ? describe(*node) : Nothing, cursor};
  } catch (const int error) {
    EXPECT_EQ(error, -1);
    return {Fails, cursor};
  }
}

template <typename Read>
void check(Read read, const ReaderCase& c) {
  SCOPED_TRACE(c.name);
  const auto [tree, cursor] = outcome(read, c.text, c.cursorBefore);
  EXPECT_EQ(tree, c.expected);
  if (c.expected != Fails) {
    EXPECT_EQ(cursor, c.cursorAfter);
  }
}

}  // namespace objtable::testing
