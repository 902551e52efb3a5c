// The check: each kind of finding in a small document, inside and outside
// the object list, with its line, column and object; the reader's fault as
// a read gives it; the export case tables' good documents.
#include "objtable/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/document_check.h"
#include "container_builder.h"
#include "harness.h"
#include "process_runner.h"
#include "library/reading.h"
#include "library/text_position.h"

namespace objtable {
namespace {

using namespace std::string_literals;

const std::string Declaration = R"(<?xml version="1.0" encoding="utf-8"?>)";
// Lines 2 to 6; the objects start on line 7.
const std::string Preamble = "\n<S>\n  <I>\n    <T>t</T>\n  </I>\n  <L>\n";
const std::string Ending = "  </L>\n</S>\n";
const std::string Plain = R"(<O><T>Tower</T><P><X>1</X><Y>2</Y></P><R>0</R><H>9</H><L>1</L><F a="1"></F><N>Gate</N></O>)";

std::string mapOf(const std::string& objects) { return Declaration + Preamble + objects + Ending; }

// Each finding as "kind line:column object", and the excerpt and message
// apart (the kinds' own tables say them where they matter).
std::string summaryOf(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    out += std::string(findingKindName(f.kind)) + " " + std::to_string(f.line) + ":" + std::to_string(f.column) + " " +
           (f.object ? std::to_string(*f.object) : "-") + "\n";
  }
  return out;
}

// An object like Plain with `change` in the place of `part`.
std::string plainWith(const std::string& part, const std::string& change) {
  std::string object = Plain;
  object.replace(object.find(part), part.size(), change);
  return object;
}

// Each case lists its findings in the order the check reports them; the document-error finding,
// where there is one, comes last. Columns count from 1 within the line, so a change at Plain's
// `<F`, which begins 62 bytes into the line, is reported at column 63.
TEST(Check, EachKindWithItsLineColumnAndObject) {
  struct Case {
    const char* name;
    std::string document;
    std::string findings;
  };
  const std::string two = Plain + "\n" + Plain + "\n";
  const Case cases[] = {
      {"none in a plain map", mapOf(two), ""},
      {"a self-closing tag in an object", mapOf(Plain + "\n" + plainWith(R"(<F a="1"></F>)", R"(<F a="1"/>)") + "\n"),
       "self-closing-tag 8:63 1\ndocument-error 11:1 1\n"},
      {"a self-closing tag after the list", Declaration + Preamble + two + "  </L>\n  <E/>\n</S>\n",
       "self-closing-tag 10:3 -\n"},
      {"a comment in an object", mapOf(plainWith("<R>", "<!-- r --><R>") + "\n"),
       "comment 7:39 0\ndocument-error 7:82 0\n"},
      {"a comment before the list", Declaration + "\n<!-- made by hand -->" + Preamble.substr(1) + two + Ending,
       "comment 2:1 -\ndocument-error 6:3 0\n"},
      {"CDATA in a value", mapOf(plainWith("<N>Gate</N>", "<N><![CDATA[Gate]]></N>") + "\n"), "cdata 7:79 0\ndocument-error 7:95 0\n"},
      {"a processing instruction after the declaration",
       Declaration + "\n<?xml-stylesheet href=\"a.css\"?>" + Preamble.substr(1) + two + Ending,
       "processing-instruction 2:1 -\ndocument-error 6:3 0\n"},
      {"a single-quoted attribute in an object", mapOf(plainWith(R"(a="1")", "a='1'") + "\n"),
       "single-quoted-attribute 7:66 0\ndocument-error 10:1 0\n"},
      {"a single-quoted attribute on the root", Declaration + "\n<S v='2'>" + Preamble.substr(4) + two + Ending,
       "single-quoted-attribute 2:4 -\n"},
      {"declaration: single quotes", "<?xml version='1.0' encoding='utf-8'?>" + Preamble + two + Ending,
       "declaration 1:1 -\ndocument-error 11:1 -\n"},
      {"declaration: order and case", R"(<?xml encoding="UTF-8" version="1.0"?>)" + Preamble + two + Ending,
       "declaration 1:1 -\ndocument-error 1:39 -\n"},
      {"declaration: a tab", "<?xml\tversion=\"1.0\" encoding=\"utf-8\"?>" + Preamble + two + Ending,
       "declaration 1:1 -\ndocument-error 1:39 -\n"},
      // Runs of spaces read the same in both readers: not a finding.
      {"declaration: spaces the reader takes", R"(<?xml version="1.0"  encoding="utf-8" ?>)" + Preamble + two + Ending,
       ""},
      {"declaration: spaces around '='", R"(<?xml version = "1.0" encoding="utf-8"?>)" + Preamble + two + Ending,
       "declaration 1:1 -\ndocument-error 1:41 -\n"},
      {"declaration: text before it", " \n" + Declaration + Preamble + two + Ending, "declaration 2:1 -\n"},
      {"declaration: a byte order mark before it", "\xEF\xBB\xBF" + Declaration + Preamble + two + Ending, ""},
      {"declaration: ended by '?' and any byte", R"(<?xml version="1.0" encoding="utf-8"?x>)" + Preamble + two + Ending,
       "declaration 1:1 -\n"},
      {"a '<' in an attribute before the list", Declaration + "\n<S note=\"a<b\">" + Preamble.substr(4) + two + Ending,
       "lt-in-attribute 2:11 -\ndocument-error 6:3 0\n"},
      {"a '<' in an attribute inside an object",
       mapOf(plainWith(R"(a="1")", R"(a="1<2")") + "\n" + Plain + "\n"), ""},
      {"text directly inside an object", mapOf(plainWith("<P>", "stray<P>") + "\n"), "text-in-object 7:16 0\n"},
      {"an element inside a value", mapOf(plainWith("<N>Gate</N>", "<N>Fish <b>and</b> Salt</N>") + "\n"),
       "element-in-value 7:84 0\n"},
      {"a document type", Declaration + "\n<!DOCTYPE S>" + Preamble.substr(1) + two + Ending,
       "doctype 2:1 -\ndocument-error 6:3 0\n"},
      {"unknown entities, not the five nor character references",
       mapOf(plainWith("<N>Gate</N>", "<N>&amp;&lt;&#49;&#x31;&nbsp;&copy</N>") + "\n"),
       "unknown-entity 7:99 0\nunknown-entity 7:105 0\n"},
      {"an element added to the map's information",
       Declaration + "\n<S>\n  <I>\n    <T>t</T>\n    <A>me</A>\n  </I>\n  <L>\n" + two + Ending,
       "list-position 5:5 -\n"},
      {"the title removed", Declaration + "\n<S>\n  <I>\n  </I>\n  <L>\n" + two + Ending, "list-position 4:3 -\n"},
      {"a child added shifts the values", mapOf(Plain + "\n" + plainWith("<R>", "<Q>x</Q><R>") + "\n"),
       "shifted-children 8:39 1\n"},
      {"a child missing: the reader fails at the object", mapOf(Plain + "\n" + plainWith("<H>9</H>", "") + "\n"),
       "document-error 8:1 1\n"},
      {"a child missing, another added after the next",
       mapOf(Plain + "\n" + plainWith("<H>9</H><L>1</L>", "<L>1</L><Q>q</Q>") + "\n"),
       "shifted-children 8:47 1\n"},
      {"a position's children swapped", mapOf(Plain + "\n" + plainWith("<X>1</X><Y>2</Y>", "<Y>2</Y><X>1</X>") + "\n"),
       "shifted-children 8:19 1\n"},
      {"children past the seventh are not compared", mapOf(Plain + "\n" + plainWith("</N>", "</N><Z>z</Z>") + "\n"), ""},
      {"CR LF line ends", Declaration + "\r\n<S>\r\n  <I>\r\n    <T>t</T>\r\n  </I>\r\n  <L>\r\n<!---->" + Plain + "\r\n" + Ending,
       "comment 7:1 -\ndocument-error 8:3 0\n"},
  };
  // For each case, the summary must match exactly. Every finding is also checked against where its
  // offset falls, its severity, and its message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Finding> findings = checkDocument(c.document);
    EXPECT_EQ(summaryOf(findings), c.findings);
    for (const Finding& f : findings) {
      // Each the same place as the whole text's definition puts it, and a
      // warning but for the fault.
      const detail::TextPosition p = detail::textPositionAt(c.document, f.offset);
      EXPECT_EQ(f.line, p.line);
      EXPECT_EQ(f.column, p.column);
      // Only the reader's fault is an error; every other kind of finding is a warning.
      EXPECT_EQ(f.severity, f.kind == FindingKind::DocumentError ? Severity::Error : Severity::Warning);
      EXPECT_FALSE(f.message.empty());
    }
  }
}

// Every cut of small maps holding each construct, with the reader's window
// picked every way: the check's error is the reader's fault, in place.
TEST(Check, ErrorIsTheReadersFaultOnEveryCut) {
  // The documents hold a self-closing tag with single quotes; CR LF line ends with a comment, a
  // document type, CDATA, an instruction and an entity; and an element and entity inside a value.
  const std::string documents[] = {
      mapOf(Plain + "\n" + plainWith(R"(<F a="1"></F>)", R"(<F a='1'/>)") + "\n"),
      "<?xml version='1.0' encoding='utf-8'?>\r\n<!-- x --><S>\r\n<I><T>\xC3\xA9</T></I><L>" + Plain + "<!DOCTYPE x>" +
          "<![CDATA[a]]><?pi?>&nbsp;</L></S>",
      mapOf(Plain + "\n" + plainWith("<N>Gate</N>", "<N>Fish <b>and</b> &amp; Salt</N>") + "\n"),
  };
  for (const std::string& document : documents) {
    // Every prefix is tried, from the empty text to the whole document.
    for (std::size_t length = 0; length <= document.size(); ++length) {
      for (const char window : {0, 4, 9}) {
        // The first byte of the input is taken by the runner as the choice of window; three values
        // are tried for each cut.
        const std::string input = std::string(1, window) + document.substr(0, length);
        ASSERT_EQ(fuzz::runCheck({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}), 0)
            << "cut at " << length << " of " << document;
      }
    }
  }
}

// Each finding whole, one a line.
std::string everythingOf(const std::vector<Finding>& findings) {
  // The same as summaryOf, plus the finding's offset, its bracketed excerpt and its message, so
  // that two runs must agree on everything.
  std::string out;
  for (const Finding& f : findings) {
    out += summaryOf({f}) + std::to_string(f.offset) + " [" + f.excerpt + "] " + f.message + "\n";
  }
  return out;
}

// Objects shaped like one before are read by that shape; one that differs
// from it anywhere, by a construct or only by its bytes, finds what reading
// it tag by tag finds, wherever the pieces' edges fall.
TEST(Check, ObjectsByShapeFindWhatTagByTagFinds) {
  // The same object as Plain, spread over indented lines, with an attribute on O and a second one
  // on F.
  const std::string pretty =
      "  <O n=\"1\">\n    <T>Tower</T>\n    <P>\n      <X>1</X>\n      <Y>2</Y>\n    </P>\n    <R>0</R>\n"
      "    <H>9</H>\n    <L>1</L>\n    <F a=\"1\" b=\"x\"></F>\n    <N>Gate</N>\n  </O>\n";
  // Pairs of (text in the object, what replaces it): entities good and bad, an element in a value,
  // an empty or self-closing value, a child added or missing, and quoting and spacing of
  // attributes.
  const std::pair<std::string, std::string> variants[] = {
      {"<N>Gate</N>", "<N>Fish &bogus; Salt</N>"},
      {"<N>Gate</N>", "<N>Fish &amp; Salt</N>"},
      {"<N>Gate</N>", "<N>Fish <b>and</b> Salt</N>"},
      {"<N>Gate</N>", "<N>a>b</N>"},
      {"<N>Gate</N>", "<N></N>"},
      {"<N>Gate</N>", "<N>Gate</N><Q>q</Q>"},
      {"<N>Gate</N>", "<!-- c --><N>Gate</N>"},
      {"<N>Gate</N>", "<N>Gate</N >"},
      {"<N>Gate</N>", "<N>Gate</Z></N>"},
      {"<N>Gate</N>", "<N/>"},
      {"<H>9</H>", ""},
      {"<T>Tower</T>", "<T>Tower</T>stray"},
      {"a=\"1\"", "a='1'"},
      {"a=\"1\"", "a=\"&x;\""},
      {"a=\"1\"", "a=\"&lt;&#x4A;\""},
      {"a=\"1\"", "a=\"&amp\""},
      {"<N>Gate</N>", "<N>&#12;&#x;&quot</N>"},
      {"a=\"1\"", "a=\"<\""},
      {"a=\"1\"", "a = \"1\""},
      {"<X>1</X>", "<X>1</X><W>0</W>"},
      {"<X>1</X>", "<X>1<?pi?></X>"},
  };
  for (const std::string& object : {Plain + "\n", pretty}) {
    for (const auto& [from, to] : variants) {
      std::string changed = object;
      const std::size_t at = changed.find(from);
      // A variant whose text the object does not hold is skipped for that object.
      if (at == std::string::npos) continue;
      changed.replace(at, from.size(), to);
      // The changed object is fourth and sixth of seven. Each one follows objects of the unchanged
      // shape, and an unchanged object follows each.
      const std::string document = mapOf(object + object + object + changed + object + changed + object);
      // Windows of several sizes, so that the pieces' edges fall at different places in the
      // objects.
      for (const std::size_t window : {DocumentText::DefaultWindowSize, std::size_t{7}, std::size_t{64}, std::size_t{301}}) {
        SCOPED_TRACE(to + " through a window of " + std::to_string(window));
        // Read by shape, the default, and with false as the third argument, the whole findings
        // must be identical.
        EXPECT_EQ(everythingOf(check::checkText(document, window)), everythingOf(check::checkText(document, window, false)));
      }
    }
  }
}

// From a container: the error finding is the read's Result, fault, offset,
// line, column and object; a container that does not inflate is no check.
TEST(Check, ContainersAgainstTheirRead) {
  // A mismatched end tag, a missing child, a root with no list, and a map cut off after 120 bytes.
  // Each one reads as a document error.
  const std::string broken[] = {
      mapOf(Plain + "\n" + R"(<O><T>x</Q></O>)"),
      mapOf(Plain + "\n" + plainWith("<H>9</H>", "") + "\n"),
      "\n\n<S/>",
      mapOf(Plain).substr(0, 120),
  };
  for (const std::string& document : broken) {
    SCOPED_TRACE(document);
    // Each document is wrapped in a container, so the read and the check start from the same
    // bytes.
    const std::string container = testing::containerOf(document);
    const auto bytes = std::as_bytes(std::span(container));
    const Result read = readBytes(bytes);
    const CheckResult check = checkBytes(bytes);
    ASSERT_EQ(read.outcome(), Outcome::DocumentError);
    ASSERT_TRUE(check);
    // The read fails, yet the check succeeds with the Table outcome and reports the fault as its
    // last finding.
    EXPECT_EQ(check.outcome(), Outcome::Table);
    ASSERT_FALSE(check.findings().empty());
    const Finding& fault = check.findings().back();
    EXPECT_EQ(fault.kind, FindingKind::DocumentError);
    EXPECT_EQ(fault.offset, read.documentOffset());
    EXPECT_EQ(fault.line, read.documentLine());
    EXPECT_EQ(fault.column, read.documentColumn());
    EXPECT_EQ(fault.object, read.documentObject());
    // The fault finding matches every part of the read's result: offset, line, column, object and
    // the described fault.
    EXPECT_EQ(fault.message, describe(*read.documentFault()));
    // Checking the bare document finds what checking its container finds.
    EXPECT_EQ(summaryOf(checkDocument(document)), summaryOf(check.findings()));

    const testing::TempDir dir;
    // The same holds when the container is checked from a file.
    EXPECT_EQ(summaryOf(checkFile(dir.write("map.qzf", container)).findings()), summaryOf(check.findings()));
  }

  // A well-formed map in a container passes with no findings at all.
  const std::string good = testing::containerOf(mapOf(Plain + "\n"));
  const CheckResult plain = checkBytes(std::as_bytes(std::span(good)));
  EXPECT_TRUE(plain);
  EXPECT_TRUE(plain.findings().empty());

  std::string damaged = good;
  // Flipping the lowest bit of the last byte leaves the document unreadable from this container.
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  const testing::TempDir dir;
  // A damaged container, one cut to 40 bytes, and a file that does not exist. In each, the check
  // fails just as the read does and has no findings.
  for (const auto& [check, read] :
       {std::pair(checkBytes(std::as_bytes(std::span(damaged))), readBytes(damaged)),
        std::pair(checkBytes(std::as_bytes(std::span(good).first(40))), readBytes(good.substr(0, 40))),
        std::pair(checkFile(dir.path() / "missing.qzf"), readFile(dir.path() / "missing.qzf"))}) {
    SCOPED_TRACE(read.message());
    EXPECT_FALSE(check);
    EXPECT_EQ(check.outcome(), read.outcome());
    EXPECT_EQ(check.message(), read.message());
    EXPECT_EQ(check.openError(), read.openError());
    EXPECT_TRUE(check.findings().empty());
  }
}

}  // namespace
}  // namespace objtable
