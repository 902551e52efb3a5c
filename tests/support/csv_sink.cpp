// The comma-separated sink; the tool writes from the table and carries none
// of it.
#include <initializer_list>

#include "csv_sink.h"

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
