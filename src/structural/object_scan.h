// Structural reader: owns the fast document stage. It reads the object
// table straight from the text's bytes, keeping only the path of open
// element names and the six values of the object at hand; no node is
// built. Its rows and its faults (kind and offset) are exactly those of the
// node reader's exportObjectTable, which stays the readable definition.
#pragma once

#include <cstddef>

#include "stage/row_sink.h"
#include "structural/kernels.h"
#include "document/document_text.h"

namespace objtable {

// The document stage: as exportObjectTable, with the kernels of the chosen
// instruction set.
void scanObjectTable(DocumentText& document, RowSink& rows);

namespace structural {

// The same with the kernels of the caller's choice, which must run here; for
// the tests, which run every kernel and see how many objects were read by
// their shapes (the count returned).
std::size_t scanObjectTableWith(InstructionSet kernel, DocumentText& document, RowSink& rows);

}  // namespace structural
}  // namespace objtable
