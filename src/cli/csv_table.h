// Command-line front end: owns the table's comma-separated form, as the tool
// writes it: the header line, then per object a line break and its values
// joined by commas, with no quoting; the text never ends with a line break.
#pragma once

#include <cstdio>
#include <string_view>

#include "base/fixed_text.h"
#include "cli/held_output.h"
#include "library/column_names.h"
#include "objtable/objtable.h"
#include "stage/row_sink.h"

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

// The rows a document stage hands over, as the tool would write them (the
// tests, fuzzers and benchmarks compare and time readers with it).
class CsvTable final : public RowSink {
 public:
  static constexpr std::string_view HeaderLine = CsvHeaderLine;

  explicit CsvTable(HeldOutput& out) noexcept : out_(&out) {}
  void beginTable() override { out_->append(HeaderLine); }
  void addRow(const Row& row) override;

 private:
  HeldOutput* out_;
};

// Writes `table` to `out`: the header line when `headed` (the object list was
// found), then its rows. Allocates nothing, so that it also writes what was
// read before memory ran out.
void writeCsv(const Table& table, bool headed, std::FILE* out);

}  // namespace objtable
