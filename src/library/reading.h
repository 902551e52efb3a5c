// Library, internal: the reads behind the public API with the document's
// window size and the document stage open, so that tests can put a window's
// edge anywhere and run either reader; and the read of a file already open,
// for the tool, which opens the file itself to tell a name that does not
// open from a file that does not read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "container/container.h"
#include "objtable/objtable.h"
#include "stage/document_stage.h"
#include "structural/object_scan.h"

namespace objtable::detail {

Result readFile(const std::filesystem::path& path, std::size_t windowSize, DocumentStage stage = scanObjectTable);
Result readBytes(std::span<const unsigned char> container, std::size_t windowSize,
                 DocumentStage stage = scanObjectTable);
// Reads the container from `file`, positioned at its start, and closes it.
Result readOpenFile(InputFile file, std::size_t windowSize, DocumentStage stage = scanObjectTable);

}  // namespace objtable::detail
