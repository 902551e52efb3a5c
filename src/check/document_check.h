// Check: owns the scan of a document for every place where this reader
// reads something other than a standard XML reader would, and the fault it
// meets. A scanner of its own over the text, through the structural
// reader's cursor, beside one run of the reader itself for its fault.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "document/document_text.h"
#include "objtable/findings.h"

namespace objtable::check {

// The findings in document order, ending with the reader's fault (the same
// fault at the same offset as a read's) where it meets one; nothing after it.
// `window`: the scan's classifier window (small ones in tests, to cross
// its slides); the findings are the same whatever it is.
std::vector<Finding> checkText(std::string_view text, std::size_t window = DocumentText::DefaultWindowSize);

}  // namespace objtable::check
