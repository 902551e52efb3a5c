// Document stage: owns the signature of the stage the driver and the library
// run on a document.
#pragma once

#include <optional>

#include "stage/format_error.h"
#include "stage/row_sink.h"

namespace objtable {

class DocumentText;

// Reads the document and hands its rows to `rows`; throws FormatError when
// the document is malformed, after the rows before the fault.
using DocumentStage = void (*)(DocumentText& document, RowSink& rows);

// How the stage ended, once the whole document has been checked.
struct StageEnd {
  std::optional<FormatError> formatError;  // the document is malformed
  bool outOfMemory = false;                // memory ran out in the stage
  bool ok() const noexcept { return !formatError && !outOfMemory; }
};

// Runs `stage` over `document`, then inflates and checks whatever it left
// unread: the payload's checksum comes at the very end, so no row may be
// shown before this returns. Throws StreamRejected when the stream fails
// anywhere, whatever the stage made of it.
StageEnd runWholeDocument(DocumentStage stage, DocumentText& document, RowSink& rows);

}  // namespace objtable
