// The library: every outcome with its reason, from a file and from memory,
// through every window size; the values' exact bytes; the arena across its
// chunks; agreement with the tool; many threads at once.
#include "objtable/objtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <new>
#include <cerrno>
#include <cstdio>
#include <ranges>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/driver.h"
#include "case_export.h"
#include "container_builder.h"
#include "expected_output.h"
#include "reference/object_table.h"
#include "library/reading.h"
#include "library/text_position.h"
#include "process_runner.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using namespace std::string_literals;
using testing::containerOf;
using testing::containerWithPayload;
using testing::documentOf;
using testing::documentWith;
using testing::HeaderFields;
using testing::ObjectValues;
using testing::objectXml;

// Copies each field of every object into owned strings, so the values can be compared and printed
// after the table that held them is gone.
std::vector<ObjectValues> objectsOf(const Table& table) {
  std::vector<ObjectValues> objects;
  for (const Object& o : table) {
    objects.push_back({std::string(o.type), std::string(o.posX), std::string(o.posY), std::string(o.orientation),
                       std::string(o.player), std::string(o.name)});
  }
  return objects;
}

// What a read gave, in a form a failed comparison prints readably.
std::string summaryOf(const Result& result) {
  // Starts with the result's message, then adds one bracketed line per object with its six fields
  // joined by '|'. For example, Tower becomes "[Tower|1.5|-2|90|1|Gate]", which is the form the
  // expected strings in outcomeCases use.
  std::string text = result.message();
  for (const ObjectValues& o : objectsOf(result.table())) {
    text += "\n[" + o.type + "|" + o.posX + "|" + o.posY + "|" + o.orientation + "|" + o.player + "|" + o.name + "]";
  }
  return text;
}

// Reinterprets the string's storage as unsigned bytes without copying, so the span is only valid
// while s lives and stays unchanged.
std::span<const unsigned char> bytesOf(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Two fixture rows. Wall's empty name shows how an empty last field summarises:
// "[Wall|0|0|180|2|]".
const ObjectValues Tower{"Tower", "1.5", "-2", "90", "1", "Gate"};
const ObjectValues Wall{"Wall", "0", "0", "180", "2", ""};
// The exact declaration a good document starts with. Its length is also the offset where a wrong
// declaration is reported.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// One row of the shared outcome table: a name for SCOPED_TRACE, the container's raw bytes, and the
// summary it must give.
struct Case {
  const char* name;
  std::string container;
  std::string expected;  // summaryOf the result
};

// A document with `objectsXml` as its list, and the offset of `marker` in it.
std::uint64_t offsetIn(const std::string& document, const std::string& marker) {
  // Returns the first occurrence only, so a marker must be unique or be the one meant. A missing
  // marker throws instead of letting npos become an expected offset.
  const auto at = document.find(marker);
  if (at == std::string::npos) throw std::logic_error("no marker " + marker);
  return at;
}

// Builds the expected message from describe(fault), so the expectations follow the library's own
// wording of each fault.
std::string documentError(std::uint64_t offset, DocumentFault fault) {
  return "document error at byte " + std::to_string(offset) + ": " + std::string(describe(fault));
}

// The shared list of inputs and their expected summaries. It is reused by the outcome test, the
// comparison with the tool and the threaded test.
std::vector<Case> outcomeCases() {
  std::vector<Case> cases;
  // Moves the container and expectation into a new Case, keeping the list below one line per case.
  const auto add = [&](const char* name, std::string container, std::string expected) {
    cases.push_back({name, std::move(container), std::move(expected)});
  };
  // The count word is singular only for one object: "read 1 object", but "read 0 objects" and
  // "read 2 objects".
  add("two objects", containerOf(documentOf({Tower, Wall})),
      "read 2 objects\n[Tower|1.5|-2|90|1|Gate]\n[Wall|0|0|180|2|]");
  add("one object", containerOf(documentOf({Tower})), "read 1 object\n[Tower|1.5|-2|90|1|Gate]");
  add("empty list", containerOf(documentOf({})), "read 0 objects");
  // Values come back byte for byte: a comma, a newline, an entity left undecoded, bytes that are
  // not valid UTF-8, a multibyte letter and a trailing space.
  add("values as they stand", containerOf(documentOf({{"A,b", "x\ny", "&amp;", "\xFF\xFE", "Zo\xC3\xAB", "n "}})),
      "read 1 object\n[A,b|x\ny|&amp;|\xFF\xFE|Zo\xC3\xAB|n ]");
  // The s suffix keeps the embedded NULs in the std::string, and the expected row shows each value
  // cut at its first NUL: "To\0wer" reads as "To".
  add("a value ends at its NUL", containerOf(documentWith(objectXml({"To\0wer"s, "1", "2", "3", "4", "Ga\0te"s}))),
      "read 1 object\n[To|1|2|3|4|Ga]");

  // Container rejections say which check or how the stream failed.
  HeaderFields thirdMagic;
  // Only this one header field differs from a good container, so the rejection must name exactly
  // that check.
  thirdMagic.thirdMagic = "QZF";
  add("third magic", containerOf(documentOf({Tower}), thirdMagic),
      "container rejected: header check failed: third block magic");
  // The first ten bytes leave the first magic whole and end inside the second, as the expected
  // message shows.
  add("file ends in the second magic", containerOf(documentOf({Tower})).substr(0, 10),
      "container rejected: header check failed: second block magic");
  // An empty input fails the very first check.
  add("empty file", "", "container rejected: header check failed: first block magic");
  HeaderFields shortSection;
  // A section length the header check refuses, with everything else left valid.
  shortSection.sectionLength = 11;
  add("section length", containerOf(documentOf({Tower}), shortSection),
      "container rejected: header check failed: section length");
  std::string wrongChecksum = containerOf(documentOf({Tower}));
  // Flipping the low bit of the last byte is reported as a checksum failure, not as corrupt data.
  wrongChecksum.back() = static_cast<char>(wrongChecksum.back() ^ 1);
  add("checksum", wrongChecksum, "container rejected: payload did not inflate: checksum failed");
  const std::string document = documentOf({Tower});
  HeaderFields oneShort;
  // The header claims one byte fewer than the document has, so inflating produces more than
  // promised.
  oneShort.inflatedSize = static_cast<std::uint32_t>(document.size() - 1);
  add("larger than claimed", containerOf(document, oneShort),
      "container rejected: payload did not inflate: larger than the header's inflated size");
  // Dropping the last five bytes ends the stream before it is complete.
  add("cut short", containerOf(document).substr(0, containerOf(document).size() - 5),
      "container rejected: payload did not inflate: the stream is cut short");
  // A raw-deflate payload of the right inflated size is reported as corrupt data, not under a
  // reason of its own.
  add("raw deflate", containerWithPayload(testing::compressBytes(document, -1, -15), document.size()),
      "container rejected: payload did not inflate: corrupt data");
  testing::StreamOptions dictionary;
  dictionary.dictionary = "<Object>";
  // The payload is compressed against a dictionary that the reader does not supply, so inflating
  // stops and asks for one.
  add("preset dictionary", containerWithPayload(testing::compressStream(document, dictionary), document.size()),
      "container rejected: payload did not inflate: the stream needs a preset dictionary");

  // Document errors: the objects before the fault, where and why.
  {
    // One good object followed by a broken one. The fault is placed at "</Q>", and the Tower row
    // read before it still appears after the message.
    const std::string d = documentWith(objectXml(Tower) + "<O><T>x</Q></O>");
    add("mismatched end tag after a row", containerOf(d),
        documentError(offsetIn(d, "</Q>"), DocumentFault::EndTagMismatch) + "\n[Tower|1.5|-2|90|1|Gate]");
  }
  {
    // With no declaration at all, the fault is at byte 0.
    const std::string d = "<a><b></b></a>";
    add("no declaration", containerOf(d), documentError(0, DocumentFault::NoDeclaration));
  }
  {
    // Swaps in a version-1.1 declaration of the same length. The fault is reported just past it,
    // at Declaration.size(), not at the version digits.
    const std::string d = "<?xml version=\"1.1\" encoding=\"utf-8\"?>" + documentWith("").substr(Declaration.size());
    add("wrong declaration", containerOf(d), documentError(Declaration.size(), DocumentFault::WrongDeclaration));
  }
  {
    // Nesting with no object list reports the fault at the end of the text, d.size().
    const std::string d = Declaration + "<a><b><c></c>";
    add("list not found", containerOf(d), documentError(d.size(), DocumentFault::ListNotFound));
  }
  {
    const std::string d = documentWith(objectXml(Tower));
    // Cutting right before "</Objects>" reports at cut.size(), the end of the text, and keeps the
    // row already read.
    const std::string cut = d.substr(0, offsetIn(d, "</Objects>"));
    add("list cut off after an object", containerOf(cut),
        documentError(cut.size(), DocumentFault::ListCutOff) + "\n[Tower|1.5|-2|90|1|Gate]");
  }
  {
    // An object with only six children is reported at the object's own "<O>", not where the
    // missing child would be.
    const std::string d = documentWith("<O><T>T</T><P><X>1</X><Y>2</Y></P><R>3</R><H></H><L>4</L><F></F></O>\n");
    add("six children", containerOf(d), documentError(offsetIn(d, "<O>"), DocumentFault::MissingChild));
  }
  {
    // An empty type is reported at the start of its object, not at the empty element.
    const std::string d = documentWith(objectXml({"", "1", "2", "3", "4", "N"}));
    add("type without text", containerOf(d), documentError(offsetIn(d, "<Object "), DocumentFault::MissingText));
  }
  {
    // The offset is the token's start plus 4096, the first byte past the limit. For example, a
    // token starting at byte 500 is reported at byte 4596.
    const std::string d = documentWith(objectXml({std::string(4097, 't'), "1", "2", "3", "4", "N"}));
    add("token over the limit", containerOf(d),
        documentError(offsetIn(d, std::string(4097, 't')) + 4096, DocumentFault::TokenTooLong));
  }
  {
    // A processing instruction inside an object is reported where its "<?" begins.
    const std::string d = documentWith("<O><T>T</T><?P>");
    add("<? where an element starts", containerOf(d), documentError(offsetIn(d, "<?P"), DocumentFault::UnexpectedTag));
  }
  {
    // Takes an empty list's document up to "</Objects>" and appends an object whose type text
    // never ends. The fault is at the end of the text.
    const std::string d = documentWith("").substr(0, offsetIn(documentWith(""), "</Objects>")) + "<O><T>ab";
    add("text ends inside a token", containerOf(d), documentError(d.size(), DocumentFault::TextCutOff));
  }
  {
    // A document error in a stream that fails later: only the stream counts.
    std::string both = containerOf(documentWith(objectXml(Tower) + "<O><T>x</Q></O>"));
    // Breaks the checksum of a container whose document also has a fault. The expectation shows
    // that only the stream failure is reported, with no rows.
    both.back() = static_cast<char>(both.back() ^ 1);
    add("stream failure hides a document error", both, "container rejected: payload did not inflate: checksum failed");
  }
  return cases;
}

// Each case is read from memory and from a file at every window size through the detail entry
// points, then once through the public ones with their default window. All must give the same
// summary.
TEST(Library, OutcomesFromMemoryAndFromFiles) {
  const testing::TempDir dir;
  for (const Case& c : outcomeCases()) {
    SCOPED_TRACE(c.name);
    testing::exportCase("outcome", c.container);
    // The path returned here is the file the readers open below.
    const std::string path = dir.write("case.qzf", c.container);
    for (const std::size_t window : testing::WindowSizes) {
      SCOPED_TRACE("window " + std::to_string(window));
      EXPECT_EQ(summaryOf(detail::readBytes(bytesOf(c.container), window)), c.expected);
      EXPECT_EQ(summaryOf(detail::readFile(path, window)), c.expected);
    }
    EXPECT_EQ(summaryOf(readBytes(c.container)), c.expected);
    EXPECT_EQ(summaryOf(readFile(path)), c.expected);
  }
}

TEST(Library, OutcomeFieldsMatchTheMessage) {
  // A good read is ok, tests true and has the Table outcome.
  const Result table = readBytes(containerOf(documentOf({Tower})));
  EXPECT_TRUE(table.ok());
  EXPECT_TRUE(static_cast<bool>(table));
  EXPECT_EQ(table.outcome(), Outcome::Table);

  HeaderFields thirdVersion;
  // A header field value the check refuses must come back as ContainerRejected, HeaderCheckFailed
  // and ThirdVersion, all three at once.
  thirdVersion.thirdVersion = 3;
  const Result header = readBytes(containerOf(documentOf({Tower}), thirdVersion));
  EXPECT_EQ(header.outcome(), Outcome::ContainerRejected);
  EXPECT_EQ(header.rejection(), Rejection::HeaderCheckFailed);
  EXPECT_EQ(header.headerCheck(), HeaderCheck::ThirdVersion);

  std::string damaged = containerOf(documentOf({Tower}));
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  const Result stream = readBytes(damaged);
  EXPECT_EQ(stream.rejection(), Rejection::StreamFailed);
  EXPECT_EQ(stream.streamFault(), StreamFault::ChecksumFailed);
  // A stream failure hands out no rows.
  EXPECT_TRUE(stream.table().empty());

  const std::string d = documentWith(objectXml(Tower) + "<O><T>x</Q></O>");
  const Result document = readBytes(containerOf(d));
  EXPECT_FALSE(document);
  EXPECT_EQ(document.outcome(), Outcome::DocumentError);
  EXPECT_EQ(document.documentFault(), DocumentFault::EndTagMismatch);
  // The offset is that of the mismatched end tag. The table keeps the one good row, and
  // documentObject is 1, the index of the object being read when the fault came, counting from
  // zero.
  EXPECT_EQ(document.documentOffset(), d.find("</Q>"));
  EXPECT_EQ(document.table().size(), 1u);
  EXPECT_EQ(document.documentObject(), 1u);
  EXPECT_EQ(document.message(), "document error at byte " + std::to_string(d.find("</Q>")) +
                                    ": an end tag that does not match its element");
}

// A document error's line, column and object, from a file and from memory,
// through every window, whichever reader: the place its offset is in the
// whole text, and the index of the object being read.
TEST(Library, DocumentErrorsSayTheirLineColumnAndObject) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  const std::string preamble = "\r\n<S>\r\n\t<I>\r\n\t\t<T>\xC3\xA9t\xC3\xA9</T>\r\n\t</I>\r\n\t<L>\r\n";
  const std::string good = "<O><T>Tower</T><P><X>1</X><Y>2</Y></P><R>0</R><H>9</H><L>1</L><F></F><N>Gate</N></O>\n";
  const std::string longValue(300, 'v');
  struct Case {
    const char* name;
    std::string document;
    std::string line_column;
    std::optional<std::size_t> object;
  };
  // Worked expectations, with lines and columns counting from 1. "\n\n  <S/>" gives 3:3, the '<'
  // after two newlines and two spaces. In the CR LF case the fault line holds "\t\t<O><T>" plus
  // two three-byte characters, and 9:11 means each character and each tab counts as one column,
  // while CR LF ends a single line. The emoji case, 8:8, counts a four-byte character as one
  // column too.
  const Case cases[] = {
      {"no declaration", "\n\n  <S/>", "3:3", std::nullopt},
      {"a single-quoted declaration fails at the text's end", "<?xml version='1.0' encoding='utf-8'?>\n<S></S>",
       "2:8", std::nullopt},
      {"list not found", declaration + "\n<S>\n</S>", "3:5", std::nullopt},
      {"mismatched end tag, CR LF lines, UTF-8 before", declaration + preamble + good + good +
           "\t\t<O><T>\xE5\x8C\x97\xE9\x96\x80</Q></O>", "9:11", 2},
      {"an object lacking a child starts far behind the fault",
       declaration + preamble + good + "<O>\n<T>" + longValue + "</T>\n<P><X>1</X><Y>2</Y></P>\n</O>\n</L></S>", "8:1", 1},
      {"cut off inside the list", declaration + preamble + good + "<O><T>\xF0\x9F\x98\x80", "8:8", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string container = containerOf(c.document);
    const testing::TempDir dir;
    const std::filesystem::path path = dir.write("map.qzf", container);
    for (const std::size_t window : testing::WindowSizes) {
      SCOPED_TRACE("window " + std::to_string(window));
      // Both stages must give the same position and object index for the same document.
      for (const DocumentStage stage : {scanObjectTable, exportObjectTable}) {
        for (const Result& r : {detail::readBytes(bytesOf(container), window, stage), detail::readFile(path, window, stage)}) {
          ASSERT_EQ(r.outcome(), Outcome::DocumentError) << r.message();
          // The position is checked twice: against textPositionAt applied to the reported offset,
          // and against the literal line:column of the case.
          const detail::TextPosition expected = detail::textPositionAt(c.document, *r.documentOffset());
          ASSERT_TRUE(r.documentLine() && r.documentColumn());
          EXPECT_EQ(*r.documentLine(), expected.line);
          EXPECT_EQ(*r.documentColumn(), expected.column);
          EXPECT_EQ(std::to_string(*r.documentLine()) + ":" + std::to_string(*r.documentColumn()), c.line_column);
          EXPECT_EQ(r.documentObject(), c.object);
        }
      }
    }
  }
}

// Each reason is there for its own outcome and absent for every other.
TEST(Library, ReasonsOnlyWhereTheyApply) {
  // A default-constructed Result is NotRead, not ok, and says "nothing read".
  const Result none;
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.outcome(), Outcome::NotRead);
  EXPECT_EQ(none.message(), "nothing read");

  HeaderFields badMagic;
  badMagic.formatMagic = 1;
  std::string damaged = containerOf(documentOf({Tower}));
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  // One result for each outcome and rejection kind: not read, table, open failure, header check,
  // stream fault, and a document error (a declaration without the encoding).
  const Result results[] = {Result(),
                            readBytes(containerOf(documentOf({Tower}))),
                            readFile(std::filesystem::path("/nonexistent/none.qzf")),
                            readBytes(containerOf(documentOf({Tower}), badMagic)),
                            readBytes(damaged),
                            readBytes(containerOf("<?xml version=\"1.0\"?>"))};
  for (const Result& r : results) {
    SCOPED_TRACE(r.message());
    // Each optional reason field must be present exactly when its outcome or rejection holds, and
    // absent in every other row.
    const bool rejected = r.outcome() == Outcome::ContainerRejected;
    EXPECT_EQ(static_cast<bool>(r.openError()), r.outcome() == Outcome::OpenFailed);
    EXPECT_EQ(r.rejection() != Rejection::None, rejected);
    EXPECT_EQ(r.headerCheck().has_value(), rejected && r.rejection() == Rejection::HeaderCheckFailed);
    EXPECT_EQ(r.streamFault().has_value(), rejected && r.rejection() == Rejection::StreamFailed);
    EXPECT_EQ(r.documentFault().has_value(), r.outcome() == Outcome::DocumentError);
    EXPECT_EQ(r.documentOffset().has_value(), r.outcome() == Outcome::DocumentError);
    EXPECT_EQ(r.documentLine().has_value(), r.outcome() == Outcome::DocumentError);
    EXPECT_EQ(r.documentColumn().has_value(), r.outcome() == Outcome::DocumentError);
  }
  EXPECT_EQ(results[3].headerCheck(), HeaderCheck::FormatMagic);
  EXPECT_EQ(results[5].documentFault(), DocumentFault::WrongDeclaration);
  // A declaration fault comes before the list, so no object index is given.
  EXPECT_EQ(results[5].documentObject(), std::nullopt);  // before the list
}

// A file name is not a container's bytes: passing one does not compile.
template <typename Argument>
concept ReadableAsBytes = requires(Argument argument) {
  readBytes(argument);
};
// A string literal or a char pointer, such as an eight-byte array holding a seven-letter name and
// its NUL, cannot be passed as bytes. Owned strings, views and byte spans can.
static_assert(!ReadableAsBytes<const char*>);
static_assert(!ReadableAsBytes<const char (&)[8]>);
static_assert(ReadableAsBytes<std::string>);
static_assert(ReadableAsBytes<std::string_view>);
static_assert(ReadableAsBytes<std::span<const std::byte>>);

// Stages that read a row and then stop for a reason of their own.
void rowThenOutOfMemory(DocumentText&, RowSink& rows) {
  // Each stage starts a table, adds one row, then throws. The test checks how each exception type
  // maps to a Rejection and that the added row is dropped.
  rows.beginTable();
  rows.addRow(Row{"Tower", "1", "2", "3", "4", "Gate"});
  throw std::bad_alloc();
}
void rowThenOverflow(DocumentText&, RowSink& rows) {
  rows.beginTable();
  rows.addRow(Row{"Tower", "1", "2", "3", "4", "Gate"});
  throw RowsOverflow("full");
}
void rowThenLogicError(DocumentText&, RowSink& rows) {
  rows.beginTable();
  rows.addRow(Row{"Tower", "1", "2", "3", "4", "Gate"});
  throw std::logic_error("a reader's own fault");
}

// Only memory running out is out of memory; a full table and a fault of the
// library's own each say so. None hands out the rows read before it.
TEST(Library, FailuresInTheStageKeepTheirReason) {
  const std::string container = containerOf(documentOf({Tower}));
  struct Case {
    DocumentStage stage;
    Rejection rejection;
    const char* message;
  };
  const Case cases[] = {
      {rowThenOutOfMemory, Rejection::OutOfMemory, "container rejected: out of memory"},
      {rowThenOverflow, Rejection::TableTooLarge, "container rejected: more objects than one table can hold"},
      {rowThenLogicError, Rejection::InternalFault, "container rejected: a fault in the library"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The test stage replaces the real document reader, so the container itself is valid and only
    // the thrown exception decides the outcome.
    const Result result = detail::readBytes(bytesOf(container), DocumentText::DefaultWindowSize, c.stage);
    EXPECT_EQ(result.outcome(), Outcome::ContainerRejected);
    EXPECT_EQ(result.rejection(), c.rejection);
    EXPECT_EQ(result.message(), c.message);
    // The row added before the throw is not handed out.
    EXPECT_TRUE(result.table().empty());
  }
}

TEST(Library, OpenFailuresCarryTheSystemsError) {
  const testing::TempDir dir;
  // A missing file reports the system's no_such_file_or_directory.
  const Result missing = readFile(dir.path() / "missing.qzf");
  EXPECT_EQ(missing.outcome(), Outcome::OpenFailed);
  EXPECT_EQ(missing.openError(), std::errc::no_such_file_or_directory);
  // Opening the directory itself must fail as well, with the error the platform gives.
  const Result folder = readFile(dir.path());
  EXPECT_EQ(folder.outcome(), Outcome::OpenFailed);
#if defined(_WIN32)
  EXPECT_EQ(folder.openError(), std::errc::permission_denied);
#else
  // A directory opens, then fails to read.
  EXPECT_EQ(folder.openError(), std::errc::is_a_directory);
#endif
  // An empty path is an open failure, not a rejection.
  EXPECT_EQ(readFile("").outcome(), Outcome::OpenFailed);
  // Names beyond ASCII open as the tool opens them.
  const std::string name = dir.write("Ch\xC3\xA2teau \xE5\x8C\x97.qzf", containerOf(documentOf({Tower})));
  // u8path reads the name as UTF-8, so non-ASCII bytes become the right characters on every
  // platform.
  EXPECT_TRUE(readFile(std::filesystem::u8path(name)).ok());
}

// Rows of values of many lengths, the longest the readers take among them,
// that fill several of the table's chunks.
std::vector<ObjectValues> rowsOverSeveralChunks() {
  // 800 rows. Every third type is 4096 bytes, the longest token the readers take, and the others
  // are 127. Each posY is 128 bytes, and names grow from 0 to 799 bytes. For example, row 3 is a
  // 4096-byte run of 'd', "3", 128 'd's, "21", "3" and "ddd".
  std::vector<ObjectValues> objects;
  for (int i = 0; i < 800; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    objects.push_back({std::string(i % 3 == 0 ? 4096 : 127, c), std::to_string(i), std::string(128, c),
                       std::to_string(i * 7), std::to_string(i % 4),
                       std::string(static_cast<std::size_t>(i % 4096), c)});
  }
  return objects;
}

// The tool's text is the library's rows written out: the same bytes for
// every outcome, including the rows before a fault.
TEST(Library, AgreesWithTheTool) {
  // Rebuilds the tool's text from a result. A rejection or open failure is only the rejection
  // text. The header line appears only if the list was reached, so not for the three faults before
  // it. Each row goes on a new line as five values each followed by a comma, then the name. Any
  // non-ok result ends with the rejection text after the rows.
  const auto toolTextOf = [](const Result& result) {
    if (result.outcome() == Outcome::ContainerRejected || result.outcome() == Outcome::OpenFailed) {
      return testing::Rejection;
    }
    const bool listFound =
        result.outcome() == Outcome::Table || (result.documentFault() != DocumentFault::NoDeclaration &&
                                               result.documentFault() != DocumentFault::WrongDeclaration &&
                                               result.documentFault() != DocumentFault::ListNotFound);
    std::string text = listFound ? testing::HeaderLine : "";
    for (const Object& o : result.table()) {
      text += '\n';
      for (const std::string_view value : {o.type, o.posX, o.posY, o.orientation, o.player}) {
        text += value;
        text += ',';
      }
      text += o.name;
    }
    return result.ok() ? text : text + testing::Rejection;
  };
  const auto toolOutputOf = [](const std::string& container) {
    std::FILE* out = testing::scratchStream();
    // A missing scratch stream yields text that cannot match, so the test fails instead of
    // crashing.
    if (out == nullptr) return std::string("no scratch stream");
    (void)runOnFile(InputFile(testing::streamOf(container)), exportObjectTable, out);
    std::string written = testing::contentsOf(out);
    std::fclose(out);
    return written;
  };
  for (const Case& c : outcomeCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toolOutputOf(c.container), toolTextOf(readBytes(c.container)));
  }
  // The tool keeps the rows' text in chunks of its own: a table over
  // several, whole and cut short by a fault.
  const std::vector<ObjectValues> many = rowsOverSeveralChunks();
  std::string manyThenFault;
  // The same rows followed by a broken object, so the fault comes after several chunks of text.
  for (const ObjectValues& o : many) manyThenFault += objectXml(o);
  const struct {
    const char* name;
    std::string container, written;
  } chunked[] = {
    {"rows over several chunks", containerOf(documentOf(many)), testing::tableOf(many)},
    {"a fault after several chunks", containerOf(documentWith(manyThenFault + "<O><T>x</Q></O>")),
     testing::tableOf(many) + testing::Rejection},
  };
  // Each output is checked against the expected table text and against the text rebuilt from the
  // library's result.
  for (const auto& c : chunked) {
    SCOPED_TRACE(c.name);
    const std::string written = toolOutputOf(c.container);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(written, toolTextOf(readBytes(c.container)));
  }
}

// Rows of the longest values fill several of the arena's chunks; each must
// come back whole, none split across a chunk's end.
TEST(Library, TableAcrossArenaChunks) {
  const std::vector<ObjectValues> objects = rowsOverSeveralChunks();
  // The values span every length up to the 4096-byte limit, so a value that would have straddled a
  // chunk's end shows up as a mismatch below.
  const Result result = readBytes(containerOf(documentOf(objects)));
  ASSERT_TRUE(result.ok()) << result.message();
  const std::vector<ObjectValues> read = objectsOf(result.table());
  ASSERT_EQ(read.size(), objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].type, objects[i].type);
    EXPECT_EQ(read[i].posX, objects[i].posX);
    EXPECT_EQ(read[i].posY, objects[i].posY);
    EXPECT_EQ(read[i].orientation, objects[i].orientation);
    EXPECT_EQ(read[i].player, objects[i].player);
    EXPECT_EQ(read[i].name, objects[i].name);
  }
}

TEST(Library, TableAccess) {
  Result result = readBytes(containerOf(documentOf({Tower, Wall, Tower})));
  // Calling table() on an rvalue Result takes the table out of it.
  Table table = std::move(result).table();
  ASSERT_EQ(table.size(), 3u);
  const std::string_view name = table[0].name;
  Table moved = std::move(table);  // views stay valid: the arena moves with the table
  EXPECT_EQ(name, "Gate");
  EXPECT_EQ(moved[1].player, "2");
  EXPECT_EQ(moved.at(2).type, "Tower");
  // at() checks its bounds, while operator[] is used only within range.
  EXPECT_THROW((void)moved.at(3), std::out_of_range);
  EXPECT_EQ(std::ranges::count_if(moved, [](const Object& o) { return o.type == "Tower"; }), 2);
  // The iterators are random access: they subtract, offset and index like pointers.
  EXPECT_EQ(moved.end() - moved.begin(), 3);
  EXPECT_EQ((*(moved.begin() + 1)).type, "Wall");
  EXPECT_EQ(moved.begin()[2], moved[2]);
  // A table taken from a temporary result outlives it.
  std::size_t names = 0;
  // The Table returned from the temporary Result is what the loop holds, so it stays valid for the
  // whole loop. The lengths add up as 4 for "Gate" plus 0 for Wall's empty name.
  for (const Object& o : readBytes(containerOf(documentOf({Tower, Wall}))).table()) names += o.name.size();
  EXPECT_EQ(names, 4u);
  // A default Table is empty and its begin equals its end.
  const Table empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.begin(), empty.end());
}

// Copies, not views: the new table outlives the objects it was made from,
// and keeps their order, empty values and embedded bytes alike.
TEST(Library, TableFromObjects) {
  Table copy;
  {
    const std::string longName(300, 'n');
    // The hex escape is split from "all" because a hex escape would otherwise swallow the 'a' that
    // follows.
    const std::vector<Object> objects = {{"Tower", "1.5", "-2", "90", "1", longName},
                                         {"", "", "", "", "", ""},
                                         {"W\xff"
                                          "all",
                                          "0", "0", "0", "2", "Fish &amp; Salt"}};
    copy = Table::fromObjects(objects);
    ASSERT_EQ(copy.size(), objects.size());
    EXPECT_TRUE(std::ranges::equal(copy, objects));
    // A different data pointer shows the name was copied into the table's own storage.
    EXPECT_NE(copy[0].name.data(), longName.data());
  }
  EXPECT_EQ(copy[0].name, std::string(300, 'n'));
  EXPECT_EQ(copy[2].type,
            "W\xff"
            "all");
  // An empty span gives an empty table.
  EXPECT_TRUE(Table::fromObjects({}).empty());
  const std::string tooLong(0x4000, 'x');
  const Object overLong{"Tower", "0", "0", "0", "1", tooLong};
  // A 0x4000-byte value is refused with length_error rather than stored.
  EXPECT_THROW((void)Table::fromObjects(std::span(&overLong, 1)), std::length_error);
}

// Every value length through the arena's copies (which take short values a
// few bytes at a time), each value distinct in every byte, in enough rows
// to fill several chunks.
TEST(Library, TableKeepsValuesOfEveryLength) {
  std::vector<std::string> texts;
  for (std::size_t length = 0; length <= 300; ++length) {
    std::string text(length, ' ');
    // Characters run from '!' to 'z', and neighbouring bytes differ by 7 mod 90. For example,
    // length 2 gives "#*": (0*7+2)%90 is 2 and (1*7+2)%90 is 9.
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('!' + (i * 7 + length) % 90);
    texts.push_back(text);
  }
  std::vector<Object> objects;
  for (int round = 0; round < 20; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Each field of a row takes the text 37 places further on, so one row mixes different
      // lengths. There are 20 rounds of 301 rows.
      const auto at = [&](std::size_t k) -> std::string_view { return texts[(i + k * 37) % texts.size()]; };
      objects.push_back({at(0), at(1), at(2), at(3), at(4), at(5)});
    }
  }
  const Table table = Table::fromObjects(objects);
  ASSERT_EQ(table.size(), objects.size());
  // The copy must equal the source objects, row by row and field by field.
  EXPECT_TRUE(std::ranges::equal(table, objects));
}

TEST(Library, Version) {
  // The version string is the three version macros joined by dots.
  EXPECT_EQ(std::string(version()), std::to_string(OBJTABLE_VERSION_MAJOR) + "." +
                                        std::to_string(OBJTABLE_VERSION_MINOR) + "." +
                                        std::to_string(OBJTABLE_VERSION_PATCH));
}

// The columns' names are those of the tool's header line, in its order.
TEST(Library, ColumnNames) {
  const Field fields[] = {Field::Type, Field::PosX, Field::PosY, Field::Orientation, Field::Player, Field::Name};
  std::string joined;
  for (const Field field : fields) {
    if (!joined.empty()) joined += ',';
    joined += columnName(field);
  }
  EXPECT_EQ(joined, testing::HeaderLine);
  EXPECT_EQ(columnName(Field::Orientation), "Orientation");
  // A value one past the last field has an empty name.
  EXPECT_EQ(columnName(static_cast<Field>(FieldCount)), "");
}

// The descriptions that name the grammar's limit and declaration.
TEST(Library, DescriptionsOfTheGrammarsRules) {
  EXPECT_EQ(describe(DocumentFault::TokenTooLong), "a name, value or text longer than 4096 bytes");
  EXPECT_EQ(describe(DocumentFault::WrongDeclaration), "the declaration is not version=\"1.0\" encoding=\"utf-8\"");
}

// Any number of threads read different files at once: the results are those
// of one thread reading them in turn.
TEST(Library, ThreadsReadIndependently) {
  const testing::TempDir dir;
  std::vector<std::filesystem::path> paths;
  const std::vector<Case> cases = outcomeCases();
  for (int i = 0; i < 200; ++i) {
    // Files hold 0 to 16 Towers, and k stays below 17, so the names i*100+k never repeat.
    std::vector<ObjectValues> objects(static_cast<std::size_t>(i % 17), Tower);
    for (std::size_t k = 0; k < objects.size(); ++k) objects[k].name = std::to_string(i * 100 + k);
    // Every fifth file is one of the outcome cases, cycling through the list, so failures and
    // tables are read side by side.
    const std::string bytes =
        i % 5 == 4 ? cases[static_cast<std::size_t>(i) % cases.size()].container : containerOf(documentOf(objects));
    paths.push_back(dir.write(std::to_string(i) + ".qzf", bytes));
  }
  // A missing file adds an open failure to the mix.
  paths.push_back(dir.path() / "missing.qzf");
  std::vector<std::string> expected;
  // Expectations come from one thread reading every file in turn, before any other thread starts.
  for (const auto& path : paths) expected.push_back(summaryOf(readFile(path)));

  constexpr int Threads = 8;
  std::vector<std::vector<std::string>> got(Threads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < Threads; ++t) {
      // Each thread appends only to its own vector, so the threads share only read-only data.
      threads.emplace_back([&, t] {
        // Each thread in its own order, so different files meet at once.
        for (std::size_t k = 0; k < paths.size(); ++k) {
          // Thread t starts at file 37*t modulo the number of paths and wraps around.
          const std::size_t i = (k + static_cast<std::size_t>(t) * 37) % paths.size();
          got[static_cast<std::size_t>(t)].push_back(summaryOf(readFile(paths[i])));
        }
      });
    }
  }
  for (int t = 0; t < Threads; ++t) {
    for (std::size_t k = 0; k < paths.size(); ++k) {
      // The same index formula recovers which file produced each result.
      const std::size_t i = (k + static_cast<std::size_t>(t) * 37) % paths.size();
      ASSERT_EQ(got[static_cast<std::size_t>(t)][k], expected[i]) << "thread " << t << ", file " << i;
    }
  }
}

}  // namespace
}  // namespace objtable
