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

// Writes `table` to `out`: the header line when `headed` (the object list was
// found), then its rows. Allocates nothing, so that it also writes what was
// read before memory ran out.
void writeCsv(const Table& table, bool headed, std::FILE* out);

}  // namespace objtable
