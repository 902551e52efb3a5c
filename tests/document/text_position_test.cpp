// Lines and columns: the definition over a whole text, and the counter that
// keeps them while the window drops the text piece by piece, held to it for
// every split and every window.
#include "document/document_text.h"
#include "document/position_counter.h"
#include "document/text_position.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "instruction_sets.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using namespace std::string_literals;
using detail::PositionCounter;
using detail::TextPosition;
using detail::textPositionAt;
using detail::utf8SequenceLength;

std::string at(const TextPosition& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); }

TEST(TextPosition, Utf8SequenceLengths) {
  struct Case {
    std::string bytes;
    std::size_t length;
  };
  const Case cases[] = {
      {"", 0},
      {"A", 1},
      {"\x7F", 1},
      {"\0"s, 1},
      {"\xC2\x80", 2},               // the first two-byte character
      {"\xDF\xBF", 2},               // the last
      {"\xC0\x80", 0},               // overlong NUL
      {"\xC1\xBF", 0},               // overlong
      {"\xC3", 0},                   // cut off
      {"\xC3\x41", 0},               // not followed by a continuation
      {"\xC3\xC3", 0},
      {"\xE0\xA0\x80", 3},           // the first three-byte character
      {"\xE0\x9F\xBF", 0},           // overlong
      {"\xE2\x82\xAC", 3},           // euro sign
      {"\xE2\x82", 0},               // cut off
      {"\xE2\x82\x41", 0},
      {"\xED\x9F\xBF", 3},           // just below the surrogates
      {"\xED\xA0\x80", 0},           // surrogates
      {"\xED\xBF\xBF", 0},
      {"\xEE\x80\x80", 3},           // just above
      {"\xEF\xBF\xBF", 3},
      {"\xF0\x90\x80\x80", 4},       // the first four-byte character
      {"\xF0\x8F\xBF\xBF", 0},       // overlong
      {"\xF4\x8F\xBF\xBF", 4},       // U+10FFFF
      {"\xF4\x90\x80\x80", 0},       // past it
      {"\xF5\x80\x80\x80", 0},
      {"\xF0\x9F\x98", 0},           // cut off
      {"\xF0\x9F\x98\x41", 0},
      {"\x80", 0},                   // a continuation alone
      {"\xBF", 0},
      {"\xFE", 0},
      {"\xFF", 0},
      {"\xC3\xA9rest", 2},           // only the sequence at the start counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(utf8SequenceLength(c.bytes), c.length);
  }
}

TEST(TextPosition, LinesAndColumns) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t offset;
    std::string position;
  };
  const Case cases[] = {
      {"start", "abc", 0, "1:1"},
      {"empty text", "", 0, "1:1"},
      {"ASCII", "abc", 2, "1:3"},
      {"the end", "abc", 3, "1:4"},
      {"past the end counts as the end", "abc", 99, "1:4"},
      {"on a line feed", "ab\ncd", 2, "1:3"},
      {"just past one", "ab\ncd", 3, "2:1"},
      {"several", "a\n\n\nb", 4, "4:1"},
      {"CR LF: the CR is a character", "ab\r\ncd", 2, "1:3"},
      {"CR LF: on the LF", "ab\r\ncd", 3, "1:4"},
      {"CR LF: past it", "ab\r\ncd", 5, "2:2"},
      {"a lone CR is no line end", "a\rb", 2, "1:3"},
      {"a tab is one", "\t\tx", 2, "1:3"},
      {"two-byte characters", "\xC3\xA9\xC3\xA9x", 4, "1:3"},
      {"three-byte", "\xE2\x82\xAC" "x", 3, "1:2"},
      {"four-byte", "\xF0\x9F\x98\x80" "x", 4, "1:2"},
      {"inside a sequence: it began before", "\xE2\x82\xAC" "x", 1, "1:2"},
      {"inside, nearer its end", "\xF0\x9F\x98\x80" "x", 3, "1:2"},
      {"inside a malformed one: each byte before", "\xE2\x82\x41", 2, "1:3"},
      {"overlong: two bytes", "\xC0\x80x", 2, "1:3"},
      {"surrogate: three bytes", "\xED\xA0\x80x", 3, "1:4"},
      {"past U+10FFFF: four bytes", "\xF4\x90\x80\x80x", 4, "1:5"},
      {"truncated, then ASCII", "\xE2\x82x", 3, "1:4"},
      {"truncated at the end", "ab\xF0\x9F\x98", 5, "1:6"},
      {"truncated, then another lead", "\xE2\xC3\xA9x", 3, "1:3"},
      {"lone continuations", "\x80\xBFx", 2, "1:3"},
      {"FE and FF", "\xFE\xFFx", 2, "1:3"},
      {"a line feed ends a cut sequence", "\xE2\x82\nx", 3, "2:1"},
      {"column after a line of UTF-8", "\xE5\x8C\x97\n\xE9\x96\x80\xE9\x96\x80<", 9, "2:3"},
      {"NUL is a character", "a\0b"s, 2, "1:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(at(textPositionAt(c.text, c.offset)), c.position);
  }
}

// Texts that put every kind of sequence, cut or whole, next to every split.
std::string randomText(std::mt19937& random, std::size_t size) {
  static const std::string pieces[] = {"a",          "<",        "\n",           "\r\n",   "\t",  "\xC3\xA9",
                                       "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC0\x80", "\xED\xA0\x80",
                                       "\xF4\x90\x80\x80", "\xE2\x82", "\xF0\x9F", "\x80", "\xFF", "abcdefghijklmnopq"};
  std::string text;
  while (text.size() < size) text += pieces[random() % std::size(pieces)];
  return text;
}

// Each kernel of the line-feed count, forced in turn, against the byte-by-
// byte definition: every length up to 600 at every offset from a 64-byte
// boundary, and line feeds alone for long enough that every byte counter
// comes to the most it is let hold before it is summed.
TEST(PositionCounter, LineFeedKernelsAgreeWithTheDefinition) {
  std::mt19937 random(26);
  std::string mixed(600 + 64 * 2, '\0');
  for (char& c : mixed) c = "\n\na<\r\x80\xFF"[random() % 7];
  const char* base = mixed.data() + (64 - reinterpret_cast<std::uintptr_t>(mixed.data()) % 64);
  const std::string feeds(3 * 127 * 128 + 77, '\n');
  for (const InstructionSet set : testing::instructionSetsHere()) {
    SCOPED_TRACE(instructionSetName(set));
    const detail::CountLineFeeds count = detail::lineFeedCounterOf(set);
    for (std::size_t offset = 0; offset < 64; ++offset) {
      for (std::size_t size = 0; size <= 600; ++size) {
        ASSERT_EQ(count(base + offset, size), detail::countLineFeedsBytes(base + offset, size))
            << "offset " << offset << ", size " << size;
      }
    }
    for (const std::size_t size : {std::size_t{127 * 64}, std::size_t{127 * 128}, feeds.size()}) {
      EXPECT_EQ(count(feeds.data(), size), size);
    }
  }
}

// Counted in pieces cut at every place, the position at each cut is the
// definition's, whatever the pieces before.
TEST(PositionCounter, AgreesWithTheDefinitionAtEverySplit) {
  std::mt19937 random(27);
  for (int round = 0; round < 300; ++round) {
    const std::string text = randomText(random, 1 + random() % 200);
    PositionCounter counter;
    std::size_t counted = 0;
    while (counted < text.size()) {
      const std::size_t piece = std::min<std::size_t>(1 + random() % (round % 3 == 0 ? 4 : 70), text.size() - counted);
      counter.count(std::string_view(text).substr(counted, piece));
      counted += piece;
      const std::string_view ahead = std::string_view(text).substr(counted);
      SCOPED_TRACE(::testing::PrintToString(text) + " at " + std::to_string(counted));
      ASSERT_EQ(at(counter.positionBefore(ahead)), at(textPositionAt(text, counted)));
    }
  }
}

// Through the window: every offset it holds, and the pins, at every window
// size, with the window slid by a reader's look-ahead or to its end.
TEST(DocumentText, TellsThePositionOfWhatItHoldsAndWhatItPinned) {
  std::mt19937 random(2027);
  for (const std::size_t window : testing::WindowSizes) {
    for (int round = 0; round < 40; ++round) {
      const std::string text = randomText(random, 1 + random() % 600);
      std::vector<std::uint64_t> pinned;
      DocumentText document(text, window);
      bool more = true;
      while (more) {
        SCOPED_TRACE("window " + std::to_string(window) + ", " + ::testing::PrintToString(text));
        const std::size_t held = static_cast<std::size_t>(document.windowEnd() - document.windowBegin());
        // Three bytes from the window's end and nearer, positionAt slides
        // on (PositionAfterReading covers those).
        for (std::size_t i = 0; i + 3 <= held; ++i) {
          const std::uint64_t offset = document.windowOffset() + i;
          ASSERT_EQ(at(document.positionAt(offset).value()), at(textPositionAt(text, offset)));
        }
        // Pin an ASCII byte the window holds, as the readers pin a '<'.
        for (std::size_t i = 0; i < held; ++i) {
          if (static_cast<unsigned char>(document.windowBegin()[i]) < 0x80 && random() % 4 == 0) {
            const std::uint64_t offset = document.windowOffset() + i;
            document.pin(pinned.size() % DocumentText::PinCount, offset);
            pinned.push_back(offset);
          }
        }
        const std::size_t keep = std::min<std::size_t>(held, random() % (DocumentText::MaxKept + 1));
        more = document.slide(document.windowEnd() - keep);
      }
      // The last pin of each is still told, the bytes long gone.
      for (std::size_t pin = 0; pin < DocumentText::PinCount && pin < pinned.size(); ++pin) {
        const std::uint64_t offset = pinned[pinned.size() - 1 - pin];
        if (offset >= document.windowOffset()) continue;
        ASSERT_EQ(at(document.positionAt(offset).value()), at(textPositionAt(text, offset)));
      }
    }
  }
}

// After the reading, at any offset the window holds or its end: a character
// that runs past the window is judged on bytes inflated after it.
TEST(DocumentText, PositionAfterReading) {
  std::mt19937 random(7);
  for (const std::size_t window : testing::WindowSizes) {
    for (int round = 0; round < 20; ++round) {
      const std::string text = randomText(random, 1 + random() % 300);
      for (std::uint64_t offset = 0; offset <= text.size(); ++offset) {
        DocumentText document(text, window);
        while (document.windowOffset() + static_cast<std::size_t>(document.windowEnd() - document.windowBegin()) <
               offset) {
          document.slide(document.windowEnd());
        }
        SCOPED_TRACE("window " + std::to_string(window) + ", " + ::testing::PrintToString(text) + " at " +
                     std::to_string(offset));
        ASSERT_EQ(at(document.positionAt(offset).value()), at(textPositionAt(text, offset)));
      }
    }
  }
}

}  // namespace
}  // namespace objtable
