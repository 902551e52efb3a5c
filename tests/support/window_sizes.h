// Test support: the window sizes every reader, export and end-to-end case
// runs through. Tiny windows put a window's edge inside every token and
// every look-ahead; 4097 and 4098 put it just past a token of the longest
// length; the default is what the tool uses.
#pragma once

#include <cstddef>

#include "document/document_text.h"

namespace objtable::testing {

inline constexpr std::size_t WindowSizes[] = {1, 2, 3, 5, 63, 64, 65, 4097, 4098, DocumentText::DefaultWindowSize};

}  // namespace objtable::testing
