// The structural reader against the node reader's export: documents that
// put windows' edges, 64-byte block edges, token limits and cut-offs where
// the structural reader's own paths are (names and values kept across a
// slide, end tags compared across one, masks of a block cut short by the
// window), each read through every window by every kernel. The export's own case tables
// run through both readers in structural_tables_test.
#include <gtest/gtest.h>

#include <cstdlib>

#include <random>
#include <string>
#include <vector>

#include "container_builder.h"
#include "harness.h"
#include "instruction_sets.h"
#include "structural/kernels.h"
#include "structural/object_scan.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using namespace std::string_literals;
using fuzz::readersDisagree;
using testing::documentOf;
using testing::documentWith;
using testing::objectXml;

const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const std::string Preamble = "\n<S>\n  <I>\n    <T>t</T>\n  </I>\n  <L>\n";
const std::string Plain = objectXml({"Tower", "1.5", "2", "90", "1", "Gate"});

// An object whose seven children hold `inside[i]` each; the 2nd's are x, y.
std::string objectOf(const std::vector<std::string>& inside, const std::string& tag = "O") {
  std::string xml = "<";
  (xml += tag) += '>';
  for (std::size_t i = 0; i < inside.size(); ++i) {
    std::string name = "c";
    name += std::to_string(i);
    ((((xml += '<') += name) += '>') += inside[i]) += "</";
    (xml += name) += '>';
  }
  return xml + "</" + tag + ">\n";
}
std::string plainWith(std::size_t index, const std::string& inside) {
  std::vector<std::string> children = {"T", "<X>1</X><Y>2</Y>", "3", "h", "4", "f", "N"};
  children[index] = inside;
  return objectOf(children);
}

void expectAgreement(const std::string& text, const std::string& what) {
  for (const std::size_t window : testing::WindowSizes) {
    const std::string differences = readersDisagree(text, window);
    EXPECT_EQ(differences, "") << what << ", window " << window;
    if (!differences.empty()) return;  // one report per case is enough
  }
}

struct Case {
  const char* name;
  std::string document;
};

std::vector<Case> cases() {
  const std::string at(4096, 'v');
  const std::string over(4097, 'v');
  const std::string longName(300, 'n');
  std::string deep;
  for (int i = 0; i < 3000; ++i) deep += "<d" + std::to_string(i % 7) + ">";
  std::string deepClosed = deep + "leaf";
  for (int i = 2999; i >= 0; --i) deepClosed += "</d" + std::to_string(i % 7) + ">";
  const std::string d = Declaration + Preamble;
  // Nesting of 16 open elements and of 17, the bound a reader that walks
  // a fixed-size path of open names would give up at.
  const auto nested = [](int depth) {
    std::string open;
    std::string close;
    for (int i = 2; i < depth; ++i) open += "<n>", close += "</n>";
    return open + "x" + close;
  };
  // End-tag names around the 8-byte steps a word-wise comparison takes, equal and
  // differing in their last byte.
  std::string names;
  std::string differing[6];
  for (int i = 0; const std::size_t length : {7, 8, 9, 15, 16, 17}) {
    const std::string name(length, 'e');
    names += plainWith(3, "<" + name + ">v</" + name + ">");
    differing[i++] = d + Plain + plainWith(5, "<" + name + ">v</" + name.substr(0, length - 1) + "f>") + "</L>";
  }
  return {
      {"markup bytes inside names, text and attribute values",
       d + Plain + plainWith(0, "a>b") + plainWith(3, "<a<b>x</a<b>") + plainWith(5, "<f a=\"<\" b=\">\"></f>") +
           "<O k=\"</O>\">" + plainWith(0, "T").substr(3) + plainWith(3, "<>x</>") + plainWith(0, " <q>u</q>T") +
           plainWith(3, std::string(5000, ' ')) + Plain + plainWith(0, " \n\t") + "</L>"},
      {"nesting of 16 and of 17 open elements",
       d + plainWith(3, nested(16)) + plainWith(3, nested(17)) + plainWith(0, nested(16)) + Plain + "</L>"},
      {"end-tag names around 8-byte steps", d + names + Plain + "</L>"},
      {"end-tag name of 7 differing in its last byte", differing[0]},
      {"end-tag name of 8 differing in its last byte", differing[1]},
      {"end-tag name of 9 differing in its last byte", differing[2]},
      {"end-tag name of 15 differing in its last byte", differing[3]},
      {"end-tag name of 16 differing in its last byte", differing[4]},
      {"end-tag name of 17 differing in its last byte", differing[5]},
      {"several objects", documentOf({{"A", "1", "2", "3", "4", "n"}, {"B,c", "&amp;", "x", "y", "z", "Zoë"}})},
      {"empty list", documentWith("")},
      {"long names kept across slides", d + objectOf({"T", "<X>1</X><Y>2</Y>", "3", "h", "4", "f", "N"}, longName) +
                                            plainWith(3, "<" + longName + ">x</" + longName + ">") + "</L>"},
      {"names at the limit", d + objectOf({"T", "<X>1</X><Y>2</Y>", "3", "h", "4", "f", "N"}, at) + "</L>"},
      {"name over the limit", d + objectOf({"T", "<X>1</X><Y>2</Y>", "3", "h", "4", "f", "N"}, over) + "</L>"},
      {"values at the limit", d + plainWith(0, at) + plainWith(6, at) + plainWith(1, "<X>" + at + "</X><Y>y</Y>")},
      {"value over the limit", d + plainWith(4, over) + "</L>"},
      {"ignored text over the limit", d + plainWith(3, over) + "</L>"},
      {"attribute name and value at and over the limit",
       d + "<O " + at + "=\"" + at + "\">" + plainWith(0, "T").substr(3) + plainWith(5, "<f a=\"" + over + "\"></f>")},
      {"attributes in every form", d + "<O a=\"1\"b=\"2\" c ='3\"\n\td=\"<>\" >" + plainWith(0, "T").substr(3) +
                                       "<O x=\"1\"/>=\"2\">" + plainWith(0, "T").substr(3) + "<O b>c=\"1\">" +
                                       plainWith(0, "T").substr(3) + "</L>"},
      {"text before, between and after children",
       d + objectOf({"a<i>b</i>c", "p<X>1</X>q<Y>2</Y>r", "<j></j>3", "h", " \n4 \t", "f", "<k>x</k>"}) + "</L>"},
      {"NUL bytes in values and names",
       d + plainWith(0, "Ty\0pe"s) + plainWith(6, "\0"s) + "<O\0x>" + plainWith(0, "T").substr(3, 60) + "</L>"},
      {"missing children and texts", d + objectOf({"T", "<X>1</X>", "3", "h", "4", "f", "N"}) + plainWith(0, "") +
                                         plainWith(1, "<X></X><Y>2</Y>") + plainWith(2, " ") +
                                         objectOf({"T", "<X>1</X><Y>2</Y>", "3", "h", "4", "f"})},
      {"deep nesting inside an object", d + plainWith(3, deepClosed) + plainWith(6, deep)},
      {"end tags that do not match",
       d + plainWith(0, "T</c0x><c0>") + plainWith(2, "<a></b>") + plainWith(6, "<ab></a>")},
      {"end tag with a space", d + Plain + "<O><T>x</T ></O>"},
      {"tags that are not elements", d + Plain + "<?pi?>" + Plain + "<O></O></O>"},
      {"cut off inside an end tag", d + plainWith(0, "T").substr(0, 80) + "</c"},
      {"cut off in a start tag", d + "<O><T>x</T><P a=\"1"},
      {"object closed by the end", d + plainWith(0, "T").substr(0, plainWith(0, "T").size() - 3)},
      {"< as the last byte", d + Plain + "<"},
      {"< in a value before the list", Declaration + "<a x=\"<\"><b><<c><d><e></e>" + Plain + "</e>"},
      {"the list not found", Declaration + "<a><b><c></c"},
      {"declaration with many and long attributes",
       "<?xml version=\"1.0\" encoding=\"utf-8\" " + std::string(2000, ' ') + "x=\"" + at + "\"?>" + Preamble + Plain},
      {"declaration with NUL in its names", "<?xml version\0junk=\"1.0\0x\" encoding=\"utf-8\"?>"s + Preamble + Plain},
      {"declaration over the limit", "<?xml version=\"" + over + "\"?>" + Preamble + Plain},
      {"declaration cut off", "\xEF\xBB\xBF  <?xml version=\"1.0\" enc"},
      {"no declaration", "  <a><?xml version=\"1.0\" encoding=\"utf-8\"?>"},
  };
}

TEST(StructuralReader, AgreesWithTheNodeReader) {
  for (const Case& c : cases()) expectAgreement(c.document, c.name);
}

// Leading whitespace before the declaration is passed over, so padding moves
// every structural byte through every offset of a 64-byte block and every
// place relative to a window's edge.
TEST(StructuralReader, EveryOffsetOfABlock) {
  const std::string documents[] = {
      documentOf({{"Tower", "1.5", "-2", "90", "1", "Gate"}, {"Wall", "0", "0", "0", "2", ""}}),
      Declaration + Preamble + plainWith(3, "<a b=\"1\"\tc=\"2\">x</a>") + plainWith(1, "<X>1</X><Y>2</Y>") + "<",
  };
  for (const std::string& document : documents) {
    for (std::size_t padding = 0; padding < 128; ++padding) {
      std::string padded(padding, ' ');
      for (std::size_t i = 0; i < padding; i += 7) padded[i] = '\n';
      expectAgreement(padded + document, "padding " + std::to_string(padding));
    }
  }
}

// Every prefix of a document, and every byte of it replaced by each byte the
// grammar splits on: cut-offs and faults everywhere.
TEST(StructuralReader, EveryPrefixAndEveryByteChanged) {
  const std::string document = Declaration + Preamble + plainWith(3, "<a b=\"1\">x</a>") + Plain + "</L>";
  const std::size_t windows[] = {1, 3, 64, DocumentText::DefaultWindowSize};
  for (std::size_t length = 0; length <= document.size(); ++length) {
    for (const std::size_t window : windows) {
      EXPECT_EQ(readersDisagree(document.substr(0, length), window), "") << length;
    }
  }
  for (std::size_t i = 0; i < document.size(); ++i) {
    for (const char c : {'<', '>', '/', '?', '"', '=', ' ', '\n', '\0', 'x'}) {
      std::string changed = document;
      changed[i] = c;
      for (const std::size_t window : windows) {
        EXPECT_EQ(readersDisagree(changed, window), "") << "byte " << i << " as " << int(c);
      }
    }
  }
}

// The kernels on their own: each byte value at each place in a block, among
// random neighbours, gives the masks the byte-by-byte definition gives.
TEST(StructuralKernels, ClassifyEveryByteAtEveryPlace) {
  using structural::BlockMasks;
  std::mt19937 random(7);
  for (const InstructionSet set : testing::instructionSetsHere()) {
    SCOPED_TRACE(instructionSetName(set));
    const structural::ClassifyBlock classify = structural::classifierOf(set);
    for (int value = 0; value < 256; ++value) {
      for (unsigned place = 0; place < 64; ++place) {
        char block[64];
        for (char& b : block) b = "<> =\"\n\t\rax/?"[random() % 13];
        block[place] = static_cast<char>(value);
        BlockMasks got{};
        classify(block, got);
        BlockMasks want{};
        structural::classifyBytes(block, want);
        ASSERT_EQ(got.open, want.open) << value << " at " << place;
        ASSERT_EQ(got.close, want.close) << value << " at " << place;
        ASSERT_EQ(got.space, want.space) << value << " at " << place;
        ASSERT_EQ(got.equals, want.equals) << value << " at " << place;
        ASSERT_EQ(got.quote, want.quote) << value << " at " << place;
        ASSERT_EQ(got.other, want.other) << value << " at " << place;
      }
    }
  }
}

// Every kernel (classification, Adler-32, line feeds) runs in the one set
// chosen at start: the first of the preferred that runs here, AVX2 wherever
// the processor has it.
TEST(InstructionSets, TheChosenIsTheFirstThatRuns) {
  const std::vector<InstructionSet> here = testing::instructionSetsHere();
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(chosenInstructionSet(), here.front());
  EXPECT_EQ(here.back(), InstructionSet::Portable);
  if (instructionSetRuns(InstructionSet::Avx2)) {
    EXPECT_EQ(chosenInstructionSet(), InstructionSet::Avx2);
  }
#if defined(__EMSCRIPTEN__)
  // The WebAssembly build is SIMD128's: its tests under node force it.
  EXPECT_EQ(chosenInstructionSet(), InstructionSet::Simd128);
#endif
}

}  // namespace
}  // namespace objtable
