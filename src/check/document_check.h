// Check: owns the scan of a document for every place where this reader
// reads something other than a standard XML reader would, and the fault it
// meets. One pass over the text: the reader runs over it as a read runs,
// and the findings' scan follows the same pieces as they come from the
// source, its state carried from one piece to the next; neither holds the
// document whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "document/document_text.h"
#include "objtable/findings.h"

namespace objtable::check {

// The findings in document order, ending with the reader's fault (the same
// fault at the same offset as a read's) where it meets one; nothing after it.
// `window`: the reader's window, and so the pieces the scan is given (small
// ones in tests, to cross their edges); the findings are the same whatever
// it is. `byShapes`: objects shaped like one before that gave no finding
// are read by that shape (off in tests, which hold the two readings to
// each other). Throws StreamRejected as the source does.
std::vector<Finding> checkSource(std::unique_ptr<DocumentSource> source,
                                 std::size_t window = DocumentText::DefaultWindowSize, bool byShapes = true);
std::vector<Finding> checkText(std::string_view text, std::size_t window = DocumentText::DefaultWindowSize,
                               bool byShapes = true);

}  // namespace objtable::check
