// Writer, internal: owns the way into an Edit's changes, what an EditSource
// holds and the making of WriteResults, which the public header keeps
// private.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "objtable/objtable.h"
#include "writer/run_places.h"

namespace objtable {

// What a source holds: its document, where its objects lie, and the parts
// of the container the new one keeps.
struct EditSource::State {
  State(DocumentResult read, std::vector<writer::ObjectSpan> spans)
      : document(std::move(read)), objects(document.document(), std::move(spans)) {}
  DocumentResult document;
  writer::SourceObjects objects;    // views of document's text, which moves with it
  std::vector<std::byte> header;    // the source's, for the new one
  std::vector<std::byte> trailing;  // what followed the source's payload
};

}  // namespace objtable

namespace objtable::detail {

struct WriterAccess {
  using Change = Edit::Change;
  using Kind = Edit::Kind;
  static std::span<const Change> changesOf(const Edit& edit) noexcept { return edit.changes_; }
  // Whether source object `object`'s Name element holds a run after its
  // first (rewrite.cpp, which knows where the objects lie); false for a
  // source that does not read. Never throws: a place that cannot be found
  // answers false, and the rewrite, which looks again, fails on it.
  static bool laterNameAt(const EditSource& source, std::size_t object) noexcept;
  // A source for one rewrite (rewriteBytes): checked, its table not kept.
  static EditSource sourceWithoutTable(std::span<const std::byte> container) {
    return EditSource(container, EditSource::WithoutTable{});
  }
  // What a source holds of `container`, whose document the reader read
  // whole, its objects lying at `spans` (rewrite.cpp).
  static std::unique_ptr<EditSource::State> stateOf(std::span<const std::byte> container, DocumentResult document,
                                                    std::vector<writer::ObjectSpan> spans);

  static WriteResult ofBytes(std::unique_ptr<std::byte[]> bytes, std::size_t size) noexcept {
    WriteResult result;
    result.bytes_ = std::move(bytes);
    result.size_ = size;
    return result;
  }
  static WriteResult ofSourceFailure(Result source) noexcept {
    WriteResult result;
    result.outcome_ = WriteOutcome::SourceFailed;
    result.source_ = std::move(source);
    return result;
  }
  static WriteResult ofRefusal(Refusal refusal) {
    WriteResult result;
    result.outcome_ = WriteOutcome::Refused;
    result.refusal_ = std::move(refusal);
    return result;
  }
  static WriteResult ofWriteFailure(std::error_code error) noexcept {
    WriteResult result;
    result.outcome_ = WriteOutcome::WriteFailed;
    result.error_ = error;
    return result;
  }
};

}  // namespace objtable::detail
