// Writer: owns where each object and each of its values' text runs lie in a
// whole document, found by the reader's rules step for step, for a document
// the reader has read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "objtable/objtable.h"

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

}  // namespace objtable::writer
