// Running the stage over the whole document.
#include <exception>
#include <new>

#include "stage/document_stage.h"
#include "stage/format_error.h"
#include "document/document_text.h"

namespace objtable {

// Runs the stage and turns what it raises into the returned StageEnd; only a stream fault escapes,
// and then the document is not drained.
StageEnd runWholeDocument(DocumentStage stage, DocumentText& document, RowSink& rows, std::size_t faultBytes) {
  StageEnd end;
  try {
    stage(document, rows);
  } catch (const Fault& fault) {
    switch (fault.kind) {
      case FaultKind::Document:
        // A Document fault is taken to be a FormatError, so its fault and offset are kept for the
        // position lookup below.
        end.formatError = static_cast<const FormatError&>(fault);
        break;
      case FaultKind::TableFull:
        end.failure = StageFailure::RowsOverflow;
        break;
      case FaultKind::Internal:
        end.failure = StageFailure::Internal;
        break;
      case FaultKind::Stream:
        throw;  // the container is rejected whole, the rows with it
    }
  } catch (const std::bad_alloc&) {
    end.failure = StageFailure::OutOfMemory;
  } catch (const std::exception&) {
    end.failure = StageFailure::Internal;
  }
  if (end.formatError) {
    // The offset becomes a position plus up to faultBytes of the bytes that follow; with no place
    // found, both stay unset.
    if (std::optional<DocumentText::Place> place = document.placeOf(end.formatError->offset, faultBytes)) {
      end.faultPosition = place->position;
      end.faultBytes = std::move(place->following);
    }
  }
  // Every return passes here, after a caught fault too.
  document.drain();
  return end;
}

}  // namespace objtable
