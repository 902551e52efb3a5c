// The export's case tables through the check: object_table_test.cpp is
// built once more with this in the place of exportCase, so every case's
// container is checked, and its findings' kinds, in document order, are
// those of the constructs the case holds, as the table below lists them by
// the case's name. A case not listed holds none and has no finding; a case
// the reader rejects ends in its document error. (A case renamed while it
// holds findings fails here: its findings are then not listed.)
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "objtable/check.h"

namespace objtable::testing {
namespace {

const std::string DocumentError = "document-error";
const std::string DeclarationThenError = "declaration document-error";

// What each case holds that a standard XML reader reads otherwise.
const std::map<std::string, std::string, std::less<>>& expectedKinds() {
  static const std::map<std::string, std::string, std::less<>> table = {
      // ObjectTable.Rows
      {"7th child with only a child element", "element-in-value"},
      {"first text run only", "element-in-value element-in-value"},
      {"nine children like seven", "self-closing-tag"},  // <H/></H/>
      {"attributes and text directly inside an object ignored", "text-in-object text-in-object text-in-object"},
      {"the tags before the list are only counted", "lt-in-attribute list-position"},
      {"a < right after the 4th is not counted", "list-position"},
      {"the declaration ends wherever its ? does", "declaration list-position document-error"},
      // ObjectTable.ElementNamesDoNotMatter
      {"first naming", "self-closing-tag"},
      {"second naming", "self-closing-tag"},
      // ObjectTable.RejectedDeclarations
      {"encoding in upper case", DeclarationThenError},
      {"attributes swapped", DeclarationThenError},
      {"standalone as a third", DeclarationThenError},
      {"single quotes", DeclarationThenError},
      {"version only", DeclarationThenError},
      {"other version", DeclarationThenError},
      {"value with a trailing space", DeclarationThenError},
      {"no declaration", DocumentError},
      {"upper-case XML", DocumentError},
      {"no tag at all", DocumentError},
      {"empty document", DocumentError},
      {"line break before encoding", DeclarationThenError},
      {"text before the declaration is skipped", "declaration"},
      // A NUL is no XML character: a standard reader fails where this one
      // reads up to it.
      {"NUL inside the version name", "declaration"},
      {"NUL inside the version value", "declaration"},
      {"NUL ending the encoding value", "declaration"},
      {"NUL before the version name's end", DeclarationThenError},
      // ObjectTable.MalformedObjects
      {"failure after some rows", DocumentError},
      {"six children", DocumentError},
      {"position with one child", DocumentError},
      {"type without text", DocumentError},
      {"x without text", DocumentError},
      {"y without text", DocumentError},
      {"orientation without text", DocumentError},
      {"player without text", DocumentError},
      {"no row is written in part", DocumentError},
      {"token over the limit", DocumentError},
      // ObjectTable.CutOffDocuments
      {"before the 7th <", "list-position document-error"},
      {"two past the 4th is past the end", DocumentError},
      {"two past the 4th is the end", DocumentError},
      {"< at the list position is the last byte", DocumentError},
      {"no < after an object", DocumentError},
      {"< after an object is the last byte", DocumentError},
      {"object cut inside", DocumentError},
      {"object closed by the end of the text", DocumentError},
  };
  return table;
}

}  // namespace

void checkEveryCase(std::string_view, std::string_view container, std::string_view name) {
  SCOPED_TRACE("check");
  const CheckResult check = checkBytes(std::as_bytes(std::span(container)));
  ASSERT_TRUE(check) << check.message();
  std::string kinds;
  for (const Finding& f : check.findings()) {
    if (!kinds.empty()) kinds += ' ';
    kinds += findingKindName(f.kind);
  }
  const auto listed = expectedKinds().find(name);
  EXPECT_EQ(kinds, listed == expectedKinds().end() ? "" : listed->second);

  // A good document's check holds no error, a rejected one's ends in it.
  const Result read = readBytes(std::as_bytes(std::span(container)));
  EXPECT_EQ(kinds.ends_with(DocumentError), read.outcome() == Outcome::DocumentError);
}

}  // namespace objtable::testing
