// Command-line front end: owns the path made from the arguments, every
// message the tool writes and every exit status. It reads through the
// library's reading, with the rows kept as their text alone, and writes that
// text and the message the Result calls for.
#pragma once

#include <cstdio>

#include "container/container.h"
#include "document/document_text.h"
#include "stage/document_stage.h"

namespace objtable {

// Runs the tool for `argv` (element 0 is the program's name) and returns the
// exit status: 0, or -1 on every failure it detects, a failed write to `out`
// included. Messages and the table share `out`, in the order they are
// produced; nothing goes anywhere else. `stage` reads the document (the
// tool's own is scanObjectTable); `windowSize` is the document's window.
int runDriver(int argc, const char* const* argv, DocumentStage stage, std::FILE* out,
              std::size_t windowSize = DocumentText::DefaultWindowSize);

// Everything after the file opened: reads the container from `file` (closing
// it once read), writes the table as comma-separated text and, for every
// failure, the one shared rejection message; returns the exit status.
int runOnFile(InputFile file, DocumentStage stage, std::FILE* out,
              std::size_t windowSize = DocumentText::DefaultWindowSize);

}  // namespace objtable
