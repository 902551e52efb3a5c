#include "inflate/inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "container_builder.h"
#include "deflate_streams.h"
#include "inflation_check.h"
#include "instruction_sets.h"
#include "window_sizes.h"

namespace objtable {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::optional<StreamFault> faultOf(testing::Expect expect) {
  switch (expect) {
    case testing::Expect::Passes:
      return std::nullopt;
    case testing::Expect::Corrupt:
      return StreamFault::Corrupt;
    case testing::Expect::CutShort:
      break;
  }
  return StreamFault::CutShort;
}

constexpr std::uint32_t Room = 1u << 20;

// Each rule and leniency of zlib's inflate, in a stream built for it: zlib's
// verdict is the one expected, and the project's inflater gives a caller
// exactly what zlib's does, with room to spare, with the claim at what zlib
// writes before its verdict, one over and one short, and with input and
// output a byte at a time; with the fast loop of each instruction set.
TEST(Inflater, EachRuleAsZlib) {
  const std::vector<InstructionSet> sets = testing::instructionSetsHere();
  for (const testing::HandBuiltStream& stream : testing::handBuiltStreams()) {
    SCOPED_TRACE(stream.rule);
    const auto payload = bytesOf(stream.payload);
    const auto length = static_cast<std::uint32_t>(payload.size());
    const auto zlib = testing::inflationRecord(payload, Room, length, DocumentText::DefaultWindowSize, SIZE_MAX,
                                               InflaterChoice::Zlib);
    EXPECT_EQ(zlib.fault, faultOf(stream.expect)) << testing::describe(zlib);
    // Claims around what zlib writes before its verdict, so that the room
    // runs out just before, at and after the point where it is decided.
    const std::uint32_t written = stream.written;
    for (const std::uint32_t claim : {Room, written + 1, written, written == 0 ? 0 : written - 1}) {
      for (const auto& [window, chunk] : {std::pair{DocumentText::DefaultWindowSize, SIZE_MAX}, std::pair{std::size_t{1}, std::size_t{1}},
                                          std::pair{std::size_t{63}, std::size_t{3}}}) {
        for (const InstructionSet set : sets) {
          EXPECT_EQ(testing::inflatersDisagree(payload, claim, length, window, chunk, set), "")
              << claim << " claimed, window " << window << ", chunk " << chunk << ", " << instructionSetName(set);
        }
      }
    }
  }
}

// What zlib's deflate makes, at every level and strategy and with flushes,
// from text that repeats at every distance (and runs of every period up to
// 70, long matches at each distance the copies step by): the fast loop's
// matches, its window copies and its hand-over to the careful loop, with windows and
// chunks that put each in every place; with the fast loop of each
// instruction set.
TEST(Inflater, DeflatedTextAsZlib) {
  const std::vector<InstructionSet> sets = testing::instructionSetsHere();
  std::string text;
  for (int i = 0; text.size() < 100000; ++i) {
    text += "<Object uid=\"" + std::to_string(i) + "\"><Type>unit " + std::to_string(i * 7919 % 1000) + "</Type>";
    if (i % 7 == 0) text += std::string(static_cast<std::size_t>(i % 300), 'x');
    text += "</Object>\n";
  }
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t period = 1; period <= 70; ++period) {
    std::string unit;
    for (std::size_t i = 0; i < period; ++i) unit += letters[(i * 7 + period) % letters.size()];
    for (std::size_t n = 0; n < 600; n += period) text += unit;
    text += "<Object uid=\"" + std::to_string(period) + "\"/>\n";
  }
  for (const int level : {0, 1, 6, 9}) {
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
      testing::StreamOptions options;
      options.level = level;
      options.strategy = strategy;
      options.flushEvery = strategy == Z_RLE ? 5000 : 0;
      options.flush = Z_SYNC_FLUSH;
      const std::string payload = testing::compressStream(text, options);
      const auto size = static_cast<std::uint32_t>(text.size());
      const auto length = static_cast<std::uint32_t>(payload.size());
      for (const std::uint32_t claim : {size, size - 1}) {
        for (const auto& [window, chunk] : {std::pair{DocumentText::DefaultWindowSize, SIZE_MAX},
                                            std::pair{std::size_t{4097}, std::size_t{1000}},
                                            std::pair{std::size_t{300}, std::size_t{7}}}) {
          for (const InstructionSet set : sets) {
            EXPECT_EQ(testing::inflatersDisagree(bytesOf(payload), claim, length, window, chunk, set), "")
                << "level " << level << ", strategy " << strategy << ", " << claim << " claimed, window " << window
                << ", chunk " << chunk << ", " << instructionSetName(set);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace objtable
