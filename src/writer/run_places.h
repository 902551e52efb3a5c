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

// A value's first text run: [begin, end), end being the '<' after it. A
// value without text (only Name may be) has begin == end where its run
// would begin. `laterRun`: the element holds another run after it.
struct RunPlace {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool laterRun = false;
};

// One object: from its '<' to just past its end tag, and its six runs.
struct ObjectPlace {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  RunPlace runs[FieldCount];
};

struct DocumentPlaces {
  std::vector<ObjectPlace> objects;
  std::uint64_t listEnd = 0;  // the '<' of the tag that closes the list
};

// Raised when the document does not follow the rules after all: the
// reader and this scan disagree, a fault of the library's own.
struct PlacesDisagree final : std::logic_error {
  using std::logic_error::logic_error;
};

// The places in `document`, which the reader reads whole.
DocumentPlaces locateRuns(std::string_view document);

}  // namespace objtable::writer
