// Document stage: owns the signature of the stage the driver and the library
// run on a document.
#pragma once

#include "stage/row_sink.h"

namespace objtable {

class DocumentText;

// Reads the document and hands its rows to `rows`; throws FormatError when
// the document is malformed, after the rows before the fault.
using DocumentStage = void (*)(DocumentText& document, RowSink& rows);

}  // namespace objtable
