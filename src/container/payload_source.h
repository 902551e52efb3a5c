// Container reader: owns the inflating source of a payload, the zlib stream
// after the header, for the header's reader and the payload's own document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "base/processor.h"
#include "container/container.h"
#include "document/document_text.h"

namespace objtable {

// The inflated bytes of at most `compressedSize` bytes of the payload, with
// uncompress's verdict for a buffer of `inflatedSize` bytes: from `file`, read
// in chunks of `inputChunkSize`, or from bytes in memory, by the build's
// inflater. The inflater's fast loop and the Adler-32 run in `kernels` (the
// tests name each set in turn).
std::unique_ptr<DocumentSource> payloadSource(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                                              std::size_t inputChunkSize,
                                              InstructionSet kernels = chosenInstructionSet());
std::unique_ptr<DocumentSource> payloadSource(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                                              std::uint32_t inflatedSize, std::size_t inputChunkSize = SIZE_MAX,
                                              InstructionSet kernels = chosenInstructionSet());

// The same by the inflater named (inflater_choice.cpp): the tests that hold
// the project's inflater against zlib's. A program that calls only the ones
// above links no zlib inflater beside the build's.
std::unique_ptr<DocumentSource> payloadSource(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                                              std::size_t inputChunkSize, InflaterChoice inflater,
                                              InstructionSet kernels = chosenInstructionSet());
std::unique_ptr<DocumentSource> payloadSource(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                                              std::uint32_t inflatedSize, std::size_t inputChunkSize,
                                              InflaterChoice inflater,
                                              InstructionSet kernels = chosenInstructionSet());

}  // namespace objtable
