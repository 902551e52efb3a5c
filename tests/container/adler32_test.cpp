// The Adler-32 kernels against the byte-by-byte definition, and the
// definition against zlib's own adler32.
#include "container/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "instruction_sets.h"

namespace objtable::checksum {
namespace {

std::vector<unsigned char> randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

std::uint32_t zlibAdler32(std::uint32_t adler, const unsigned char* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(adler32(adler, bytes, static_cast<uInt>(size)));
}

TEST(Adler32, TheDefinitionIsZlibs) {
  const auto bytes = randomBytes(100000, 1);
  for (const std::size_t size : {0, 1, 2, 31, 5552, 5553, 100000}) {
    EXPECT_EQ(adler32Bytes(Adler32Start, bytes.data(), size), zlibAdler32(1, bytes.data(), size)) << size;
  }
  const std::vector<unsigned char> high(100000, 0xFF);
  EXPECT_EQ(adler32Bytes(Adler32Start, high.data(), high.size()), zlibAdler32(1, high.data(), high.size()));
}

// Every length up to 4096 at every offset from a 64-byte boundary, started
// from the empty checksum and from a running one: the definition's value
// for each length is the one before it continued by a byte.
TEST(Adler32, KernelsAgreeAtEveryLengthAndAlignment) {
  constexpr std::size_t Longest = 4096;
  constexpr std::size_t Alignments = 64;
  const auto buffer = randomBytes(Longest + 2 * Alignments, 2);
  const unsigned char* base = buffer.data() + (64 - reinterpret_cast<std::uintptr_t>(buffer.data()) % 64);
  for (const InstructionSet kernel : testing::instructionSetsHere()) {
    const Adler32Update update = adler32Of(kernel);
    for (const std::uint32_t start : {Adler32Start, 0xFFF0FFF0u, 0x0001FFF0u}) {
      for (std::size_t alignment = 0; alignment < Alignments; ++alignment) {
        const unsigned char* bytes = base + alignment;
        std::uint32_t expected = start;
        for (std::size_t size = 0; size <= Longest; ++size) {
          ASSERT_EQ(update(start, bytes, size), expected)
              << instructionSetName(kernel) << ", start " << start << ", alignment " << alignment << ", size " << size;
          if (size < Longest) expected = adler32Bytes(expected, bytes + size, 1);
        }
      }
    }
  }
}

// Long runs of the largest byte fill the sums fastest: every chunk boundary
// of the kernels' reductions, and a run in uneven pieces.
TEST(Adler32, KernelsAgreeOnLongRunsAndInPieces) {
  const std::vector<unsigned char> high(3 << 20, 0xFF);
  const auto mixed = randomBytes(1 << 20, 3);
  for (const InstructionSet kernel : testing::instructionSetsHere()) {
    const Adler32Update update = adler32Of(kernel);
    for (const std::size_t size : {5535, 5536, 5537, 5552, 5553, 11072, 11073, 1 << 20, (3 << 20) - 1, 3 << 20}) {
      EXPECT_EQ(update(Adler32Start, high.data(), size), zlibAdler32(1, high.data(), size)) << size;
    }
    std::uint32_t running = Adler32Start;
    std::size_t at = 0;
    for (std::size_t piece = 1; at < mixed.size(); piece = piece * 3 + 1) {
      const std::size_t n = std::min(piece, mixed.size() - at);
      running = update(running, mixed.data() + at, n);
      at += n;
    }
    EXPECT_EQ(running, zlibAdler32(1, mixed.data(), mixed.size())) << instructionSetName(kernel);
  }
}

}  // namespace
}  // namespace objtable::checksum
