// The byte comparison the table's rows are compared with, at every length
// around the vectors' width and with a difference at every place: in
// WebAssembly it steps 16 bytes at a time, its last step overlapping.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/vectors.h"

namespace objtable {
namespace {

TEST(SameBytes, EqualAndDifferingAtEveryPlace) {
  // Views inside a larger buffer, so that a read past either end would
  // meet bytes that differ.
  for (std::size_t length = 0; length <= 50; ++length) {
    const std::string a = "<" + std::string(length, 'v') + ">";
    std::string b = "[" + std::string(length, 'v') + "]";
    const std::string_view left(a.data() + 1, length);
    EXPECT_TRUE(vectors::sameBytes(left, std::string_view(b.data() + 1, length))) << length;
    for (std::size_t at = 0; at < length; ++at) {
      b[1 + at] = 'w';
      EXPECT_FALSE(vectors::sameBytes(left, std::string_view(b.data() + 1, length))) << length << " at " << at;
      b[1 + at] = 'v';
    }
  }
}

TEST(SameBytes, LengthsDiffer) {
  EXPECT_FALSE(vectors::sameBytes("", "a"));
  EXPECT_FALSE(vectors::sameBytes("abcdefghijklmnopq", "abcdefghijklmnop"));
  EXPECT_TRUE(vectors::sameBytes(std::string_view("a\0b", 3), std::string_view("a\0b", 3)));
  EXPECT_FALSE(vectors::sameBytes(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

}  // namespace
}  // namespace objtable
