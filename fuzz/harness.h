// Fuzz harness: runs the tool's own code over arbitrary bytes, in process.
// Shared by the libFuzzer targets and by the tests that replay every input
// that ever failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "container/container.h"

namespace objtable::fuzz {

// Everything the text holds, window by window, or nothing when the stream is
// rejected.
std::optional<std::string> inflateAll(DocumentText& document);

// The window sizes an input may pick with one byte: tiny ones put a window's
// edge inside every token and look-ahead.
std::size_t windowSizeFrom(std::uint8_t choice);

// The bytes as a whole container file (after a first byte that picks the
// window): the driver's path after the file opened (container reader, export,
// the handling of the thrown integer and of memory exhaustion), with the
// output discarded. Returns the exit status.
int runContainer(std::span<const std::uint8_t> bytes);

// The bytes as an inflated document (after a first byte that picks the
// window): the declaration reader, the element reader over every element,
// and the export. Returns 0, or -1 for a FormatError from the export.
int runDocument(std::span<const std::uint8_t> bytes);

// Whether the streaming inflater gives exactly what zlib's one-shot
// uncompress gives (the same verdict and, when it passes, the same bytes) for
// one payload, a claimed inflated size, a compressed size, a window and an
// input chunk size.
bool inflationAgrees(std::span<const std::uint8_t> payload, std::uint32_t claim, std::uint32_t compressedSize,
                     std::size_t windowSize, std::size_t inputChunkSize);

// The same for arbitrary bytes: four leading bytes pick the claim (exact, one
// short, one over, 0 or a small value), the window, the input chunk and the
// compressed size (the payload's, shorter or longer); the rest is the
// payload. Returns 0 when the two agree, 1 when they do not.
int runInflation(std::span<const std::uint8_t> bytes);

}  // namespace objtable::fuzz
