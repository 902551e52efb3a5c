// Reference reader: owns the document stage built on the node tree, the
// slow, plain reading that the structural reader is checked against. It
// checks the declaration, finds the object list by counting tags, and hands
// one row per object to a sink: Type, PosX, PosY, Orientation, Player, Name.
// Linked by tests, fuzzers and benchmarks only, never shipped.
#pragma once

#include <string_view>

#include "stage/row_sink.h"
#include "document/document_text.h"

namespace objtable {

// Reads `document` and hands `rows` the start of the table once the list is
// found, then each object's row in turn. Throws FormatError (after the rows
// before the fault) when the document is malformed.
void exportObjectTable(DocumentText& document, RowSink& rows);

}  // namespace objtable
