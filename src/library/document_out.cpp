// The document out: a container's payload inflated whole into one buffer,
// with the verdict the reader would give the container.
#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/uninitialised_buffer.h"
#include "library/access.h"
#include "library/reading.h"
#include "objtable/objtable.h"

namespace objtable {
namespace {

using detail::Access;

// Deflate never expands more than about 1032 to 1: a document cannot be
// longer than that many times the compressed bytes there are, whatever the
// header claims, so a small file claiming 4 GiB never gets 4 GiB.
constexpr std::uint64_t LargestExpansion = 1032;
constexpr std::size_t SmallestGrowth = 64 * 1024;
constexpr std::size_t PieceSize = 256 * 1024;

// The whole output of `payload`'s source, into one buffer sized up front
// from the claim and what the compressed bytes can hold: in the usual case
// it is never copied, and never grown past the claim (the source produces
// no more than that), with a byte to spare so that the source can always
// be driven to the stream's end.
DocumentResult inflateWhole(PayloadRead payload, std::uint64_t compressedBytes) {
  if (!payload.source) {
    if (payload.readError != 0) {
      return Access::ofDocumentFailure(
          Access::ofOpenFailure(std::error_code(payload.readError, std::generic_category())));
    }
    return Access::ofDocumentFailure(Access::ofHeaderFailure(payload.failed));
  }
  const std::uint64_t mostPossible =
      compressedBytes > (std::numeric_limits<std::uint64_t>::max() - 1024) / LargestExpansion
          ? std::numeric_limits<std::uint64_t>::max()
          : compressedBytes * LargestExpansion + 1024;
  const std::uint64_t largest = std::uint64_t{payload.inflatedSize} + 1;
  std::size_t capacity = static_cast<std::size_t>(std::min(largest, mostPossible));
  auto text = makeUninitialisedBuffer<char>(capacity);
  std::size_t size = 0;
  for (;;) {
    if (size == capacity) {
      const std::size_t grown = static_cast<std::size_t>(
          std::min<std::uint64_t>(largest, std::max<std::uint64_t>(std::uint64_t{capacity} * 2, SmallestGrowth)));
      auto bigger = makeUninitialisedBuffer<char>(grown);
      std::memcpy(bigger.get(), text.get(), size);
      text = std::move(bigger);
      capacity = grown;
    }
    // A piece at a time, so that the checksum runs over bytes still in cache.
    const std::size_t room = std::min(capacity - size, PieceSize);
    const std::size_t produced = payload.source->produce(std::span<char>(text.get() + size, room));
    if (produced == 0) break;
    size += produced;
  }
  return Access::ofDocumentText(std::move(text), size);
}

// Every failure of the stream, and memory running out, as the reads give
// them.
template <typename Read>
DocumentResult guardedDocument(Read read) noexcept {
  DocumentResult whole;
  Result status = detail::guarded([&] {
    whole = read();
    return Access::ofTable(Table());
  });
  if (!status) return Access::ofDocumentFailure(std::move(status));
  return whole;
}

}  // namespace

DocumentResult readDocumentFile(const std::filesystem::path& path) {
  return guardedDocument([&] {
    std::error_code error;
    const InputFile file = detail::openContainerFile(path, error);
    if (!file) return Access::ofDocumentFailure(Access::ofOpenFailure(error));
    // The file's size bounds the compressed bytes; where it cannot be had
    // (a pipe), the claim alone sizes the buffer.
    std::error_code sizeError;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, sizeError);
    return inflateWhole(readPayload(file.get()),
                        sizeError ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t{fileSize});
  });
}

DocumentResult readDocumentBytes(std::span<const std::byte> container) {
  return guardedDocument([&] {
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(container.data()),
                                               container.size());
    return inflateWhole(readPayload(bytes), bytes.size());
  });
}

std::string DocumentResult::message() const {
  if (ok()) return "read a document of " + std::to_string(size_) + (size_ == 1 ? " byte" : " bytes");
  return status_.message();
}

}  // namespace objtable
