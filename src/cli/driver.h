// Command-line front end: owns the path made from the arguments, the input
// file handle, every message the tool writes and every exit status.
#pragma once

#include <cstdio>
#include <memory>

#include "container/container.h"

namespace objtable {

// The document stage: takes the inflated document, writes to `out`, and
// throws a plain integer (FormatError) when the document is malformed.
using DocumentStage = void (*)(DocumentText document, std::FILE* out);

// Runs the tool for `argv` (element 0 is the program's name) and returns the
// exit status: 0, or -1 on every failure it detects. Messages and the table
// share `out`, in the order they are produced; nothing goes anywhere else.
int runDriver(int argc, const char* const* argv, DocumentStage stage, std::FILE* out);

struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileClose>;

// Everything after the file opened: reads the container from `file` (closing
// it once read), hands the document to `stage` and returns the exit status,
// writing only the shared rejection message.
int runOnFile(InputFile file, DocumentStage stage, std::FILE* out);

}  // namespace objtable
