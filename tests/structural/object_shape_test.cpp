// Objects read by their shapes: documents whose objects repeat a shape, with
// every kind of departure from it in a later object, through every window
// and kernel, against the node reader; and how many objects were read by
// shape, so that a shape path that never runs cannot pass unseen.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "instruction_sets.h"
#include "structural/kernels.h"
#include "structural/object_scan.h"
#include "structural/object_shape.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using namespace std::string_literals;
using fuzz::readersDisagree;

const std::string Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<S>\n  <I>\n    <T>t</T>\n  </I>\n  <L>\n";

// An object with attributes, values, an ignored child with text and one
// without, its values given.
std::string shaped(const std::string& type = "Tower", const std::string& x = "1.5", const std::string& name = "Gate",
                   const std::string& attribute = "1") {
  return "    <O a=\"" + attribute + "\" b=\"22\">\n      <T>" + type + "</T>\n      <P><X>" + x +
         "</X><Y>-2</Y></P>\n      <R>90</R><H>x</H><Pl>1</Pl><F c=\"q\"></F><N>" + name + "</N>\n    </O>\n";
}

std::string insertedAt(const std::string& text, std::size_t at, const std::string& inserted) {
  return text.substr(0, at) + inserted + text.substr(at);
}

std::string listOf(const std::vector<std::string>& objects) {
  std::string text = Head;
  for (const std::string& object : objects) text += object;
  return text + "  </L>\n</S>\n";
}

class Discard final : public RowSink {
 public:
  void beginTable() override {}
  void addRow(const Row&) override {}
};

// Objects read by shape with each kernel this processor runs; the document
// must be well formed.
std::vector<std::size_t> readByShape(const std::string& text, std::size_t window) {
  std::vector<std::size_t> counts;
  for (const InstructionSet kernel : testing::instructionSetsHere()) {
    DocumentText document(text, window);
    Discard rows;
    try {
      counts.push_back(structural::scanObjectTableWith(kernel, document, rows));
    } catch (const FormatError& error) {
      ADD_FAILURE() << "fault " << int(error.fault) << " at " << error.offset;
    }
  }
  return counts;
}

void expectAgreement(const std::string& text, const std::string& what) {
  for (const std::size_t window : testing::WindowSizes) {
    const std::string differences = readersDisagree(text, window);
    EXPECT_EQ(differences, "") << what << ", window " << window;
    if (!differences.empty()) return;
  }
}

TEST(ObjectShapes, ObjectsOfOneShapeAreReadByIt) {
  const std::string text = listOf({shaped(), shaped("Wall", "-0.25", "", "77"), shaped("A\0b"s, "1\0"s, "Zoë, the 2nd"),
                                   shaped("x y ", "3", "&lt;none" + std::string(40, ' ')), shaped()});
  expectAgreement(text, "one shape");
  // All but the first and the one without a name, which has a shape of
  // its own.
  for (const std::size_t count : readByShape(text, DocumentText::DefaultWindowSize)) EXPECT_EQ(count, 3u);

  // Two shapes taking turns, and a third now and then: each is kept.
  std::vector<std::string> objects;
  for (int i = 0; i < 30; ++i) {
    std::string object = shaped(std::string(1, 'T').append(std::to_string(i)));
    if (i % 2 == 1) object = insertedAt(object, object.size() - 10, "<Note>late</Note>");
    if (i % 7 == 3) object = insertedAt(object, 12, "\n");
    objects.push_back(object);
  }
  expectAgreement(listOf(objects), "shapes taking turns");
  for (const std::size_t count : readByShape(listOf(objects), DocumentText::DefaultWindowSize)) EXPECT_GE(count, 24u);
}

// A later object that departs from the shape in one value, each row being
// one way a run or an attribute value can end, begin or overflow.
TEST(ObjectShapes, DeparturesInAValue) {
  const std::string at(4096, 'v');
  const std::string over(4097, 'v');
  const struct {
    const char* name;
    std::string object;
  } cases[] = {
      {"empty type", shaped("")},
      {"type of whitespace", shaped(" \n\t\r")},
      {"type after a space", shaped(" Tower")},
      {"type after a line break", shaped("\nTower")},
      {"type after a tab", shaped("\tTower")},
      {"type after a carriage return", shaped("\rTower")},
      {"type of a NUL", shaped("\0"s)},
      {"type at the limit", shaped(at)},
      {"type over the limit", shaped(over)},
      {"x at the limit", shaped("T", at)},
      {"x over the limit", shaped("T", over)},
      {"empty name", shaped("T", "1", "")},
      {"name over the limit", shaped("T", "1", over)},
      {"name with a child", shaped("T", "1", "a<b>c</b>")},
      {"type with a quote and markup bytes", shaped("a\"b>c=d/e?f")},
      {"empty attribute value", shaped("T", "1", "N", "")},
      {"attribute value with markup bytes", shaped("T", "1", "N", "<a>b</a>='?")},
      {"attribute value with a NUL", shaped("T", "1", "N", "\0"s)},
      {"attribute value at the limit", shaped("T", "1", "N", at)},
      {"attribute value over the limit", shaped("T", "1", "N", over)},
      {"attribute value with a quote", shaped("T", "1", "N", "a\"b")},
  };
  for (const auto& c : cases) {
    expectAgreement(listOf({shaped(), shaped(), c.object, shaped()}), c.name);
  }
}

// Every byte of a later object replaced by each byte the grammar splits on,
// and every prefix of a document of such objects, through windows that hold
// whole objects and windows that cut them.
TEST(ObjectShapes, EveryByteOfALaterObjectChangedAndEveryPrefix) {
  const std::string before = Head + shaped() + shaped("Wall");
  const std::string object = shaped("Gate", "7");
  const std::string after = shaped() + "  </L>\n</S>\n";
  const std::size_t windows[] = {64, 300, DocumentText::DefaultWindowSize};
  for (std::size_t i = 0; i < object.size(); ++i) {
    for (const char c : {'<', '>', '/', '?', '"', '=', ' ', '\n', '\t', '\r', '\0', 'x'}) {
      std::string changed = object;
      changed[i] = c;
      for (const std::size_t window : windows) {
        EXPECT_EQ(readersDisagree(before + changed + after, window), "") << "byte " << i << " as " << int(c);
      }
    }
  }
  const std::string whole = before + object + after;
  for (std::size_t length = Head.size(); length <= whole.size(); ++length) {
    for (const std::size_t window : windows) {
      EXPECT_EQ(readersDisagree(whole.substr(0, length), window), "") << length;
    }
  }
}

// Whatever stands between two objects up to the next '<' is passed over:
// gaps of every length around a vector's, of whitespace and of other
// bytes, before the next object and before the list's end.
TEST(ObjectShapes, GapsBetweenObjects) {
  for (std::size_t length = 0; length <= 70; ++length) {
    for (const char filler : {' ', 'x', '\n', '>'}) {
      const std::string gap(length, filler);
      // The object's own line break ends it; the gap comes after.
      const std::string text = listOf({shaped() + gap, shaped("B") + gap, shaped("C") + gap + "</L>" + gap});
      for (const std::size_t window : {std::size_t{300}, std::size_t{1000}, DocumentText::DefaultWindowSize}) {
        EXPECT_EQ(readersDisagree(text, window), "") << length << " of " << int(filler) << ", window " << window;
      }
      for (const std::size_t count : readByShape(text, DocumentText::DefaultWindowSize)) EXPECT_EQ(count, 2u) << length;
    }
  }
}

// Many objects through windows of many sizes: those cut by a window's end
// are read by the general path, the rest by shape.
TEST(ObjectShapes, ObjectsAcrossWindowEnds) {
  std::vector<std::string> objects;
  for (int i = 0; i < 60; ++i) objects.push_back(shaped(std::string(static_cast<std::size_t>(i % 9 + 1), 't')));
  const std::string text = listOf(objects);
  for (const std::size_t window : {128, 200, 257, 1000, 4097}) {
    EXPECT_EQ(readersDisagree(text, window), "") << window;
    for (const std::size_t count : readByShape(text, window)) {
      if (window >= 257) {
        EXPECT_GT(count, 0u) << window;
      }
    }
  }
}

// Values cut at a NUL are looked for only in windows that hold one: a NUL
// in a later window, and one before the place in a window, among objects
// read by shape.
TEST(ObjectShapes, NulBytesInSomeWindows) {
  std::vector<std::string> objects;
  for (int i = 0; i < 80; ++i) {
    std::string type(1, static_cast<char>('a' + i % 26));
    if (i == 50) type += "\0tail"s;
    if (i == 9) type = "\0"s + type;
    objects.push_back(shaped(type, i == 30 ? "7\0"s : "7"));
  }
  const std::string text = listOf(objects);
  for (const std::size_t window : {1000, 4097, 8192}) {
    EXPECT_EQ(readersDisagree(text, window), "") << window;
    for (const std::size_t count : readByShape(text, window)) EXPECT_GT(count, 40u) << window;
  }
}

// A read that fails in one shape takes up in the next only from a piece the
// two have alike before it: an object like the first shape up to its end
// tag, which is the second shape's, must not be read by that second one;
// nor by one learned in the slot of a shape that had all but the end alike.
TEST(ObjectShapes, TakingUpInTheNextShape) {
  const auto object = [](const std::string& name, const std::string& endName, const std::string& extra = "") {
    return "<" + name + "><T>t</T><P><X>1</X><Y>2</Y></P><R>r</R><H>h</H><L>p</L><F></F><N>n</N>" + extra + "</" +
           endName + ">";
  };
  const std::string first = object("O", "O");
  const std::string second = object("Q", "Q");
  const std::string mixed = object("O", "Q");
  const struct {
    const char* name;
    std::vector<std::string> objects;
  } cases[] = {
      // The first shape is the most recently used when the mixed object
      // comes.
      {"two shapes", {first, second, first, mixed, first}},
      // Four shapes, the least recently used of them alike with the first
      // up to its end, then the second in that one's slot.
      {"a shape in a slot used before",
       {first, object("O", "O", "<E>e</E>"), object("V", "V"), object("W", "W"), first, second, first, mixed}},
  };
  for (const auto& c : cases) expectAgreement(listOf(c.objects), c.name);
  // Both shapes are read by: the 3rd and 5th objects.
  for (const std::size_t count :
       readByShape(listOf({first, second, first, second, first}), DocumentText::DefaultWindowSize)) {
    EXPECT_EQ(count, 3u);
  }
}

// Objects that each have a shape of their own, then many of one shape: the
// shapes rest after a run of misses, and the rows stay the node reader's.
TEST(ObjectShapes, ObjectsOfNoRepeatedShape) {
  std::vector<std::string> objects;
  for (int i = 0; i < 40; ++i) {
    objects.push_back(insertedAt(shaped(), 6, std::string(static_cast<std::size_t>(i), ' ')));
  }
  for (int i = 0; i < 40; ++i) objects.push_back(shaped(std::to_string(i)));
  expectAgreement(listOf(objects), "no repeated shape");
}

// What lies between an object read by shape and the next '<', and how the
// list ends after one: each through every window size and through windows
// whose last byte is each byte from the end of the shaped object to past the
// next '<', where the look for the next object meets the window's end.
TEST(ObjectShapes, WhatFollowsAShapedObject) {
  const std::string before = Head + shaped() + shaped("Wall", "-0.25", "N", "77");
  const struct {
    const char* name;
    std::string after;
  } cases[] = {
      {"adjacent object", shaped("Gate") + "  </L>\n</S>\n"},
      {"text before the next object", "stray text\0 "s + shaped("Gate") + "  </L>\n</S>\n"},
      {"a lone '<'", "<"s + shaped("Gate") + "  </L>\n</S>\n"},
      {"a processing instruction", "<?p?>"s + shaped("Gate") + "  </L>\n</S>\n"},
      {"a comment", "<!-- c -->"s + shaped("Gate") + "  </L>\n</S>\n"},
      {"an object of one child", "<O><T>t</T></O>"s + shaped("Gate") + "  </L>\n</S>\n"},
      {"the list's end", "  </L>\n</S>\n"},
      {"the list's end and more", "</L>"s + shaped("Gate")},
      {"an end tag cut off", "  </"},
      {"a '<' last", "  <"},
      {"the text's end", ""},
      {"whitespace to the text's end", "\n \t\r\n"},
  };
  for (const auto& c : cases) {
    const std::string text = before + c.after;
    expectAgreement(text, c.name);
    const std::size_t next = text.find('<', before.size());
    const std::size_t last = next == std::string::npos ? text.size() : next + 3;
    for (std::size_t window = before.size() - 3; window <= last; ++window) {
      EXPECT_EQ(readersDisagree(text, window), "") << c.name << ", window " << window;
    }
  }
  // The second object is read by shape, and so is the one after a gap.
  const std::string gapped = before + "\n gap " + shaped("Gate") + "  </L>\n</S>\n";
  for (const std::size_t count : readByShape(gapped, DocumentText::DefaultWindowSize)) EXPECT_EQ(count, 2u);
}

// A shape read over every prefix of an object that has it, each in a heap
// block of exactly its size, so that a sanitizer build sees any load past
// the text's end; only the whole object is read, with its values.
TEST(ObjectShapes, ReadingByShapeStaysInsideTheText) {
  // An object's bytes and the runs and values the general path notes in it.
  struct Object {
    std::string bytes;
    struct Cut {
      std::size_t from, size;
      std::optional<Field> field;  // none for a value or an ignored run
      bool run;
    };
    std::vector<Cut> cuts;
    Object& literal(std::string_view s) {
      bytes += s;
      return *this;
    }
    Object& cut(std::string_view s, std::optional<Field> field, bool run = true) {
      cuts.push_back({bytes.size(), s.size(), field, run});
      bytes += s;
      return *this;
    }
  };
  const auto object = [](const std::string& v) {
    Object o;
    o.literal("<O a=\"").cut(v, std::nullopt, false).literal("\"><T>").cut(v + "t", Field::Type);
    o.literal("</T><P><X>").cut("1"s + v, Field::PosX).literal("</X><Y>").cut("2", Field::PosY);
    o.literal("</Y></P><R>").cut(v, Field::Orientation).literal("</R><H>").cut("h", std::nullopt);
    o.literal("</H><L>").cut("4", Field::Player).literal("</L><F></F><N>").cut(v, Field::Name);
    return o.literal("</N></O>");
  };
  // Values of sizes around the vector widths, so that loads end at every
  // place near the text's end.
  for (const std::size_t size : {1, 15, 16, 17, 31, 32, 33, 70}) {
    const Object learned = object(std::string(size, 'a'));
    const Object later = object(std::string(size, 'b'));
    for (const InstructionSet kernel : testing::instructionSetsHere()) {
      structural::ObjectShapes shapes(kernel);
      ASSERT_FALSE(shapes.worthTrying());
      shapes.begin(learned.bytes.data());
      for (const auto& cut : learned.cuts) {
        const std::string_view bytes(learned.bytes.data() + cut.from, cut.size);
        if (cut.run) {
          shapes.noteRun(bytes, cut.field);
        } else {
          shapes.noteAttributeValue(bytes);
        }
      }
      shapes.learn(learned.bytes.data() + learned.bytes.size());
      for (std::size_t length = 0; length <= later.bytes.size(); ++length) {
        const auto text = std::make_unique<char[]>(length);
        later.bytes.copy(text.get(), length);
        structural::Values values;
        const std::size_t read = shapes.read({text.get(), length}, values).size;
        if (length < later.bytes.size()) {
          EXPECT_EQ(read, 0u) << size << " " << length;
          continue;
        }
        ASSERT_EQ(read, length) << size;
        const std::string v(size, 'b');
        EXPECT_EQ(values[Field::Type], v + "t");
        EXPECT_EQ(values[Field::PosX], "1"s + v);
        EXPECT_EQ(values[Field::Orientation], v);
        EXPECT_EQ(values[Field::Name], v);
      }
    }
  }
}

}  // namespace
}  // namespace objtable
