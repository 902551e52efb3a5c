// The document out and in: a container's document whole, with the reader's
// verdict on the container; a document packed into a new container, with
// the reader's verdict on the document, and the template's bytes kept.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "container_builder.h"
#include "objtable/objtable.h"
#include "process_runner.h"

namespace objtable {
namespace {

using namespace std::string_literals;
using testing::containerOf;
using testing::documentOf;
using testing::documentWith;
using testing::HeaderFields;
using testing::ObjectValues;
using testing::objectXml;

const ObjectValues Tower{"Tower", "1.5", "-2", "90", "1", "Gate"};
const ObjectValues Wall{"Wall", "0", "0", "180", "2", ""};

std::span<const std::byte> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}
std::string textOf(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
std::uint32_t u32At(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Every outcome of the document out: the document exactly where the
// container inflates whole, otherwise the reason Result gives, word for word.
TEST(WholeDocument, OutFromMemoryAndFromFiles) {
  const testing::TempDir dir;
  const std::string good = documentOf({Tower, Wall});
  // A document the reader rejects still comes out whole: only the container counts.
  const std::string malformed = documentWith(objectXml(Tower) + "<O><T>x</Q></O>") + "\0\xFF tail"s;
  HeaderFields thirdMagic;
  thirdMagic.thirdMagic = "QZF";
  std::string wrongChecksum = containerOf(good);
  wrongChecksum.back() = static_cast<char>(wrongChecksum.back() ^ 1);
  HeaderFields oneShort;
  oneShort.inflatedSize = static_cast<std::uint32_t>(good.size() - 1);
  HeaderFields generous;  // a claim far beyond the document: the document is still exactly its bytes
  generous.inflatedSize = 0xFFFFFFF0u;
  struct Case {
    const char* name;
    std::string container;
    std::string document;  // empty: not inflated whole
  };
  const std::vector<Case> cases = {
      {"good", containerOf(good), good},
      {"malformed document", containerOf(malformed), malformed},
      {"empty document", containerOf(""), ""},
      {"stored blocks", containerOf(good, {}, 0), good},
      {"generous claim", containerOf(good, generous), good},
      {"large", containerOf(std::string(3 << 20, 'x')), std::string(3 << 20, 'x')},
      {"header", containerOf(good, thirdMagic), ""},
      {"empty file", "", ""},
      {"checksum", wrongChecksum, ""},
      {"larger than claimed", containerOf(good, oneShort), ""},
      {"cut short", containerOf(good).substr(0, containerOf(good).size() - 5), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("case.qzf", c.container);
    const Result read = readBytes(c.container);
    const bool whole = read.ok() || read.outcome() == Outcome::DocumentError;
    for (const DocumentResult& out : {readDocumentBytes(bytesOf(c.container)), readDocumentFile(path)}) {
      EXPECT_EQ(out.ok(), whole);
      EXPECT_EQ(out.document(), c.document);
      if (whole) {
        EXPECT_EQ(out.outcome(), Outcome::Table);
        EXPECT_EQ(out.message(), "read a document of " + std::to_string(c.document.size()) +
                                     (c.document.size() == 1 ? " byte" : " bytes"));
      } else {
        EXPECT_EQ(out.outcome(), read.outcome());
        EXPECT_EQ(out.message(), read.message());
        EXPECT_EQ(out.rejection(), read.rejection());
        EXPECT_EQ(out.headerCheck(), read.headerCheck());
        EXPECT_EQ(out.streamFault(), read.streamFault());
      }
    }
  }
}

TEST(WholeDocument, OpenFailuresAndMoves) {
  const testing::TempDir dir;
  const DocumentResult missing = readDocumentFile(dir.path() / "none.qzf");
  EXPECT_EQ(missing.outcome(), Outcome::OpenFailed);
  EXPECT_EQ(missing.openError(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(missing.message(), readFile(dir.path() / "none.qzf").message());
#if !defined(_WIN32)
  const DocumentResult folder = readDocumentFile(dir.path());
  EXPECT_EQ(folder.outcome(), Outcome::OpenFailed);
  EXPECT_EQ(folder.openError(), std::errc::is_a_directory);
#endif
  // A short document lives in the result's own buffer: a move keeps it.
  DocumentResult first = readDocumentBytes(bytesOf(containerOf("<a/>")));
  const std::string_view before = first.document();
  const DocumentResult moved = std::move(first);
  EXPECT_EQ(moved.document(), "<a/>");
  EXPECT_EQ(moved.document().data(), before.data());
}

// The header without a template: every check satisfied, the uninterpreted
// fields zero, the sizes exact; the payload one zlib stream at that level.
TEST(Packing, FreshHeaderAndTheStream) {
  const std::string document = documentOf({Tower, Wall});
  for (const int level : {0, 1, 6, 9}) {
    SCOPED_TRACE(level);
    PackOptions options;
    options.level = level;
    const PackResult packed = packDocument(document, options);
    ASSERT_TRUE(packed) << packed.message();
    EXPECT_EQ(packed.outcome(), PackOutcome::Packed);
    const std::string bytes = textOf(packed.bytes());
    const std::string payload = bytes.substr(52);
    EXPECT_EQ(bytes, containerOf(document, {}, level));  // the test's own builder, from zlib's compress2
    EXPECT_EQ(u32At(bytes, 36), payload.size() + 12);
    EXPECT_EQ(u32At(bytes, 40), payload.size());
    EXPECT_EQ(u32At(bytes, 44), document.size());
    EXPECT_EQ(u32At(bytes, 4) | u32At(bytes, 28) | u32At(bytes, 48), 0u);
    EXPECT_EQ(payload, testing::compressBytes(document, level));
    EXPECT_EQ(packed.message(), "packed a document of " + std::to_string(document.size()) + " bytes into " +
                                    std::to_string(bytes.size()));
    EXPECT_EQ(readDocumentBytes(packed.bytes()).document(), document);
    EXPECT_EQ(readBytes(packed.bytes()).message(), "read 2 objects");
  }
}

// With a template: its three uninterpreted fields and its section length's
// excess kept, the sizes new; only its header counts.
TEST(Packing, TemplateBytesKept) {
  HeaderFields fields;
  fields.firstUninterpreted = 0x11223344;
  fields.thirdUninterpreted = 0xA5A5A5A5;
  fields.lastUninterpreted = 0xDEADBEEF;
  const std::string old = documentOf({Wall});
  const std::string oldPayload = testing::compressBytes(old);
  fields.sectionLength = static_cast<std::uint32_t>(oldPayload.size() + 12 + 1000);
  const std::string like = containerOf(old, fields) + "trailing bytes of the old file";
  const std::string document = documentOf({Tower, Wall, Tower});
  PackOptions options;
  options.like = bytesOf(like);
  const PackResult packed = packDocument(document, options);
  ASSERT_TRUE(packed) << packed.message();
  const std::string bytes = textOf(packed.bytes());
  const std::size_t compressed = bytes.size() - 52;
  EXPECT_EQ(bytes.substr(0, 36), like.substr(0, 36));
  EXPECT_EQ(u32At(bytes, 36), compressed + 12 + 1000);
  EXPECT_EQ(u32At(bytes, 40), compressed);
  EXPECT_EQ(u32At(bytes, 44), document.size());
  EXPECT_EQ(u32At(bytes, 48), 0xDEADBEEFu);
  EXPECT_EQ(readDocumentBytes(packed.bytes()).document(), document);

  // A header only is enough; anything less, or one failing a check, is no template.
  options.like = bytesOf(std::string_view(like).substr(0, 52));
  EXPECT_TRUE(packDocument(document, options));
  struct Bad {
    std::string like;
    const char* message;
  };
  HeaderFields badMagic;
  badMagic.formatMagic = 1;
  for (const Bad& bad : std::vector<Bad>{
           {like.substr(0, 51), "not packed: the template is not a container: header check failed: header cut short"},
           {"", "not packed: the template is not a container: header check failed: first block magic"},
           {containerOf(old, badMagic), "not packed: the template is not a container: header check failed: format magic"}}) {
    options.like = bytesOf(bad.like);
    const PackResult refused = packDocument(document, options);
    EXPECT_EQ(refused.outcome(), PackOutcome::BadTemplate);
    EXPECT_EQ(refused.message(), bad.message);
    EXPECT_TRUE(refused.bytes().empty());
  }
}

TEST(Packing, Refusals) {
  const std::string document = documentOf({Tower});
  for (const int level : {-1, 10, 100}) {
    PackOptions options;
    options.level = level;
    const PackResult refused = packDocument(document, options);
    EXPECT_EQ(refused.outcome(), PackOutcome::BadLevel);
    EXPECT_EQ(refused.message(), "not packed: the level " + std::to_string(level) + " is not one of 0 to 9");
  }
  // The reader's fault, where it is: line, column (characters, not bytes),
  // the object being read (none before the list).
  struct Rejected {
    const char* name;
    std::string document;
    std::string marker;  // where the fault is
    std::optional<std::size_t> object;
    DocumentFault fault;
  };
  const std::string list = documentWith(objectXml(Tower) + objectXml(Wall) + "<O>\n\t<T>M\xC3\xA9rou</Q></O>");
  const std::vector<Rejected> cases = {
      {"mismatch in the third object", list, "</Q>", 2, DocumentFault::EndTagMismatch},
      {"no declaration", "\n\n  <a><b></b></a>", "<a>", std::nullopt, DocumentFault::NoDeclaration},
      {"list not found", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\n<b>", "", std::nullopt,
       DocumentFault::ListNotFound},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.name);
    const PackResult refused = packDocument(c.document);
    ASSERT_EQ(refused.outcome(), PackOutcome::DocumentRejected);
    ASSERT_TRUE(refused.error());
    const Finding& error = *refused.error();
    const Result read = readBytes(containerOf(c.document));
    ASSERT_EQ(read.outcome(), Outcome::DocumentError);
    EXPECT_EQ(error.offset, *read.documentOffset());
    EXPECT_EQ(error.offset, c.marker.empty() ? c.document.size() : c.document.find(c.marker));
    EXPECT_EQ(error.severity, Severity::Error);
    EXPECT_EQ(error.kind, FindingKind::DocumentError);
    EXPECT_EQ(error.message, describe(c.fault));
    EXPECT_EQ(error.object, c.object);
    EXPECT_TRUE(refused.bytes().empty());
    // Unchecked, the same bytes pack and come back as they went in.
    PackOptions unchecked;
    unchecked.checkDocument = false;
    const PackResult packed = packDocument(c.document, unchecked);
    ASSERT_TRUE(packed);
    EXPECT_EQ(readDocumentBytes(packed.bytes()).document(), c.document);
  }
  const PackResult thirdRefused = packDocument(list);
  const Finding& third = *thirdRefused.error();
  const std::size_t lineStart = list.rfind('\n', list.find("</Q>")) + 1;
  EXPECT_EQ(third.line, 1 + static_cast<std::size_t>(std::count(list.begin(), list.begin() + lineStart, '\n')));
  EXPECT_EQ(third.column, 10u);  // tab, <T>, M, é as one, rou: the tenth character
  EXPECT_EQ(third.excerpt, "</Q></O>  </Objects>");  // to the line's end
  EXPECT_EQ(thirdRefused.message(), "not packed: document error at line " + std::to_string(third.line) +
                                              ", column 10, object 2: an end tag that does not match its element");
}

TEST(Packing, ExcerptEscapesWhatIsNotText) {
  const std::string document = "<\x01\xFF\tM\xC3\xA9\x80>\nsecond line";
  PackOptions options;
  const PackResult refused = packDocument(document, options);
  ASSERT_EQ(refused.outcome(), PackOutcome::DocumentRejected);
  EXPECT_EQ(refused.error()->offset, 0u);
  EXPECT_EQ(refused.error()->excerpt, "<\\x01\\xff\\x09M\xC3\xA9\\x80>");
}

}  // namespace
}  // namespace objtable
