// Object table export: owns the document stage. It checks the declaration,
// finds the object list by counting tags, and writes one comma-separated row
// per object: Type, PosX, PosY, Orientation, Player, Name.
#pragma once

#include "cli/driver.h"
#include "container/container.h"

namespace objtable {

// Reads `document` and writes its table to `out`: the header line, then per
// object a line break and its row; the table never ends with a line break.
// Throws FormatError (after whatever rows were already written) when the
// document is malformed.
void exportObjectTable(DocumentText& document, HeldOutput& out);

}  // namespace objtable
