// Writer: owns where each object and each of its values' text runs lie in a
// whole document, found by the reader's rules step for step, for a document
// the reader has read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "objtable/objtable.h"
#include "stage/row_sink.h"

namespace objtable::writer {

// Offsets in a document, whose size the container's header gives in 32
// bits; a million objects' places take 60 MB, not twice that.
using Offset = std::uint32_t;

// A value's first text run: [begin, end), end being the '<' after it. A
// value without text (only Name may be) has begin == end where its run
// would begin.
struct RunPlace {
  Offset begin = 0;
  Offset end = 0;
};

// One object: from its '<' to just past its end tag, and its six runs.
// `laterName`: the Name element holds another run after its first.
struct ObjectPlace {
  Offset begin = 0;
  Offset end = 0;
  RunPlace runs[FieldCount];
  bool laterName = false;
};

struct DocumentPlaces {
  std::vector<ObjectPlace> objects;
  Offset listEnd = 0;  // the '<' of the tag that closes the list
};

// Raised when the document does not follow the rules after all: the
// reader and this scan disagree, a fault of the library's own.
struct PlacesDisagree final : std::logic_error {
  using std::logic_error::logic_error;
};

// The places in `document`, which the reader reads whole, with room made
// for the `objects` it holds.
DocumentPlaces locateRuns(std::string_view document, std::size_t objects = 0);

// The places of the one object whose '<' is at `begin` in `document`, for
// an object the reader has read whole (a rewrite writes into a few objects:
// only theirs are looked for).
ObjectPlace locateObject(std::string_view document, Offset begin);

// Where one object lies: from its '<' to just past its end tag, as the
// structural reader's pass tells it.
struct ObjectSpan {
  Offset begin = 0;
  Offset end = 0;
};

// Where each object lies, from the structural reader's own pass over the
// document; the rows themselves are not kept.
class SpanSink final : public RowSink {
 public:
  void beginTable() override {}
  void addRow(const Row&) override {}
  void objectAt(std::uint64_t begin, std::uint64_t end) override {
    spans.push_back({static_cast<Offset>(begin), static_cast<Offset>(end)});
  }
  std::vector<ObjectSpan> spans;
};

// A document's objects, as the reader read them whole, and their runs'
// places, each looked for when it is asked for (a rewrite writes into a
// few objects: only theirs are scanned).
class SourceObjects {
 public:
  SourceObjects(std::string_view document, std::vector<ObjectSpan> spans);
  std::string_view document() const noexcept { return document_; }
  std::size_t size() const noexcept { return spans_.size(); }
  const ObjectSpan& span(std::size_t object) const noexcept { return spans_[object]; }
  // The '<' of the tag that closes the list (with objects only).
  Offset listEnd() const noexcept { return listEnd_; }
  // Where object `object`'s runs lie. Throws PlacesDisagree when the scan
  // does not end where the reader did.
  ObjectPlace place(std::size_t object) const;

 private:
  std::string_view document_;
  std::vector<ObjectSpan> spans_;
  Offset listEnd_ = 0;
};

}  // namespace objtable::writer
