// The comma-separated sink, apart from the tool's writer so that the tool,
// which writes from the table, does not carry it.
#include <initializer_list>

#include "cli/csv_table.h"

namespace objtable {

// A row begins with its line break, so the table never ends with one. The
// table's arena keeps its rows in this same form (library/table_storage.h).
void CsvTable::addRow(const Row& row) {
  out_->append('\n');
  for (const std::string_view field : {row.type, row.posX, row.posY, row.orientation, row.player}) {
    out_->append(field);
    out_->append(',');
  }
  out_->append(row.name);
}

}  // namespace objtable
