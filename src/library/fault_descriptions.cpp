// The descriptions of every fault the readers report, one function per enum.
#include "base/fixed_text.h"
#include "objtable/faults.h"
#include "stage/grammar.h"

namespace objtable {
namespace {

// Texts that name the grammar's own constants, from them.
constexpr auto WrongDeclarationText = [] {
  // Built by calling the lambda at compile time: each of grammar::DeclarationAttributes is
  // appended, in the grammar's order, as a space and name="value". The text therefore follows the
  // grammar's constants and lives in static storage that view() can point into.
  FixedText<96> text;
  text << "the declaration is not";
  for (const auto& [name, value] : grammar::DeclarationAttributes) text << " " << name << "=\"" << value << "\"";
  return text;
}();
constexpr auto TokenTooLongText = [] {
  FixedText<64> text;
  // The limit goes through an explicit std::uint64_t, so it is written as a number whatever the
  // constant's own type.
  text << "a name, value or text longer than " << std::uint64_t{grammar::TokenLimit} << " bytes";
  return text;
}();

}  // namespace

// Each text is what Result::message puts after "header check failed: "; a value outside the
// enumerators, such as one cast from an integer, gets "unknown".
std::string_view describe(HeaderCheck check) noexcept {
  switch (check) {
    case HeaderCheck::Passed:
      return "passed";
    case HeaderCheck::FirstMagic:
      return "first block magic";
    case HeaderCheck::FirstVersion:
      return "first block version";
    case HeaderCheck::SecondMagic:
      return "second block magic";
    case HeaderCheck::SecondVersion:
      return "second block version";
    case HeaderCheck::SecondBlockFirstValue:
      return "second block first value";
    case HeaderCheck::SecondBlockSecondValue:
      return "second block second value";
    case HeaderCheck::SecondBlockThirdValue:
      return "second block third value";
    case HeaderCheck::ThirdMagic:
      return "third block magic";
    case HeaderCheck::ThirdVersion:
      return "third block version";
    case HeaderCheck::FormatMagic:
      return "format magic";
    case HeaderCheck::SectionLength:
      return "section length";
    case HeaderCheck::HeaderCutShort:
      return "header cut short";
  }
  return "unknown";
}

// Returned after "payload did not inflate: " in Result::message; every view points at a string
// literal, so it stays valid after the call.
std::string_view describe(StreamFault fault) noexcept {
  switch (fault) {
    case StreamFault::Corrupt:
      return "corrupt data";
    case StreamFault::CutShort:
      return "the stream is cut short";
    case StreamFault::LargerThanClaimed:
      return "larger than the header's inflated size";
    case StreamFault::ChecksumFailed:
      return "checksum failed";
    case StreamFault::PresetDictionary:
      return "the stream needs a preset dictionary";
    case StreamFault::ReadFailed:
      return "the file could not be read";
  }
  return "unknown fault";
}

std::string_view describe(DocumentFault fault) noexcept {
  switch (fault) {
    case DocumentFault::NoDeclaration:
      return "no XML declaration";
    case DocumentFault::WrongDeclaration:
      // A view into the static object built above, valid for the whole program.
      return WrongDeclarationText.view();
    case DocumentFault::ListNotFound:
      return "the text ended before the object list";
    case DocumentFault::ListCutOff:
      return "the text ended inside the object list";
    case DocumentFault::UnexpectedTag:
      return "an end tag or \"<?\" where an element should start";
    case DocumentFault::EndTagMismatch:
      return "an end tag that does not match its element";
    case DocumentFault::TokenTooLong:
      return TokenTooLongText.view();
    case DocumentFault::TextCutOff:
      return "the text ended inside a tag";
    case DocumentFault::MissingChild:
      return "an object without the child elements a row needs";
    case DocumentFault::MissingText:
      return "an object whose value element has no text";
  }
  // Reached only by a value outside the enumerators.
  return "unknown fault";
}

}  // namespace objtable
