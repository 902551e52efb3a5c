// Library, internal: the reads behind the public API with the document's
// window size and the document stage open, so that tests can put a window's
// edge anywhere and run either reader; and the read of a file already open,
// for the tool, which opens the file itself to tell a name that does not
// open from a file that does not read, and keeps the rows' text alone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "container/container.h"
#include "library/access.h"
#include "objtable/objtable.h"
#include "stage/document_stage.h"
#include "structural/object_scan.h"

namespace objtable::detail {

Result readFile(const std::filesystem::path& path, std::size_t windowSize, DocumentStage stage = scanObjectTable);
Result readBytes(std::span<const unsigned char> container, std::size_t windowSize,
                 DocumentStage stage = scanObjectTable);
// Reads a document already inflated.
Result readDocumentText(std::string_view document, DocumentStage stage = scanObjectTable);
// The same with the structural reader, telling `places` where each object
// lies as it is read (the writer's source, which splices at them).
Result readDocumentText(std::string_view document, RowSink& places);
// Reads the container from `file`, positioned at its start, and closes it.
Result readOpenFile(InputFile file, std::size_t windowSize, DocumentStage stage = scanObjectTable);
// The same, for a reader that only writes the rows out in order (the tool):
// their text goes to `text`, with nothing to find a row by, and the
// Result's table stays empty; its outcome and faults are as above.
Result readOpenFile(InputFile file, std::size_t windowSize, DocumentStage stage, TableText& text);

// Rows kept by a reader outside the library, its own way (the page's
// module, which hands them out as the view takes them): what the Result's
// faults are told by besides the rows themselves.
class KeptRows : public RowSink {
 public:
  virtual bool listFound() const noexcept = 0;
  virtual std::size_t size() const noexcept = 0;
};
// A container in memory read into `rows`, the Result's table left empty;
// its outcome and faults are as above. The rows count only when the
// outcome is a table or a document error: a stream that fails after some
// rows were read is rejected whole.
Result readBytes(std::span<const unsigned char> container, std::size_t windowSize, DocumentStage stage, KeptRows& rows);
// The message of a read that found a table of `objects` rows, as
// Result::message() gives it: for rows kept elsewhere.
std::string readMessage(std::size_t objects);

// Opens the container file at `path`; the system's error when it does not.
InputFile openContainerFile(const std::filesystem::path& path, std::error_code& error);

// A fault outside the stage, by its kind: the stream's, or the library's own.
Result resultOfFault(const Fault& fault) noexcept;

// Runs `read`, a Result's maker: every failure of the stream is a rejection,
// and so is memory running out anywhere: never an exception through the API.
template <typename Read>
Result guarded(Read read) noexcept {
  try {
    return read();
  } catch (const Fault& fault) {
    return resultOfFault(fault);
  } catch (const std::bad_alloc&) {
    return Access::ofRejection(Rejection::OutOfMemory);
  } catch (...) {
    return Access::ofRejection(Rejection::InternalFault);
  }
}

}  // namespace objtable::detail
