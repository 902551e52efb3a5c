// The held output across its chunks: whatever sizes the pieces come in, and
// wherever a chunk ends, it writes out exactly what was appended.
#include "held_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "held_text.h"
#include "process_runner.h"

namespace objtable {
namespace {

TEST(HeldOutput, AcrossChunkBoundaries) {
  constexpr std::size_t First = HeldOutput::FirstChunkSize;
  constexpr std::size_t Later = HeldOutput::ChunkSize;
  // Totals that end exactly at, just before and just after the first, the
  // second and into the third chunk's end.
  const std::size_t totals[] = {
      0, 1, First - 1, First, First + 1, First + Later, First + Later + 1, First + 2 * Later + 12345};
  const std::size_t pieceSizes[] = {1, 7, 4096, First + 3};
  for (const std::size_t total : totals) {
    for (const std::size_t piece : pieceSizes) {
      SCOPED_TRACE(std::to_string(total) + " bytes in pieces of " + std::to_string(piece));
      HeldOutput held;
      std::string expected;
      std::size_t n = 0;
      while (expected.size() < total) {
        const std::size_t size = std::min(piece, total - expected.size());
        std::string bytes(size, static_cast<char>('a' + n++ % 26));
        if (size == 1 && n % 2 == 0) {
          held.append(bytes[0]);  // the one-byte append as well
        } else {
          held.append(bytes);
        }
        expected += bytes;
      }
      held.append(std::string_view());  // an empty piece changes nothing
      EXPECT_EQ(held.size(), expected.size());
      EXPECT_EQ(testing::writtenText(held), expected);
    }
  }
}

}  // namespace
}  // namespace objtable
