// Command-line front end: owns the table's comma-separated form, as the tool
// writes it: the header line, then per object a line break and its values
// joined by commas, with no quoting; the text never ends with a line break.
// (The same form from a document stage's rows, for the tests, fuzzers and
// benchmarks, is the test support's CsvTable.)
#pragma once

#include <cstdio>
#include <string_view>

#include "base/fixed_text.h"
#include "library/column_names.h"
#include "library/table_storage.h"
#include "objtable/objtable.h"

namespace objtable {

namespace detail {
// The columns' names joined by commas, put together when compiled.
inline constexpr auto CsvHeaderText = [] {
  FixedText<64> text;
  for (const std::string_view name : ColumnNames) {
    if (text.size() != 0) text << ",";
    text << name;
  }
  return text;
}();
}  // namespace detail

inline constexpr std::string_view CsvHeaderLine = detail::CsvHeaderText.view();

// Writes the rows of `text` to `out`: the header line when the object list
// was found, then the rows as held. Allocates nothing, so that it also
// writes what was read before memory ran out.
void writeCsv(const TableText& text, std::FILE* out);

}  // namespace objtable
