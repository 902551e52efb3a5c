// Document stage: owns the signature of a reader of the object list and the
// one run of it over a whole document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "document/text_position.h"
#include "stage/format_error.h"
#include "stage/row_sink.h"

namespace objtable {

class DocumentText;

// Reads the document and hands its rows to `rows`; throws FormatError when
// the document is malformed, after the rows before the fault.
using DocumentStage = void (*)(DocumentText& document, RowSink& rows);

// Why a stage stopped short of the document's end, other than the document.
enum class StageFailure {
  None,
  OutOfMemory,   // std::bad_alloc
  RowsOverflow,  // the sink could hold no more rows
  Internal,      // any other exception: a fault of the readers' own
};

// How the stage ended, once the whole document has been checked. The rows
// handed over before a failure stay with the sink.
struct StageEnd {
  std::optional<FormatError> formatError;  // the document is malformed
  std::optional<detail::TextPosition> faultPosition;  // its line and column, where the window could tell
  std::string faultBytes;  // the bytes from the fault on, as many as asked for, where the window could tell
  StageFailure failure = StageFailure::None;
  bool ok() const noexcept { return !formatError && failure == StageFailure::None; }
};

// Runs `stage` over `document`, then inflates and checks whatever it left
// unread: the payload's checksum comes at the very end, so no row may be
// shown before this returns. Throws StreamRejected when the stream fails
// anywhere, whatever the stage made of it. `faultBytes` (at most
// DocumentText::PinnedBytes): how many bytes from a fault on to keep.
StageEnd runWholeDocument(DocumentStage stage, DocumentText& document, RowSink& rows, std::size_t faultBytes = 0);

}  // namespace objtable
