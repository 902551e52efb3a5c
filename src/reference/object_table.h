// Reference reader: owns the document stage built on the node tree, the
// slow, plain reading that the structural reader is checked against. It
// checks the declaration, finds the object list by counting tags, and hands
// one row per object to a sink: Type, PosX, PosY, Orientation, Player, Name.
// Linked by tests, fuzzers and benchmarks only, never shipped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "stage/row_sink.h"
#include "document/document_text.h"

namespace objtable {

// Reads `document` and hands `rows` the start of the table once the list is
// found, then each object's row in turn. Throws FormatError (after the rows
// before the fault) when the document is malformed.
void exportObjectTable(DocumentText& document, RowSink& rows);

// Where the export found an object and its values' text runs, in document
// offsets: for the tests of writing, which splice at these places.
struct RecordedRun {
  std::uint64_t begin = 0;  // the run's first byte; for a Name without text, where its run would begin
  std::uint64_t end = 0;    // the '<' after it (begin, for a Name without text)
  bool laterRun = false;    // the element holds another run after it
};
struct RecordedObject {
  std::uint64_t begin = 0;  // its '<'
  std::uint64_t end = 0;    // just past its end tag
  std::array<RecordedRun, 6> runs;  // Type, PosX, PosY, Orientation, Player, Name
};
struct RecordedList {
  std::vector<RecordedObject> objects;
  std::uint64_t listEnd = 0;  // the '<' of the tag that closes the list
};

// The same export, recording where each row came from into `places`.
void exportObjectTable(DocumentText& document, RowSink& rows, RecordedList& places);

}  // namespace objtable
