// What the check says of a document: each place where this reader reads
// something other than a standard XML reader would, or fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace objtable {

enum class Severity : std::uint8_t { Error, Warning };

// Each kind has a stable name (findingKindName) that the module, the
// command and the pages print.
enum class FindingKind : std::uint8_t {
  DocumentError,          // "document-error": the fault the reader meets; the check stops there
  SelfClosingTag,         // "self-closing-tag"
  Comment,                // "comment"
  Cdata,                  // "cdata"
  ProcessingInstruction,  // "processing-instruction"
  SingleQuotedAttribute,  // "single-quoted-attribute"
  Declaration,            // "declaration"
  LtInAttribute,          // "lt-in-attribute"
  TextInObject,           // "text-in-object"
  ElementInValue,         // "element-in-value"
  Doctype,                // "doctype"
  UnknownEntity,          // "unknown-entity"
  ListPosition,           // "list-position"
  ShiftedChildren,        // "shifted-children"
};
inline constexpr std::size_t FindingKindCount = 14;

std::string_view findingKindName(FindingKind kind) noexcept;

// Lines count line feeds from 1; a column counts characters from 1 since
// the last line feed, a well-formed UTF-8 sequence being one character and
// each byte that is not part of one another (a tab is one).
struct Finding {
  Severity severity = Severity::Error;
  FindingKind kind = FindingKind::DocumentError;
  std::uint64_t offset = 0;  // where the construct begins, in the document's bytes
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  std::optional<std::size_t> object;  // the object being read, 0-based; none before the list
  std::string excerpt;                // the bytes there, escaped for display
  std::string message;                // what this reader does there instead
};

}  // namespace objtable
