// Fuzz harness: runs the tool's own code over arbitrary bytes, in process.
// Shared by the libFuzzer targets and by the regression test that replays
// every input that ever failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace objtable::fuzz {

// The bytes as a whole container file: the driver's path after the file
// opened (container reader, export, the handling of the thrown integer and
// of memory exhaustion), with the table discarded. Returns the exit status.
int runContainer(std::span<const std::uint8_t> bytes);

// The bytes as an inflated document: the declaration reader, the element
// reader over every element, and the export. Returns 0, or -1 for a
// FormatError from the export.
int runDocument(std::span<const std::uint8_t> bytes);

}  // namespace objtable::fuzz
