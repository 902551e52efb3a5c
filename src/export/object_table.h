// Object table export: owns the document stage. It checks the declaration,
// finds the object list by counting tags, and writes one comma-separated row
// per object: Type, PosX, PosY, Orientation, Player, Name.
#pragma once

#include <cstdio>

#include "container/container.h"

namespace objtable {

// Writes the table for `document` to `out`: the header line, then per object
// a line break and its row; the output never ends with a line break. Throws
// FormatError (after whatever rows were already written) when the document
// is malformed.
void exportObjectTable(DocumentText document, std::FILE* out);

}  // namespace objtable
