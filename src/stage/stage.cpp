// Running the stage over the whole document, the held output's chunks, and
// the faults' descriptions.
#include <exception>

#include "stage/document_stage.h"
#include "stage/format_error.h"
#include "stage/held_output.h"
#include "text/document_text.h"
#include "text/uninitialized_array.h"

namespace objtable {

std::string_view describe(DocumentFault fault) noexcept {
  switch (fault) {
    case DocumentFault::NoDeclaration:
      return "no XML declaration";
    case DocumentFault::WrongDeclaration:
      return "the declaration is not version=\"1.0\" encoding=\"utf-8\"";
    case DocumentFault::ListNotFound:
      return "the text ended before the object list";
    case DocumentFault::ListCutOff:
      return "the text ended inside the object list";
    case DocumentFault::UnexpectedTag:
      return "an end tag or \"<?\" where an element should start";
    case DocumentFault::EndTagMismatch:
      return "an end tag that does not match its element";
    case DocumentFault::TokenTooLong:
      return "a name, value or text longer than 4096 bytes";
    case DocumentFault::TextCutOff:
      return "the text ended inside a tag";
    case DocumentFault::MissingChild:
      return "an object without the child elements a row needs";
    case DocumentFault::MissingText:
      return "an object whose value element has no text";
  }
  return "unknown fault";
}

StageEnd runWholeDocument(DocumentStage stage, DocumentText& document, RowSink& rows) {
  StageEnd end;
  try {
    stage(document, rows);
  } catch (const FormatError& error) {
    end.formatError = error;
  } catch (const std::exception&) {
    end.outOfMemory = true;
  }
  document.drain();
  return end;
}

std::size_t HeldOutput::size() const noexcept {
  std::size_t total = 0;
  for (const Chunk& chunk : chunks_) total += chunk.capacity;
  return total - room_;
}

void HeldOutput::startChunk() {
  const std::size_t capacity = chunks_.empty() ? FirstChunkSize : ChunkSize;
  chunks_.push_back({text::uninitializedArray<char>(capacity), capacity});
  at_ = chunks_.back().bytes.get();
  room_ = capacity;
}

void HeldOutput::appendAcrossChunks(std::string_view bytes) {
  while (!bytes.empty()) {
    if (room_ == 0) startChunk();
    const std::size_t n = bytes.size() < room_ ? bytes.size() : room_;
    std::memcpy(at_, bytes.data(), n);
    at_ += n;
    room_ -= n;
    bytes.remove_prefix(n);
  }
}

void HeldOutput::writeTo(std::FILE* out) const {
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const std::size_t used = i + 1 == chunks_.size() ? chunks_[i].capacity - room_ : chunks_[i].capacity;
    std::fwrite(chunks_[i].bytes.get(), 1, used, out);
  }
}

}  // namespace objtable
