// Object table export: owns the document stage. It checks the declaration,
// finds the object list by counting tags, and hands one row per object to a
// sink: Type, PosX, PosY, Orientation, Player, Name. Also owns the table's
// comma-separated form, the sink the tool writes with.
#pragma once

#include <string_view>

#include "stage/held_output.h"
#include "stage/row_sink.h"
#include "text/document_text.h"

namespace objtable {

// Reads `document` and hands `rows` the start of the table once the list is
// found, then each object's row in turn. Throws FormatError (after the rows
// before the fault) when the document is malformed.
void exportObjectTable(DocumentText& document, RowSink& rows);

// The table as the tool writes it: the header line, then per object a line
// break and its values joined by commas, with no quoting; the text never
// ends with a line break.
class CsvTable final : public RowSink {
 public:
  static constexpr std::string_view HeaderLine = "Type,PosX,PosY,Orientation,Player,Name";

  explicit CsvTable(HeldOutput& out) noexcept : out_(&out) {}
  void beginTable() override { out_->append(HeaderLine); }
  void addRow(const Row& row) override;

 private:
  HeldOutput* out_;
};

}  // namespace objtable
