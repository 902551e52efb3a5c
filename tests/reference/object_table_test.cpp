// The object table in process: a document in, the table out, byte for byte,
// through every window size. Where the export raises FormatError, the
// expected text ends in the driver's message, as the user would see it.
#include "csv_sink.h"
#include "reference/object_table.h"
#include "stage/format_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "case_export.h"
#include "container_builder.h"
#include "expected_output.h"
#include "held_text.h"
#include "process_runner.h"
#include "window_sizes.h"

namespace objtable {
namespace {

using namespace std::string_literals;
using testing::documentWith;
using testing::ObjectValues;
using testing::objectXml;

// Header is the table's first line. Message is the text that follows the rows when the export
// raises FormatError.
const std::string& Header = testing::HeaderLine;
const std::string& Message = testing::Rejection;
// The only declaration accepted: RejectedDeclarations shows that the order, the quotes and the
// case of both values must match it.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
// Six tags between the declaration and the list.
const std::string Preamble = "\n<S>\n  <I>\n    <T>t</T>\n  </I>\n  <L>\n";
const std::string Ending = "  </L>\n</S>\n";

// An object from its seven children's contents, the 2nd holding x and y.
std::string object(const std::string& type, const std::string& x, const std::string& y, const std::string& orientation,
                   const std::string& player, const std::string& name) {
  // The 4th child holds a fixed 9, and the 6th is empty but has an attribute. Neither reaches the
  // row, which takes the 1st child, the 2nd's X and Y, then the 3rd, 5th and 7th.
  return "<O><T>" + type + "</T><P><X>" + x + "</X><Y>" + y + "</Y></P><R>" + orientation + "</R><H>9</H><L>" + player +
         "</L><F a=\"1\"></F><N>" + name + "</N></O>\n";
}
const std::string Plain = object("Tower", "1.5", "2", "90", "1", "Gate");
// Each row begins with its own line feed after the header, so a table never ends in a line break,
// and an empty list gives the header alone.
const std::string PlainRow = "\nTower,1.5,2,90,1,Gate";

// Where a fault is expected: found in the case's document, so that the
// table says which byte it is rather than a number.
using Locate = std::function<std::uint64_t(const std::string&)>;
// Gives the offset of the needle's first occurrence plus `plus`. It throws if the needle is
// absent, so a mistyped needle fails the case instead of yielding npos.
Locate at(const std::string& needle, std::uint64_t plus = 0) {
  return [needle, plus](const std::string& document) {
    const std::size_t found = document.find(needle);
    if (found == std::string::npos) throw std::logic_error("no " + needle + " in the case's document");
    return found + plus;
  };
}
// In the cases that use this with "<O>", the faulty object is the last one, so the fault is
// expected at that object's opening tag.
Locate lastAt(const std::string& needle) {
  return [needle](const std::string& document) { return document.rfind(needle); };
}
// A fixed offset, for faults whose place does not depend on the document's content, such as 0 for
// an empty document.
Locate atOffset(std::uint64_t offset) {
  return [offset](const std::string&) { return offset; };
}
// The text's length: where a text that ended too soon fails.
const Locate TheEnd = [](const std::string& document) { return document.size(); };
// Just past the declaration's "?>".
const Locate PastDeclaration = at("?>", 2);

struct Expected {
  // The fault's offset is computed from the case's own document, so the cases name the byte rather
  // than a number.
  DocumentFault fault;
  Locate offset;
};

struct Case {
  const char* name;
  std::string document;
  std::string out;
  std::optional<Expected> fails = std::nullopt;  // none: the table is whole
};

// Hands the case's document, wrapped by containerOf, to exportCase under the case's name. Then,
// for every window size, it exports the table into held output and catches any FormatError. The
// same text and fault must come out at every window.
void check(const Case& c) {
  SCOPED_TRACE(c.name);
  testing::exportCase("export", testing::containerOf(c.document), c.name);
  for (const std::size_t window : testing::WindowSizes) {
    SCOPED_TRACE("window " + std::to_string(window));
    DocumentText document(c.document, window);
    HeldOutput out;
    CsvTable rows(out);
    std::optional<FormatError> error;
    try {
      exportObjectTable(document, rows);
    } catch (const FormatError& raised) {
      error = raised;
    }
    // Rows written before a fault stay in the output, so a failing case expects the part of the
    // table written so far plus Message, e.g. Header + PlainRow + Message for "failure after some
    // rows".
    EXPECT_EQ(testing::writtenText(out) + (error ? Message : ""), c.out);
    // ASSERT, not EXPECT: when only one side has a fault, the lines below would read a missing
    // optional.
    ASSERT_EQ(error.has_value(), c.fails.has_value());
    if (error) {
      EXPECT_EQ(describe(error->fault), describe(c.fails->fault));
      // The expected offset comes from applying the case's Locate to that case's document.
      EXPECT_EQ(error->offset, c.fails->offset(c.document));
    }
  }
}

TEST(ObjectTable, Rows) {
  const Case cases[] = {
      {"empty list", documentWith(""), Header},
      {"one object", documentWith(objectXml({"Tower", "1", "2", "3", "4", "Gate"})), Header + "\nTower,1,2,3,4,Gate"},
      {"several objects", Declaration + Preamble + Plain + Plain + object("W", "x", "y", "o", "p", "n") + Ending,
       Header + PlainRow + PlainRow + "\nW,x,y,o,p,n"},
      {"7th child empty", Declaration + Preamble + object("T", "1", "2", "3", "4", "") + Ending,
       Header + "\nT,1,2,3,4,"},
      {"7th child whitespace only", Declaration + Preamble + object("T", "1", "2", "3", "4", " \n\t ") + Ending,
       Header + "\nT,1,2,3,4,"},
      {"7th child with only a child element",
       Declaration + Preamble + object("T", "1", "2", "3", "4", "<i>x</i>") + Ending, Header + "\nT,1,2,3,4,"},
      {"first text run only", Declaration + Preamble + object("a<i>b</i>c", "1", "2", "3", "4", "n1<i></i>n2") + Ending,
       Header + "\na,1,2,3,4,n1"},
      {"commas, quotes and references kept",
       Declaration + Preamble + object("a,b", "\"1\"", "'2'", "&amp;", "&#49;", "x, \"y\"") + Ending,
       Header + "\na,b,\"1\",'2',&amp;,&#49;,x, \"y\""},
      {"trailing whitespace kept, leading dropped",
       Declaration + Preamble + object("\n  Tower  ", "\t1 ", " 2\n", "3", "4", "\r\n Gate \n ") + Ending,
       Header + "\nTower  ,1 ,2\n,3,4,Gate \n "},
      {"only space, line feed, tab and carriage return are whitespace",
       Declaration + Preamble + object(" \n\t\r\f\vT", "\v1", "2", "3", "4", "\r\n\t N") + Ending,
       Header + "\n\f\vT,\v1,2,3,4,N"},
      {"values from the 1st, 3rd, 5th and 7th children and the 2nd's first two",
       Declaration + Preamble +
           "<O><A>a</A><B><C>c</C><D>d</D><E>e</E></B><F>f</F><G>g</G><H>h</H><I>i</I><J>j</J><K>k</K></O>" + Ending,
       Header + "\na,c,d,f,h,j"},
      {"a value stops at a NUL byte",
       Declaration + Preamble + object("To\0wer"s, "1", "2", "3", "4", "Ga\0te"s) + Ending, Header + "\nTo,1,2,3,4,Ga"},
      {"UTF-8 unchanged", Declaration + Preamble + object("Château", "1", "2", "3", "4", "北門") + Ending,
       Header + "\nChâteau,1,2,3,4,北門"},
      {"nine children like seven",
       Declaration + Preamble +
           "<O><T>T</T><P><X>1</X><Y>2</Y><Z>9</Z></P><R>3</R><H/></H/><L>4</L><F></F><N>N</N><8>e</8><9>n</9></O>" +
           Ending,
       Header + "\nT,1,2,3,4,N"},
      {"attributes and text directly inside an object ignored",
       Declaration + Preamble +
           "<O a=\"1\" b=\"2\">loose<T "
           "k=\"v\">T</T>text<P><X>1</X><Y>2</Y></P><R>3</R><H></H><L>4</L><F></F><N>N</N>end</O>" +
           Ending,
       Header + "\nT,1,2,3,4,N"},
      {"text between objects passed over", Declaration + Preamble + Plain + "between" + Plain + Ending,
       Header + PlainRow + PlainRow},
      {"the tags before the list are only counted", Declaration + "<a><b x=\"<\"></b><c><d>" + Plain + "</d></c></a>",
       Header + PlainRow},
      {"a < right after the 4th is not counted", Declaration + "<a><b><c><<d><e><f>" + Plain + "</f>",
       Header + PlainRow},
      {"the declaration ends wherever its ? does",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?\?<a><b><c></c><d><e>" + Plain, Header + PlainRow + Message,
       Expected{DocumentFault::ListCutOff, TheEnd}},
  };
  for (const Case& c : cases) check(c);
}

// Objects and their children are found by position, not by name: two documents shaped alike but
// named differently must give the same row. `<X/>` and `<a/>` are elements named "X/" and "a/",
// each closed by a matching end tag.
TEST(ObjectTable, ElementNamesDoNotMatter) {
  const std::string a = Declaration + "<Map><Meta><Name>m</Name></Meta><List>" +
                        "<Obj><Kind>K</Kind><Pos><A>1</A><B>2</B></Pos><Dir>3</Dir><X/></X/><Who>4</Who><Y></Y>"
                        "<Label>L</Label></Obj></List></Map>";
  const std::string b = Declaration + "<q><w><e>m</e></w><r>" +
                        "<t><y>K</y><u><i>1</i><o>2</o></u><p>3</p><a/></a/><s>4</s><d></d>"
                        "<f>L</f></t></r></q>";
  check({"first naming", a, Header + "\nK,1,2,3,4,L"});
  check({"second naming", b, Header + "\nK,1,2,3,4,L"});
}

TEST(ObjectTable, RejectedDeclarations) {
  // The body after the declaration is valid, so any fault comes from the declaration alone.
  const std::string rest = Preamble + Plain + Ending;
  // Accepted: exactly version="1.0" then encoding="utf-8", double-quoted, with extra spaces
  // allowed and bytes before "<?xml" skipped. Names and values compare only up to their first NUL,
  // so "version\0x" passes but "vers\0ion" is read as "vers" and fails. A missing declaration is
  // reported at the first '<', at 0 for "<?XML" or an empty text, or at the end of a text with no
  // tag.
  const Case cases[] = {
      {"encoding in upper case", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + rest, Message,
       Expected{DocumentFault::WrongDeclaration, PastDeclaration}},
      {"attributes swapped", "<?xml encoding=\"utf-8\" version=\"1.0\"?>" + rest, Message,
       Expected{DocumentFault::WrongDeclaration, PastDeclaration}},
      {"standalone as a third", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>" + rest, Message,
       Expected{DocumentFault::WrongDeclaration, PastDeclaration}},
      // Only '"' ends a value: this one runs on through the document.
      {"single quotes", "<?xml version='1.0' encoding='utf-8'?>" + rest, Message,
       Expected{DocumentFault::TextCutOff, TheEnd}},
      {"version only", "<?xml version=\"1.0\"?>" + rest, Message,
       Expected{DocumentFault::WrongDeclaration, PastDeclaration}},
      {"other version", "<?xml version=\"1.1\" encoding=\"utf-8\"?>" + rest, Message,
       Expected{DocumentFault::WrongDeclaration, PastDeclaration}},
      {"value with a trailing space", "<?xml version=\"1.0 \" encoding=\"utf-8\"?>" + rest, Message,
       Expected{DocumentFault::WrongDeclaration, PastDeclaration}},
      {"no declaration", rest, Message, Expected{DocumentFault::NoDeclaration, at("<")}},
      {"upper-case XML", "<?XML version=\"1.0\" encoding=\"utf-8\"?>" + rest, Message,
       Expected{DocumentFault::NoDeclaration, atOffset(0)}},
      {"no tag at all", "just text", Message, Expected{DocumentFault::NoDeclaration, TheEnd}},
      {"empty document", "", Message, Expected{DocumentFault::NoDeclaration, atOffset(0)}},
      {"line break before encoding", "<?xml version=\"1.0\"\nencoding=\"utf-8\"?>" + rest, Message,
       Expected{DocumentFault::WrongDeclaration, PastDeclaration}},
      {"two spaces are still accepted", "<?xml  version=\"1.0\"  encoding=\"utf-8\" ?>" + rest, Header + PlainRow},
      {"text before the declaration is skipped", "\xEF\xBB\xBF\n" + Declaration + rest, Header + PlainRow},
      // Names and values count up to their first NUL, as everywhere.
      {"NUL inside the version name", "<?xml version\0x=\"1.0\" encoding=\"utf-8\"?>"s + rest, Header + PlainRow},
      {"NUL inside the version value", "<?xml version=\"1.0\0x\" encoding=\"utf-8\"?>"s + rest, Header + PlainRow},
      {"NUL ending the encoding value", "<?xml version=\"1.0\" encoding=\"utf-8\0\"?>"s + rest, Header + PlainRow},
      {"NUL before the version name's end", "<?xml vers\0ion=\"1.0\" encoding=\"utf-8\"?>"s + rest, Message,
       Expected{DocumentFault::WrongDeclaration, PastDeclaration}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ObjectTable, MalformedObjects) {
  // A valid declaration and preamble, so each fault comes from the objects that follow.
  const std::string d = Declaration + Preamble;
  // Missing children or text are reported at the failing object's "<O>". A space-only y or an
  // element-only orientation counts as no text. Rows already written stay, and a failing object
  // writes no part of its row. A 4097-byte type fails at the index of "<O><T>" plus 6 (its length)
  // plus 4096, the first byte past the 4096-byte limit.
  const Case cases[] = {
      {"failure after some rows", d + Plain + "<O><T>x</Q></O>" + Ending, Header + PlainRow + Message,
       Expected{DocumentFault::EndTagMismatch, at("</Q>")}},
      {"six children", d + "<O><T>T</T><P><X>1</X><Y>2</Y></P><R>3</R><H></H><L>4</L><F></F></O>" + Ending,
       Header + Message, Expected{DocumentFault::MissingChild, lastAt("<O>")}},
      {"position with one child", d + "<O><T>T</T><P><X>1</X></P><R>3</R><H></H><L>4</L><F></F><N>N</N></O>" + Ending,
       Header + Message, Expected{DocumentFault::MissingChild, lastAt("<O>")}},
      {"type without text", d + object("", "1", "2", "3", "4", "N") + Ending, Header + Message,
       Expected{DocumentFault::MissingText, lastAt("<O>")}},
      {"x without text", d + object("T", "", "2", "3", "4", "N") + Ending, Header + Message,
       Expected{DocumentFault::MissingText, lastAt("<O>")}},
      {"y without text", d + object("T", "1", " ", "3", "4", "N") + Ending, Header + Message,
       Expected{DocumentFault::MissingText, lastAt("<O>")}},
      {"orientation without text", d + object("T", "1", "2", "<i>3</i>", "4", "N") + Ending, Header + Message,
       Expected{DocumentFault::MissingText, lastAt("<O>")}},
      {"player without text", d + object("T", "1", "2", "3", "", "N") + Ending, Header + Message,
       Expected{DocumentFault::MissingText, lastAt("<O>")}},
      {"no row is written in part", d + Plain + object("T", "1", "2", "3", "", "N") + Ending,
       Header + PlainRow + Message, Expected{DocumentFault::MissingText, lastAt("<O>")}},
      {"token over the limit", d + object(std::string(4097, 't'), "1", "2", "3", "4", "N") + Ending, Header + Message,
       Expected{DocumentFault::TokenTooLong, at("<O><T>", 6 + 4096)}},
      {"token at the limit", d + object(std::string(4096, 't'), "1", "2", "3", "4", "N") + Ending,
       Header + "\n" + std::string(4096, 't') + ",1,2,3,4,N"},
  };
  for (const Case& c : cases) check(c);
}

TEST(ObjectTable, CutOffDocuments) {
  // A text that ends before the list is found gives ListNotFound. One that ends after the list is
  // found without a further '<' gives ListCutOff, both at the text's end. An object whose last end
  // tag lacks its '>' still writes its row, while "</" right after the last object ends the list
  // without a fault.
  const Case cases[] = {
      {"before the 7th <", Declaration + "<a><b><c></c><d>", Message, Expected{DocumentFault::ListNotFound, TheEnd}},
      {"two past the 4th is past the end", Declaration + "<a><b><c></c", Message,
       Expected{DocumentFault::ListNotFound, TheEnd}},
      {"two past the 4th is the end", Declaration + "<a><b><c></c<", Message,
       Expected{DocumentFault::ListNotFound, TheEnd}},
      {"< at the list position is the last byte", Declaration + Preamble + "<", Header + Message,
       Expected{DocumentFault::ListCutOff, TheEnd}},
      {"no < after an object", Declaration + Preamble + Plain, Header + PlainRow + Message,
       Expected{DocumentFault::ListCutOff, TheEnd}},
      {"< after an object is the last byte", Declaration + Preamble + Plain + "<", Header + PlainRow + Message,
       Expected{DocumentFault::ListCutOff, TheEnd}},
      {"object cut inside", Declaration + Preamble + Plain.substr(0, 40), Header + Message,
       Expected{DocumentFault::MissingChild, lastAt("<O>")}},
      {"object closed by the end of the text",
       Declaration + Preamble + "<O><T>T</T><P><X>1</X><Y>2</Y></P><R>3</R><H></H><L>4</L><F></F><N>N</N></O",
       Header + "\nT,1,2,3,4,N" + Message, Expected{DocumentFault::ListCutOff, TheEnd}},
      {"list end right after the last object", Declaration + Preamble + Plain + "</", Header + PlainRow},
  };
  for (const Case& c : cases) check(c);
}

TEST(ObjectTable, ManyObjects) {
  std::vector<ObjectValues> objects;
  // Every 10th name is empty (when i % 10 is 0), y values are negative, and 20000 objects span
  // many windows of each size.
  for (int i = 0; i < 20000; ++i) {
    objects.push_back({"Type" + std::to_string(i % 7), std::to_string(i) + ".5", std::to_string(-i),
                       std::to_string(i % 360), std::to_string(i % 4), i % 10 ? "Name " + std::to_string(i) : ""});
  }
  // The document and the expected table are both built from the same values.
  check({"twenty thousand objects", testing::documentOf(objects), testing::tableOf(objects)});
}

}  // namespace
}  // namespace objtable
