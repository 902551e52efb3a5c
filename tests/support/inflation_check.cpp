/*
 * Drives a DocumentText to its end and compares what it yields with zlib: the one-shot uncompress
 * serves as the reference, and the project's inflater and zlib's inflater each read the same
 * payload. Each driver collects text window by window until slide returns false and records the
 * StreamRejected fault if one is thrown. inflationAgrees reads one payload both from a file and
 * from memory against uncompress. inflatersDisagree runs the two inflaters through inflationRecord
 * and compares the records.
 */
#include "inflation_check.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "container/container.h"
#include "container/payload_source.h"
#include "process_runner.h"
#include "base/uninitialised_buffer.h"

namespace objtable::testing {

std::optional<std::string> inflateAll(DocumentText& document, StreamFault* fault) {
  std::string text;
  // Each slide to the window's end brings in the next window. Text appended before a rejection is
  // dropped, because the result is then nullopt.
  try {
    while (document.slide(document.windowEnd())) text.append(document.windowBegin(), document.windowEnd());
  } catch (const StreamRejected& rejected) {
    if (fault) *fault = rejected.fault;
    return std::nullopt;
  }
  return text;
}

std::uint32_t zlibWritesBeforeVerdict(std::span<const std::uint8_t> input, std::uint32_t room) {
  // With a room of zero the buffer still gets one byte so the pointer is valid, but avail_out
  // stays 0, so nothing can be written.
  const auto out = makeUninitialisedBuffer<Bytef>(room == 0 ? 1 : room);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  static const Bytef noInput = 0;
  // zlib wants a valid next_in even when avail_in is 0.
  z.next_in = const_cast<Bytef*>(input.empty() ? &noInput : input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.get();
  z.avail_out = room;
  // Z_FINISH runs until the stream ends, the output fills or an error is found. The return code is
  // not needed, because total_out alone says how far it got.
  inflate(&z, Z_FINISH);
  const auto written = static_cast<std::uint32_t>(z.total_out);
  inflateEnd(&z);
  return written;
}

std::optional<std::string> uncompressed(std::span<const std::uint8_t> input, std::uint32_t claim) {
  const auto out = makeUninitialisedBuffer<Bytef>(claim == 0 ? 1 : claim);
  // produced starts as the buffer size and uncompress sets it to the bytes written. A stream that
  // inflates past claim does not fit, and that gives nullopt.
  uLongf produced = claim;
  static const Bytef noInput = 0;  // zlib wants a valid pointer even for no input
  if (uncompress(out.get(), &produced, input.empty() ? &noInput : input.data(), input.size()) != Z_OK) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(out.get()), produced);
}

bool inflationAgrees(std::span<const std::uint8_t> payload, std::uint32_t claim, std::uint32_t compressedSize,
                     std::size_t windowSize, std::size_t inputChunkSize) {
  // uncompress gets what the file would supply: the payload up to the
  // compressed size.
  const auto expected = uncompressed(payload.first(std::min<std::size_t>(payload.size(), compressedSize)), claim);
  // The file holds the whole payload, including any bytes past compressedSize, as a container's
  // file would.
  std::FILE* file = streamOf({reinterpret_cast<const char*>(payload.data()), payload.size()});
  if (!file) return false;
  DocumentText fromFile = inflatingDocument(file, compressedSize, claim, windowSize, inputChunkSize);
  // The file is closed only after the document has been inflated whole, because the document reads
  // from it.
  const bool fileAgrees = inflateAll(fromFile) == expected;
  std::fclose(file);
  // The in-memory document takes no input chunk size, so only the file path is read in chunks.
  DocumentText fromMemory = inflatingDocument(payload, compressedSize, claim, windowSize);
  return fileAgrees && inflateAll(fromMemory) == expected;
}

InflationRecord inflationRecord(std::span<const std::uint8_t> payload, std::uint32_t claim,
                                std::uint32_t compressedSize, std::size_t windowSize, std::size_t inputChunkSize,
                                InflaterChoice inflater, InstructionSet kernels) {
  // Built straight from payloadSource so that the inflater and the kernels can be chosen.
  DocumentText document(payloadSource(payload, compressedSize, claim, inputChunkSize, inflater, kernels), windowSize);
  InflationRecord record;
  try {
    while (document.slide(document.windowEnd())) record.text.append(document.windowBegin(), document.windowEnd());
  } catch (const StreamRejected& rejected) {
    // The text appended before the fault is kept, so a record shows how far each inflater got
    // before it stopped.
    record.fault = rejected.fault;
  }
  return record;
}

std::string describe(const InflationRecord& record) {
  // For example, "12 bytes, passed", or "5 bytes, then " followed by the fault's description.
  return std::to_string(record.text.size()) + " bytes, " +
         (record.fault ? "then " + std::string(objtable::describe(*record.fault)) : std::string("passed"));
}

std::string inflatersDisagree(std::span<const std::uint8_t> payload, std::uint32_t claim,
                              std::uint32_t compressedSize, std::size_t windowSize, std::size_t inputChunkSize,
                              InstructionSet kernels) {
  const auto own =
      inflationRecord(payload, claim, compressedSize, windowSize, inputChunkSize, InflaterChoice::Own, kernels);
  const auto zlib =
      inflationRecord(payload, claim, compressedSize, windowSize, inputChunkSize, InflaterChoice::Zlib, kernels);
  // Records are equal when the bytes are the same and the faults are the same or both absent.
  if (own == zlib) return {};
  // The note is added only when the texts differ, which shows whether the disagreement lies in the
  // bytes or only in how the stream ended.
  return "own: " + describe(own) + "; zlib: " + describe(zlib) +
         (own.text == zlib.text ? "" : " (the bytes differ)");
}

}  // namespace objtable::testing
