// Test support: owns the rows a document stage hands over, written as the
// tool writes its table (cli/csv_table.h), into a held output: the tests,
// fuzzers and benchmarks compare and time readers with it.
#pragma once

#include <string_view>

#include "cli/csv_table.h"
#include "held_output.h"
#include "stage/row_sink.h"

namespace objtable {

// The rows a document stage hands over, as the tool would write them.
class CsvTable final : public RowSink {
 public:
  static constexpr std::string_view HeaderLine = CsvHeaderLine;

  explicit CsvTable(HeldOutput& out) noexcept : out_(&out) {}
  void beginTable() override { out_->append(HeaderLine); }
  void addRow(const Row& row) override;

 private:
  HeldOutput* out_;
};

}  // namespace objtable
