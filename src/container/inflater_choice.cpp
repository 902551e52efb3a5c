// The payload inflated by an inflater named by its caller: the tests and
// benchmarks that hold the project's inflater against zlib's. Its own
// translation unit, so that only the programs that name zlib's link it.
#include <memory>

#include "container/inflating_source.h"
#include "container/payload_source.h"

namespace objtable {
namespace {

// Both public entry points end here, once the input has been built: the choice is resolved, then
// one InflatingSource instantiation is made over that input.
std::unique_ptr<DocumentSource> chosenSource(std::unique_ptr<inflation::PayloadInput> input,
                                             std::uint32_t inflatedSize, InflaterChoice inflater,
                                             InstructionSet kernels) {
#ifdef OBJTABLE_INFLATER_ZLIB
  constexpr InflaterChoice BuildsDefault = InflaterChoice::Zlib;
#else
  constexpr InflaterChoice BuildsDefault = InflaterChoice::Own;
#endif
  // Default takes the build's own inflater, so it matches what inflation.cpp's payloadSource would
  // use.
  if (inflater == InflaterChoice::Default) inflater = BuildsDefault;
  if (inflater == InflaterChoice::Zlib) {
    return inflation::sourceWith<inflate::ZlibInflater>(std::move(input), inflatedSize, kernels);
  }
  // Every choice other than Zlib (Own, and Default when OBJTABLE_INFLATER_ZLIB is undefined) lands
  // on the project's inflater.
  return inflation::sourceWith<inflate::Inflater>(std::move(input), inflatedSize, kernels);
}

}  // namespace

std::unique_ptr<DocumentSource> payloadSource(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                                              std::size_t inputChunkSize, InflaterChoice inflater,
                                              InstructionSet kernels) {
  // FileInput reads at most compressedSize bytes, inputChunkSize at a time, with 0 treated as 1.
  // It never rewinds, so the file must already sit just past the header.
  return chosenSource(std::make_unique<inflation::FileInput>(file, compressedSize, inputChunkSize), inflatedSize,
                      inflater, kernels);
}

std::unique_ptr<DocumentSource> payloadSource(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                                              std::uint32_t inflatedSize, std::size_t inputChunkSize,
                                              InflaterChoice inflater, InstructionSet kernels) {
  // memoryInput trims the payload to compressedSize. MemoryInput then clamps the chunk to between
  // 1 and the largest 32-bit count.
  return chosenSource(inflation::memoryInput(payload, compressedSize, inputChunkSize), inflatedSize, inflater,
                      kernels);
}

DocumentText inflatingDocument(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                               std::size_t windowSize, std::size_t inputChunkSize, InflaterChoice inflater) {
  // Kernels are not passed here, so payload_source.h's default argument, chosenInstructionSet(),
  // applies.
  return DocumentText(payloadSource(file, compressedSize, inflatedSize, inputChunkSize, inflater), windowSize);
}

DocumentText inflatingDocument(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                               std::uint32_t inflatedSize, std::size_t windowSize, std::size_t inputChunkSize,
                               InflaterChoice inflater) {
  // DocumentText takes ownership of the source and raises a windowSize of 0 to 1.
  return DocumentText(payloadSource(payload, compressedSize, inflatedSize, inputChunkSize, inflater), windowSize);
}

}  // namespace objtable
