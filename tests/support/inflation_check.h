// Test support: a document text inflated whole, and zlib's one-shot
// uncompress as the reference the streaming inflater must match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/processor.h"
#include "container/container.h"
#include "document/document_text.h"

namespace objtable::testing {

// Everything the text holds, window by window, or nothing when the stream is
// rejected (with the fault in `fault`, when given).
std::optional<std::string> inflateAll(DocumentText& document, StreamFault* fault = nullptr);

// How many bytes zlib's inflate writes from `input` (a zlib stream) into a
// buffer of `room` bytes before it ends or finds a fault.
std::uint32_t zlibWritesBeforeVerdict(std::span<const std::uint8_t> input, std::uint32_t room);

// What uncompress gives for `input` into a buffer of `claim` bytes.
std::optional<std::string> uncompressed(std::span<const std::uint8_t> input, std::uint32_t claim);

// Whether the streaming inflater gives exactly what uncompress gives (the
// same verdict and, when it passes, the same bytes) for one payload read
// from a file, a claimed inflated size, a compressed size, a window and an
// input chunk size; and the same again from the payload in memory.
bool inflationAgrees(std::span<const std::uint8_t> payload, std::uint32_t claim, std::uint32_t compressedSize,
                     std::size_t windowSize, std::size_t inputChunkSize);

// What a caller sees of an inflating document: every byte it was handed,
// window by window, and how the stream ended.
struct InflationRecord {
  std::string text;
  std::optional<StreamFault> fault;  // none when the stream passed
  bool operator==(const InflationRecord&) const = default;
};
// The inflater's fast loop and the Adler-32 run in `kernels`.
InflationRecord inflationRecord(std::span<const std::uint8_t> payload, std::uint32_t claim,
                                std::uint32_t compressedSize, std::size_t windowSize, std::size_t inputChunkSize,
                                InflaterChoice inflater, InstructionSet kernels = chosenInstructionSet());
std::string describe(const InflationRecord& record);

// Whether the project's inflater, its fast loop built for `kernels`, gives a
// caller exactly what zlib's does: the same bytes and the same fault, found
// at the same place. Empty when so, else both records.
std::string inflatersDisagree(std::span<const std::uint8_t> payload, std::uint32_t claim,
                              std::uint32_t compressedSize, std::size_t windowSize, std::size_t inputChunkSize,
                              InstructionSet kernels = chosenInstructionSet());

}  // namespace objtable::testing
