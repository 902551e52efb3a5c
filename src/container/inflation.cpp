// Inflates a container's payload as the document is read, with the build's
// inflater: the project's own, or zlib's when built with
// -DOBJTABLE_INFLATER=zlib.
#include <memory>

#include "container/inflating_source.h"
#include "container/payload_source.h"

namespace objtable {
namespace {

#ifdef OBJTABLE_INFLATER_ZLIB
using BuildsInflater = inflate::ZlibInflater;
#else
using BuildsInflater = inflate::Inflater;
#endif

}  // namespace

std::unique_ptr<DocumentSource> payloadSource(std::FILE* file, std::uint32_t compressedSize, std::uint32_t inflatedSize,
                                              std::size_t inputChunkSize, InstructionSet kernels) {
  return inflation::sourceWith<BuildsInflater>(
      std::make_unique<inflation::FileInput>(file, compressedSize, inputChunkSize), inflatedSize, kernels);
}

std::unique_ptr<DocumentSource> payloadSource(std::span<const unsigned char> payload, std::uint32_t compressedSize,
                                              std::uint32_t inflatedSize, std::size_t inputChunkSize,
                                              InstructionSet kernels) {
  return inflation::sourceWith<BuildsInflater>(inflation::memoryInput(payload, compressedSize, inputChunkSize),
                                               inflatedSize, kernels);
}

}  // namespace objtable
