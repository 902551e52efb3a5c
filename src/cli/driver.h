// Command-line front end: owns the path made from the arguments, the input
// file handle, every message the tool writes and every exit status.
#pragma once

#include <cstdio>
#include <memory>

#include "container/container.h"
#include "stage/document_stage.h"
#include "text/document_text.h"

namespace objtable {

// Runs the tool for `argv` (element 0 is the program's name) and returns the
// exit status: 0, or -1 on every failure it detects, a failed write to `out`
// included. Messages and the table share `out`, in the order they are
// produced; nothing goes anywhere else. `windowSize` is the document's window.
int runDriver(int argc, const char* const* argv, DocumentStage stage, std::FILE* out,
              std::size_t windowSize = DocumentText::DefaultWindowSize);

// Everything after the file opened: reads the container from `file` (closing
// it once read), hands the document to `stage`, whose rows are written as the
// tool's comma-separated table, and returns the exit status, writing the held table and only the shared rejection
// message.
int runOnFile(InputFile file, DocumentStage stage, std::FILE* out,
              std::size_t windowSize = DocumentText::DefaultWindowSize);

}  // namespace objtable
