// Writing a table as comma-separated text: the rows are held as written, so
// each piece of them goes to the stream in one call.
#include "cli/csv_table.h"

namespace objtable {

void writeCsv(const TableText& text, std::FILE* out) {
  if (text.listFound()) std::fwrite(CsvHeaderLine.data(), 1, CsvHeaderLine.size(), out);
  text.forEachPiece([out](std::string_view piece) {
    if (!piece.empty()) std::fwrite(piece.data(), 1, piece.size(), out);
  });
}

}  // namespace objtable
