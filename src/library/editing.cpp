// The writer's source with its table: the document inflated once, and read
// once for the table and the places of its objects.
#include "library/reading.h"
#include "objtable/objtable.h"
#include "writer/run_places.h"
#include "writer/writer_access.h"

namespace objtable {

using detail::WriterAccess;

EditSource::EditSource(std::span<const std::byte> container) {
  DocumentResult document = readDocumentBytes(container);
  if (!document) {
    read_ = readBytes(container);
    return;
  }
  writer::SpanSink places;
  read_ = detail::readDocumentText(document.document(), places);
  if (!read_) return;
  if (places.spans.size() != read_.table().size()) throw writer::PlacesDisagree("the objects counted differ");
  state_ = WriterAccess::stateOf(container, std::move(document), std::move(places.spans));
}

}  // namespace objtable
