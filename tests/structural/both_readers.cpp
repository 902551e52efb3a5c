// The export's case tables once more (tests/CMakeLists.txt builds
// export/object_table_test.cpp a second time with this stage in the place
// of exportObjectTable): every case, through every window, is read by the
// node reader and by the structural reader with every kernel, which must
// agree call for call, and the check must end in the same fault; the table
// the case expects is then checked against what the structural reader gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "reference/object_table.h"
#include "harness.h"
#include "inflation_check.h"
#include "structural/object_scan.h"

namespace objtable {

void exportThroughBothReaders(DocumentText& document, RowSink& rows) {
  // The case made the document from a text and a window, and both come back
  // out of it: the first slide brings a window's worth, or all of a shorter
  // text, which reads the same as through any larger window.
  const bool more = document.slide(document.windowEnd());
  std::string text(document.windowBegin(), document.windowEnd());
  const std::size_t window = std::max<std::size_t>(text.size(), 1);
  if (more) text += testing::inflateAll(document).value();

  EXPECT_EQ(fuzz::readersDisagree(text, window), "");
  EXPECT_EQ(fuzz::checkDisagrees(text, window), "");
  const fuzz::StageRecord record = fuzz::recordStage(scanObjectTable, text, window);
  if (record.calls.starts_with("table")) rows.beginTable();
  for (const auto& v : record.rows) rows.addRow(Row{v[0], v[1], v[2], v[3], v[4], v[5]});
  if (record.error) throw *record.error;
  if (record.calls.ends_with("returned")) return;
  throw std::runtime_error("the structural reader ended otherwise: " + record.calls);
}

}  // namespace objtable
