// Reads a container's header and, when it passes, hands over the payload's
// inflating source or the document over it.
#include <algorithm>
#include <cerrno>
#include <span>

#include "container/container.h"
#include "container/payload_source.h"

namespace objtable {
namespace {

namespace H = ContainerHeader;

ContainerRead asDocument(PayloadRead read, std::size_t windowSize) {
  if (!read.source) return {std::nullopt, read.failed, read.readError};
  return {DocumentText(std::move(read.source), windowSize)};
}

}  // namespace

PayloadRead readPayload(std::FILE* file) {
  // One read of the whole header: a file that ends inside it leaves some
  // field unsupplied, which fails that field's check.
  unsigned char header[H::Size];
  errno = 0;
  const std::size_t got = std::fread(header, 1, H::Size, file);
  if (got != H::Size && std::ferror(file)) return {nullptr, HeaderCheck::Passed, errno != 0 ? errno : EIO};
  const HeaderVerdict verdict = checkHeader(std::span<const unsigned char>(header, got));
  if (verdict.failed != HeaderCheck::Passed) return {nullptr, verdict.failed};
  constexpr std::size_t InputChunkSize = 64 * 1024;
  return {payloadSource(file, verdict.compressedSize, verdict.inflatedSize, InputChunkSize), HeaderCheck::Passed, 0,
          verdict.inflatedSize};
}

PayloadRead readPayload(std::span<const unsigned char> bytes) {
  const HeaderVerdict verdict = checkHeader(bytes.first(std::min(bytes.size(), H::Size)));
  if (verdict.failed != HeaderCheck::Passed) return {nullptr, verdict.failed};
  return {payloadSource(bytes.subspan(H::Size), verdict.compressedSize, verdict.inflatedSize), HeaderCheck::Passed, 0,
          verdict.inflatedSize};
}

ContainerRead readContainer(std::FILE* file, std::size_t windowSize) {
  return asDocument(readPayload(file), windowSize);
}

ContainerRead readContainer(std::span<const unsigned char> bytes, std::size_t windowSize) {
  return asDocument(readPayload(bytes), windowSize);
}

std::optional<DocumentText> readContainerPayload(std::FILE* file, std::size_t windowSize) {
  return std::move(readContainer(file, windowSize).document);
}

}  // namespace objtable
